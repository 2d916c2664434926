// The confirmation dialog: which buttons show and where, its texts, the
// opening and closing timing, the results it reports, and its modality.

#include "ChoiceFixture.h"

#include "engine/render/Label.h"
#include "src/story/SelectConfirmDialogLayer.h"

#include <optional>

namespace {

using Dialog = SelectConfirmDialogLayer;

// Puts a dialog on the fixture's layer, plays touches, keys and frames to it and reads the answer
// that its callback stores in `result`. A dialog opens for 16 frames, is then idle and takes one
// answer, and closes for 17 frames before it reports and removes itself. The dialog has a `result`
// of its own, which is a plain number and stays 0 until a button counts.
class SelectConfirmDialogLayerTest : public ChoiceFixture {
protected:
    // The shared pointer lets a test look at the dialog after it has left the layer. Opening
    // another one replaces it.
    Dialog& open(int flags, const std::string& item = "item") {
        dialog = Dialog::create();
        layer->addChild(dialog, 1);
        dialog->disp([this](int r) { result = r; }, Dialog::kCaption, Dialog::kQuestion, item, flags);
        return *dialog;
    }

    std::shared_ptr<Dialog> dialog;
    // Empty until the callback has run, which tells "not answered yet" apart from an answer.
    std::optional<int> result;
};

// The flags are bits: 1 shows the close button, 2 OK and 4 Cancel. So 6 is OK with Cancel, and 3
// is close with OK.
struct ButtonsCase {
    int flags;
    bool close, ok, cancel;
    float okX, cancelX; // the demo layout puts them at 235 and 515, the window at 375
};

class DialogButtons : public SelectConfirmDialogLayerTest, public testing::WithParamInterface<ButtonsCase> {};

TEST_P(DialogButtons, ShowTheFlaggedButtonsAndCentreALoneOne) {
    const ButtonsCase c = GetParam();
    auto& d = open(c.flags);
    EXPECT_EQ(d.closeButton()->isVisible(), c.close);
    EXPECT_EQ(d.okButton()->isVisible(), c.ok);
    EXPECT_EQ(d.cancelButton()->isVisible(), c.cancel);
    // OK or Cancel moves to the window's centre when the other is hidden. The close button does
    // not count as a partner, so flags 3 also put OK at 375. A hidden button keeps its place from
    // the layout.
    EXPECT_FLOAT_EQ(d.okButton()->getPositionX(), c.okX);
    EXPECT_FLOAT_EQ(d.cancelButton()->getPositionX(), c.cancelX);
}

INSTANTIATE_TEST_SUITE_P(Flags, DialogButtons,
                         testing::Values(ButtonsCase{6, false, true, true, 235, 515},
                                         ButtonsCase{2, false, true, false, 375, 515},
                                         ButtonsCase{4, false, false, true, 235, 375},
                                         ButtonsCase{3, true, true, false, 375, 515},
                                         ButtonsCase{7, true, true, true, 235, 515}));

TEST_F(SelectConfirmDialogLayerTest, GrowsFromTheCentreIn15FramesAndTakesButtonsAfter16) {
    auto& d = open(Dialog::kOkCancel);
    EXPECT_FLOAT_EQ(d.root->getScale(), 0);
    // At scale 0 the root's origin lies at the centre, and at full scale its x is back at 0.
    // Moving it along with the scale is what makes the window grow from its middle.
    EXPECT_EQ(d.root->getPosition(), engine::Vec2(375, 667));
    host.step(15);
    EXPECT_FLOAT_EQ(d.root->getScale(), 1);
    EXPECT_NEAR(d.root->getPositionX(), 0, 0.001f);
    EXPECT_EQ(d.state, Dialog::STATE_OPENING);
    tap(d.okButton()); // still opening: no effect
    host.step(1);
    EXPECT_EQ(d.state, Dialog::STATE_IDLE);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(pressSounds(), 1u); // the press still sounds
}

TEST_F(SelectConfirmDialogLayerTest, ReportsTheButtonAfterShrinkingFor17Frames) {
    for (int bit : {Dialog::kOk, Dialog::kCancel}) {
        // Without the reset, the second round could pass its "no answer yet" check only by
        // failing, since the first answer would still be there.
        result.reset();
        auto& d = open(Dialog::kOkCancel);
        host.step(16);
        tap(bit == Dialog::kOk ? d.okButton() : d.cancelButton());
        EXPECT_EQ(d.state, Dialog::STATE_CLOSING);
        // The window has shrunk to nothing after 15 frames, the 16th still brings no answer, and
        // the 17th reports it and removes the dialog and its listener. The answer is the flag bit
        // of the pressed button.
        host.step(15);
        EXPECT_NEAR(d.root->getScale(), 0, 0.001f);
        EXPECT_EQ(d.root->getPosition(), engine::Vec2(375, 667));
        host.step(1);
        EXPECT_FALSE(result.has_value());
        host.step(1);
        EXPECT_EQ(result, bit);
        EXPECT_EQ(dialog->getParent(), nullptr);
        EXPECT_EQ(dialog->touchListener, nullptr);
    }
}

TEST_F(SelectConfirmDialogLayerTest, SwallowsEveryTouchWhileOpen) {
    int heardBelow = 0;
    auto below = engine::EventListenerTouchOneByOne::create();
    // The count is above 0 after the increment, so the listener claims each touch that reaches it.
    below->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++heardBelow > 0; };
    host.director().getEventDispatcher().addEventListenerWithFixedPriority(below, 1);
    open(Dialog::kOkCancel);
    host.step(16);
    tap(engine::Vec2{20, 20});
    tap(engine::Vec2{375, 1300});
    EXPECT_EQ(heardBelow, 0);
    tap(dialog->cancelButton());
    // Once the dialog has closed it no longer holds touches back, so the next one is the first to
    // be heard below.
    host.step(17);
    tap(engine::Vec2{20, 20});
    EXPECT_EQ(heardBelow, 1);
    host.director().getEventDispatcher().removeEventListener(below);
}

// The key takes the same way as the Cancel button: it reports that button's bit after the 17
// closing frames.
TEST_F(SelectConfirmDialogLayerTest, TheBackKeyAnswersNo) {
    open(Dialog::kOkCancel);
    host.step(16);
    host.pressKey(engine::KeyCode::Back);
    host.step(17);
    EXPECT_EQ(result, Dialog::kCancel);
}

TEST_F(SelectConfirmDialogLayerTest, TextsGoIntoTheLayoutsNodesOrIntoLabelsOfTheirOwn) {
    auto& d = open(Dialog::kOkCancel, "the item");
    auto* caption = dynamic_cast<engine::ui::Text*>(d.root->findChildByNameRecursive("caption").get());
    auto* text = dynamic_cast<engine::ui::Text*>(d.root->findChildByNameRecursive("text").get());
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(caption->getString(), "選択肢確認");
    EXPECT_EQ(text->getString(), "以下の選択肢でよいですか？");
    // The question keeps its left edge where the layout put it.
    EXPECT_FLOAT_EQ(text->getPositionX() - text->getContentSize().width / 2, 100);
    // The layout's own text node took the question, so no label was made for it. The item has no
    // such node here and gets a label.
    EXPECT_EQ(d.textLabel, nullptr);
    ASSERT_NE(d.itemLabel, nullptr);
    EXPECT_EQ(d.itemLabel->getString(), "the item");
    EXPECT_EQ(d.itemLabel->getTextColor(), (engine::Color4B{255, 255, 0, 255}));
    EXPECT_EQ(d.itemLabel->getPosition(), engine::Vec2(375, 667));
}

TEST_F(SelectConfirmDialogLayerTest, WithoutATextNodeTheQuestionIsALabelNarrowedToTheWindow) {
    writeFile("images/adv/SelectConfirmDialog.csb", R"({"version": 1, "root": {"kind": "node", "children": [
        {"kind": "imageView", "name": "window", "texture": "images/adv/btn_close.png", "position": [300, 600]},
        {"kind": "button", "name": "ok", "normal": "images/adv/btn_ok.png", "position": [300, 500]}]}})");
    auto& d = open(Dialog::kOk, "x");
    ASSERT_NE(d.textLabel, nullptr);
    EXPECT_EQ(d.textLabel->getString(), "以下の選択肢でよいですか？");
    // A quarter of the window's height above its centre: 600 + 64 / 4 = 616.
    EXPECT_EQ(d.textLabel->getPosition(), engine::Vec2(300, 600 + 64.0f / 4));
    // The window is 64 wide: the question is squeezed into 44.
    EXPECT_NEAR(d.textLabel->getContentSize().width * d.textLabel->getScaleX(), 44, 0.01f);
    EXPECT_EQ(d.textLabel->getTextColor(), engine::Color4B::WHITE);
    host.step(16);
    tap(d.okButton());
    host.step(17);
    EXPECT_EQ(result, Dialog::kOk);
}

// With no layout there are no buttons to press, but opening, closing and the report keep their
// usual timing.
TEST_F(SelectConfirmDialogLayerTest, AMissingLayoutStillClosesOnTheBackKey) {
    std::filesystem::remove(dir / "images/adv/SelectConfirmDialog.csb");
    auto& d = open(Dialog::kOkCancel);
    EXPECT_EQ(d.okButton(), nullptr);
    host.step(16);
    host.pressKey(engine::KeyCode::Back);
    host.step(17);
    EXPECT_EQ(result, Dialog::kCancel);
}

} // namespace
