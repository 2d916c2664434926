// The choice of SELECT / SELECT2 / MAPSEL: slide-in timing, the touch rule,
// the leave animation and the confirmation dialog.

#include "ChoiceFixture.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "src/story/Select1.h"
#include "src/story/SelectConfirmDialogLayer.h"

#include <cmath>

namespace {

constexpr float kHomeX = 375; // the buttons' x in SelectScene.csb
// Indexed by item, from the top button down in steps of 140.
constexpr float kHomeY[] = {1010, 870, 730, 590};

// Feeds items to one Select1, starts it and follows its states frame by frame. After start() the
// choice is appearing for 42 frames, then waits for a touch, and a chosen item makes it leave for
// 60 frames until it is idle. A confirmed choice stays in the waiting state while its dialog is
// open and leaves once the dialog has closed with OK. startWith() stops at the beginning of that
// path, and startReady() goes on to the waiting state.
class Select1Test : public ChoiceFixture {
protected:
    // The base fixture comes first because prepare() needs its layer. The tests below rely on
    // these arguments: the captions start at (56, 313), the layout gets z-order 41 and the text
    // has size 34.
    void SetUp() override {
        ChoiceFixture::SetUp();
        select.prepare(flags, 56, 313, 41, layer.get(), "FOT-SeuratProN-L.ttf", 34);
    }

    // The layout hangs on the fixture's layer, so the controller lets go of it before the base
    // fixture is torn down.
    void TearDown() override {
        select.clear();
        ChoiceFixture::TearDown();
    }

    // One frame as the interpreter runs it: the engine, then the controller.
    void frame(int count = 1) {
        // The order matters: an answer that a dialog reports during the engine's step is seen by
        // the controller's update in the same frame.
        for (int i = 0; i < count; ++i) {
            host.step(1);
            select.update(1.0f / 60);
        }
    }

    // Values count up from 100, so the item at index 1 reports 101. The last argument of setItem
    // is the clue number, and 0 means no picture.
    void startWith(std::initializer_list<const char*> texts, int type = Select1::TYPE_IMMEDIATE) {
        int value = 100;
        for (const char* text : texts)
            select.setItem(value++, 0, text, 0);
        select.setType(type);
        select.start();
    }

    // Starts and lets the buttons come in until they take touches.
    void startReady(std::initializer_list<const char*> texts, int type = Select1::TYPE_IMMEDIATE) {
        startWith(texts, type);
        frame(42);
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // runs on.
        ASSERT_EQ(select.state, Select1::STATE_WAITING);
    }

    // Looks at direct children of the layer, where the dialog is placed. This shows both that no
    // second dialog was opened and in which frame the first one goes.
    int dialogsOnLayer() const {
        int n = 0;
        for (const auto& child : layer->getChildren())
            n += dynamic_cast<SelectConfirmDialogLayer*>(child.get()) != nullptr;
        return n;
    }

    // Declared before the controller it is handed to, and therefore destroyed after it.
    int flags[256] = {};
    Select1 select;
};

TEST_F(Select1Test, ButtonsSlideInOneTenthOfASecondApart) {
    startWith({"one", "two", "three"});
    ASSERT_NE(select.root, nullptr);
    EXPECT_EQ(select.root->getParent(), layer.get());
    EXPECT_EQ(select.root->getLocalZOrder(), 41);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(select.button(i), nullptr);
        // The buttons are already flagged visible here. What keeps them out of sight is their
        // place, one screen width to the right.
        EXPECT_TRUE(select.button(i)->isVisible());
        EXPECT_FLOAT_EQ(select.button(i)->getPositionX(), kHomeX + kVisibleWidth);
    }
    // The layout does have a fourth button, but with three items it is hidden and the controller
    // does not list it.
    auto fourth = select.root->getChildByName("bt_select3");
    ASSERT_NE(fourth, nullptr);
    EXPECT_FALSE(fourth->isVisible());
    EXPECT_EQ(select.button(3), nullptr);

    // Button i waits 6 i frames, then slides for 18 frames (the frame its wait
    // ends may already move it a little); its label goes with it.
    for (int f = 1; f <= 30; ++f) {
        frame();
        for (int i = 0; i < 3; ++i) {
            const float x = select.button(i)->getPositionX();
            const int arrival = 6 * i + 18;
            if (f < 6 * i) {
                EXPECT_FLOAT_EQ(x, kHomeX + kVisibleWidth) << "button " << i << " frame " << f;
            } else if (f == 6 * i) {
                EXPECT_GT(x, kHomeX + kVisibleWidth - 5)
                    << "button " << i << " frame " << f; // barely started
            } else if (f < arrival) {
                EXPECT_GT(x, kHomeX + 0.5f) << "button " << i << " frame " << f;
            } else {
                EXPECT_NEAR(x, kHomeX, 0.01f) << "button " << i << " frame " << f;
            }
            EXPECT_FLOAT_EQ(select.itemLabels[i]->getPositionX(), x);
        }
    }
    // For the second button that is 870 - (2 + 8.5) = 859.5, a little below the button's centre.
    EXPECT_NEAR(select.itemLabels[1]->getPositionY(), kHomeY[1] - (2 + 34.0f / 4), 0.01f);
    EXPECT_EQ(select.itemLabels[2]->getString(), "three");
}

TEST_F(Select1Test, ButtonsAreDrawnOnlyOnceTheyHaveSlidIn) {
    startWith({"one", "two"});
    const engine::Vec2 leftEnd{kHomeX - 280, kHomeY[0]}; // clear of the centred label
    host.render();
    EXPECT_EQ(host.pixelAtDesign(leftEnd), (engine::Color4B{0, 0, 0, 255}));
    // The second button waits 6 frames and slides for 18, so 24 is the first frame at which both
    // are in place.
    frame(24);
    host.render();
    EXPECT_EQ(host.pixelAtDesign(leftEnd), (engine::Color4B{200, 200, 200, 255}));
    EXPECT_EQ(host.pixelAtDesign({kHomeX - 280, kHomeY[1]}), (engine::Color4B{200, 200, 200, 255}));
    EXPECT_EQ(host.pixelAtDesign({kHomeX - 280, kHomeY[2]}),
              (engine::Color4B{0, 0, 0, 255})); // no third item
}

// The buttons have been in place since frame 24, so the early tap does hit one. It is refused
// because of the state, and it makes no sound either.
TEST_F(Select1Test, TouchesCountOnlyFrom42FramesAfterStart) {
    startWith({"one", "two"});
    frame(41);
    EXPECT_EQ(select.state, Select1::STATE_APPEARING);
    tap(select.button(0));
    EXPECT_EQ(select.state, Select1::STATE_APPEARING);
    EXPECT_EQ(pressSounds(), 0u);
    frame();
    EXPECT_EQ(select.state, Select1::STATE_WAITING);
    tap(select.button(1));
    EXPECT_EQ(select.state, Select1::STATE_LEAVING);
    EXPECT_EQ(select.selectIndex, 1);
    EXPECT_EQ(select.chosenValue(), 101);
    EXPECT_EQ(pressSounds(), 1u);
}

// A choice needs the touch to begin and end on the same button. The plain tap at the end shows
// that the two failed touches leave nothing behind that blocks the next one.
TEST_F(Select1Test, ATouchEndingOnAnotherButtonChoosesNothing) {
    startReady({"one", "two"});
    const engine::Vec2 first = ChoiceLayout::worldCentre(*select.button(0));
    const engine::Vec2 second = ChoiceLayout::worldCentre(*select.button(1));
    touch(first, second);
    touch(second, {10, 10});
    EXPECT_EQ(select.state, Select1::STATE_WAITING);
    EXPECT_EQ(pressSounds(), 0u);
    tap(second);
    EXPECT_EQ(select.state, Select1::STATE_LEAVING);
    EXPECT_EQ(select.selectIndex, 1);
}

TEST_F(Select1Test, TouchesOffTheButtonsAreLeftToTheStage) {
    startReady({"one"});
    bool heardBelow = false;
    auto below = engine::EventListenerTouchOneByOne::create();
    // The assignment is also the return value, so the listener notes the touch and claims it in
    // one go. It hears a touch only if the choice has not swallowed it first.
    below->onTouchBegan = [&](engine::Touch*, engine::Event*) { return heardBelow = true; };
    host.director().getEventDispatcher().addEventListenerWithFixedPriority(below, 1);
    tap(engine::Vec2{375, 100});
    EXPECT_TRUE(heardBelow);
    heardBelow = false;
    tap(select.button(0)); // claimed and swallowed
    EXPECT_FALSE(heardBelow);
    // The lambda refers to a local variable, so the listener must not outlive this test.
    host.director().getEventDispatcher().removeEventListener(below);
}

TEST_F(Select1Test, TheChosenButtonGrowsAndFadesWhileTheOthersLeave) {
    startReady({"one", "two", "three"});
    tap(select.button(1));
    // Copies are taken now because the controller drops its root when the animation ends, and the
    // root's parent is checked after that.
    auto chosen = select.itemButtons[1];
    auto other = select.itemButtons[0];
    auto root = select.root;
    // The other buttons leave to the left within 18 frames, ending one screen width from home,
    // while the chosen one stays where it is.
    frame(18);
    EXPECT_NEAR(other->getPositionX(), kHomeX - kVisibleWidth, 0.01f);
    EXPECT_NEAR(select.itemLabels[2]->getPositionX(), kHomeX - kVisibleWidth, 0.01f);
    EXPECT_NEAR(chosen->getPositionX(), kHomeX, 0.01f);
    // 18 + 27 = 45 frames, which is 0.75 s at 60 frames a second. The remaining 14 + 1 frames
    // bring the count to 60.
    frame(27); // 0.75 s in all
    EXPECT_NEAR(chosen->getScale(), 2.0f, 0.01f);
    EXPECT_EQ(chosen->getOpacity(), 0);
    EXPECT_EQ(select.itemLabels[1]->getOpacity(), 0);
    frame(14);
    EXPECT_EQ(select.state, Select1::STATE_LEAVING);
    frame(); // the 60th frame
    EXPECT_EQ(select.state, Select1::STATE_IDLE);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(select.root, nullptr);
    EXPECT_EQ(select.touchListener, nullptr);
}

TEST_F(Select1Test, ConfirmedChoiceCancelKeepsTheChoiceOpen) {
    startReady({"one", "two"}, Select1::TYPE_CONFIRMED);
    tap(select.button(0));
    // Asking for confirmation does not start the leave animation, so Cancel has nothing to undo.
    EXPECT_EQ(select.state, Select1::STATE_WAITING);
    auto* dialog = select.openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), layer.get());
    // One above the choice's own z-order of 41, so the dialog is drawn over the buttons.
    EXPECT_EQ(dialog->getLocalZOrder(), 42);
    EXPECT_EQ(pressSounds(), 1u);
    auto caption = dialog->root->findChildByNameRecursive("caption");
    EXPECT_EQ(dynamic_cast<engine::ui::Text&>(*caption).getString(), "選択肢確認");
    auto text = dialog->root->findChildByNameRecursive("text");
    EXPECT_EQ(dynamic_cast<engine::ui::Text&>(*text).getString(), "以下の選択肢でよいですか？");
    ASSERT_NE(dialog->itemLabel, nullptr); // the demo dialog has no "item" node
    EXPECT_EQ(dialog->itemLabel->getString(), "one");

    // The dialog swallows the touches meant for the buttons behind it.
    frame(16);
    tap(select.button(1));
    EXPECT_EQ(dialogsOnLayer(), 1);
    // Had the tap got through to the second button, this would be 1.
    EXPECT_EQ(select.selectIndex, 0);

    tap(dialog->cancelButton());
    EXPECT_EQ(pressSounds(), 2u);
    frame(16);
    EXPECT_EQ(dialogsOnLayer(), 1);
    frame(); // closes in 17 frames
    EXPECT_EQ(dialogsOnLayer(), 0);
    EXPECT_EQ(select.openDialog(), nullptr);
    EXPECT_EQ(select.state, Select1::STATE_WAITING);

    tap(select.button(1)); // asked again, for the other item
    ASSERT_NE(select.openDialog(), nullptr);
    EXPECT_EQ(select.openDialog()->itemLabel->getString(), "two");
    // The new dialog needs its own 16 frames before OK counts, and 17 more to close before the
    // choice starts to leave.
    frame(16);
    tap(select.openDialog()->okButton());
    frame(17);
    EXPECT_EQ(select.openDialog(), nullptr);
    EXPECT_EQ(select.state, Select1::STATE_LEAVING);
    EXPECT_EQ(select.selectIndex, 1);
    frame(60);
    EXPECT_EQ(select.state, Select1::STATE_IDLE);
    EXPECT_EQ(select.chosenValue(), 101);
}

// The tap comes one frame before the dialog is ready.
TEST_F(Select1Test, OkDuringTheDialogsOpeningDoesNothing) {
    startReady({"one"}, Select1::TYPE_CONFIRMED);
    tap(select.button(0));
    auto* dialog = select.openDialog();
    ASSERT_NE(dialog, nullptr);
    frame(15);
    tap(dialog->okButton());
    EXPECT_EQ(dialog->state, SelectConfirmDialogLayer::STATE_OPENING);
    frame();
    EXPECT_EQ(dialog->state, SelectConfirmDialogLayer::STATE_IDLE);
    // Closing would take 17 frames, so a press that had been remembered from the opening would
    // have removed the dialog by now.
    frame(30);
    EXPECT_EQ(select.openDialog(), dialog);
    EXPECT_EQ(select.state, Select1::STATE_WAITING);
}

// The clue number is padded to four digits to name the picture, so 7 becomes 0007.png. The item
// with clue 0 gets no sprite.
TEST_F(Select1Test, MapChoiceShowsTheCluePictureBesideTheButton) {
    select.setItem(5, 0, "park", 7);
    select.setItem(6, 0, "station", 0);
    select.start();
    frame(42);
    ASSERT_NE(select.clueSprites[0], nullptr);
    EXPECT_EQ(select.clueSprites[1], nullptr);
    EXPECT_TRUE(select.clueSprites[0]->getTexture()->getPath().ends_with("images/clue/0007.png"));
    // 375 - 300 = 75, in the same row as the button.
    EXPECT_NEAR(select.clueSprites[0]->getPositionX(), kHomeX - 600.0f / 2, 0.01f);
    EXPECT_FLOAT_EQ(select.clueSprites[0]->getPositionY(), kHomeY[0]);
    EXPECT_EQ(select.clueSprites[0]->getLocalZOrder(), 2);
}

TEST_F(Select1Test, CaptionsGoDownFromTheCaptionPointAndTakeTheOutline) {
    select.setCaption(0, "first");
    select.setCaption(1, "second");
    select.setItem(1, 0, "a", 0);
    select.start();
    for (int i = 0; i < Select1::kCaptionCount; ++i) {
        const auto& label = *select.captionLabels[i];
        const engine::Size size = label.getContentSize();
        // The position is that of the label's centre, so adding half the width puts its left edge
        // at 56 whatever the text. The top edges go down by 36 each: 313, 277, 241.
        EXPECT_FLOAT_EQ(label.getPositionX(), 56 + size.width / 2) << i;
        EXPECT_FLOAT_EQ(label.getPositionY(), 313 - i * 36.0f - size.height / 2) << i;
        EXPECT_EQ(label.getTTFConfig().fontSize, 34);
        EXPECT_EQ(label.getTTFConfig().outlineSize, 0);
    }
    EXPECT_EQ(select.captionLabels[1]->getString(), "second");
    // A caption that was not set still gets a label, with an empty string.
    EXPECT_EQ(select.captionLabels[2]->getString(), "");

    // An outline of 3 comes with a smaller font, 30 instead of 34. Switching it off brings back
    // exactly the original configuration.
    select.setOutline(true);
    select.refresh();
    EXPECT_EQ(select.captionLabels[0]->getTTFConfig().fontSize, 30);
    EXPECT_EQ(select.captionLabels[0]->getTTFConfig().outlineSize, 3);
    select.setOutline(false);
    select.refresh();
    EXPECT_EQ(select.captionLabels[0]->getTTFConfig(), engine::TTFConfig("FOT-SeuratProN-L.ttf", 34));
}

// The controller is reused for later choices, so a type, clue or caption left over here would show
// up in the next one.
TEST_F(Select1Test, ClearForgetsEverythingAndRemovesTheLayout) {
    select.setCaption(0, "q");
    select.setItem(1, 0, "a", 7);
    select.setType(Select1::TYPE_CONFIRMED);
    select.start();
    auto root = select.root;
    select.clear();
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(select.state, Select1::STATE_IDLE);
    EXPECT_EQ(select.type, Select1::TYPE_IMMEDIATE);
    EXPECT_EQ(select.itemCount, 0);
    EXPECT_EQ(select.itemClues[0], 0);
    EXPECT_EQ(select.captions[0], "");
    EXPECT_EQ(select.captionLabels[0], nullptr);
    EXPECT_EQ(select.touchListener, nullptr);
}

// Ten items are offered: those beyond kItemCount are dropped, and of the ones kept only the first
// four find a button.
TEST_F(Select1Test, OnlyEightItemsAreKeptAndFourShown) {
    for (int i = 0; i < 10; ++i)
        select.setItem(i, 0, "x", 0);
    EXPECT_EQ(select.itemCount, Select1::kItemCount);
    select.start();
    frame(42);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(select.button(i), nullptr);
    EXPECT_EQ(select.button(4), nullptr);
    // Item 4 is stored but has no button, so it cannot be chosen. Item 3 is the last that can.
    EXPECT_FALSE(select.choose(4));
    EXPECT_TRUE(select.choose(3));
    EXPECT_EQ(select.chosenValue(), 3);
}

// The states run on without a layout, so the choice reaches the waiting state as usual. A tap
// where the first button would stand finds nothing to choose.
TEST_F(Select1Test, AMissingLayoutShowsNoButtonsAndDoesNotCrash) {
    std::filesystem::remove(dir / "images/adv/SelectScene.csb");
    startWith({"one", "two"});
    frame(42);
    EXPECT_EQ(select.state, Select1::STATE_WAITING);
    EXPECT_EQ(select.button(0), nullptr);
    tap(engine::Vec2{375, 1010});
    EXPECT_EQ(select.state, Select1::STATE_WAITING);
}

TEST_F(Select1Test, AButtonMissingFromTheLayoutLeavesItsItemOut) {
    // This layout has buttons 0 and 2 but no bt_select1.
    writeFile("images/adv/SelectScene.csb", R"({"version": 1, "root": {"kind": "node", "children": [
        {"kind": "button", "name": "bt_select0", "normal": "images/adv/btn_select.png", "position": [375, 1000]},
        {"kind": "button", "name": "bt_select2", "normal": "images/adv/btn_select.png", "position": [375, 700]}]}})");
    startReady({"one", "two", "three"});
    EXPECT_NE(select.button(0), nullptr);
    EXPECT_EQ(select.button(1), nullptr);
    EXPECT_EQ(select.itemLabels[1], nullptr);
    // Items are tied to buttons by number, so the third item keeps bt_select2 and index 2 and does
    // not move up into the gap.
    tap(select.button(2));
    EXPECT_EQ(select.selectIndex, 2);
    EXPECT_EQ(select.state, Select1::STATE_LEAVING);
}

} // namespace
