// The cache clear screen: its start-up pause, the confirmation (once), the
// finish dialog that deletes the downloaded content on its second frame and
// empties the picture cache, the back key on the dialog, a refused deletion
// said on the dialog, and the way back to the content update.
#include "MenuSceneFixture.h"

#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/CacheClearFinishLayer.h"
#include "src/scenes/CacheClearScene.h"

#include <fstream>

namespace menutest {
namespace {

constexpr const char* kConfirmTitle = "キャッシュクリア";

// Plants two files in the cache folder and one beside the data folder. The first two show whether
// a clear took place, and outside/keep.txt shows that it reached no further than it may.
class CacheClear : public MenuSceneFixture {
protected:
    void SetUp() override {
        MenuSceneFixture::SetUp();
        useNoServer();
        // With no other target set, a confirmed clear is expected to remove this folder as a
        // whole. The settings file that the fixture opens lies one level up, in data, and has to
        // survive.
        cache_ = dir_ / "data/assets";
        put(cache_ / "images/menu/old.png");
        put(cache_ / "manifest_a.json");
        put(dir_ / "outside/keep.txt");
    }
    static void put(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }

    // Counts the recorded boxes by title, answered ones included: after a cancel the count is
    // still 1. How many are still open is a separate figure, openDialogs().
    int boxesShown() {
        int count = 0;
        for (const auto& dialog : services().dialogs())
            count += dialog.title == kConfirmTitle ? 1 : 0;
        return count;
    }

    // The scene past its start-up pause.
    std::shared_ptr<CacheClearScene> showIdle() {
        auto scene = run(CacheClearScene::create());
        EXPECT_TRUE(stepUntil([&] { return scene->getState() == CacheClearScene::STATE_IDLE; }));
        return scene;
    }

    // Taps the named button and steps one frame, so every press costs a frame in the tests that
    // count them. A failed ASSERT here ends this helper but not the calling test.
    void press(CacheClearScene& scene, const char* button) {
        auto node = scene.rootLayout()->findChildByNameRecursive(button);
        ASSERT_TRUE(node) << button;
        tap(*node);
        host_->step(1);
    }

    // Presses the clear button and answers the box with OK: the finish dialog is up.
    CacheClearFinishLayer* confirm(CacheClearScene& scene) {
        // Queued before the press, so that the answer is ready when the box comes up. Index 0 is
        // OK and 1 is cancel.
        services().answerDialog(0);
        press(scene, "bt_cacheclear");
        // The press's frame was the dialog's first, so this one is its second and the deletion has
        // run by the time confirm() returns. Another target or layout must therefore be in place
        // before the call.
        host_->step(1);
        return scene.finishDialog();
    }

    fs::path cache_;
};

TEST_F(CacheClear, ButtonsAndTheBackKeyWaitForTheStartUpPause) {
    auto scene = run(CacheClearScene::create());
    // run() has already used one frame, so the count starts at 1. The bound stays below
    // kStartFrames so that no press falls on the frame that ends the pause.
    for (int frames = 1; frames < CacheClearScene::kStartFrames - 1; frames += 2) {
        press(*scene, "bt_cacheclear");
        host_->pressKey(engine::KeyCode::Back);
    }
    EXPECT_EQ(boxesShown(), 0);
    EXPECT_TRUE(changes_.empty());
    ASSERT_TRUE(stepUntil([&] { return scene->getState() == CacheClearScene::STATE_IDLE; }));
    press(*scene, "bt_return");
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0].phase, GlobalData::PHASE_MENU);
    EXPECT_EQ(changes_[0].type, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
    // The hook records the change without making it, so the scene is still on screen and still
    // gets input. These two further ways to leave must be stopped by the scene's own state.
    press(*scene, "bt_return");
    host_->pressKey(engine::KeyCode::Back);
    host_->step(1);
    EXPECT_EQ(changes_.size(), 1u) << "one scene change";
}

TEST_F(CacheClear, CancellingTheConfirmationLeavesEverythingInPlace) {
    auto scene = showIdle();
    services().answerDialog(1);
    press(*scene, "bt_cacheclear");
    host_->step(2);
    EXPECT_EQ(boxesShown(), 1);
    ASSERT_EQ(services().dialogs().back().message,
              "ゲームのキャッシュをクリアします\nよろしいですか？\n※ゲームのプレイデータは削除されません");
    EXPECT_EQ(scene->getState(), CacheClearScene::STATE_IDLE);
    EXPECT_EQ(scene->finishDialog(), nullptr);
    EXPECT_TRUE(fs::exists(cache_ / "images/menu/old.png"));
    EXPECT_TRUE(changes_.empty());
}

TEST_F(CacheClear, TheConfirmationShowsOnceWhilePressesRepeat) {
    auto scene = showIdle();
    // No answer is queued in this test, so the box stays open through both presses and the back
    // key.
    press(*scene, "bt_cacheclear");
    press(*scene, "bt_cacheclear");
    host_->pressKey(engine::KeyCode::Back);
    host_->step(1);
    EXPECT_EQ(boxesShown(), 1);
    // One box recorded and one open: the second press did not stack another, and the back key did
    // not close the first.
    EXPECT_EQ(services().openDialogs(), 1u);
    EXPECT_EQ(scene->getState(), CacheClearScene::STATE_DIALOG);
    EXPECT_TRUE(changes_.empty()) << "the back key waits for the answer";
}

TEST_F(CacheClear, OkDeletesTheContentOnTheDialogsSecondFrameThenTheBackKeyLeavesForTheUpdate) {
    auto scene = showIdle();
    // Gives the clear something to stop and something to drop. The check on the cache size below
    // matters because a cache that was empty from the start would pass the later test for zero as
    // well.
    AudioHelper::getInstance()->playBGM(501, 1);
    engine::TextureCache::instance().addImage("images/menu/take_over_header.png");
    ASSERT_GT(engine::TextureCache::instance().size(), 0u);

    services().answerDialog(0);
    // The answer arrives at the start of the press's frame, which is the dialog's first.
    press(*scene, "bt_cacheclear");
    CacheClearFinishLayer* dialog = scene->finishDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->getState(), CacheClearFinishLayer::STATE_DELETING);
    EXPECT_TRUE(fs::exists(cache_)) << "not on the first frame";
    host_->pressKey(engine::KeyCode::Back); // too early: the deletion has not run
    host_->step(1);
    EXPECT_TRUE(dialog->deletionRan());
    EXPECT_FALSE(fs::exists(cache_));
    // The settings share the data folder with the cache, so this shows that the deletion takes the
    // assets folder and not its parent.
    EXPECT_TRUE(fs::exists(dir_ / "data/settings.sqlite"));
    EXPECT_TRUE(fs::exists(dir_ / "outside/keep.txt"));
    EXPECT_EQ(engine::TextureCache::instance().size(), 0u) << "no picture of the deleted files stays cached";
    EXPECT_FALSE(dialog->deletionFailed());
    EXPECT_TRUE(dialog->shownMessage().empty());
    EXPECT_EQ(dialog->buttonMask(), CacheClearFinishLayer::kOk);
    EXPECT_EQ(dialog->getState(), CacheClearFinishLayer::STATE_OPENING) << "the early back key was not kept";

    // Touches on the scene under the dialog do nothing.
    press(*scene, "bt_return");
    ASSERT_TRUE(stepUntil([&] { return dialog->getState() == CacheClearFinishLayer::STATE_IDLE; }));
    EXPECT_TRUE(changes_.empty());
    host_->pressKey(engine::KeyCode::Back);
    ASSERT_TRUE(stepUntil([&] { return !changes_.empty(); }));
    EXPECT_EQ(changes_[0].phase, GlobalData::PHASE_LOADING);
    EXPECT_EQ(changes_[0].type, AppUtil::SCENE_CHANGE_FADE_BLACK);
    EXPECT_EQ(scene->getState(), CacheClearScene::STATE_LEFT);
    // The recorder also holds other audio calls, and their order is not the point here, so the
    // whole list is searched for a stop.
    bool stopped = false;
    for (const auto& call : audio_->calls())
        stopped = stopped || call.call == engine::RecordingAudioEngine::Call::StopMusic;
    EXPECT_TRUE(stopped) << "the music stops";
    // The scene is still running after the recorded change, so a second request to leave would
    // show up within these frames.
    host_->step(20);
    EXPECT_EQ(changes_.size(), 1u);
}

TEST_F(CacheClear, TheOkButtonClosesTheDialogToo) {
    auto scene = showIdle();
    CacheClearFinishLayer* dialog = confirm(*scene);
    ASSERT_TRUE(dialog);
    // The deletion is over by now, but the dialog is still opening; the tap waits for the idle
    // state, in which the button is expected to work.
    ASSERT_TRUE(stepUntil([&] { return dialog->getState() == CacheClearFinishLayer::STATE_IDLE; }));
    auto ok = dialog->layoutRoot()->findChildByNameRecursive("bt_ok");
    ASSERT_TRUE(ok);
    tap(*ok);
    ASSERT_TRUE(stepUntil([&] { return !changes_.empty(); }));
    EXPECT_EQ(changes_[0].phase, GlobalData::PHASE_LOADING);
    EXPECT_FALSE(fs::exists(cache_));
}

TEST_F(CacheClear, TheBackKeyClosesADialogWhoseLayoutHasNoButton) {
    // A layout found first, without "bt_ok".
    const fs::path front = dir_ / "front";
    fs::create_directories(front / "images/menu");
    std::ofstream(front / "images/menu/CacheClearFinishDialog.csb")
        << R"({"version": 1, "root": {"kind": "node", "name": "bare", "size": [750, 1334]}})";
    // The second argument puts this folder ahead of the demo content. Behind it, the complete
    // layout would be found first and the button would be there after all.
    engine::FileUtils::instance().addSearchPath(front.string(), true);
    auto scene = showIdle();
    CacheClearFinishLayer* dialog = confirm(*scene);
    ASSERT_TRUE(dialog);
    // The mask tells which buttons the layout really has, so a bare layout gives 0 where the
    // normal one gives kOk. The back key is then the one way left to close the dialog.
    EXPECT_EQ(dialog->buttonMask(), 0);
    ASSERT_TRUE(stepUntil([&] { return dialog->getState() == CacheClearFinishLayer::STATE_IDLE; }));
    host_->pressKey(engine::KeyCode::Back);
    ASSERT_TRUE(stepUntil([&] { return !changes_.empty(); }));
    EXPECT_EQ(changes_[0].phase, GlobalData::PHASE_LOADING);
}

TEST_F(CacheClear, ARefusedDeletionIsLoggedAndTheDialogSaysSo) {
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"an empty path", ""},
        {"the root folder", "/"},
        {"outside the data folder", (dir_ / "outside").string()},
    };
    // All cases share one fixture, so each starts from a fresh scene with the records emptied. A
    // change left over from the case before would end the last wait of the loop at once, and an
    // old log line would satisfy logged().
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_->director().reset();
        changes_.clear();
        logs_.clear();
        auto scene = showIdle();
        // The dialog is made ahead of the press so that its target is set before the deletion
        // frame. confirm() then has to show this same dialog; a new one would delete the normal
        // cache folder and fail the checks below.
        scene->makeFinishDialog()->setTarget(c.path, (dir_ / "data").string());
        CacheClearFinishLayer* dialog = confirm(*scene);
        ASSERT_TRUE(dialog);
        host_->step(1);
        EXPECT_TRUE(dialog->deletionRan());
        EXPECT_TRUE(dialog->deletionFailed());
        EXPECT_TRUE(logged("cache clear"));
        EXPECT_EQ(dialog->shownMessage(), CacheClearFinishLayer::kFailedText);
        auto message = dialog->layoutRoot()->findChildByNameRecursive<engine::ui::Text>("message");
        ASSERT_TRUE(message);
        EXPECT_EQ(message->getString(), CacheClearFinishLayer::kFailedText);
        EXPECT_TRUE(fs::exists(dir_ / "outside/keep.txt"));
        // A refused target must not make the dialog fall back to the usual folder, so the real
        // cache has to be untouched too.
        EXPECT_TRUE(fs::exists(cache_ / "manifest_a.json"));
        // Closing still leads on: the update at start finds what is there.
        ASSERT_TRUE(stepUntil([&] { return dialog->getState() == CacheClearFinishLayer::STATE_IDLE; }));
        host_->pressKey(engine::KeyCode::Back);
        ASSERT_TRUE(stepUntil([&] { return !changes_.empty(); }));
    }
}

TEST_F(CacheClear, ALinkInsideTheCacheIsNotFollowed) {
    // The link leads to a folder that holds keep.txt. A deletion that walked through it would take
    // that file along.
    fs::create_directory_symlink(dir_ / "outside", cache_ / "images/away");
    auto scene = showIdle();
    CacheClearFinishLayer* dialog = confirm(*scene);
    ASSERT_TRUE(dialog);
    host_->step(1);
    EXPECT_FALSE(dialog->deletionFailed());
    // symlink_status looks at the path itself and does not follow a link, so a leftover link
    // counts as present even when its target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache_)));
    EXPECT_TRUE(fs::exists(dir_ / "outside/keep.txt"));
}

// Look-ups trust the data folder once made sure of; after a clear they find
// what the next content update puts back, as on a fresh start.
TEST_F(CacheClear, PicturesPutBackAfterTheClearAreFound) {
    // Asked for before the clear, so that the folder has been made sure of once and the later
    // calls meet that remembered state.
    const std::string cachePath = PlatformUtil::getCachePath();
    auto scene = showIdle();
    CacheClearFinishLayer* dialog = confirm(*scene);
    ASSERT_TRUE(dialog);
    host_->step(1);
    ASSERT_TRUE(dialog->deletionRan());
    ASSERT_FALSE(fs::exists(cache_));
    EXPECT_EQ(PlatformUtil::getCachePath(), cachePath);
    // The first look-up must miss while the file is gone, and the one after put() must hit.
    // Together they show that neither an old hit nor this miss is kept as the answer.
    EXPECT_FALSE(engine::FileUtils::instance().isFileExist(cachePath + "images/menu/old.png"));
    put(cache_ / "images/menu/old.png");
    EXPECT_TRUE(
        engine::FileUtils::instance().isFileExist(PlatformUtil::getCachePath() + "images/menu/old.png"));
}

} // namespace
} // namespace menutest
