/*
 * Delivers touches, keys and text to registered listeners in a ranked order that walkOrder()
 * builds and listenerOrder() keeps between events. A touch is offered when it begins, and the
 * listeners whose onTouchBegan returns true claim it and hear the rest of it. claimsHeld_ counts
 * the claims of the registered listeners, so code that adds or drops a claim or a listener must
 * adjust it too. Callbacks may change listeners and nodes, so each dispatch walks a shared,
 * unchanging order and checks every listener again before calling it.
 */
#include "engine/core/EventDispatcher.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace engine {

// The type check makes the downcast valid; listeners of other types cannot hold claims.
size_t EventDispatcher::claimsOf(const EventListener& listener) {
    if (listener.getType() != EventListener::Type::TouchOneByOne) return 0;
    return static_cast<const EventListenerTouchOneByOne&>(listener).claimed_.size();
}

void EventDispatcher::release(EventListener& listener) {
    // The claims leave the count, but claimed_ itself is left as it is, so add() can count them
    // again if the listener is registered later.
    claimsHeld_ -= claimsOf(listener);
    listener.registered_ = false;
    if (listener.node_) listener.node_->listenerDetached();
    // Cleared after the node has been told, so an unregistered listener keeps no pointer to a node
    // that may be destroyed before it.
    listener.node_ = nullptr;
}

void EventDispatcher::add(EventListenerPtr listener) {
    listener->registered_ = true;
    // A listener taken off while it held a touch still hears that touch's end.
    claimsHeld_ += claimsOf(*listener);
    // Each registration takes a new number, so a listener removed and added again ranks as the
    // newest: first among those of its node, last among equal fixed priorities.
    listener->order_ = nextOrder_++;
    listeners_.push_back(std::move(listener));
    listenersChanged();
}

void EventDispatcher::setScene(Scene* scene) {
    scene_ = scene;
    listenersChanged();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListenerPtr listener, Node* node) {
    if (!listener || !node) return;
    if (listener->registered_) {
        logWarning("event listener added twice; ignored");
        return;
    }
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    // Paired with listenerDetached() in release(). The node's counts decide which branches are
    // searched for listeners, so the two calls must stay balanced.
    node->listenerAttached();
    add(std::move(listener));
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListenerPtr listener, int priority) {
    if (!listener) return;
    if (listener->registered_) {
        logWarning("event listener added twice; ignored");
        return;
    }
    if (priority == 0) {
        logWarning("fixed listener priority 0 is reserved for scene-graph listeners; using 1");
        priority = 1;
    }
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    add(std::move(listener));
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const auto& l) { return l.get() == listener; });
    if (it == listeners_.end()) return;
    // Must come before the erase, which may drop the last reference and destroy the listener.
    release(**it);
    listeners_.erase(it);
    listenersChanged();
}

void EventDispatcher::removeEventListenersForTarget(const Node* node, bool recursive) {
    // The node's counts tell whether there is anything to look for, which
    // spares the list a scan for every node that is cleaned up or destroyed.
    if (!node || node->subtreeListeners_ == 0) return;
    if (node->ownListeners_ > 0) {
        // erase_if tests each element exactly once, so calling release() in the predicate adjusts
        // the counts once for each listener removed.
        std::erase_if(listeners_, [&](const EventListenerPtr& l) {
            if (l->node_ != node) return false;
            release(*l);
            return true;
        });
        listenersChanged();
    }
    // A child whose subtree has no listeners returns at the count check, so only branches that
    // hold some are walked.
    if (recursive)
        for (const auto& child : node->getChildren())
            removeEventListenersForTarget(child.get(), true);
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& l : listeners_)
        release(*l);
    listeners_.clear();
    listenersChanged();
}

std::shared_ptr<const EventDispatcher::ListenerOrder>
EventDispatcher::listenerOrder(EventListener::Type type) {
    KeptOrder& kept = kept_.at(static_cast<size_t>(type));
    const uint64_t graph = Node::graphRevision();
    if (!kept.order || kept.graphRevision != graph) {
        // A new vector replaces the kept one instead of being edited in place, so a dispatch still
        // walking the old order keeps it alive and unchanged.
        kept.order = std::make_shared<const ListenerOrder>(walkOrder(type, Walk::ListeningBranches));
        kept.graphRevision = graph;
    }
    // Builds with assertions check every kept order against a fresh walk.
    assert(*kept.order == rankListeners(type));
    return kept.order;
}

EventDispatcher::ListenerOrder EventDispatcher::rankListeners(EventListener::Type type) const {
    return walkOrder(type, Walk::WholeStage);
}

// Sorts the listeners of one type into three groups, ranks each by its own rule and joins them.
// dispatchRank_ is scratch space on the nodes that holds only for the walk that wrote it.
EventDispatcher::ListenerOrder EventDispatcher::walkOrder(EventListener::Type type, Walk walk) const {
    std::vector<EventListenerPtr> before, graph, after;
    // The draw-order place of each node that has a listener of this type
    // (kNotInScene for one outside the running scene), kept on the node: a
    // table would be looked up for every comparison of the sort.
    constexpr size_t kNotInScene = SIZE_MAX;
    bool anyNode = false;
    // Ranks are reset first because the walk below does not reach nodes outside the scene, and a
    // rank left by an earlier walk would make them look present.
    for (const auto& l : listeners_) {
        if (l->getType() == type && l->node_) {
            l->node_->dispatchRank_ = kNotInScene;
            anyNode = true;
        }
    }
    if (scene_ && anyNode) {
        size_t next = 0;
        // Other nodes get a place too; only those of this type's listeners are read.
        auto place = [&](Node* n) { n->dispatchRank_ = next++; };
        // Only the order among the nodes with listeners matters, and the
        // nodes' counts say which branches hold any.
        if (walk == Walk::ListeningBranches)
            scene_->forEachListeningInDrawOrder(place);
        else
            scene_->forEachInDrawOrder(place);
    }
    for (const auto& l : listeners_) {
        if (l->getType() != type) continue;
        if (l->node_) {
            if (l->node_->dispatchRank_ != kNotInScene && l->node_->isRunning()) graph.push_back(l);
        } else if (l->fixedPriority_ < 0) {
            before.push_back(l);
        } else {
            // Holds positive priorities only, since addEventListenerWithFixedPriority() turns 0
            // into 1.
            after.push_back(l);
        }
    }
    auto byPriority = [](const EventListenerPtr& a, const EventListenerPtr& b) {
        return a->fixedPriority_ != b->fixedPriority_ ? a->fixedPriority_ < b->fixedPriority_
                                                      : a->order_ < b->order_;
    };
    std::sort(before.begin(), before.end(), byPriority);
    std::sort(after.begin(), after.end(), byPriority);
    // Topmost node first; among listeners of one node, the later one first.
    std::sort(graph.begin(), graph.end(), [&](const EventListenerPtr& a, const EventListenerPtr& b) {
        // Places grow in draw order, so the higher one is on top: a node at place 7 is asked
        // before one at place 3.
        size_t ra = a->node_->dispatchRank_, rb = b->node_->dispatchRank_;
        return ra != rb ? ra > rb : a->order_ > b->order_;
    });
    before.insert(before.end(), graph.begin(), graph.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

// Began opens a Touch under its id and offers it along the order. Later phases look that Touch up
// and go only to the listeners that claimed it, and Ended and Cancelled also close the id.
void EventDispatcher::dispatchTouch(TouchPhase phase, int touchId, Vec2 location) {
    if (phase == TouchPhase::Began) {
        // A Began for an id that is still open first cancels the old touch at its last location,
        // so its claims are gone before the id is used again.
        if (touches_.contains(touchId))
            dispatchTouch(TouchPhase::Cancelled, touchId, touches_[touchId]->getLocation());
        touches_[touchId] = std::make_shared<Touch>(touchId, location);
    }
    auto found = touches_.find(touchId);
    if (found == touches_.end()) return; // a move or end without a beginning
    // This reference keeps the Touch alive for the callbacks after its map entry is erased below.
    std::shared_ptr<Touch> touch = found->second;
    if (phase != TouchPhase::Began) touch->moveTo(location);
    // Erased before any callback runs, so a callback that calls cancelAllTouches() cannot end the
    // same touch a second time.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touches_.erase(found);

    // Only a listener that claimed the touch hears its move or end.
    if (enabled_ && (phase == TouchPhase::Began || claimsHeld_ > 0)) {
        Event event(Event::Type::Touch);
        // The order shares ownership of its listeners, so one that a callback removes is not
        // destroyed while the loop still uses it.
        const auto order = listenerOrder(EventListener::Type::TouchOneByOne);
        for (const auto& base : *order) {
            auto* listener = static_cast<EventListenerTouchOneByOne*>(base.get());
            // A move or end reaches only the listeners that claimed the touch;
            // the others are passed over before anything is taken for them.
            if (phase != TouchPhase::Began && !listener->hasClaimed(touchId)) continue;
            // The order was fixed before the first callback ran, so a listener removed or disabled
            // since then is still in it and has to be skipped here.
            if (!listener->registered_ || !listener->isEnabled()) continue;
            if (listener->node_ && !listener->node_->isRunning()) continue;
            // Keeps the node alive if the callback takes it off the stage. For a node not owned by
            // a shared_ptr, lock() gives null and nothing is held.
            auto keepNode = listener->node_ ? listener->node_->weak_from_this().lock() : nullptr;
            event.setCurrentTarget(listener->node_);
            bool claimed = false;
            if (phase == TouchPhase::Began) {
                if (listener->onTouchBegan && listener->onTouchBegan(touch.get(), &event)) {
                    // onTouchBegan may have removed its own listener. The claim is then not
                    // recorded, as claimsHeld_ covers registered listeners only, but the touch
                    // still counts as claimed for swallowing.
                    if (listener->registered_) {
                        listener->claimed_.push_back(touchId);
                        ++claimsHeld_;
                    }
                    claimed = true;
                }
            } else if (listener->hasClaimed(touchId)) {
                claimed = true;
                // Dropped before the callback: if the callback removes its listener, release()
                // subtracts the claims still in claimed_, and this one would otherwise be
                // subtracted twice.
                if (phase != TouchPhase::Moved) claimsHeld_ -= std::erase(listener->claimed_, touchId);
                auto& callback = phase == TouchPhase::Moved   ? listener->onTouchMoved
                                 : phase == TouchPhase::Ended ? listener->onTouchEnded
                                                              : listener->onTouchCancelled;
                if (callback) {
                    // The copy is called because the callback may replace or clear the listener's
                    // own function, which would destroy it while it runs.
                    auto copy = callback;
                    copy(touch.get(), &event);
                }
            }
            // In every phase, a swallowing listener that claimed the touch ends the pass, as does
            // stopPropagation().
            if ((claimed && listener->isSwallowTouches()) || event.isStopped()) break;
        }
    }
    // Claims are left over when the dispatcher is disabled, the loop ended early or a listener was
    // skipped. They are dropped without a callback, so that a later touch with the same id is not
    // taken as already claimed.
    if ((phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) && claimsHeld_ > 0) {
        for (auto& base : listeners_) {
            if (base->getType() != EventListener::Type::TouchOneByOne) continue;
            auto& claimed = static_cast<EventListenerTouchOneByOne*>(base.get())->claimed_;
            if (!claimed.empty()) claimsHeld_ -= std::erase(claimed, touchId);
        }
    }
    // Builds with assertions check the count against the listeners.
    assert(claimsHeld_ == [this] {
        size_t held = 0;
        for (const auto& l : listeners_)
            held += claimsOf(*l);
        return held;
    }());
}

void EventDispatcher::cancelAllTouches() {
    std::vector<std::pair<int, Vec2>> open;
    for (const auto& [id, touch] : touches_)
        open.emplace_back(id, touch->getLocation());
    // Walks a copy because each dispatch erases its touch from touches_. While the dispatcher is
    // disabled, the touches are still closed but no listener is told.
    for (const auto& [id, where] : open)
        dispatchTouch(TouchPhase::Cancelled, id, where);
}

// Keys are not claimed: a press and its release are each offered to all enabled listeners in order
// until one stops the event, so a listener may hear one without the other.
void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    if (!enabled_) return;
    Event event(Event::Type::Keyboard);
    const auto order = listenerOrder(EventListener::Type::Keyboard);
    for (const auto& base : *order) {
        auto* listener = static_cast<EventListenerKeyboard*>(base.get());
        if (!listener->registered_ || !listener->isEnabled()) continue;
        if (listener->node_ && !listener->node_->isRunning()) continue;
        auto keepNode = listener->node_ ? listener->node_->weak_from_this().lock() : nullptr;
        event.setCurrentTarget(listener->node_);
        // Copied so that the function stays valid if the callback replaces it on the listener.
        auto callback = pressed ? listener->onKeyPressed : listener->onKeyReleased;
        if (callback) callback(key, &event);
        if (event.isStopped()) break;
    }
}

// Text takes the same path as keys, through the keyboard listeners' order, but calls onTextInput.
// Empty text is dropped before an order is fetched.
void EventDispatcher::dispatchText(const std::string& text) {
    if (!enabled_ || text.empty()) return;
    Event event(Event::Type::Keyboard);
    const auto order = listenerOrder(EventListener::Type::Keyboard);
    for (const auto& base : *order) {
        auto* listener = static_cast<EventListenerKeyboard*>(base.get());
        if (!listener->registered_ || !listener->isEnabled()) continue;
        if (listener->node_ && !listener->node_->isRunning()) continue;
        auto keepNode = listener->node_ ? listener->node_->weak_from_this().lock() : nullptr;
        event.setCurrentTarget(listener->node_);
        auto callback = listener->onTextInput;
        if (callback) callback(text, &event);
        if (event.isStopped()) break;
    }
}

} // namespace engine
