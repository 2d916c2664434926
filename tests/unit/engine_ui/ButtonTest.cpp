// Buttons: a press counts only when the touch ends on the button where it
// began; disabled and not touch-enabled buttons react to nothing; the
// pressed look shows while the finger is on the button.

#include "UiFixture.h"

#include <vector>

#include "engine/core/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using Type = ui::Widget::TouchEventType;

namespace {

// Puts two 80 by 40 buttons, centred at (100, 100) and (300, 100), into a scene and plays
// simulated touches at them. Each button's listener appends the event type to that button's own
// log, and a test compares the log with the exact sequence it expects. Where the look matters, the
// test also runs a host step and then reads a pixel, so that state and picture are both checked.
// The last two tests place a further button inside a scroll view, where its position on screen
// follows the content offset.
class ButtonTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        a = makeButton({100, 100}, events);
        b = makeButton({300, 100}, eventsB);
    }
    // The normal picture is pure red and the pressed one pure green, so a single pixel tells which
    // is drawn. The position is the button's centre: at (100, 100) it covers x 60..140 and y
    // 80..120.
    std::shared_ptr<ui::Button> makeButton(Vec2 at, std::vector<Type>& log) {
        auto button = ui::Button::create();
        button->setTextureNormal(solid(80, 40, {255, 0, 0, 255}));
        button->setTexturePressed(solid(80, 40, {0, 255, 0, 255}));
        button->setPosition(at);
        // The lambda refers to the caller's vector itself, so the log must live as long as touches
        // can reach the button.
        button->addTouchEventListener([&log](ui::Widget*, Type type) { log.push_back(type); });
        scene->addChild(button);
        return button;
    }
    std::vector<Type> events;
    std::vector<Type> eventsB;
    std::shared_ptr<ui::Button> a;
    std::shared_ptr<ui::Button> b;
};

TEST_F(ButtonTest, TouchEndingOnTheButtonCounts) {
    int clicks = 0;
    // The click listener works beside the touch listener: one finished press gives an Ended event
    // and one click.
    a->addClickEventListener([&](ui::Widget*) { ++clicks; });
    host.touchBegan({90, 95});
    host.touchMoved({95, 100});
    host.touchEnded({110, 110});
    EXPECT_EQ(events, (std::vector<Type>{Type::Began, Type::Moved, Type::Ended}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TouchEndingElsewhereIsCancelledForBothButtons) {
    host.touchBegan({100, 100});
    // The finger is now over the middle of b, 160 units past a's right edge at x 140, yet a still
    // receives the move and the end.
    host.touchMoved({300, 100});
    host.touchEnded({300, 100});
    EXPECT_EQ(events, (std::vector<Type>{Type::Began, Type::Moved, Type::Canceled}));
    EXPECT_TRUE(eventsB.empty()); // the touch began on a, so b never hears it
}

TEST_F(ButtonTest, SlidingOffAndBackStillCounts) {
    host.touchBegan({100, 100});
    // At y 300 the finger is far above the button's top edge at 120. The highlight goes, but the
    // touch still belongs to a, so coming back restores it.
    host.touchMoved({100, 300});
    EXPECT_FALSE(a->isHighlighted());
    host.touchMoved({100, 100});
    EXPECT_TRUE(a->isHighlighted());
    host.touchEnded({100, 100});
    EXPECT_EQ(events.back(), Type::Ended);
}

TEST_F(ButtonTest, HighlightedAndPressedLookWhileTheFingerIsOnIt) {
    EXPECT_EQ(a->currentLook(), ui::Button::Look::Normal);
    host.touchBegan({100, 100});
    // The step draws a frame with the pressed picture before the pixel is read.
    host.step(1);
    EXPECT_TRUE(a->isHighlighted());
    EXPECT_EQ(a->currentLook(), ui::Button::Look::Pressed);
    Color4B pressed = host.pixelAtDesign({100, 100});
    EXPECT_EQ(pressed.g, 255);
    EXPECT_EQ(pressed.r, 0);
    host.touchEnded({100, 100});
    host.step(1);
    EXPECT_FALSE(a->isHighlighted());
    EXPECT_EQ(host.pixelAtDesign({100, 100}).r, 255);
}

TEST_F(ButtonTest, DisabledOrNotTouchEnabledReactsToNothing) {
    a->setEnabled(false);
    tap({100, 100});
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(a->isHighlighted());

    // Enabling again before touch is switched off makes sure that the second tap tests the touch
    // switch alone.
    a->setEnabled(true);
    a->setTouchEnabled(false);
    tap({100, 100});
    EXPECT_TRUE(events.empty());

    a->setTouchEnabled(true);
    // The exact log shows that the button works again and that the two earlier taps were dropped,
    // not kept for later.
    tap({100, 100});
    EXPECT_EQ(events, (std::vector<Type>{Type::Began, Type::Ended}));
}

TEST_F(ButtonTest, NotBrightShowsTheDisabledLookButStillReacts) {
    // Brightness affects only the look: currentLook() changes at once, without a frame, while
    // touches go on as before.
    a->setBright(false);
    EXPECT_EQ(a->currentLook(), ui::Button::Look::Disabled);
    host.step(1);
    // Without a disabled picture the normal one is drawn greyed.
    EXPECT_EQ(host.pixelAtDesign({100, 100}).r, 127);
    tap({100, 100});
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ButtonTest, ButtonScaledToNothingIgnoresTouches) {
    a->setScale(0); // a dialog at the start of its opening
    tap({100, 100});
    // This is the upper right corner of the button at full size, so neither its centre nor its
    // former edge may respond.
    tap({140, 120});
    EXPECT_TRUE(events.empty());
}

TEST_F(ButtonTest, HiddenButtonIgnoresTouches) {
    a->setVisible(false);
    tap({100, 100});
    EXPECT_TRUE(events.empty());
}

TEST_F(ButtonTest, SwallowingHidesTheTouchFromWhatLiesBelow) {
    auto below = ui::Button::create();
    below->setContentSize({200, 200});
    below->setPosition(100, 100);
    std::vector<Type> belowEvents;
    below->addTouchEventListener([&](ui::Widget*, Type t) { belowEvents.push_back(t); });
    // The order -1 puts this 200 by 200 button beneath a, with a's whole area inside it. The same
    // tap therefore hits both unless a swallows it.
    scene->addChild(below, -1);
    tap({100, 100});
    EXPECT_TRUE(belowEvents.empty());
    a->setSwallowTouches(false);
    tap({100, 100});
    EXPECT_EQ(belowEvents, (std::vector<Type>{Type::Began, Type::Ended}));
    // Two taps with Began and Ended each: a hears both, whether or not it swallows.
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(ButtonTest, ButtonRemovedInItsOwnCallbackIsSafe) {
    a->addTouchEventListener([](ui::Widget* w, Type t) {
        if (t == Type::Ended) w->removeFromParent();
    });
    // With the fixture's pointer gone, the removal in the callback can release the last owner
    // while the button is still handling its touch. Only b is left in the scene afterwards.
    a.reset();
    tap({100, 100});
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

TEST_F(ButtonTest, ScrollingParentCancelsThePressUnderTheFinger) {
    auto view = ui::ScrollView::create({400, 400});
    view->setInnerContainerSize({400, 1000});
    view->setContentOffset({0, -600});
    scene->addChild(view);
    std::vector<Type> inner;
    auto button = ui::Button::create();
    button->setTextureNormal(solid(100, 100));
    button->setPosition(200, 800); // on screen at (200, 200)
    // The touch has to pass on to the view, which could not start scrolling if the button
    // swallowed it.
    button->setSwallowTouches(false);
    button->addTouchEventListener([&](ui::Widget*, Type t) { inner.push_back(t); });
    view->getContainer()->addChild(button);

    tap({200, 200});
    EXPECT_EQ(inner.back(), Type::Ended);
    // Clearing the log makes front() below the Began of the drag and not that of the tap.
    inner.clear();
    // The button covers y 150..250 on screen, so the finger is still on it at 230. The cancel thus
    // comes from the view starting to scroll, not from the finger leaving.
    drag({200, 200}, {200, 230}, 3);
    ASSERT_FALSE(inner.empty());
    EXPECT_EQ(inner.front(), Type::Began);
    EXPECT_EQ(inner.back(), Type::Canceled);
    EXPECT_NE(view->getContentOffset().y, -600);
}

TEST_F(ButtonTest, ButtonScrolledOutOfItsViewCannotBePressed) {
    auto view = ui::ScrollView::create({400, 400});
    view->setPosition(0, 400); // the view covers y 400..800
    view->setInnerContainerSize({400, 1000});
    view->setContentOffset({0, -600});
    scene->addChild(view);
    std::vector<Type> inner;
    auto button = ui::Button::create();
    button->setTextureNormal(solid(100, 100));
    button->setPosition(200, 500); // drawn at y 250..350: below the view
    button->addTouchEventListener([&](ui::Widget*, Type t) { inner.push_back(t); });
    view->getContainer()->addChild(button);
    // The centre is at 400 - 600 + 500 = 300, so the tap would hit the button if the view did not
    // clip touches to its own area.
    tap({200, 300});
    EXPECT_TRUE(inner.empty());
    view->setContentOffset({0, -300}); // now at y 550..650, inside
    tap({200, 600});
    EXPECT_EQ(inner, (std::vector<Type>{Type::Began, Type::Ended}));
}

} // namespace
