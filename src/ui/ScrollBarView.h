#pragma once

#include <memory>

#include "engine/render/ColorLayer.h"

namespace engine {
class NineSliceSprite;
namespace ui {
class ScrollView;
}
} // namespace engine

// The passive scroll indicator beside a scroll view: a thin bar whose length
// tells how much of the content is visible and whose place tells where the
// view is. It shows up while the view scrolls and shrinks away after the
// fade delay. It takes no touches; the owner calls refresh() from its
// did-scroll notification and after changing the content.
class ScrollBarView : public engine::ColorLayer {
public:
    enum BarType {
        BAR_TYPE_VERTICAL_INSIDE = 1,    // inside the right edge of the view
        BAR_TYPE_VERTICAL_OUTSIDE = 2,   // just right of the view
        BAR_TYPE_HORIZONTAL_INSIDE = 3,  // inside the bottom edge
        BAR_TYPE_HORIZONTAL_OUTSIDE = 4, // just below the view
    };

    static constexpr const char* kVerticalPicture = "images/scrollbar_vertical.png";
    static constexpr const char* kHorizontalPicture = "images/scrollbar_horizontal.png";
    // Where the layer joins the scroll view's parent.
    static constexpr int kDepth = 1000;
    static constexpr int kTag = 1000;
    // Thickness of a rescaled bar and the shortest length it is given.
    static constexpr float kBarThickness = 10;
    static constexpr float kMinBarLength = 20;

    // Follows `view` (not owned: the bar keeps a weak reference and goes
    // quiet once the view is gone; the layer joins the view's parent). Null
    // when the view is missing or has no parent, the type is unknown or the
    // bar picture is missing.
    static std::shared_ptr<ScrollBarView> create(engine::ui::ScrollView* view, int barType);

    ScrollBarView();

    void refresh();
    void setBarFade(bool fade) { fade_ = fade; }
    void setBarFadeDelayTime(float seconds) { fadeDelay_ = seconds; }
    void setBarVisible(bool visible);
    void fadeIn(float dt = 0);
    void fadeOut(float dt = 0);

    int getBarType() const { return barType_; }
    bool isVertical() const {
        return barType_ == BAR_TYPE_VERTICAL_INSIDE || barType_ == BAR_TYPE_VERTICAL_OUTSIDE;
    }
    // L / C * L as last computed (the bar's drawn length may differ, see rescale).
    float getBarLength() const { return barLength_; }
    float getViewLength() const { return viewLength_; }
    float getContentLength() const { return contentLength_; }
    engine::NineSliceSprite* getBar() const { return bar_.get(); }

private:
    bool init(engine::ui::ScrollView* view, int barType);
    float readContentLength() const;
    float readOffset() const;
    void rescale();
    void placeBar(float offset);
    void scheduleFadeOut();

    int barType_ = BAR_TYPE_VERTICAL_INSIDE;
    std::weak_ptr<engine::ui::ScrollView> view_;
    float fadeDelay_ = 0.5f;
    bool fade_ = true;
    float barLength_ = 0;
    float viewLength_ = 0;
    float contentLength_ = 0;
    float rescaledContentLength_ = 0;
    std::shared_ptr<engine::NineSliceSprite> bar_;
};
