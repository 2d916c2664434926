/*
 * Records the scene into one of two recordings and compares it with the other to choose between
 * drawing nothing, the changed boxes or the whole target. Every path then swaps the two, so the
 * next call compares against this frame.
 */
#include "engine/render/IncrementalFrame.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

IncrementalFrame::Result IncrementalFrame::draw(Director& director, Renderer& target, bool allowParts) {
    DrawRecording& current = recordings_[current_];
    const DrawRecording& previous = recordings_[1 - current_];
    current.start(target.targetWidth(), target.targetHeight());
    director.render(current);
    Result result;
    if (valid_) {
        result.boxes = current.damageSince(previous);
        if (result.boxes.empty()) {
            // Nothing differs: the target already shows this frame.
            current_ = 1 - current_;
            return result;
        }
    }
    int64_t changed = 0;
    for (const auto& box : result.boxes)
        changed += box.area();
    const int64_t all = current.whole().area();
    // Without a valid last frame there is nothing to compare with. With a share of 0.6 and 100000
    // pixels, boxes covering 50000 are replayed one by one, 70000 draw the whole.
    if (!valid_ || !allowParts ||
        static_cast<double>(changed) > wholeFrameShare_ * static_cast<double>(all)) {
        current.replay(target);
        result.drawn = Drawn::All;
        result.boxes = {current.whole()};
    } else {
        for (const auto& box : result.boxes)
            current.replay(target, &box);
        result.drawn = Drawn::Part;
    }
    valid_ = true;
    current_ = 1 - current_;
    return result;
}

} // namespace engine
