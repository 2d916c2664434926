/*
 * Plays keyframe tracks on nodes it holds only weakly. Starting, resuming or setting a callback
 * during play puts the timeline on the root through runOnRoot; step then turns elapsed time into
 * whole frames, and show writes each one to the nodes through applyFrame. start_ and end_ bound
 * the part being played, current_ is the frame last chosen, and all three stay within
 * 0..endFrame_. The last-frame callback runs inside show, so it may pause or restart the timeline,
 * and step tests playing_ again before every further frame.
 */
#include "engine/layout/Timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"

namespace engine {

namespace {

// The keyframe in force at `frame` and the next one (or null).
std::pair<const Timeline::Keyframe*, const Timeline::Keyframe*>
around(const std::vector<Timeline::Keyframe>& keys, int frame) {
    // Finds the first key strictly after the frame, so a key on the frame itself is in force: keys
    // at 0, 10 and 20 with frame 10 give the pair (10, 20). The list must not be empty; applyFrame
    // skips such tracks.
    auto it = std::upper_bound(keys.begin(), keys.end(), frame,
                               [](int f, const Timeline::Keyframe& k) { return f < k.frame; });
    if (it == keys.begin()) return {&keys.front(), nullptr};
    const Timeline::Keyframe* now = &*(it - 1);
    return {now, it == keys.end() ? nullptr : &*it};
}

float blend(float a, float b, float t) {
    return a + (b - a) * t;
}

void setTexture(Node& node, const TexturePtr& texture) {
    if (auto* sprite = dynamic_cast<Sprite*>(&node)) {
        // Assigns only on a change, because applyFrame comes here for every frame shown, not just
        // at keyframes.
        if (sprite->getTexture() != texture) sprite->setTexture(texture);
    } else if (auto* view = dynamic_cast<ui::ImageView*>(&node)) {
        if (view->getTexture() != texture) view->setTexture(texture);
    } else if (auto* button = dynamic_cast<ui::Button*>(&node)) {
        if (button->getTextureNormal() != texture) button->setTextureNormal(texture);
    }
}

} // namespace

Timeline::Timeline(std::weak_ptr<Node> root, int endFrame, std::vector<Track> tracks,
                   std::vector<Animation> animations)
    : root_(std::move(root)), endFrame_(std::max(0, endFrame)), tracks_(std::move(tracks)),
      animations_(std::move(animations)), end_(endFrame_) {}

void Timeline::runOnRoot() {
    // Every layout has a timeline and most have no frames: those cost the
    // action manager nothing until they get a callback to call.
    if (getTarget() || idlesWhilePlaying()) return;
    // shared_from_this needs the timeline to be owned by a shared_ptr. Once the root is gone
    // nothing is run.
    if (auto root = root_.lock()) root->runAction(shared_from_this());
}

void Timeline::setLastFrameCallFunc(std::function<void()> callback) {
    lastFrame_ = std::move(callback);
    // A play that was left off the root as idle has something to do now, so it is put there late.
    if (playing_) runOnRoot();
}

void Timeline::start(int from, int to, bool loop) {
    start_ = std::clamp(from, 0, endFrame_);
    // The lower bound is start_, so a reversed range shrinks to one frame: 50 to 20 becomes 50 to
    // 50.
    end_ = std::clamp(to, start_, endFrame_);
    loop_ = loop;
    playing_ = true;
    elapsed_ = 0;
    runOnRoot();
    // Shown without waiting for step; when start_ equals end_ this already calls the last-frame
    // callback.
    show(start_);
}

void Timeline::play(int startFrame, bool loop) {
    start(startFrame, endFrame_, loop);
}

bool Timeline::play(const std::string& animationName, bool loop) {
    for (const auto& a : animations_) {
        if (a.name != animationName) continue;
        start(a.from, a.to, loop);
        return true;
    }
    return false;
}

bool Timeline::hasAnimation(const std::string& name) const {
    return std::any_of(animations_.begin(), animations_.end(),
                       [&](const Animation& a) { return a.name == name; });
}

void Timeline::gotoFrameAndPause(int frame) {
    playing_ = false;
    current_ = std::clamp(frame, 0, endFrame_);
    applyFrame(current_);
}

void Timeline::resume() {
    playing_ = true;
    runOnRoot();
}

void Timeline::show(int frame) {
    current_ = frame;
    applyFrame(frame);
    if (frame == end_ && lastFrame_) {
        // The callback may drop the last outside reference to the timeline or replace lastFrame_
        // while it runs; the two local copies keep both alive until it returns.
        auto keep = shared_from_this();
        auto callback = lastFrame_;
        callback();
    }
}

void Timeline::step(float dt) {
    if (!playing_) return;
    elapsed_ += dt;
    // A long step is caught up frame by frame, so dt = 0.05 shows three frames and cannot jump
    // over the end frame and its callback.
    while (playing_ && elapsed_ + Scheduler::kTimeEpsilon >= kFrameTime) {
        elapsed_ -= kFrameTime;
        if (current_ < end_) {
            show(current_ + 1);
        } else if (loop_) {
            show(start_);
        } else {
            // Reached one frame time after the end frame was shown, so isPlaying stays true for
            // that long.
            playing_ = false;
        }
    }
}

void Timeline::applyFrame(int frame) const {
    for (const auto& track : tracks_) {
        auto node = track.node.lock();
        if (!node || track.keyframes.empty()) continue;
        auto [now, next] = around(track.keyframes, frame);
        float t = 0;
        // Keys at 10 and 20 with values 0 and 100 give t = 0.5 and the value 50 at frame 15. In
        // the other cases t stays 0 and the value of `now` holds.
        if (next && now->tween && frame >= now->frame)
            t = static_cast<float>(frame - now->frame) / static_cast<float>(next->frame - now->frame);
        const Keyframe& to = next ? *next : *now;
        switch (track.property) {
        case Property::Position:
            node->setPosition(blend(now->vec.x, to.vec.x, t), blend(now->vec.y, to.vec.y, t));
            break;
        case Property::Scale:
            node->setScale(blend(now->vec.x, to.vec.x, t), blend(now->vec.y, to.vec.y, t));
            break;
        case Property::Opacity: {
            float o = blend(static_cast<float>(now->opacity), static_cast<float>(to.opacity), t);
            // Rounded and clamped before the cast, since narrowing to eight bits would wrap a
            // value outside 0..255.
            node->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(o), 0L, 255L)));
            break;
        }
        case Property::Visible: node->setVisible(now->visible); break;
        case Property::Texture: setTexture(*node, now->texture); break;
        }
    }
}

} // namespace engine
