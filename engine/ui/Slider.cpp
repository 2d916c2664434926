/*
 * Draws a bar, a progress picture and a ball centred on the value, and turns the x of a touch into
 * a percent. The press and the moves that follow while pressed go through followFinger(), which
 * reports only a changed value. Bar pictures set the content size until setContentSize() is called
 * from outside.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine::ui {

std::shared_ptr<Slider> Slider::create() {
    return std::make_shared<Slider>();
}

Slider::Slider() {
    setTouchEnabled(true);
}

bool Slider::loadBarTexture(const std::string& fileName) {
    bool ok = bar_.load(fileName);
    // Calls the base version, because the slider's own one would set fixedSize_ and keep later bar
    // pictures from setting the size.
    if (ok && !fixedSize_) Widget::setContentSize(bar_.naturalSize());
    return ok;
}

bool Slider::loadProgressBarTexture(const std::string& fileName) {
    return progress_.load(fileName);
}

bool Slider::loadBallTexture(const std::string& fileName) {
    return ball_.load(fileName);
}

void Slider::setBarTexture(TexturePtr texture) {
    bar_.setTexture(std::move(texture));
    if (!bar_.empty() && !fixedSize_) Widget::setContentSize(bar_.naturalSize());
}

void Slider::setProgressBarTexture(TexturePtr texture) {
    progress_.setTexture(std::move(texture));
}

void Slider::setBallTexture(TexturePtr texture) {
    ball_.setTexture(std::move(texture));
}

void Slider::setPercent(int percent) {
    percent_ = std::clamp(percent, 0, 100);
}

void Slider::setContentSize(const Size& size) {
    fixedSize_ = true;
    Widget::setContentSize(size);
}

bool Slider::hitTest(Vec2 worldPoint) const {
    Vec2 local = convertToNodeSpace(worldPoint);
    const Size& s = getContentSize();
    Size ball = ball_.naturalSize();
    // A 30 x 30 ball on a 200 x 10 bar gives 10 extra above and below and 15 at each end, so the
    // ball can be grabbed whole at 0 and at 100 percent.
    float extraY = std::max(0.0f, (ball.height - s.height) / 2);
    float extraX = ball.width / 2;
    Rect box(-extraX, -extraY, s.width + 2 * extraX, s.height + 2 * extraY);
    return box.containsPoint(local) && isInsideClippingAncestors(*this, worldPoint);
}

void Slider::followFinger(Vec2 worldPoint) {
    float width = getContentSize().width;
    if (width <= 0) return;
    float x = convertToNodeSpace(worldPoint).x;
    // Points beyond the ends count as 0 or 100. On a width of 200, x = 75 is 37.5 and rounds to
    // 38.
    int percent = static_cast<int>(std::lround(std::clamp(x / width, 0.0f, 1.0f) * 100));
    if (percent == percent_) return;
    percent_ = percent;
    // Keeps the slider alive if the callback drops its last owner.
    auto keep = sharedFromThis();
    if (percentChanged_) percentChanged_(this, percent_);
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    if (!Widget::onTouchBegan(touch, event)) return false;
    followFinger(touch->getLocation());
    return true;
}

void Slider::onTouchMoved(Touch* touch, Event* event) {
    Widget::onTouchMoved(touch, event);
    if (isPressed()) followFinger(touch->getLocation());
}

void Slider::draw(Renderer& renderer, const VisitState& state) {
    const Size& size = getContentSize();
    bar_.draw(renderer, state, size);
    float filled = size.width * static_cast<float>(percent_) / 100;
    if (!progress_.empty() && filled > 0) {
        // The progress picture is cut, not squeezed, at the value.
        Vec2 a = state.toTarget.apply({0, 0});
        Vec2 b = state.toTarget.apply({filled, size.height});
        renderer.pushClip(a, b);
        progress_.draw(renderer, state, size);
        renderer.popClip();
    }
    if (!ball_.empty()) {
        Size ball = ball_.naturalSize();
        VisitState at = state;
        // At 25 percent of a 200 wide bar, a 30 wide ball starts at 50 - 15 = 35, which puts its
        // middle on the value.
        at.toTarget =
            state.toTarget.then(Transform{1, 1, filled - ball.width / 2, (size.height - ball.height) / 2});
        ball_.draw(renderer, at, ball);
    }
}

} // namespace engine::ui
