// The take-over screen: this device's code and its copy button, the checks
// of an entered code, its dialogs, and the use of a code against the
// reference server (another device's, this device's own, a spent one, a
// wrong one), with what is stored on success.
#include "MenuSceneFixture.h"

#include "engine/render/Label.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Widget.h"
#include "src/net/ReceiveData.h"
#include "src/net/ReceiveDataBodyGetCode.h"
#include "src/net/ReceiveDataBodyGetTitleInfoList.h"
#include "src/net/ReceiveDataBodyRegister.h"
#include "src/platform/NativeBridge.h"
#include "src/scenes/TakeOverLayer.h"
#include "src/scenes/TakeOverScene.h"
#include "src/ui/InputBlockLayer.h"
#include "src/ui/SimpleMessageLayer.h"

namespace menutest {
namespace {

// Sent at registration and expected back from the server after a take-over.
constexpr int kAgreementVersion = 1;

// Lets one test play several devices in turn: the uid and session in the global state decide whose
// requests are sent, and the helpers below switch them. The scene itself then runs as this device.
class TakeOver : public MenuSceneFixture {
protected:
    // Registers `uuid` and gives it a session, as the title scene does; the
    // global state then speaks for that device.
    void signIn(const std::string& uuid) {
        bool answered = false;
        NetAPI::regist(
            [&](ReceiveData* data) {
                answered = true;
                ASSERT_EQ(data->errorCode, 0);
            },
            uuid, "", kAgreementVersion);
        ASSERT_TRUE(stepUntil([&] { return answered; }));
        GlobalData& global = *GlobalData::getGlobalData();
        // The request for the session takes no uuid, so the uid has to be stored before it is
        // sent. It goes to the settings as well, where later checks read it.
        global.setUid(uuid);
        LocalSettings().setUid(uuid);
        // The flag is used for both requests. Left at true, it would end the second wait before
        // its reply.
        answered = false;
        NetAPI::getTitleInfoList([&](ReceiveData* data) {
            answered = true;
            ASSERT_EQ(data->errorCode, 0);
            global.setSessionId(data->getBody<ReceiveDataBodyGetTitleInfoList>()->sessionId);
        });
        ASSERT_TRUE(stepUntil([&] { return answered; }));
        ASSERT_FALSE(global.sessionId.empty());
    }

    // The take-over code of the device in the global state.
    std::string currentCode() {
        std::string code;
        bool answered = false;
        NetAPI::getCode([&](ReceiveData* data) {
            answered = true;
            // An error leaves the code empty, so callers check for an empty string before they
            // rely on it.
            if (data->errorCode == 0) code = data->getBody<ReceiveDataBodyGetCode>()->userCode.code;
        });
        EXPECT_TRUE(stepUntil([&] { return answered; }));
        return code;
    }

    // The code of another device's new account; the global state is this
    // device's again afterwards (registered, with a session).
    std::string otherDeviceCode(const std::string& uuid) {
        // The order matters: the code belongs to whichever device is signed in when it is asked
        // for, and this device must be signed in again before a scene is shown.
        signIn(uuid);
        std::string code = currentCode();
        signIn(platform::NativeBridge::getUUID());
        return code;
    }

    // Uses `code` from a third device, so the code is spent.
    void spend(const std::string& code) {
        // Goes straight to the network call without a scene. The account moves to a third uuid, so
        // neither this device nor the old one holds it afterwards.
        bool answered = false;
        NetAPI::useCode(
            [&](ReceiveData* data) {
                answered = true;
                ASSERT_EQ(data->errorCode, 0);
            },
            "third-device-0003", code);
        ASSERT_TRUE(stepUntil([&] { return answered; }));
    }

    std::shared_ptr<TakeOverScene> showScene() {
        auto scene = run(TakeOverScene::create());
        EXPECT_TRUE(stepUntil([&] { return scene->getState() == TakeOverScene::STATE_IDLE; }));
        return scene;
    }

    std::shared_ptr<TakeOverScene> showSceneWithCode() {
        auto scene = showScene();
        // The label is filled by the server's reply, some frames after the scene is idle. This
        // therefore needs startServer() and signIn() first; with useNoServer() it would wait in
        // vain.
        EXPECT_TRUE(stepUntil([&] { return !scene->ownCodeLabel()->getString().empty(); }));
        return scene;
    }

    void type(TakeOverScene& scene, const std::string& text) {
        // The tap opens the box for editing and gets a frame of its own before the text is sent.
        tap(*scene.codeBox());
        host_->step(1);
        host_->typeText(text);
        host_->step(1);
    }

    void press(TakeOverScene& scene, const char* button) {
        // The buttons are spread over two trees, the page and the layout around it, so the second
        // is searched when the first has no match.
        auto node = scene.page()->findChildByNameRecursive(button);
        if (!node) node = scene.rootLayout()->findChildByNameRecursive(button);
        ASSERT_TRUE(node) << button;
        tap(*node);
        host_->step(1);
    }

    // The dialog on screen once it has opened; null when none comes.
    TakeOverLayer* openDialog(TakeOverScene& scene) {
        stepUntil([&] { return scene.dialog() && scene.dialog()->getState() == TakeOverLayer::STATE_IDLE; });
        return scene.dialog();
    }

    void pressInDialog(TakeOverScene& scene, const char* button) {
        TakeOverLayer* dialog = openDialog(scene);
        ASSERT_TRUE(dialog);
        auto node = dialog->layoutRoot()->findChildByNameRecursive(button);
        ASSERT_TRUE(node) << button;
        tap(*node);
        // The scene lets go of its dialog once the dialog has closed, so waiting for null means
        // the choice has reached the scene. The frame after it lets the scene act on that choice.
        ASSERT_TRUE(stepUntil([&] { return scene.dialog() == nullptr; }));
        host_->step(1);
    }

    // Counts the message layers that are children of the scene at this moment; one that has been
    // removed no longer counts.
    int messagesShown(TakeOverScene& scene) {
        int count = 0;
        for (const auto& child : scene.getChildren())
            count += dynamic_cast<SimpleMessageLayer*>(child.get()) ? 1 : 0;
        return count;
    }
};

TEST_F(TakeOver, ShowsThisDevicesCodeAndCopiesIt) {
    startServer();
    signIn(platform::NativeBridge::getUUID());
    // Asked for directly, apart from the scene, so that the label is compared with the server's
    // answer and not with itself.
    const std::string own = currentCode();
    ASSERT_FALSE(own.empty());
    auto scene = showSceneWithCode();
    EXPECT_EQ(scene->ownCodeLabel()->getString(), own);

    press(*scene, "bt_copy");
    EXPECT_EQ(services().clipboardText(), own);
    EXPECT_EQ(messagesShown(*scene), 1);
    EXPECT_FALSE(logged(own)) << "the code is a secret";
}

TEST_F(TakeOver, TheCopyButtonDoesNothingUntilACodeIsShown) {
    useNoServer();
    auto scene = showScene();
    ASSERT_TRUE(scene->ownCodeLabel()->getString().empty());
    services().setClipboardText("before");
    // The recorder adds up all effects since SetUp, so the count from before the press is the
    // base. An equal count afterwards means that the press made no sound either.
    const int effects = effectsPlayed();
    press(*scene, "bt_copy");
    EXPECT_EQ(services().clipboardText(), "before");
    EXPECT_EQ(messagesShown(*scene), 0) << "no \"copied\" for nothing";
    EXPECT_EQ(effectsPlayed(), effects);
}

TEST_F(TakeOver, ACodeReplyWithAnErrorLeavesTheLabelEmptyAndIsLogged) {
    useNoServer();
    auto scene = showScene();
    ReceiveDataBodyGetCode body;
    body.userCode.code = "SHOULDNOTSHOW";
    ReceiveData reply;
    reply.init(&body);
    reply.statusCode = 0;
    // The reply arrives but carries an error, and its body holds a code all the same. The scene
    // must go by the error and neither show nor log that code.
    reply.errorCode = 5;
    scene->onGetCode(&reply);
    EXPECT_TRUE(scene->ownCodeLabel()->getString().empty());
    EXPECT_TRUE(logged("error 5"));
    EXPECT_FALSE(logged("SHOULDNOTSHOW"));
    press(*scene, "bt_copy");
    EXPECT_EQ(messagesShown(*scene), 0);
}

TEST_F(TakeOver, InputThatIsBlankOrHasAnEmojiNeverReachesTheServer) {
    useNoServer();
    struct Case {
        const char* name;
        std::string text;
        const char* kind;
    };
    // Blank covers more than an empty string: ASCII spaces and the three-byte ideographic ones
    // count too. The heart is three bytes long and the other emoji four, so a check for four-byte
    // characters alone would let it through.
    const Case cases[] = {
        {"nothing", "", TakeOverLayer::kKindBlank},
        {"spaces", "   ", TakeOverLayer::kKindBlank},
        {"ideographic spaces", "\xE3\x80\x80\xE3\x80\x80", TakeOverLayer::kKindBlank},
        {"an emoji", "ABCD\xF0\x9F\x98\x80", TakeOverLayer::kKindError},
        {"a heart", "AB\xE2\x9D\xA4", TakeOverLayer::kKindError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_->director().reset();
        auto scene = showScene();
        // With no text the box is not even opened, which tests a user who presses the button
        // straight away.
        if (!c.text.empty()) type(*scene, c.text);
        press(*scene, "bt_takeover");
        // Blank input and emoji lead to the same state; the kind of dialog is what tells them
        // apart.
        EXPECT_EQ(scene->getState(), TakeOverScene::STATE_ERROR);
        TakeOverLayer* dialog = openDialog(*scene);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->kind(), c.kind);
        EXPECT_EQ(dialog->buttonMask(), TakeOverLayer::kOk) << "only OK";
        pressInDialog(*scene, "bt_ok");
        EXPECT_EQ(scene->getState(), TakeOverScene::STATE_IDLE);
        EXPECT_TRUE(scene->codeBox()->isEnabled());
    }
    // Checked after the loop, so it covers all the cases together.
    EXPECT_EQ(requestsOf("user/useCode"), 0);
}

TEST_F(TakeOver, CancellingTheConfirmationLeavesTheBoxUsable) {
    useNoServer();
    auto scene = showScene();
    type(*scene, "ABCDE12345");
    press(*scene, "bt_takeover");
    TakeOverLayer* dialog = openDialog(*scene);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->kind(), TakeOverLayer::kKindConfirm);
    EXPECT_EQ(dialog->buttonMask(), TakeOverLayer::kOk | TakeOverLayer::kCancel);
    ASSERT_TRUE(dialog->codeLabel());
    EXPECT_EQ(dialog->codeLabel()->getString(), "ABCDE12345");

    // A press on the screen below the dialog does nothing.
    press(*scene, "bt_return");
    EXPECT_EQ(scene->getState(), TakeOverScene::STATE_CONFIRM);

    pressInDialog(*scene, "bt_cancel");
    EXPECT_EQ(scene->getState(), TakeOverScene::STATE_IDLE);
    EXPECT_TRUE(scene->codeBox()->isEnabled());
    // Cancelling keeps the text, so the user can correct it; the second round below relies on this
    // and presses the button without typing again.
    EXPECT_EQ(scene->codeBox()->getText(), "ABCDE12345");
    EXPECT_EQ(requestsOf("user/useCode"), 0);
    EXPECT_TRUE(changes_.empty());

    // The back key cancels the confirmation too, and then leaves for the menu.
    press(*scene, "bt_takeover");
    ASSERT_TRUE(openDialog(*scene));
    host_->pressKey(engine::KeyCode::Back);
    ASSERT_TRUE(stepUntil([&] { return scene->dialog() == nullptr; }));
    EXPECT_EQ(scene->getState(), TakeOverScene::STATE_IDLE);
    EXPECT_TRUE(changes_.empty());
    // The same key now means something else: with the dialog gone, it leaves the screen.
    host_->pressKey(engine::KeyCode::Back);
    host_->step(2);
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0].phase, GlobalData::PHASE_MENU);
    EXPECT_EQ(changes_[0].type, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
}

TEST_F(TakeOver, AnotherDevicesCodeMovesItsAccountHere) {
    startServer();
    const std::string code = otherDeviceCode("old-device-0001");
    ASSERT_FALSE(code.empty());
    const std::string uuid = platform::NativeBridge::getUUID();
    // Signing this device in may have left the version set. Clearing it in both places means that
    // the value found after the take-over can have come only from the reply.
    GlobalData::getGlobalData()->setAgreementVersion(0);
    LocalSettings().setAgreementVersion(0);
    auto scene = showSceneWithCode();

    type(*scene, code);
    press(*scene, "bt_takeover");
    pressInDialog(*scene, "bt_ok");
    EXPECT_EQ(scene->enteredCode(), code);
    EXPECT_FALSE(scene->codeBox()->isEnabled()) << "nothing more to type while it is sent";
    // Covers the round trip to the server, so the finished state stands for a stored success and
    // not just for a sent request.
    ASSERT_TRUE(stepUntil([&] { return scene->getState() == TakeOverScene::STATE_FINISHED; }));
    TakeOverLayer* dialog = openDialog(*scene);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->kind(), TakeOverLayer::kKindFinished);
    EXPECT_EQ(requestsOf("user/useCode"), 1);

    // The uid is this device's id, as sent; the agreement is the account's.
    EXPECT_EQ(LocalSettings().uid(), uuid);
    EXPECT_EQ(GlobalData::getGlobalData()->uid, uuid);
    EXPECT_EQ(LocalSettings().agreementVersion(), kAgreementVersion);
    EXPECT_EQ(GlobalData::getGlobalData()->agreementVersion, kAgreementVersion);

    EXPECT_TRUE(changes_.empty()) << "the title comes after the box";
    // Closing the finished dialog is what starts the scene change; before it, the list of changes
    // was still empty.
    pressInDialog(*scene, "bt_ok");
    host_->step(1);
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0].phase, GlobalData::PHASE_TITLE);
    EXPECT_EQ(changes_[0].type, AppUtil::SCENE_CHANGE_FADE_BLACK);
    EXPECT_EQ(scene->getState(), TakeOverScene::STATE_LEFT);
    EXPECT_FALSE(logged(code));
}

TEST_F(TakeOver, RefusedCodesShowTheErrorAndLetTheUserTryAgain) {
    startServer();
    const std::string spentCode = otherDeviceCode("old-device-0002");
    // The code has to be used up by someone else before the scene tries it. This device's own code
    // is then fetched under a fresh session for this device.
    spend(spentCode);
    signIn(platform::NativeBridge::getUUID());
    const std::string ownCode = currentCode();
    struct Case {
        const char* name;
        std::string code;
    };
    const Case cases[] = {
        {"this device's own code", ownCode},
        {"a spent code", spentCode},
        {"a wrong code", "ZZZZZZZZZZ"},
    };
    const std::string uuid = platform::NativeBridge::getUUID();
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.code.empty());
        // A new scene for each code, so that no text or dialog from the case before is left in the
        // way.
        host_->director().reset();
        auto scene = showScene();
        type(*scene, c.code);
        press(*scene, "bt_takeover");
        pressInDialog(*scene, "bt_ok");
        ASSERT_TRUE(stepUntil([&] { return requestsOf("user/useCode") == sent + 1; }));
        ++sent;
        TakeOverLayer* dialog = openDialog(*scene);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->kind(), TakeOverLayer::kKindError);
        EXPECT_EQ(scene->getState(), TakeOverScene::STATE_ERROR);
        // Input is blocked while a code is being sent. If the block stayed after a refusal, the
        // error dialog could not be closed.
        EXPECT_FALSE(scene->inputBlock()->isBlocking());
        pressInDialog(*scene, "bt_ok");
        EXPECT_EQ(scene->getState(), TakeOverScene::STATE_IDLE);
        EXPECT_TRUE(scene->codeBox()->isEnabled()) << "the user may try again";
        EXPECT_EQ(LocalSettings().uid(), uuid) << "only a success replaces the uid";
    }
    EXPECT_TRUE(changes_.empty());
    // A refused code is a matter for this screen: it shows its own dialog, and the general error
    // callback, which would act for the whole app, is not called.
    EXPECT_TRUE(conditions_.empty());
}

TEST_F(TakeOver, ButtonsActOnlyWhileIdleAndTheReturnButtonGoesToTheMenu) {
    useNoServer();
    auto scene = run(TakeOverScene::create());
    // run() steps exactly one frame, so this pins down how soon the scene is ready; showScene()
    // would hide a longer wait.
    ASSERT_EQ(scene->getState(), TakeOverScene::STATE_IDLE) << "one frame to wake the box";
    type(*scene, "ABC");
    press(*scene, "bt_takeover");
    ASSERT_EQ(scene->getState(), TakeOverScene::STATE_CONFIRM);
    // The confirmation is already up or opening, so this press must be ignored. The children are
    // counted below because scene.dialog() gives one dialog and would not show a second.
    press(*scene, "bt_takeover");
    ASSERT_TRUE(openDialog(*scene));
    int dialogs = 0;
    for (const auto& child : scene->getChildren())
        dialogs += dynamic_cast<TakeOverLayer*>(child.get()) ? 1 : 0;
    EXPECT_EQ(dialogs, 1);
    pressInDialog(*scene, "bt_cancel");

    press(*scene, "bt_return");
    host_->step(1);
    // The recorded change leaves the scene on screen, so the button can still be hit; the scene
    // itself must refuse to leave twice.
    press(*scene, "bt_return");
    host_->step(1);
    ASSERT_EQ(changes_.size(), 1u) << "one scene change";
    EXPECT_EQ(changes_[0].phase, GlobalData::PHASE_MENU);
}

} // namespace
} // namespace menutest

namespace menutest {
namespace {

TEST_F(TakeOver, ADialogWithoutItsLayoutClosesOnTheBackKey) {
    useNoServer();
    auto scene = showScene();
    auto dialog = TakeOverLayer::create();
    // Added by hand, so the scene's own dialog() does not know it. The test therefore waits on the
    // layer's state and not through openDialog().
    scene->addChild(dialog, TakeOverScene::kDialogDepth);
    // Zero stands for not closed yet. It works as a marker because the expected result, kOk, is a
    // mask bit and so not zero.
    int result = 0;
    dialog->disp([&](int closed) { result = closed; }, "NoSuchDialog", "");
    ASSERT_TRUE(stepUntil([&] { return dialog->getState() == TakeOverLayer::STATE_IDLE; }));
    EXPECT_EQ(dialog->buttonMask(), 0);
    host_->pressKey(engine::KeyCode::Back);
    ASSERT_TRUE(stepUntil([&] { return result != 0; }));
    // With no buttons on show, the back key still reports OK, so the caller gets an answer and is
    // not left waiting. The layer has also taken itself off the scene.
    EXPECT_EQ(result, TakeOverLayer::kOk);
    EXPECT_EQ(dialog->getParent(), nullptr);
}

} // namespace
} // namespace menutest
