/*
 * Implements the scene tree: a parent owns its children through shared pointers and a child points
 * back with a plain one. Adding and removing change the list, run the enter and exit callbacks if
 * the parent is running, and keep two derived records right: how many leading children are sorted,
 * and how many listeners sit in each subtree. Sorting waits until a walk in draw order needs it,
 * and world matrices until they are asked for. Timers and actions live in the director's managers
 * and are paused and resumed as the node leaves and enters.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <utility>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"

namespace engine {

namespace {
// Grows with each add or z order change, so arrival numbers are unique and settle ties between
// equal z orders.
uint64_t nextArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

Color3B multiply(Color3B a, Color3B b) {
    return {mul255(a.r, b.r), mul255(a.g, b.g), mul255(a.b, b.b)};
}

// The children the life-cycle calls walk, one range per call on a stack
// shared by all of them: a callback may change the list being walked, and a
// copy of it per call would allocate for every node that has children.
// Never destroyed, so that clean-up during the program's exit still has it.
// The scene graph's life cycle runs on the main thread only.
std::vector<std::shared_ptr<Node>>& walkedChildren() {
    static auto* stack = new std::vector<std::shared_ptr<Node>>();
    return *stack;
}

// Calls `visit` for each of `children` as they are now, each kept alive
// for its call.
template <typename Visit>
void forEachChildAsNow(const std::vector<std::shared_ptr<Node>>& children, const Visit& visit) {
    if (children.empty()) return;
    auto& stack = walkedChildren();
    // This call owns the slots from begin up to end. With 3 slots in use and 2 children it takes 3
    // and 4; a nested walk pushes from 5 up and drops back to 5 before it returns.
    const size_t begin = stack.size();
    stack.insert(stack.end(), children.begin(), children.end());
    const size_t end = stack.size();
    // A destructor, so the slots are given back when a callback throws as well.
    struct Release {
        std::vector<std::shared_ptr<Node>>& stack;
        size_t begin;
        // One at a time, off the stack before it goes: a child destroyed here
        // may walk children of its own.
        ~Release() {
            while (stack.size() > begin) {
                auto last = std::move(stack.back());
                stack.pop_back();
            }
        }
    } release{stack, begin};
    // By index: the calls may push onto the stack and move it.
    for (size_t i = begin; i < end; ++i)
        visit(*stack[i]);
}
} // namespace

std::shared_ptr<Node> Node::create() {
    return std::make_shared<Node>();
}

Node::Node() = default;

Node::~Node() {
    // Others may still hold a child, whose plain parent pointer would dangle.
    for (auto& child : children_)
        child->setParent(nullptr);
    // A node held by a static can outlive the director, and then there is no manager left to tell.
    if (!Director::isAlive()) return;
    Director& director = Director::instance();
    // Drops the pause mark it got when it left the stage too: the scheduler
    // would otherwise keep one for every node that ever left.
    director.getScheduler().unscheduleAllForOwner(*this);
    // The managers find a node's actions and listeners through these.
    if (actionEntry_) director.getActionManager().removeAllActionsFromTarget(this);
    if (ownListeners_ > 0) director.getEventDispatcher().removeEventListenersForTarget(this);
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    transformChanged();
}

void Node::markWorldStale() {
    worldState_ = WorldState::Stale;
    for (const auto& child : children_)
        child->transformChanged();
}

// Goes up while each parent passes its opacity on and stops at the first that does not, the same
// rule that ownState and childState apply from the top down.
uint8_t Node::getDisplayedOpacity() const {
    if (parent_ && parent_->cascadeOpacity_) return mul255(opacity_, parent_->getDisplayedOpacity());
    return opacity_;
}

Color3B Node::getDisplayedColor() const {
    if (parent_ && parent_->cascadeColor_) return multiply(color_, parent_->getDisplayedColor());
    return color_;
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

void Node::setLocalZOrder(int z) {
    localZOrder_ = z;
    // Makes the node the newest among its equals, even when z is unchanged, so it is drawn after
    // them.
    orderOfArrival_ = nextArrival();
    // The node may stand anywhere in the sorted part, so none of that part counts as sorted now.
    if (parent_) parent_->sortedChildren_ = 0;
    if (subtreeListeners_ > 0) graphChanged();
}

// subtreeListeners_ counts a node's own listeners and those of its descendants, so a change goes
// up to the root. Each attach needs one matching detach, or walks that skip branches with a count
// of 0 go wrong.
void Node::listenerAttached() {
    ++ownListeners_;
    for (Node* n = this; n; n = n->parent_)
        ++n->subtreeListeners_;
}

void Node::listenerDetached() {
    --ownListeners_;
    for (Node* n = this; n; n = n->parent_)
        --n->subtreeListeners_;
}

void Node::addChild(std::shared_ptr<Node> child) {
    int z = child ? child->localZOrder_ : 0;
    addChild(std::move(child), z);
}

void Node::addChild(std::shared_ptr<Node> child, int localZOrder) {
    // The checks come before any change here, so a refused child is not half attached.
    if (!child) {
        logError("addChild: the child is null");
        return;
    }
    if (child->parent_) {
        logError("addChild: the node already has a parent");
        return;
    }
    if (child.get() == this) {
        logError("addChild: a node cannot be its own child");
        return;
    }
    // Only a node with children can be an ancestor (most children added are leaves).
    for (const Node* n = child->children_.empty() ? nullptr : parent_; n; n = n->parent_) {
        if (n == child.get()) {
            logError("addChild: the child is an ancestor of the parent");
            return;
        }
    }
    child->setParent(this);
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = nextArrival();
    // The newest arrival sorts last among equal z orders, so a child that
    // does not sit below the last one keeps a sorted list sorted.
    const bool staysSorted = sortedChildren_ == children_.size() &&
                             (children_.empty() || localZOrder >= children_.back()->localZOrder_);
    Node* added = child.get();
    children_.push_back(std::move(child));
    // With z orders 0, 0, 5 all sorted, adding 5 makes the count 4; adding 3 leaves it at 3 and
    // the newcomer becomes the unsorted tail.
    if (staysSorted) sortedChildren_ = children_.size();
    // Before onEnter: a listener attached there counts itself up through the parents, and adding
    // the child's total afterwards would count it twice.
    if (const uint32_t listening = added->subtreeListeners_; listening > 0) {
        for (Node* n = this; n; n = n->parent_)
            n->subtreeListeners_ += listening;
        graphChanged();
    }
    // Under a parent that is not running, the child enters later, when the parent's onEnter walks
    // its children.
    if (running_) {
        added->onEnter();
        added->onEnterTransitionDidFinish();
    }
}

void Node::addChild(std::shared_ptr<Node> child, int localZOrder, int tag) {
    if (child) child->setTag(tag);
    addChild(std::move(child), localZOrder);
}

void Node::addChild(std::shared_ptr<Node> child, int localZOrder, const std::string& name) {
    if (child) child->setName(name);
    addChild(std::move(child), localZOrder);
}

std::shared_ptr<Node> Node::getChildByName(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

std::shared_ptr<Node> Node::getChildByTag(int tag) const {
    for (const auto& c : children_)
        if (c->tag_ == tag) return c;
    return nullptr;
}

std::shared_ptr<Node> Node::findChildByNameRecursive(std::string_view name) const {
    // Direct children come first, so a near match beats a deeper one; below them the branches are
    // searched one after another.
    for (const auto& c : children_)
        if (c->name_ == name) return c;
    for (const auto& c : children_)
        if (auto found = c->findChildByNameRecursive(name)) return found;
    return nullptr;
}

// Without cleanup, the exit leaves timers and actions paused, and they go on when the node enters
// again.
void Node::leave(Node& child, bool cleanupChild) const {
    if (running_) {
        child.onExitTransitionDidStart();
        child.onExit();
    }
    if (cleanupChild) child.cleanup();
}

void Node::forgetListenersOf(const Node& child) {
    if (const uint32_t listening = child.subtreeListeners_; listening > 0) {
        for (Node* n = this; n; n = n->parent_)
            n->subtreeListeners_ -= listening;
        graphChanged();
    }
}

void Node::detachChild(size_t index, bool cleanupChild) {
    auto child = children_[index]; // alive until the end of this call
    // A removeChildren in progress skips it now; one whose callbacks that
    // removal already ran does not leave twice.
    if (std::exchange(child->leaving_, Leaving::No) != Leaving::Left) leave(*child, cleanupChild);
    // The callbacks may have changed the list (or sorted it); only then is
    // the child looked for again.
    if (index >= children_.size() || children_[index] != child) {
        auto it = std::find(children_.begin(), children_.end(), child);
        index = it == children_.end() ? children_.size() : static_cast<size_t>(it - children_.begin());
    }
    // Not found means a callback already took the child out, and that removal did the counting.
    if (index < children_.size()) {
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
        // With 3 of 5 sorted, erasing index 1 leaves 2 sorted; erasing index 4 leaves 3.
        if (index < sortedChildren_) --sortedChildren_;
        forgetListenersOf(*child);
    }
    // Unless the callbacks already moved it under another parent.
    if (child->parent_ == this) child->setParent(nullptr);
}

// Marks the children, runs their callbacks, then closes the gaps in one pass instead of shifting
// the list for each child. A mark goes from Picked to Left and is back to No at the end.
void Node::removeChildren(std::span<Node* const> children, bool cleanupChildren) {
    std::vector<std::shared_ptr<Node>> leaving; // alive until the end of this call
    leaving.reserve(children.size());
    for (Node* c : children) {
        // Skips null, nodes of another parent, and a child listed twice, whose mark is set by
        // then.
        if (c && c->parent_ == this && c->leaving_ == Leaving::No) {
            c->leaving_ = Leaving::Picked;
            leaving.push_back(c->shared_from_this());
        }
    }
    // A child removed by an earlier one's callbacks lost its mark (and was
    // removed the usual way); one that came back since is not removed again.
    for (const auto& c : leaving) {
        if (c->leaving_ != Leaving::Picked || c->parent_ != this) continue;
        leave(*c, cleanupChildren);
        // A child that its own callbacks removed has lost the mark; marking it Left would drop it
        // again if they also added it back.
        if (c->leaving_ == Leaving::Picked) c->leaving_ = Leaving::Left;
    }
    // For A, B, C, D with the first 3 sorted, removing B leaves A, C, D: kept ends at 3 and
    // sortedKept at 2.
    size_t kept = 0;
    size_t sortedKept = 0;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->leaving_ == Leaving::Left) {
            forgetListenersOf(*children_[i]);
            continue;
        }
        if (i < sortedChildren_) ++sortedKept;
        if (kept != i) children_[kept] = std::move(children_[i]);
        ++kept;
    }
    children_.resize(kept);
    sortedChildren_ = sortedKept;
    for (const auto& c : leaving) {
        // A mark left behind would make a later removeChildren pass the child over.
        if (std::exchange(c->leaving_, Leaving::No) == Leaving::Left && c->parent_ == this)
            c->setParent(nullptr);
    }
}

void Node::removeChild(Node* child, bool cleanupChild) {
    if (!child) return;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            detachChild(i, cleanupChild);
            return;
        }
    }
}

void Node::removeChildByName(std::string_view name, bool cleanupChild) {
    if (auto c = getChildByName(name)) removeChild(c.get(), cleanupChild);
}

void Node::removeChildByTag(int tag, bool cleanupChild) {
    if (auto c = getChildByTag(tag)) removeChild(c.get(), cleanupChild);
}

void Node::removeAllChildren(bool cleanupChildren) {
    // From the end, so an erase has no later children to shift; the size is read again each round,
    // so a child that a callback adds is removed too.
    while (!children_.empty())
        detachChild(children_.size() - 1, cleanupChildren);
}

void Node::removeFromParent(bool cleanupSelf) {
    // The parent may hold the last reference, so this node can be gone when the call returns.
    if (parent_) parent_->removeChild(this, cleanupSelf);
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->parent_)
        root = root->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::sortChildrenIfNeeded() {
    if (sortedChildren_ >= children_.size()) return;
    auto drawnBefore = [](const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) {
        return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_
                                                  : a->orderOfArrival_ < b->orderOfArrival_;
    };
    // (z order, arrival) is unique per child, so merging the sorted newcomers
    // into the sorted rest gives the same list as a full sort.
    const auto newcomers = children_.begin() + static_cast<std::ptrdiff_t>(sortedChildren_);
    // Sorted 0, 2, 5 with newcomers 3, 1 turns the tail into 1, 3 and merges to 0, 1, 2, 3, 5; a
    // tail already in order skips the sort.
    if (!std::is_sorted(newcomers, children_.end(), drawnBefore))
        std::sort(newcomers, children_.end(), drawnBefore);
    std::inplace_merge(children_.begin(), newcomers, children_.end(), drawnBefore);
    sortedChildren_ = children_.size();
}

void Node::forEachInDrawOrder(const std::function<void(Node*)>& visitor) {
    sortChildrenIfNeeded();
    size_t i = 0;
    // Children with z orders -1, 0 and 2 give -1, this node, 0, 2. The live list is walked here,
    // without the copy the life-cycle calls use, so the visitor must not change it.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->forEachInDrawOrder(visitor);
    visitor(this);
    for (; i < children_.size(); ++i)
        children_[i]->forEachInDrawOrder(visitor);
}

void Node::forEachListeningInDrawOrder(const std::function<void(Node*)>& visitor) {
    // Branches without a listener are skipped whole; the rest keep the order of
    // forEachInDrawOrder.
    if (subtreeListeners_ == 0) return;
    sortChildrenIfNeeded();
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->forEachListeningInDrawOrder(visitor);
    if (ownListeners_ > 0) visitor(this);
    for (; i < children_.size(); ++i)
        children_[i]->forEachListeningInDrawOrder(visitor);
}

Transform Node::nodeToParentTransform() const {
    // Places the anchor on position_: anchor 50, scale 2 and position 200 give an offset of 100,
    // and 50 * 2 + 100 is 200 again.
    Vec2 a = getAnchorPointInPoints();
    return {scaleX_, scaleY_, position_.x - a.x * scaleX_, position_.y - a.y * scaleY_};
}

const Transform& Node::nodeToWorldTransform() const {
    // The parent's matrix is asked for first, so it is up to date before this one is built on it.
    // A change must mark the subtree stale, or old matrices would be returned.
    if (worldState_ == WorldState::Stale) {
        // Composed from the top down, as drawing composes it.
        toWorld_ =
            parent_ ? parent_->nodeToWorldTransform().then(nodeToParentTransform()) : nodeToParentTransform();
        worldState_ = WorldState::Kept;
    }
    return toWorld_;
}

const Transform& Node::worldToNodeTransform() const {
    if (worldState_ != WorldState::KeptWithInverse) {
        // This call sets the state to Kept if it was stale, so KeptWithInverse has to be written
        // after it.
        fromWorld_ = nodeToWorldTransform().inverse();
        worldState_ = WorldState::KeptWithInverse;
    }
    return fromWorld_;
}

// Composes the whole chain anew from the root down, neither reading nor filling the kept matrices.
Transform Node::computeNodeToWorldTransform() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n; n = n->parent_)
        chain.push_back(n);
    Transform t;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        t = t.then((*it)->nodeToParentTransform());
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return worldToNodeTransform().apply(worldPoint);
}
Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}
Vec2 Node::convertToNodeSpaceAR(Vec2 worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(Vec2 nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}
Vec2 Node::convertTouchToNodeSpace(const Touch& touch) const {
    return convertToNodeSpace(touch.getLocation());
}

Rect Node::getBoundingBox() const {
    // Two opposite corners are enough, as the transform scales and shifts without turning. A
    // negative scale swaps them: width 10, scale -1 and offset 30 give corners 30 and 20, so x is
    // 20 and the width 10.
    Transform t = nodeToParentTransform();
    Vec2 a = t.apply({0, 0});
    Vec2 b = t.apply({contentSize_.width, contentSize_.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void Node::onEnter() {
    // Set before the children are walked: a child that one of their callbacks adds here enters
    // through addChild, and the walk, whose list was taken beforehand, does not enter it twice.
    running_ = true;
    if (ownListeners_ > 0) graphChanged();
    resume();
    forEachChildAsNow(children_, [](Node& c) { c.onEnter(); });
}

void Node::onEnterTransitionDidFinish() {
    forEachChildAsNow(children_, [](Node& c) { c.onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    forEachChildAsNow(children_, [](Node& c) { c.onExitTransitionDidStart(); });
}

void Node::onExit() {
    // From here on, new timers and actions start paused, and addChild no longer enters children.
    running_ = false;
    if (ownListeners_ > 0) graphChanged();
    pause();
    forEachChildAsNow(children_, [](Node& c) { c.onExit(); });
}

// Drops actions, timers and listeners in the whole subtree; the nodes can be added again but start
// without them.
void Node::cleanup() {
    if (actionEntry_) stopAllActions();
    unscheduleAllCallbacks();
    if (ownListeners_ > 0 && Director::isAlive())
        Director::instance().getEventDispatcher().removeEventListenersForTarget(this);
    forEachChildAsNow(children_, [](Node& c) { c.cleanup(); });
}

void Node::scheduleUpdate(int priority) {
    // The callback holds a plain this and a weak pointer goes beside it, so a timer does not keep
    // its own node alive. On a node that is not running it starts paused, and onEnter resumes it.
    Director::instance().getScheduler().scheduleUpdate(
        *this, weak_from_this(), priority, [this](float dt) { update(dt); }, !running_);
}

void Node::unscheduleUpdate() {
    Director::instance().getScheduler().unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, kRepeatForever, 0, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    Director::instance().getScheduler().schedule(*this, weak_from_this(), key, std::move(callback), interval,
                                                 repeat, delay, !running_);
}

// The wait is passed as the interval with no repeats: a delay of 2 becomes interval 2, repeat 0,
// delay 0.
void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // A delay of 0 still waits for the next frame.
    Director::instance().getScheduler().schedule(*this, weak_from_this(), key, std::move(callback), delay, 0,
                                                 0, !running_);
}

void Node::unschedule(const std::string& key) {
    Director::instance().getScheduler().unschedule(this, key);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::instance().getScheduler().isScheduled(this, key);
}

void Node::unscheduleAllCallbacks() {
    Director::instance().getScheduler().unscheduleAllForOwner(*this);
}

void Node::pause() {
    Director& director = Director::instance();
    director.getScheduler().pauseOwner(*this);
    if (actionEntry_) director.getActionManager().pauseTarget(this);
}

void Node::resume() {
    Director& director = Director::instance();
    director.getScheduler().resumeOwner(*this);
    if (actionEntry_) director.getActionManager().resumeTarget(this);
}

Action* Node::runAction(std::shared_ptr<Action> action) {
    // Read before the move below empties action. The caller gets a plain pointer that owns
    // nothing.
    Action* raw = action.get();
    Director::instance().getActionManager().addAction(std::move(action), this, !running_);
    return raw;
}

// The node's actions live in the director's manager; stopping them changes the node.
void Node::stopAllActions() { // NOLINT(readability-make-member-function-const)
    Director::instance().getActionManager().removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    Director::instance().getActionManager().removeAction(action);
}
void Node::stopActionByTag(int tag) { // NOLINT(readability-make-member-function-const)
    Director::instance().getActionManager().removeActionByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return Director::instance().getActionManager().getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return Director::instance().getActionManager().getNumberOfRunningActionsInTarget(this);
}

// Multiplies in whatever the parent handed down; whether the parent passes its own values on was
// settled in its childState.
VisitState Node::ownState(const VisitState& parentState) const {
    VisitState own;
    own.toTarget = parentState.toTarget.then(nodeToParentTransform());
    own.opacity = mul255(opacity_, parentState.opacity);
    own.color = multiply(color_, parentState.color);
    return own;
}

VisitState Node::childState(const VisitState& own) const {
    VisitState state = own;
    // 255 and white leave a child's values unchanged in the products of ownState, so the parent's
    // fade or tint stops here.
    if (!cascadeOpacity_) state.opacity = 255;
    if (!cascadeColor_) state.color = Color3B::WHITE;
    return state;
}

void Node::visitChildrenAndSelf(Renderer& renderer, const VisitState& own) {
    sortChildrenIfNeeded();
    VisitState forChildren = childState(own);
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i)
        children_[i]->visit(renderer, forChildren);
    // Drawn with own, not forChildren: turning cascading off spares the children, not the node
    // itself.
    draw(renderer, own);
    for (; i < children_.size(); ++i)
        children_[i]->visit(renderer, forChildren);
}

void Node::visit(Renderer& renderer, const VisitState& parentState) {
    if (!visible_) return;
    visitChildrenAndSelf(renderer, ownState(parentState));
}

void Node::draw(Renderer&, const VisitState&) {}

} // namespace engine
