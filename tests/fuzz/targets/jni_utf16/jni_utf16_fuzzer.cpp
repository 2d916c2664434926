// Any bytes, read as UTF-8 and as UTF-16 units, convert without a crash, and
// what comes out is well formed: converting it once more changes nothing.
#include "src/platform/android/Utf16.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using platform::Utf16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::uint16_t> units = Utf16::fromUtf8(bytes);
    const std::string back = Utf16::toUtf8(units);
    if (Utf16::fromUtf8(back) != units) __builtin_trap();
    if (Utf16::toUtf8(Utf16::fromUtf8(back)) != back) __builtin_trap();

    std::vector<std::uint16_t> raw(size / 2);
    if (!raw.empty()) std::memcpy(raw.data(), data, raw.size() * 2);
    const std::string fromRaw = Utf16::toUtf8(raw);
    if (Utf16::toUtf8(Utf16::fromUtf8(fromRaw)) != fromRaw) __builtin_trap();
    return 0;
}
