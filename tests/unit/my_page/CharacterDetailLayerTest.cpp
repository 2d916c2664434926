/*
 * Opens a CharacterDetailLayer on an empty scene and follows it through opening, idle and closing.
 * open() collects the results passed to the callback of disp() in results_, so the tests can tell
 * when, and how often, the dialog reports. Time is counted in frames against kOpenFrames and
 * kCloseFrames.
 */
#include "MyPageFixture.h"

#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/ui/ImageView.h"
#include "src/scenes/CharacterDetailLayer.h"

namespace {

class CharacterDetailLayerTest : public MyPageFixture {
protected:
    std::shared_ptr<CharacterDetailLayer> open(int character) {
        auto scene = engine::Scene::create();
        scene_ = scene;
        host_->director().runWithScene(scene);
        frames(1);
        auto dialog = CharacterDetailLayer::create();
        scene->addChild(dialog, 10);
        dialog->disp([this](int result) { results_.push_back(result); }, character);
        return dialog;
    }
    std::vector<int> results_;
};

TEST_F(CharacterDetailLayerTest, ShowsTheCharactersPictureOfTheTitle) {
    EXPECT_EQ(CharacterDetailLayer::pictureFile(3),
              PlatformUtil::getCachePath() + "c001/images/mypage/ch_detail_3.png");
    // The picture has to be on disk before open(), as the dialog loads it when shown.
    ASSERT_TRUE(engine::Image(64, 100, engine::Color4B{200, 40, 80, 255})
                    .writePng(CharacterDetailLayer::pictureFile(3)));
    auto dialog = open(3);
    auto contents = dialog->getLayoutRoot()->findChildByNameRecursive<engine::ui::ImageView>("contents");
    ASSERT_NE(contents, nullptr);
    EXPECT_NE(contents->getTexture(), nullptr);
}

TEST_F(CharacterDetailLayerTest, CloseDuringTheOpeningDoesNothing) {
    auto dialog = open(1);
    auto close = dialog->getLayoutRoot()->findChildByNameRecursive<engine::ui::Widget>("bt_close");
    ASSERT_NE(close, nullptr);
    // Five frames in, the dialog is still opening; both ways to close must be ignored, not
    // remembered for later.
    frames(5);
    dialog->pressClose();
    host_->pressKey(engine::KeyCode::Back);
    frames(CharacterDetailLayer::kOpenFrames);
    EXPECT_EQ(dialog->getState(), CharacterDetailLayer::STATE_IDLE);
    EXPECT_TRUE(results_.empty());
    EXPECT_EQ(buttonSounds(), 0u);
}

TEST_F(CharacterDetailLayerTest, TheCloseButtonAndTheBackKeyBothReportOne) {
    for (bool withKey : {false, true}) {
        SCOPED_TRACE(withKey ? "back key" : "close button");
        results_.clear();
        auto dialog = open(1);
        frames(CharacterDetailLayer::kOpenFrames);
        if (withKey) {
            host_->pressKey(engine::KeyCode::Back);
        } else {
            tap(*dialog->getLayoutRoot()->findChildByNameRecursive("bt_close"));
        }
        frames(1);
        EXPECT_EQ(dialog->getState(), CharacterDetailLayer::STATE_CLOSING);
        // With the frame above this makes kCloseFrames - 1, one short of the end, so nothing may
        // be reported yet.
        frames(CharacterDetailLayer::kCloseFrames - 2);
        EXPECT_TRUE(results_.empty()) << "reported only when closed";
        frames(2);
        EXPECT_EQ(results_, std::vector<int>{1});
        // A closed dialog takes itself off the scene.
        EXPECT_EQ(dialog->getParent(), nullptr);
    }
    // One sound per pass, whether closed by button or by key.
    EXPECT_EQ(buttonSounds(), 2u);
}

} // namespace
