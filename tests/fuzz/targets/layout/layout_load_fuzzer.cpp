// The layout loader on arbitrary text: it either refuses the file with a
// located message or builds a tree whose timeline can be played and whose
// nodes can be drawn.
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/Image.h"
#include "engine/render/SoftwareRenderer.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Missing pictures are expected here; their warnings would drown the output.
    static const bool quiet = (engine::setLogLevel(engine::LogLevel::Error), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto layout = engine::LayoutLoader::loadFromString(text, "fuzz.csb");
    if (!layout) {
        if (layout.error.message.empty() || layout.error.file != "fuzz.csb") std::abort();
        return 0;
    }
    if (!layout.timeline) std::abort();
    int end = layout.timeline->getDuration();
    for (int frame : {0, end / 2, end})
        layout.timeline->applyFrame(frame);
    engine::Image target(75, 133);
    engine::SoftwareRenderer renderer(target);
    engine::VisitState state;
    state.toTarget = engine::Transform{0.1f, -0.1f, 0, 133};
    layout.root->visit(renderer, state);
    return 0;
}
