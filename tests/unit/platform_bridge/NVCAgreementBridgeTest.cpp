#include "src/platform/NVCAgreementBridge.h"

#include "FakeHostServices.h"

#include <memory>

namespace {

using platform::NVCAgreementBridge;

class NVCAgreementBridgeTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        bridge = std::make_unique<NVCAgreementBridge>();
        auto& listener = bridge->getListener();
        listener.setCallbackAgree([this] { seen.emplace_back("agree"); });
        listener.setCallbackCancel([this] { seen.emplace_back("cancel"); });
        listener.setCallbackDecline([this] { seen.emplace_back("decline"); });
        listener.setCallbackDismiss([this] { seen.emplace_back("dismiss"); });
    }
    void TearDown() override {
        bridge.reset();
        HostFixture::TearDown();
    }

    std::unique_ptr<NVCAgreementBridge> bridge;
    std::vector<std::string> seen;
};

TEST_F(NVCAgreementBridgeTest, DialogNamesTheTermsPageAndOffersAgreeAndDecline) {
    bridge->showForce(3, "https://example.test/terms?v=3");
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].title, "利用規約");
    EXPECT_NE(host.dialogs[0].message.find("https://example.test/terms?v=3"), std::string::npos);
    EXPECT_EQ(host.dialogs[0].buttons, (std::vector<std::string>{"同意する", "同意しない"}));
    EXPECT_TRUE(seen.empty());
}

struct AnswerCase {
    int index;
    const char* callback;
    bool agreed;
};

TEST_F(NVCAgreementBridgeTest, AnswersReachTheCallbacksAndOnlyAgreeIsRemembered) {
    const AnswerCase cases[] = {{0, "agree", true}, {1, "decline", false}, {-1, "dismiss", false}};
    for (const auto& c : cases) {
        NVCAgreementBridge::resetAgreement();
        seen.clear();
        host.dialogs.clear();
        bridge->showForce(5, "u");
        host.answer(0, c.index);
        drain();
        EXPECT_EQ(seen, std::vector<std::string>{c.callback}) << c.index;
        EXPECT_EQ(NVCAgreementBridge::isAgreed(5), c.agreed) << c.index;
    }
}

TEST_F(NVCAgreementBridgeTest, AgreementIsRememberedPerVersionAcrossRuns) {
    EXPECT_FALSE(NVCAgreementBridge::isAgreed(0));
    bridge->showForce(2, "u");
    host.answer(0, 0);
    engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
    EXPECT_TRUE(NVCAgreementBridge::isAgreed(2));
    EXPECT_FALSE(NVCAgreementBridge::isAgreed(1));
    EXPECT_FALSE(NVCAgreementBridge::isAgreed(3));
    NVCAgreementBridge::resetAgreement();
    EXPECT_FALSE(NVCAgreementBridge::isAgreed(2));
}

TEST_F(NVCAgreementBridgeTest, ShowSkipsTheDialogForAnAgreedVersionButShowForceDoesNot) {
    bridge->showForce(4, "u");
    host.answer(0, 0);
    seen.clear();

    bridge->show(4, "u");
    EXPECT_EQ(host.dialogs.size(), 1u);
    EXPECT_TRUE(seen.empty()) << "answered before show returned";
    drain();
    EXPECT_EQ(seen, std::vector<std::string>{"agree"});

    bridge->show(5, "u");
    EXPECT_EQ(host.dialogs.size(), 2u);
    bridge->showForce(4, "u");
    EXPECT_EQ(host.dialogs.size(), 3u);
}

TEST_F(NVCAgreementBridgeTest, BlockingHostAnswerArrivesAfterShowReturns) {
    host.answerAtOnce = 1;
    bridge->showForce(1, "u");
    EXPECT_TRUE(seen.empty());
    drain();
    EXPECT_EQ(seen, std::vector<std::string>{"decline"});
}

TEST_F(NVCAgreementBridgeTest, AnswerAfterTheBridgeIsGoneIsDropped) {
    bridge->showForce(1, "u");
    bridge.reset();
    host.answer(0, 0);
    drain();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(NVCAgreementBridge::isAgreed(1)) << "nobody was there to accept";
}

TEST_F(NVCAgreementBridgeTest, CallbackMayReleaseTheBridge) {
    // The title scene releases the bridge from inside its agree callback.
    bridge->getListener().setCallbackAgree([this] {
        bridge.reset();
        seen.emplace_back("agree");
    });
    bridge->showForce(1, "u");
    host.answer(0, 0);
    EXPECT_EQ(seen, std::vector<std::string>{"agree"});
    EXPECT_EQ(bridge, nullptr);
}

TEST_F(NVCAgreementBridgeTest, CallbacksSetAfterShowAreNotUsed) {
    bridge->showForce(1, "u");
    bridge->getListener().setCallbackDecline([this] { seen.emplace_back("late"); });
    host.answer(0, 1);
    EXPECT_EQ(seen, std::vector<std::string>{"decline"});
}

} // namespace
