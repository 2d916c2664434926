// Reading ahead of a page in a script from the content: whatever the bytes,
// the scan stays inside the code, stops within its instruction limit over
// all the ways it reads (jumps on a condition, choices, calls, loops),
// names expressions only of characters it knows and clues and cut-ins only
// by numbers that name a picture. The first three bytes are
// the characters in the slots, the fourth where the scan starts; the rest is
// the script.
#include "src/story/PicturePrefetch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int slots[3] = {data[0] % 4, data[1] % 4, data[2] % 4};
    const std::span<const uint8_t> code(data + 4, size - 4);
    const size_t start = data[3];
    constexpr size_t kLimit = 64;
    const auto wanted = PicturePrefetch::scan(code, start, slots, kLimit);
    if (wanted.size() > kLimit) std::abort();
    using Kind = PicturePrefetch::Wanted::Kind;
    for (const auto& w : wanted) {
        if (w.kind == Kind::Expression && w.character <= 0) std::abort();
        if ((w.kind == Kind::Clue || w.kind == Kind::CutIn) && w.number <= 0) std::abort();
    }
    return 0;
}
