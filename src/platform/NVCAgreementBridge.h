#pragma once

#include "src/platform/NVComplianceListener.h"

#include <string>

namespace platform {

// Shows the terms-of-use page of a given version and reports the answer to
// the callbacks set on `getListener()`. The phone build drives the agreement
// plug-in of its Java side; the desktop host asks in the app's own dialog and
// remembers the agreed version in the settings store. Answers arrive on the
// main thread. Destroying the bridge releases the page and silences any
// answer still on its way.
class NVCAgreementBridge {
public:
    NVCAgreementBridge() = default;
    ~NVCAgreementBridge();
    NVCAgreementBridge(const NVCAgreementBridge&) = delete;
    NVCAgreementBridge& operator=(const NVCAgreementBridge&) = delete;

    NVComplianceListener& getListener() { return listener_; }

    // Shows the page; when `version` is already agreed it reports agree
    // without showing it.
    void show(int version, const std::string& pageUrl);
    // Shows the page even when `version` is already agreed.
    void showForce(int version, const std::string& pageUrl);

    static bool isAgreed(int version);
    static void resetAgreement();

private:
    void present(int version, const std::string& pageUrl, bool force);

    NVComplianceListener listener_;
    bool shown_ = false;
};

} // namespace platform
