// The first-run roads of the title scene against the reference server: a
// new device, a known device with the same and with newer terms, and an
// account taken over by another device.
#include "TitleFixture.h"

#include "engine/render/ColorLayer.h"
#include "src/ui/InputBlockLayer.h"

namespace titletest {
namespace {

// Runs the title scene against a real server on loopback and answers its dialogs from the test. A
// relaunch is imitated by resetting the director and then calling resetGlobal(), which reloads the
// global state from the settings store; what the earlier run saved is therefore what the next
// scene knows. The host lives through the whole test, so its dialog and request records add up
// over such relaunches, and a count of 2 for this title means one box per run. Waiting is done
// with stepUntil(), since replies need real time as well as frames.
constexpr const char* kTermsTitle = "利用規約"; // the desktop terms dialog

// The fixture's SetUp comes first because it creates the server-root folder that the server is
// given. If the server does not start, the fatal failure in SetUp keeps the test body from
// running.
class TitleFlow : public TitleFixture {
protected:
    void SetUp() override {
        TitleFixture::SetUp();
        startServer();
    }
};

TEST_F(TitleFlow, NewDeviceAgreesRegistersAndGetsTheTitleList) {
    services().answerDialog(0); // agree
    auto scene = runTitle();
    ASSERT_TRUE(stepUntil([&] { return isReady(*scene); })) << "state " << scene->getState();

    EXPECT_EQ(boxesTitled(kTermsTitle), 1);
    const GlobalData& global = *GlobalData::getGlobalData();
    // The uid and the agreed version are compared in both places: the global state serves this
    // run, while the settings store is what a relaunch reads.
    LocalSettings settings;
    EXPECT_FALSE(global.uid.empty());
    EXPECT_EQ(settings.uid(), global.uid);
    EXPECT_EQ(global.agreementVersion, kTermsVersion);
    EXPECT_EQ(settings.agreementVersion(), kTermsVersion);
    EXPECT_FALSE(global.sessionId.empty());
    EXPECT_EQ(global.titleMap.size(), 2u);
    EXPECT_FALSE(global.helpMap.empty()) << "the help screens read the title list's help";
    EXPECT_FALSE(scene->inputBlock()->isBlocking());
    EXPECT_TRUE(conditions_.empty());
    // Nothing was played yet.
    auto last = scene->rootLayout()->findChildByNameRecursive<engine::ui::Widget>("bt_last");
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->isEnabled());
    EXPECT_FALSE(last->isBright());
}

TEST_F(TitleFlow, KnownDeviceWithTheSameTermsGoesStraightToTheTitles) {
    registerDevice();
    const std::string uid = GlobalData::getGlobalData()->uid;
    ASSERT_FALSE(uid.empty());
    ASSERT_EQ(requestsOf("user/register"), 1);
    // Relaunch: the scene is dropped and the global state rebuilt, so the uid below can only have
    // come from the settings store.
    host_->director().reset();
    resetGlobal();
    // Counts boxes of every title, so an unexpected error box in the second run would fail the
    // test as well as a terms box.
    const size_t boxes = services().dialogs().size();

    auto scene = runTitle();
    ASSERT_TRUE(stepUntil([&] { return !GlobalData::getGlobalData()->sessionId.empty(); }));
    // Two more frames after the session arrives give a late box or state change the chance to
    // show.
    host_->step(2);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_IDLE);
    EXPECT_EQ(services().dialogs().size(), boxes) << "no terms, no box";
    EXPECT_EQ(GlobalData::getGlobalData()->uid, uid);
    EXPECT_EQ(requestsOf("user/register"), 1) << "not registered again";
    EXPECT_EQ(requestsOf("user/updateAgreement"), 0);
}

TEST_F(TitleFlow, KnownDeviceWithNewerTermsAgreesAgainAndUpdatesTheAgreement) {
    // Registered under terms version 0; the content now carries version 1.
    GlobalData::getGlobalData()->setAgreementFileVersion(0);
    registerDevice();
    ASSERT_EQ(LocalSettings().agreementVersion(), 0);
    host_->director().reset();
    // Puts the content's terms version back to 1 while the store still says 0, and that difference
    // makes the terms new.
    resetGlobal();
    ASSERT_TRUE(TitleScene::isNewAgreement());

    services().answerDialog(0);
    auto scene = runTitle();
    // stepUntil() calls the condition before each frame, and a state is noted just when it differs
    // from the last one. Idle alone cannot end the wait, as the scene is also idle at the start;
    // the stored version must have become 1 too.
    std::vector<int> states;
    ASSERT_TRUE(stepUntil([&] {
        if (states.empty() || states.back() != scene->getState()) states.push_back(scene->getState());
        return scene->getState() == TitleScene::STATE_IDLE && LocalSettings().agreementVersion() == 1;
    }));
    // The scene waits idle for the first title list, which may already be
    // in by the first look.
    if (!states.empty() && states.front() == TitleScene::STATE_IDLE) states.erase(states.begin());
    EXPECT_EQ(states, (std::vector<int>{TitleScene::STATE_AGREEMENT, TitleScene::STATE_WAITING,
                                        TitleScene::STATE_IDLE}));
    EXPECT_EQ(GlobalData::getGlobalData()->agreementVersion, 1);
    // The update is the last request sent, so its text must carry the version agreed to.
    EXPECT_NE(NetAPI::getLastRequestText().find("\"agreement_version\":1"), std::string::npos)
        << NetAPI::getLastRequestText();
    EXPECT_EQ(boxesTitled(kTermsTitle), 2);
}

TEST_F(TitleFlow, DecliningTheTermsEndsTheApp) {
    services().answerDialog(1);
    auto scene = runTitle();
    // stepUntil() also stops stepping when the director is asked to end, and then returns the
    // condition's own value, which is true here.
    ASSERT_TRUE(stepUntil([&] { return host_->director().isEndRequested(); }));
    EXPECT_EQ(scene->getState(), TitleScene::STATE_LEFT);
    EXPECT_TRUE(LocalSettings().uid().empty()) << "nobody registered";
}

// The box has OK only: closing it any other way (the window's close box)
// means the same.
class TakenOverAtTheTitleList : public TitleFlow, public testing::WithParamInterface<int> {};

TEST_P(TakenOverAtTheTitleList, StartsAgainAsANewUser) {
    const int answer = GetParam();
    registerDevice();
    const std::string oldUid = GlobalData::getGlobalData()->uid;
    // Must come before the relaunch, because fetching the take-over code needs the session that is
    // still live.
    takeOverCurrentAccount();
    host_->director().reset();
    resetGlobal();
    // The device has not yet learned of the take-over: its store still holds the old uid, and the
    // title list request is what brings the news.
    ASSERT_EQ(GlobalData::getGlobalData()->uid, oldUid);

    auto scene = runTitle();
    ASSERT_TRUE(stepUntil([&] { return boxesTitled(TitleScene::kTakenOverTitle) == 1; }));
    const auto& box = services().dialogs().back();
    EXPECT_EQ(box.message, TitleScene::kTakenOverRestart);
    EXPECT_EQ(box.buttons.size(), 1u);
    // While the box is up, the titles do not answer.
    host_->step(2);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_WAITING);
    tap(*scene->titleButtons().at(1));
    host_->step(3);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_WAITING);

    // 0 presses OK and -1 dismisses the box; both must lead to the same new start.
    services().answerDialog(answer);
    // The first terms box came from registerDevice(). The second appears once the old uid is gone
    // from the global state and the store.
    ASSERT_TRUE(stepUntil([&] { return boxesTitled(kTermsTitle) == 2; }));
    EXPECT_TRUE(GlobalData::getGlobalData()->uid.empty());
    EXPECT_TRUE(LocalSettings().uid().empty());
    EXPECT_EQ(scene->getState(), TitleScene::STATE_AGREEMENT);

    // From the terms on it is a new device's road.
    services().answerDialog(0);
    ASSERT_TRUE(stepUntil([&] { return isReady(*scene); })) << "state " << scene->getState();
    EXPECT_FALSE(LocalSettings().uid().empty());
    EXPECT_FALSE(GlobalData::getGlobalData()->sessionId.empty());
}

INSTANTIATE_TEST_SUITE_P(OkAndDismissed, TakenOverAtTheTitleList, testing::Values(0, -1),
                         [](const testing::TestParamInfo<int>& param) {
                             // Named by hand because a test name may not contain the minus sign of
                             // -1.
                             return param.param == 0 ? std::string("Ok") : std::string("Dismissed");
                         });

// The parameter is the player's answer: true presses OK and starts again, false cancels and keeps
// the account.
class TakenOverAtAllData : public TitleFlow, public testing::WithParamInterface<bool> {};

TEST_P(TakenOverAtAllData, AsksWhetherToStartAgain) {
    const bool reset = GetParam();
    auto scene = registerDevice();
    const std::string uid = GlobalData::getGlobalData()->uid;
    // No relaunch follows, so the scene on screen still shows its titles and finds out when a tap
    // asks for the title's data.
    takeOverCurrentAccount();

    tap(*scene->titleButtons().at(1));
    ASSERT_TRUE(stepUntil([&] { return boxesTitled(TitleScene::kTakenOverTitle) == 1; }));
    const auto& box = services().dialogs().back();
    EXPECT_EQ(box.message, TitleScene::kTakenOverReset);
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"OK", "キャンセル"}));
    EXPECT_EQ(scene->getState(), TitleScene::STATE_WAIT_ALL_DATA);
    EXPECT_TRUE(scene->whiteLayer()->isVisible());

    // Button indexes follow the order checked above: 0 is OK, 1 is キャンセル.
    services().answerDialog(reset ? 0 : 1);
    // The white layer goes away after either answer, so it serves as the common signal; one more
    // frame then lets the next state settle.
    ASSERT_TRUE(stepUntil([&] { return !scene->whiteLayer()->isVisible(); }));
    host_->step(1);
    EXPECT_TRUE(changes_.empty()) << "the title is not entered";
    if (reset) {
        EXPECT_TRUE(LocalSettings().uid().empty());
        EXPECT_TRUE(GlobalData::getGlobalData()->uid.empty());
        EXPECT_EQ(scene->getState(), TitleScene::STATE_AGREEMENT);
        EXPECT_TRUE(stepUntil([&] { return boxesTitled(kTermsTitle) == 2; }));
    } else {
        // Cancelling leaves the uid in both places and returns to idle, with no second terms box.
        EXPECT_EQ(LocalSettings().uid(), uid);
        EXPECT_EQ(GlobalData::getGlobalData()->uid, uid);
        EXPECT_EQ(scene->getState(), TitleScene::STATE_IDLE);
        EXPECT_EQ(boxesTitled(kTermsTitle), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(OkAndCancel, TakenOverAtAllData, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Ok") : std::string("Cancel");
                         });

TEST_F(TitleFlow, TitleOneLoadsItsDataAndGoesToItsLoading) {
    auto scene = registerDevice();
    tap(*scene->titleButtons().at(1));
    // The fixture's hook records the change and returns false, so the scene stays on screen and
    // its final state can still be read.
    ASSERT_TRUE(stepUntil([&] { return !changes_.empty(); }));
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0].phase, GlobalData::PHASE_SUB_LOADING);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_LEFT);
    const GlobalData& global = *GlobalData::getGlobalData();
    EXPECT_FALSE(global.chapterMap.empty());
    EXPECT_FALSE(global.characterMap.empty());
    EXPECT_FALSE(global.chapterInfoList.empty()) << "a new player has the opening chapters";
    // Two steps are prepared: the loading phase comes first, and this field names the phase that
    // follows it.
    EXPECT_EQ(global.afterSubLoadingPhase, GlobalData::PHASE_MY_PAGE);
    EXPECT_EQ(global.subLoadingAssets, PlatformUtil::getCachePath() + "c001/");
}

} // namespace
} // namespace titletest
