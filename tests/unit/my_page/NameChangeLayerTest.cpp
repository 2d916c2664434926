/*
 * Runs a nickname dialog through its whole life in a live scene, from opening to the callback that
 * reports how it closed. open() builds a fresh scene, plays the opening frames and stores whatever
 * the close callback delivers in closed_. A test then types, taps or presses keys and runs frames
 * until closed_ fills. Tests that send a name set the server's reply before pressing OK, so it is
 * ready when the request arrives.
 */
#include "MyPageFixture.h"

#include "engine/core/Scene.h"
#include "engine/ui/EditBox.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/NameChangeLayer.h"

#include <optional>

namespace {

class NameChangeLayerTest : public MyPageFixture {
protected:
    struct Closed {
        int result = 0;
        std::string nickname;
    };

    // The close callback captures the fixture and writes closed_, which is not cleared here, so a
    // test that opens twice has to reset it. A dialog that has not reached idle is reported, but
    // still returned.
    std::shared_ptr<NameChangeLayer> open(const std::string& nickname) {
        auto scene = engine::Scene::create();
        scene_ = scene;
        host_->director().runWithScene(scene);
        frames(1);
        auto dialog = NameChangeLayer::create();
        scene->addChild(dialog, 10);
        dialog->disp(
            [this](int result, const std::string& name) {
                closed_ = Closed{result, name};
            },
            nickname);
        frames(NameChangeLayer::kOpenFrames);
        EXPECT_EQ(dialog->getState(), NameChangeLayer::STATE_IDLE);
        return dialog;
    }
    // Closing runs its 17 frames; with a request, replies are let in between.
    void waitClosed() {
        // One frame beyond the closing animation. The outcome of the wait is dropped, so callers
        // must check closed_ themselves before reading it.
        frames(NameChangeLayer::kCloseFrames + 1);
        frameUntil([&] { return closed_.has_value(); });
    }

    std::optional<Closed> closed_;
};

TEST_F(NameChangeLayerTest, FirstNamingHasNoCancelAndIgnoresTheBackKey) {
    auto dialog = open("");
    EXPECT_EQ(dialog->getMode(), NameChangeLayer::kModeFirstNaming);
    const auto* cancel = dialog->getCancelButton();
    // Either no cancel button at all or a hidden one is accepted.
    EXPECT_TRUE(cancel == nullptr || !cancel->isVisible());
    EXPECT_EQ(dialog->getEditBox()->getPlaceHolder(), "ここに入力");
    EXPECT_FALSE(dialog->getOkButton()->isEnabled()) << "an empty box cannot be sent";
    host_->pressKey(engine::KeyCode::Back);
    // Two frames more than a close takes: if the key had started one, closed_ would be set by now.
    frames(NameChangeLayer::kCloseFrames + 2);
    EXPECT_EQ(dialog->getState(), NameChangeLayer::STATE_IDLE);
    EXPECT_FALSE(closed_);
}

TEST_F(NameChangeLayerTest, TheChangeDialogCancelsWithItsButtonAndTheBackKey) {
    for (bool withKey : {false, true}) {
        SCOPED_TRACE(withKey ? "back key" : "cancel button");
        // Without this the second round would find the first round's result and pass without
        // closing anything.
        closed_.reset();
        auto dialog = open("みさき");
        EXPECT_EQ(dialog->getMode(), NameChangeLayer::kModeChange);
        EXPECT_EQ(dialog->getEditBox()->getText(), "みさき");
        EXPECT_TRUE(dialog->getCancelButton()->isVisible());
        if (withKey) {
            host_->pressKey(engine::KeyCode::Back);
        } else {
            tap(*dialog->getCancelButton());
        }
        waitClosed();
        ASSERT_TRUE(closed_);
        EXPECT_EQ(closed_->result, NameChangeLayer::kResultCancel);
        EXPECT_EQ(closed_->nickname, "みさき");
        // The local pointer keeps the dialog alive after the scene has let it go, so its parent
        // can still be asked for.
        EXPECT_EQ(dialog->getParent(), nullptr) << "removed once closed";
    }
    EXPECT_EQ(requestsTo("user/updateNickname"), 0u);
}

TEST_F(NameChangeLayerTest, TypingReevaluatesOk) {
    auto dialog = open("");
    struct Case {
        const char* text;
        bool live;
    };
    // Five characters pass and six do not; three spaces are refused although they are short
    // enough.
    const Case cases[] = {{"みさき", true}, {"あいうえお", true},          {"あいうえおか", false},
                          {"   ", false},   {"み\xf0\x9f\x98\x80", false}, {"\xea\xb0\x80", false}};
    for (const auto& c : cases) {
        typeName(*dialog, c.text);
        // Refused text stays in the box as typed; only OK changes.
        EXPECT_EQ(dialog->getEditBox()->getText(), c.text);
        EXPECT_EQ(dialog->isChangeEnabled(), c.live) << c.text;
        EXPECT_EQ(dialog->getOkButton()->isEnabled(), c.live) << c.text;
        EXPECT_EQ(dialog->getOkButton()->isBright(), c.live) << c.text;
    }
    // A press on a dead OK does nothing.
    dialog->pressOk();
    // The table has to end with a refused text, because this press relies on OK being dead after
    // the last round.
    EXPECT_EQ(dialog->getState(), NameChangeLayer::STATE_IDLE);
}

TEST_F(NameChangeLayerTest, OkWithTheUnchangedNameClosesWithoutARequest) {
    auto dialog = open("みさき");
    tap(*dialog->getOkButton());
    waitClosed();
    ASSERT_TRUE(closed_);
    EXPECT_EQ(closed_->result, NameChangeLayer::kResultOk);
    EXPECT_EQ(closed_->nickname, "みさき");
    EXPECT_EQ(requestsTo("user/updateNickname"), 0u);
}

TEST_F(NameChangeLayerTest, ANewNameClosesOnlyAfterTheReplyAndHandsBackTheServersName) {
    // The reply spells the name in katakana while the test types hiragana, so the checks below can
    // tell which of the two was kept.
    server_.reply(200, nicknameReply("ミサキ"));
    auto dialog = open("");
    typeName(*dialog, "みさき");
    const size_t sounds = buttonSounds();
    dialog->pressOk();
    EXPECT_EQ(buttonSounds(), sounds + 1);
    // A second OK while closing sends nothing more.
    dialog->pressOk();
    frames(NameChangeLayer::kCloseFrames + 1);
    EXPECT_TRUE(frameUntil([&] { return closed_.has_value(); }));
    // Fatal on purpose: front() on an empty list would be undefined.
    ASSERT_EQ(requestsTo("user/updateNickname"), 1u);
    const auto body = bodiesOf("user/updateNickname").front();
    EXPECT_NE(body.find("みさき"), std::string::npos) << body;
    EXPECT_NE(body.find("\"title_id\":1"), std::string::npos) << body;
    EXPECT_EQ(closed_->result, NameChangeLayer::kResultOk);
    EXPECT_EQ(closed_->nickname, "ミサキ") << "the name as the server keeps it";
    EXPECT_EQ(GlobalData::getGlobalData()->userInfo.nicknames[1], "ミサキ");
}

TEST_F(NameChangeLayerTest, TheClosingWaitsForTheReply) {
    // No reply arrives while the frames run without pumping the network.
    server_.reply(200, nicknameReply("ミサキ"));
    auto dialog = open("");
    typeName(*dialog, "みさき");
    dialog->pressOk();
    // Both hold right after the press, before another frame has run: waiting is a flag beside the
    // closing state, not a state of its own.
    EXPECT_TRUE(dialog->isWaiting());
    EXPECT_EQ(dialog->getState(), NameChangeLayer::STATE_CLOSING);
    EXPECT_TRUE(frameUntil([&] { return closed_.has_value(); }));
    EXPECT_FALSE(dialog->isWaiting());
}

TEST_F(NameChangeLayerTest, ARefusedNameKeepsTheUserAndTheNameAndSaysSo) {
    // Planted so that a refused reply which overwrote the user would show at the end.
    GlobalData::getGlobalData()->userInfo.user_id = 7;
    setNickname("みさき");
    server_.reply(200, errorReply(7));
    auto dialog = open("みさき");
    typeName(*dialog, "ゆき");
    dialog->pressOk();
    ASSERT_TRUE(frameUntil([&] { return host_->services().openDialogs() == 1; }));
    const auto& box = host_->services().dialogs().back();
    EXPECT_EQ(box.message, NameChangeLayer::kRefusedMessage);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    // It stays until the player has read the box.
    frames(30);
    EXPECT_FALSE(closed_);
    host_->services().answerDialog(0);
    EXPECT_TRUE(frameUntil([&] { return closed_.has_value(); }));
    EXPECT_EQ(closed_->nickname, "みさき");
    EXPECT_EQ(GlobalData::getGlobalData()->userInfo.nicknames[1], "みさき");
    EXPECT_EQ(GlobalData::getGlobalData()->userInfo.user_id, 7);
}

} // namespace
