#pragma once

namespace engine::ui {

class ScrollView;

// Told when a scroll view's content moves. Zooming is fixed at 1, so
// scrollViewDidZoom is never called by the engine; it is here for owners
// that implement both.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* view) { (void)view; }
    virtual void scrollViewDidZoom(ScrollView* view) { (void)view; }
};

} // namespace engine::ui
