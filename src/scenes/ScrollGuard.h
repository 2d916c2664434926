#pragma once

#include <memory>

namespace engine {
class EventListenerTouchOneByOne;
class Node;
namespace ui {
class ScrollView;
}
} // namespace engine

// Keeps the rows of a scroll list from being pressed where they have
// scrolled out of the view (under a header or a footer): a transparent node
// over the view that takes every touch beginning outside the view.
class ScrollGuard {
public:
    // Adds the guard node to `parent` at `depth`, over `view` (both in
    // `parent`'s space).
    void build(engine::Node& parent, const engine::ui::ScrollView& view, int depth);
    // The listener follows the scene's life: on at onEnter, off at onExit.
    void listen();
    void stopListening();
    engine::Node* node() const { return node_.get(); }

private:
    std::shared_ptr<engine::Node> node_;
    std::shared_ptr<engine::EventListenerTouchOneByOne> listener_;
    bool listening_ = false;
};
