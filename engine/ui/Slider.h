#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A horizontal slider: a bar, the part of it up to the value (the progress
// picture, cut at the value) and a ball that the finger drags. The value is
// a whole percent 0..100. The content size follows the bar picture unless
// set explicitly.
class Slider : public Widget {
public:
    static std::shared_ptr<Slider> create();

    Slider();

    bool loadBarTexture(const std::string& fileName);
    bool loadProgressBarTexture(const std::string& fileName);
    bool loadBallTexture(const std::string& fileName);
    void setBarTexture(TexturePtr texture);
    void setProgressBarTexture(TexturePtr texture);
    void setBallTexture(TexturePtr texture);

    // Clamped to 0..100.
    void setPercent(int percent);
    int getPercent() const { return percent_; }
    // Called when the finger changes the value (not for setPercent).
    void setPercentChangedCallback(std::function<void(Slider*, int)> callback) {
        percentChanged_ = std::move(callback);
    }

    void setContentSize(const Size& size) override;
    // The ball is touchable beyond the bar's height.
    bool hitTest(Vec2 worldPoint) const override;
    void draw(Renderer& renderer, const VisitState& state) override;

protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

private:
    void followFinger(Vec2 worldPoint);

    Picture bar_;
    Picture progress_;
    Picture ball_;
    int percent_ = 0;
    bool fixedSize_ = false;
    std::function<void(Slider*, int)> percentChanged_;
};

} // namespace engine::ui
