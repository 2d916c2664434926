// The app's Java side here lacks the message box, the clipboard, the device
// id and the device-information class, has the plug-in's show and isAgreed
// with other signatures and no listener class, and has no attribution client.
#include "JavaVmFixture.h"

#include "src/platform/InstallAttribution.h"
#include "src/platform/NVCAgreementBridge.h"
#include "src/platform/NativeBridge.h"
#include "src/platform/PlatformUtil.h"

namespace {

using platform::NativeBridge;
using platform::NVCAgreementBridge;
using platform::NVComplianceListener;
using Strings = std::vector<std::string>;

constexpr const char* kActivity = "jp/co/norvane/appli/android/qvx/AppActivity";

class JniMissing : public JniTest {};

TEST_F(JniMissing, MessageBoxAndCopyTextDoNothing) {
    int calls = 0;
    PlatformUtil::messageBox([&](int) { ++calls; }, "t", "m", 6);
    PlatformUtil::copyText("text");
    JavaVm::callStatic(kActivity, "answer", 2); // nothing was stored to answer
    drain();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(JavaVm::takeCalls().empty());
}

TEST_F(JniMissing, OnlyMethodsWithTheExactSignatureAreCalled) {
    NativeBridge::vibrateShort(); // exists, but returns int
    NativeBridge::vibrateLong();
    EXPECT_EQ(JavaVm::takeCalls(), Strings{"vibrateLong"});
}

TEST_F(JniMissing, MissingDeviceInformationGivesEmptyTexts) {
    EXPECT_EQ(NativeBridge::getUUID(), "");
    EXPECT_EQ(NativeBridge::getEncodedUUID(), "");
    EXPECT_EQ(NativeBridge::getDeviceName(), "");
    EXPECT_EQ(NativeBridge::getOSVersion(), "Android ");
}

TEST_F(JniMissing, AgreementIsNotAgreedAndCannotBeShown) {
    int answers = 0;
    {
        NVCAgreementBridge bridge;
        bridge.getListener().setCallbackAgree([&] { ++answers; });
        EXPECT_FALSE(NVCAgreementBridge::isAgreed(1));
        bridge.showForce(1, "u");
        NVCAgreementBridge::resetAgreement();
        EXPECT_FALSE(NVComplianceListener::isLive(NVComplianceListener::processListener().address()));
    }
    drain();
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(JavaVm::takeCalls(), Strings{"release"}) << "release is the one plug-in method present";
}

TEST_F(JniMissing, AttributionWithoutItsClientDoesNothing) {
    platform::InstallAttribution::instance().start();
    platform::InstallAttribution::instance().trackLaunch();
    platform::InstallAttribution::instance().pause();
    EXPECT_TRUE(JavaVm::takeCalls().empty());
}

} // namespace
