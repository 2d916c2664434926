#pragma once

#include <vector>

#include "engine/render/DrawRecording.h"

namespace engine {

class Director;
class Renderer;

// Draws the director's frames into a target that keeps its pixels between
// frames (the window's frame in memory, a target texture), touching only
// what changed: each frame is recorded first and compared with the last
// one drawn; an unchanged frame is not drawn at all, a changed one only in
// the boxes where the calls differ.
class IncrementalFrame {
public:
    enum class Drawn { Nothing, Part, All };
    struct Result {
        Drawn drawn = Drawn::Nothing;
        // Pixels drawn (the whole target for All), for the upload.
        std::vector<PixelBox> boxes;
    };

    // Records the running scene and draws into `target` what differs from
    // the last frame drawn into it. `allowParts`: false for a target that
    // does not keep its pixels (a changed frame is drawn whole).
    Result draw(Director& director, Renderer& target, bool allowParts = true);
    // The target's pixels are lost or unknown (a window expose, a new size,
    // another drawing into it): the next frame is drawn whole.
    void invalidate() { valid_ = false; }

    // A changed part above this share of the target is drawn whole.
    static constexpr double kWholeFrameShare = 0.6;
    // The same for a frame kept in memory: its changed boxes do not overlap
    // and cost their pixels alone, so only a change of nearly all of it is
    // drawn whole.
    static constexpr double kMemoryWholeFrameShare = 0.9;
    void setWholeFrameShare(double share) { wholeFrameShare_ = share; }

private:
    // The frame being drawn and the last one drawn, in turns.
    DrawRecording recordings_[2];
    int current_ = 0;
    bool valid_ = false;
    double wholeFrameShare_ = kWholeFrameShare;
};

} // namespace engine
