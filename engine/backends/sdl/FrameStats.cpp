#include "engine/backends/sdl/FrameStats.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine {

void FrameStats::frameEnded(double now, double interval, bool presented) {
    ++ticked_;
    if (presented) ++presented_;
    if (firstEnd_ < 0) firstEnd_ = now;
    // The display's intervals since the first frame that got no frame of
    // their own (a frame that ran over, or a loop that fell behind).
    if (interval <= 0) return;
    const auto slots = static_cast<uint64_t>(std::llround((now - firstEnd_) / interval)) + 1;
    dropped_ = slots > ticked_ ? slots - ticked_ : 0;
}

void FrameStats::firstFramePresented() {
    if (firstFrameUnixNs_ != 0) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    firstFrameUnixNs_ = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool FrameStats::writeJson(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "{\"first_frame_unix_ns\":%lld,\"ticked\":%llu,\"presented\":%llu,\"dropped\":%llu}\n",
                 static_cast<long long>(firstFrameUnixNs_), static_cast<unsigned long long>(ticked_),
                 static_cast<unsigned long long>(presented_), static_cast<unsigned long long>(dropped_));
    return std::fclose(f) == 0;
}

} // namespace engine
