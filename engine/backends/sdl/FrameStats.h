#pragma once

#include <cstdint>
#include <string>

namespace engine {

// What the window's frame loop did, for the window benchmark: when the
// first frame reached the screen, how many frames were ticked and how many
// of them were drawn and presented (an unchanged frame is not), and how
// many display intervals the loop missed.
class FrameStats {
public:
    // One frame of the loop ended at `now` (seconds on a steady clock) in
    // a loop paced at `interval`. `presented`: it was drawn and shown.
    void frameEnded(double now, double interval, bool presented);
    // The first frame was put on the screen (wall clock, for the time from
    // the process's start).
    void firstFramePresented();

    uint64_t ticked() const { return ticked_; }
    uint64_t presented() const { return presented_; }
    uint64_t dropped() const { return dropped_; }

    // One JSON object; false when the file cannot be written.
    bool writeJson(const std::string& path) const;

private:
    uint64_t ticked_ = 0;
    uint64_t presented_ = 0;
    uint64_t dropped_ = 0;
    double firstEnd_ = -1;
    int64_t firstFrameUnixNs_ = 0;
};

} // namespace engine
