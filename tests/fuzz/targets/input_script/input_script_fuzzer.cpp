// The headless host's input script: any text either parses into events
// sorted by frame or gives an error, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/backends/headless/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = engine::InputScript::parse(text, &error);
    if (!script) {
        if (error.empty()) std::abort();
        return 0;
    }
    uint64_t last = 0;
    for (const auto& e : script->events()) {
        if (e.frame < last || e.frame == 0) std::abort();
        last = e.frame;
    }
    return 0;
}
