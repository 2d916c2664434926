/*
 * Drives the native platform classes and checks both directions of their traffic with Java.
 * Outgoing calls are read back from the Java call log, where an entry is the method name and its
 * arguments joined by "|". Incoming answers are triggered through callStatic, and the tests then
 * drain the main queue before they look for the callback's effect. The log and the queue are
 * shared by the process, so the fixture empties both before each test, and takeCalls empties the
 * log again within one.
 */
#include "JavaVmFixture.h"

#include "engine/io/FileUtils.h"
#include "src/platform/InstallAttribution.h"
#include "src/platform/NVCAgreementBridge.h"
#include "src/platform/NativeBridge.h"
#include "src/platform/PlatformUtil.h"
#include "src/platform/ServiceSettings.h"

#include <memory>
#include <thread>

namespace {

using platform::NativeBridge;
using platform::NVCAgreementBridge;
using platform::NVComplianceListener;
using Strings = std::vector<std::string>;

// Class names use slashes, the form FindClass expects. The tests call the answer methods of these
// two classes to play the user's choice.
constexpr const char* kActivity = "jp/co/norvane/appli/android/qvx/AppActivity";
constexpr const char* kPlugin = "jp/co/norvane/android/compliance/vexaplugin/NVCAgreementManagerPlugin";

class JniPlatformUtil : public JniTest {};

// The flags given to messageBox and the one log entry they must produce.
struct BoxCase {
    int flags;
    const char* call;
};

// Bit 2 lets the first label through and bit 4 the second, so 6 passes both. With 0 or 1 neither
// bit is set, and Java gets two empty labels although both were supplied.
TEST_F(JniPlatformUtil, MessageBoxPassesLabelsOnlyForTheirFlagBits) {
    const BoxCase cases[] = {
        {2, "showAlertDialog|題|本文|はい|"},       {4, "showAlertDialog|題|本文||いいえ"},
        {6, "showAlertDialog|題|本文|はい|いいえ"}, {0, "showAlertDialog|題|本文||"},
        {1, "showAlertDialog|題|本文||"},
    };
    for (const auto& c : cases) {
        PlatformUtil::messageBox(nullptr, "題", "本文", c.flags, "はい", "いいえ");
        EXPECT_EQ(JavaVm::takeCalls(), Strings{c.call}) << "flags " << c.flags;
    }
}

// Without labels in the call, the flags still decide which default is sent: 6 gives both, while 2
// leaves the last field empty.
TEST_F(JniPlatformUtil, ShortFormLabelsAreOkAndCancel) {
    PlatformUtil::messageBox(nullptr, "アプリを終了します", "アプリを終了しますか？", 6);
    PlatformUtil::messageBox(nullptr, "キャッシュクリア", "一行目\n二行目", 2);
    EXPECT_EQ(JavaVm::takeCalls(),
              (Strings{"showAlertDialog|アプリを終了します|アプリを終了しますか？|OK|キャンセル",
                       "showAlertDialog|キャッシュクリア|一行目\n二行目|OK|"}));
}

TEST_F(JniPlatformUtil, TextOutsideTheBasicPlaneAndBadUtf8ReachJavaIntact) {
    PlatformUtil::copyText("花😀𠮷");
    // The literal is split because "b" is a hex digit and would be read as part of \xff. The five
    // bytes are a, ff, b, e3, 81; the lone ff and the cut-off pair e3 81 each arrive as one
    // U+FFFD, written ef bf bd below.
    PlatformUtil::copyText(std::string("a\xff"
                                       "b\xe3\x81",
                                       5)); // invalid and cut-off sequences
    // The explicit length keeps the NUL and what follows it. The expected entry is 9 bytes of
    // "copyText|" plus these 10, hence 19.
    PlatformUtil::copyText(std::string("nul\0inside", 10));
    EXPECT_EQ(JavaVm::takeCalls(), (Strings{"copyText|花😀𠮷",
                                            "copyText|a\xef\xbf\xbd"
                                            "b\xef\xbf\xbd",
                                            std::string("copyText|nul\0inside", 19)}));
}

TEST_F(JniPlatformUtil, ResultFromTheJavaUiThreadRunsTheCallbackOnTheMainQueueUnchanged) {
    // Values other than the button bits 2 and 4 are included to show that the result is passed on
    // without being checked or mapped.
    const int results[] = {2, 4, 0, -1, 123456};
    for (int value : results) {
        std::vector<int> seen;
        PlatformUtil::messageBox([&](int r) { seen.push_back(r); }, "t", "m", 6);
        JavaVm::callStatic(kActivity, "answer", value);
        // The answer may only queue the callback. That drain then returns 1 shows that exactly one
        // task was waiting.
        EXPECT_TRUE(seen.empty()) << "ran on the Java thread";
        EXPECT_EQ(drain(), 1u);
        EXPECT_EQ(seen, std::vector<int>{value});
    }
}

// Both answers arrive before the queue is drained, so the pending callback has to be taken when
// the first answer comes in, not when its task runs. The second box has replaced the first one's
// callback, which is dropped without a call.
TEST_F(JniPlatformUtil, OnlyTheLatestBoxIsAnsweredAndOnlyOnce) {
    std::vector<std::string> seen;
    PlatformUtil::messageBox([&](int r) { seen.push_back("first " + std::to_string(r)); }, "a", "a", 6);
    PlatformUtil::messageBox([&](int r) { seen.push_back("second " + std::to_string(r)); }, "b", "b", 6);
    JavaVm::callStatic(kActivity, "answer", 2);
    JavaVm::callStatic(kActivity, "answer", 4); // a repeated report finds nothing pending
    drain();
    EXPECT_EQ(seen, Strings{"second 2"});
}

TEST_F(JniPlatformUtil, JavaExceptionIsClearedAndLeavesNoBoxPending) {
    PlatformUtil::copyText("throw");
    // Checked straight after the call, because an exception left pending would make the next JNI
    // call illegal. The throwing call leaves no log entry, so the log holds just "after".
    EXPECT_FALSE(JavaVm::env()->ExceptionCheck());
    PlatformUtil::copyText("after");
    EXPECT_EQ(JavaVm::takeCalls(), Strings{"copyText|after"});
}

TEST_F(JniPlatformUtil, CallsFromOtherThreadsAttachThemAndReleaseTheirReferences) {
    // -Xcheck:jni warns (and ctest fails the test) when a thread holds more
    // local references than it may, so 300 calls on one thread show that
    // each call releases its own.
    std::thread worker([] {
        for (int i = 0; i < 300; ++i)
            PlatformUtil::copyText("w" + std::to_string(i));
        NativeBridge::vibrateShort();
        PlatformUtil::messageBox(nullptr, "t", "m", 6);
    });
    worker.join();
    // Read after join, since the detach belongs to the end of the thread; before it the worker
    // could still be alive.
    EXPECT_FALSE(JavaVm::lastCallerAlive()) << "the worker was not detached when it ended";
    std::thread second([] { NativeBridge::vibrateLong(); });
    second.join();
    EXPECT_FALSE(JavaVm::lastCallerAlive());
    PlatformUtil::copyText("main");
    EXPECT_TRUE(JavaVm::lastCallerAlive()) << "the main thread stays attached";
    const Strings calls = JavaVm::takeCalls();
    // 300 copies, a vibration and a box from the worker, one vibration from the second thread and
    // one copy from the main thread make 304. Index 301 is the box, which is why vibrateLong sits
    // at 302.
    ASSERT_EQ(calls.size(), 304u);
    EXPECT_EQ(calls[0], "copyText|w0");
    EXPECT_EQ(calls[299], "copyText|w299");
    EXPECT_EQ(calls[300], "vibrateShort");
    EXPECT_EQ(calls[302], "vibrateLong");
}

// The cache path is the writable path with "assets/" appended, worked out without a Java call, as
// the empty log shows.
TEST_F(JniPlatformUtil, CachePathNeedsNoJava) {
    engine::FileUtils::instance().setWritablePath("/tmp/velmont-jni-cache/");
    EXPECT_EQ(PlatformUtil::getCachePath(), "/tmp/velmont-jni-cache/assets/");
    EXPECT_TRUE(JavaVm::takeCalls().empty());
}

class JniNativeBridge : public JniTest {};

TEST_F(JniNativeBridge, VibrationsCallTheirJavaMethods) {
    NativeBridge::vibrateShort();
    NativeBridge::vibrateMiddle();
    NativeBridge::vibrateLong();
    NativeBridge::vibrateVeryLong();
    NativeBridge::vibrateShortOnContinue();
    NativeBridge::vibrateLongOnContinue();
    EXPECT_EQ(JavaVm::takeCalls(), (Strings{"vibrateShort", "vibrateMiddle", "vibrateLong", "vibrateVeryLong",
                                            "vibrateShortOnContinue", "vibrateLongOnContinue"}));
}

// Three texts come back as Java gave them, while getOSVersion puts "Android " in front, so the
// answer "14" becomes "Android 14". The log shows one Java call for each query.
TEST_F(JniNativeBridge, DeviceIdentityComesFromJava) {
    JavaVm::setAnswer("getUUID", "6f1c2d3e-aaaa-4bbb-8ccc-0123456789ab");
    JavaVm::setAnswer("getEncodedUUID", "b2YxYzJk");
    JavaVm::setAnswer("getDeviceName", "Pixel 7 ☆");
    JavaVm::setAnswer("getOSVersion", "14");
    EXPECT_EQ(NativeBridge::getUUID(), "6f1c2d3e-aaaa-4bbb-8ccc-0123456789ab");
    EXPECT_EQ(NativeBridge::getEncodedUUID(), "b2YxYzJk");
    EXPECT_EQ(NativeBridge::getDeviceName(), "Pixel 7 ☆");
    EXPECT_EQ(NativeBridge::getOSVersion(), "Android 14");
    EXPECT_EQ(JavaVm::takeCalls(), (Strings{"getUUID", "getEncodedUUID", "getDeviceName", "getOSVersion"}));
}

TEST_F(JniNativeBridge, AudioCategoryQueriesStayNative) {
    EXPECT_FALSE(NativeBridge::isOtherAudioPlaying());
    NativeBridge::setCategoryAmbient();
    EXPECT_TRUE(JavaVm::takeCalls().empty());
}

class JniAgreement : public JniTest {
protected:
    // The base SetUp comes first because it starts the VM and empties the log. The callbacks only
    // record their names in seen, which lets a test check both which one ran and how often.
    void SetUp() override {
        JniTest::SetUp();
        bridge = std::make_unique<NVCAgreementBridge>();
        auto& listener = bridge->getListener();
        listener.setCallbackAgree([this] { seen.emplace_back("agree"); });
        listener.setCallbackCancel([this] { seen.emplace_back("cancel"); });
        listener.setCallbackDecline([this] { seen.emplace_back("decline"); });
        listener.setCallbackDismiss([this] { seen.emplace_back("dismiss"); });
    }
    // The bridge goes first, so that an exception left by its release call is still caught by the
    // base TearDown. For a test that has already released it, the reset does nothing.
    void TearDown() override {
        bridge.reset();
        JniTest::TearDown();
    }
    // The listener's address as decimal text, the form in which the log shows the jlong that Java
    // received.
    static std::string sharedAddress() {
        return std::to_string(NVComplianceListener::processListener().address());
    }

    std::unique_ptr<NVCAgreementBridge> bridge;
    Strings seen;
};

// Each show first builds a Java listener around the native address and then passes that address on
// with the version and URL. Both calls use the same address; showForce and show differ in the
// first flag, true against false.
TEST_F(JniAgreement, ShowPassesTheListenerVersionUrlAndFlags) {
    bridge->showForce(7, "https://example.test/terms?v=7&lang=ja");
    bridge->show(8, "https://example.test/terms");
    const std::string address = sharedAddress();
    EXPECT_EQ(
        JavaVm::takeCalls(),
        (Strings{"NVComplianceVexaPluginListener|" + address,
                 "show|" + address + "|7|https://example.test/terms?v=7&lang=ja|true|false|null|null|null",
                 "NVComplianceVexaPluginListener|" + address,
                 "show|" + address + "|8|https://example.test/terms|false|false|null|null|null"}));
    EXPECT_TRUE(NVComplianceListener::isLive(NVComplianceListener::processListener().address()));
}

// The answer given to the plug-in and the text the matching callback adds to seen.
struct ListenerCase {
    const char* answer;
    const char* callback;
};

TEST_F(JniAgreement, EachListenerEntryPointReachesItsCallbackOnTheMainQueue) {
    const ListenerCase cases[] = {
        {"Agree", "agree"}, {"Cancel", "cancel"}, {"Decline", "decline"}, {"Dismiss", "dismiss"}};
    for (const auto& c : cases) {
        seen.clear();
        // Shown again in each round, so that every answer follows a show of its own.
        bridge->showForce(1, "u");
        JavaVm::callStatic(kPlugin, "answer", std::string(c.answer));
        EXPECT_TRUE(seen.empty()) << "ran on the Java thread";
        drain();
        EXPECT_EQ(seen, Strings{c.callback}) << c.answer;
    }
}

// An address coming from Java has to match the live listener exactly. The bridge still exists in
// the first half, so a wrongly accepted value would show up in seen after the drain.
TEST_F(JniAgreement, ForgedAndStaleListenerAddressesAreIgnored) {
    bridge->showForce(1, "u");
    const jlong live = NVComplianceListener::processListener().address();
    // Besides 0, 1 and -1, two values close to the real one are tried: 16 bytes further on, and
    // the same address with seven of its bits flipped.
    const jlong forged[] = {0, 1, -1, live + 16, live ^ 0x7f000000LL};
    for (jlong address : forged)
        JavaVm::callStatic(kPlugin, "answerWithAddress", std::string("Agree"), address);
    drain();
    EXPECT_TRUE(seen.empty());

    bridge.reset(); // released: the address Java still holds is stale now
    JavaVm::callStatic(kPlugin, "answerWithAddress", std::string("Agree"), live);
    drain();
    EXPECT_TRUE(seen.empty());
}

// The log holds nothing but "release", so creating the bridge and setting its callbacks made no
// logged Java call.
TEST_F(JniAgreement, DestructorReleasesThePlugin) {
    bridge.reset();
    EXPECT_EQ(JavaVm::takeCalls(), Strings{"release"});
}

// The callback destroys the bridge whose listener holds it and then still uses its captured this.
// The code that runs it must therefore keep the callable alive until it returns and not touch the
// bridge afterwards.
TEST_F(JniAgreement, AgreeCallbackMayReleaseTheBridge) {
    bridge->getListener().setCallbackAgree([this] {
        bridge.reset();
        seen.emplace_back("agree");
    });
    bridge->showForce(2, "u");
    JavaVm::callStatic(kPlugin, "answer", std::string("Agree"));
    drain();
    EXPECT_EQ(seen, Strings{"agree"});
    EXPECT_EQ(bridge, nullptr);
}

// The version is sent to Java with each query, as the log shows: with 3 as the agreed version, 3
// is accepted and 4 is not.
TEST_F(JniAgreement, IsAgreedAndResetAskThePlugin) {
    JavaVm::setAnswer("agreedVersion", "3");
    EXPECT_TRUE(NVCAgreementBridge::isAgreed(3));
    EXPECT_FALSE(NVCAgreementBridge::isAgreed(4));
    NVCAgreementBridge::resetAgreement();
    EXPECT_EQ(JavaVm::takeCalls(), (Strings{"isAgreed|3", "isAgreed|4", "resetAgreement"}));
}

class JniAttribution : public JniTest {};

TEST_F(JniAttribution, WrapperCallsTheServiceClientWithTheConfiguredTokens) {
    platform::ServiceSettings& settings = platform::ServiceSettings::instance();
    // The tokens are set before start, and the expected entries show which one each call uses: the
    // app token for start, the event tokens for launch and tutorial.
    settings.attributionAppToken = "abcdef123456";
    settings.attributionLaunchEventToken = "lau001";
    settings.attributionTutorialEventToken = "tut001";
    platform::InstallAttribution& attribution = platform::InstallAttribution::instance();
    attribution.start();
    attribution.trackLaunch();
    attribution.pause();
    attribution.resume();
    attribution.trackTutorial();
    EXPECT_EQ(JavaVm::takeCalls(),
              (Strings{"AttributionClient.start|abcdef123456|production|silent",
                       "AttributionClient.trackEvent|lau001", "AttributionClient.onPause",
                       "AttributionClient.onResume", "AttributionClient.trackEvent|tut001"}));
}

} // namespace
