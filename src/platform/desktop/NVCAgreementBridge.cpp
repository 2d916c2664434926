/*
 * Asks the user to accept a version of the terms and reports the choice through a process-wide
 * listener. Both ways of showing go to `present`, which copies the callbacks to that listener,
 * marks it live and then either reports a known agreement or opens the dialog. The reply comes
 * back to `answer` with an address and a version, so it does not depend on the bridge still
 * existing.
 */
#include "src/platform/NVCAgreementBridge.h"

#include "engine/core/TaskQueue.h"
#include "engine/io/SettingsStore.h"
#include "src/platform/desktop/DesktopDialog.h"

#include <vector>

namespace platform {

// The desktop host has no agreement plug-in: the app's own dialog names the
// terms page and asks, and the agreed version is kept in the settings store.
namespace {
constexpr const char* kAgreedVersionKey = "terms_agreed_version";
constexpr const char* kTitle = "利用規約";
constexpr const char* kAgree = "同意する";
constexpr const char* kDecline = "同意しない";

enum Answer { kAnswerAgree = 0, kAnswerDecline = 1 };

void answer(std::int64_t address, int version, int index) {
    if (!NVComplianceListener::isLive(address)) return; // released meanwhile
    if (index == kAnswerAgree) {
        // Stored before the dispatch, so a listener that checks `isAgreed` from its callback
        // already sees the new version.
        engine::SettingsStore::instance().setInt(kAgreedVersionKey, version);
        NVComplianceListener::dispatch(address, NVComplianceListener::Event::Agree);
    } else if (index == kAnswerDecline) {
        NVComplianceListener::dispatch(address, NVComplianceListener::Event::Decline);
    } else {
        NVComplianceListener::dispatch(address, NVComplianceListener::Event::Dismiss);
    }
}
} // namespace

// A bridge that never presented leaves the shared listener alone, since its callbacks may belong
// to another bridge.
NVCAgreementBridge::~NVCAgreementBridge() {
    if (!shown_) return;
    NVComplianceListener& shared = NVComplianceListener::processListener();
    if (NVComplianceListener::isLive(shared.address())) NVComplianceListener::setLive(nullptr);
    shared.clearCallbacks();
}

void NVCAgreementBridge::show(int version, const std::string& pageUrl) {
    present(version, pageUrl, false);
}

void NVCAgreementBridge::showForce(int version, const std::string& pageUrl) {
    present(version, pageUrl, true);
}

void NVCAgreementBridge::present(int version, const std::string& pageUrl, bool force) {
    NVComplianceListener& shared = NVComplianceListener::processListener();
    shared.copyCallbacksFrom(listener_);
    NVComplianceListener::setLive(&shared);
    shown_ = true;
    const std::int64_t address = shared.address();
    // With version 3 stored, showing 3 posts Agree without a dialog, while 4 asks again. Posting
    // keeps the callback from running inside `show`.
    if (!force && isAgreed(version)) {
        engine::TaskQueue::main().post([address, version] { answer(address, version, kAnswerAgree); });
        return;
    }
    std::string message =
        "利用規約（バージョン " + std::to_string(version) + "）をお読みのうえ、同意してください。";
    if (!pageUrl.empty()) message += "\n" + pageUrl;
    DesktopDialog::show(kTitle, message, {kAgree, kDecline},
                        [address, version](int index) { answer(address, version, index); });
}

bool NVCAgreementBridge::isAgreed(int version) {
    const engine::SettingsStore& store = engine::SettingsStore::instance();
    // `has` separates nothing stored from a stored 0; otherwise version 0 would match the default.
    return store.has(kAgreedVersionKey) && store.getInt(kAgreedVersionKey, 0) == version;
}

void NVCAgreementBridge::resetAgreement() {
    engine::SettingsStore::instance().remove(kAgreedVersionKey);
}

} // namespace platform
