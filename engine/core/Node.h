#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/core/Transform.h"

namespace engine {

class Action;
struct ActionEntry;
class Renderer;
class Scene;
class Touch;

// What a parent hands to its children while drawing: where its space lands
// on the render target, and the opacity and colour it passes down.
struct VisitState {
    Transform toTarget;
    uint8_t opacity = 255;
    Color3B color = Color3B::WHITE;
};

// The element of the scene graph. A parent owns its children through
// shared pointers; anyone else keeping a node keeps a reference. Nodes are
// always created with std::make_shared (every `create` does), because the
// scheduler and the action manager hold their target alive while running it.
//
// Geometry: the node's local space has its origin at the bottom-left of its
// content box. The anchor point (fractions of the content size) is the point
// of the content that sits on `position` in the parent's space and around
// which the node scales. There is no rotation.
class Node : public std::enable_shared_from_this<Node> {
public:
    static std::shared_ptr<Node> create();

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- identity
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // --- geometry
    const Vec2& getPosition() const { return position_; }
    void setPosition(Vec2 position) {
        position_ = position;
        transformChanged();
    }
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2{x, position_.y}); }
    void setPositionY(float y) { setPosition(Vec2{position_.x, y}); }
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(Vec2 anchor) {
        anchorPoint_ = anchor;
        transformChanged();
    }
    Vec2 getAnchorPointInPoints() const {
        return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
    }
    const Size& getContentSize() const { return contentSize_; }
    virtual void setContentSize(const Size& size);
    // The horizontal scale (the vertical one may differ).
    float getScale() const { return scaleX_; }
    void setScale(float scale) { setScale(scale, scale); }
    void setScale(float scaleX, float scaleY) {
        scaleX_ = scaleX;
        scaleY_ = scaleY;
        transformChanged();
    }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setScaleX(float scale) { setScale(scale, scaleY_); }
    void setScaleY(float scale) { setScale(scaleX_, scale); }

    // --- appearance
    uint8_t getOpacity() const { return opacity_; }
    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    // Own opacity times what the ancestors pass down (each ancestor that
    // cascades passes its own displayed opacity).
    uint8_t getDisplayedOpacity() const;
    const Color3B& getColor() const { return color_; }
    virtual void setColor(const Color3B& color) { color_ = color; }
    Color3B getDisplayedColor() const;
    // A node passes its opacity down to its children by default; its colour
    // only when asked (a tinted sprite does not tint what it holds).
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    void setCascadeColorEnabled(bool enabled) { cascadeColor_ = enabled; }
    bool isVisible() const { return visible_; }
    virtual void setVisible(bool visible) { visible_ = visible; }
    // Visible itself and every ancestor visible.
    bool isVisibleInTree() const;

    // --- tree
    int getLocalZOrder() const { return localZOrder_; }
    // Siblings draw in z order; equal z orders in the order they were added
    // (or last reordered), the later one on top.
    void setLocalZOrder(int z);
    Node* getParent() const { return parent_; }
    const std::vector<std::shared_ptr<Node>>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    void addChild(std::shared_ptr<Node> child);
    void addChild(std::shared_ptr<Node> child, int localZOrder);
    void addChild(std::shared_ptr<Node> child, int localZOrder, int tag);
    void addChild(std::shared_ptr<Node> child, int localZOrder, const std::string& name);
    // Direct children only; the first match in the order they were added.
    std::shared_ptr<Node> getChildByName(std::string_view name) const;
    std::shared_ptr<Node> getChildByTag(int tag) const;
    // Depth first through the whole subtree (children before grandchildren of
    // later siblings).
    std::shared_ptr<Node> findChildByNameRecursive(std::string_view name) const;
    template <class T> std::shared_ptr<T> getChildByName(std::string_view name) const {
        return std::dynamic_pointer_cast<T>(getChildByName(name));
    }
    template <class T> std::shared_ptr<T> findChildByNameRecursive(std::string_view name) const {
        return std::dynamic_pointer_cast<T>(findChildByNameRecursive(name));
    }
    // With clean-up the child's actions, timers and event listeners (and those
    // of its subtree) are stopped and removed.
    void removeChild(Node* child, bool cleanup = true);
    void removeChild(const std::shared_ptr<Node>& child, bool cleanup = true) {
        removeChild(child.get(), cleanup);
    }
    void removeChildByName(std::string_view name, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    // Removes many children at once: each leaves as with removeChild, in the
    // order given, and the list is compacted once instead of once per child.
    // Nodes that are not children (any more, by their turn) are skipped.
    void removeChildren(std::span<Node* const> children, bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    // The scene this node is in, or null.
    Scene* getScene() const;
    // Calls `visitor` for every node of the subtree in the order they are
    // drawn (the last one is on top).
    void forEachInDrawOrder(const std::function<void(Node*)>& visitor);
    // Counts the changes that can change the draw order among the nodes that
    // have scene-graph event listeners, or take one of them on or off a
    // stage: a subtree holding such a node added or removed, or its z order
    // set; such a node entering or leaving a running scene. The event
    // dispatcher keeps its listener order while this stays the same; changes
    // to nodes without listeners beneath them do not count.
    static uint64_t graphRevision() { return graphRevision_; }
    std::shared_ptr<Node> sharedFromThis() { return shared_from_this(); }

    // --- space conversion (world = design units of the running scene)
    Transform nodeToParentTransform() const;
    // Kept from one call to the next until this node's or an ancestor's
    // position, scale, anchor, size or parent changes.
    const Transform& nodeToWorldTransform() const;
    const Transform& worldToNodeTransform() const;
    // The same composed afresh from the parent chain, for checking the kept one.
    Transform computeNodeToWorldTransform() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // Relative to the anchor point instead of the bottom-left corner.
    Vec2 convertToNodeSpaceAR(Vec2 worldPoint) const;
    Vec2 convertToWorldSpaceAR(Vec2 nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch& touch) const;
    // The content box in the parent's space.
    Rect getBoundingBox() const;

    // --- life cycle (called by the tree when the node joins or leaves a running scene)
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops actions, timers and listeners of this node and its subtree.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- scheduling; callbacks run only while the node is running and not paused
    // Calls update(dt) every frame; lower priorities first.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    virtual void update(float dt);
    // Every `interval` seconds (0: every frame), `repeat` more times after the
    // first (kRepeatForever: without end), first after `delay`. A key already
    // scheduled is replaced.
    static constexpr unsigned kRepeatForever = 0xFFFFFFFEu;
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    // Pauses this node's timers, update and actions (not those of its children).
    void pause();
    void resume();

    // --- actions
    Action* runAction(std::shared_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- drawing
    // Draws the subtree: children below z 0, the node itself, the rest.
    virtual void visit(Renderer& renderer, const VisitState& parentState);
    // Draws the node itself; `state` holds this node's own transform to the
    // target and its displayed opacity and colour.
    virtual void draw(Renderer& renderer, const VisitState& state);

protected:
    // What this node passes to its children for a given own state.
    VisitState childState(const VisitState& own) const;
    VisitState ownState(const VisitState& parentState) const;
    void sortChildrenIfNeeded();
    void visitChildrenAndSelf(Renderer& renderer, const VisitState& own);

private:
    void setParent(Node* parent) {
        parent_ = parent;
        transformChanged();
    }
    // Marks the kept world transforms of this node and its subtree stale. A
    // stale node's descendants are all stale, so the walk stops at one.
    void transformChanged() {
        if (worldState_ != WorldState::Stale) markWorldStale();
    }
    void markWorldStale();
    void detachChild(size_t index, bool cleanup);
    // The callbacks of a child leaving the stage (and of its clean-up).
    void leave(Node& child, bool cleanup) const;
    // Takes a removed child's listeners off the counts of this node and its ancestors.
    void forgetListenersOf(const Node& child);
    // Visits the nodes that have listeners, in draw order, skipping the
    // subtrees that have none.
    void forEachListeningInDrawOrder(const std::function<void(Node*)>& visitor);
    friend class EventDispatcher;
    friend class ActionManager;
    friend class Scheduler;
    // The dispatcher's scene-graph listeners on this node, one at a time.
    void listenerAttached();
    void listenerDetached();
    static void graphChanged() { ++graphRevision_; }

    inline static uint64_t graphRevision_ = 0;

    std::string name_;
    int tag_ = -1;
    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1;
    float scaleY_ = 1;
    uint8_t opacity_ = 255;
    Color3B color_ = Color3B::WHITE;
    bool cascadeOpacity_ = true;
    bool cascadeColor_ = false;
    bool visible_ = true;
    bool running_ = false;
    // Where a child is in a removeChildren: picked, or its callbacks done
    // and waiting to be taken off the list.
    enum class Leaving : uint8_t { No, Picked, Left };
    Leaving leaving_ = Leaving::No;
    int localZOrder_ = 0;
    uint64_t orderOfArrival_ = 0;
    // The leading children known to be in draw order; all of them when the
    // list needs no sort. Children join at the end, so a sort merges the new
    // ones into the sorted rest.
    size_t sortedChildren_ = 0;
    // Scene-graph listeners on this node, and on it and its whole subtree.
    uint32_t ownListeners_ = 0;
    uint32_t subtreeListeners_ = 0;
    // The dispatcher's scratch: this node's place while it ranks listeners.
    mutable size_t dispatchRank_ = 0;
    // The action manager's record of this node's actions (null: none). Kept
    // here rather than in a table keyed by node addresses, whose buckets
    // would follow the heap from one run to the next.
    mutable ActionEntry* actionEntry_ = nullptr;
    // This node's place among the scheduler's paused nodes (kNotPaused: none).
    static constexpr size_t kNotPaused = SIZE_MAX;
    size_t pausedPlace_ = kNotPaused;
    // Set when the node schedules an update or a timer, cleared when its
    // clean-up unschedules them all: a node without any (most labels and
    // sprites) is paused, resumed and cleaned up without the scheduler
    // looking through its entries.
    bool hasSchedulerEntries_ = false;
    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    // The kept world transform, and its inverse once asked for.
    enum class WorldState : uint8_t { Stale, Kept, KeptWithInverse };
    mutable WorldState worldState_ = WorldState::Stale;
    mutable Transform toWorld_;
    mutable Transform fromWorld_;
};

} // namespace engine
