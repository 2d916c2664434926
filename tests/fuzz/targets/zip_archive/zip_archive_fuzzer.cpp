// The zip reader on arbitrary bytes: listing and reading every entry must
// fail cleanly on damage and never allocate beyond the limit.
#include "engine/io/FileUtils.h"
#include "engine/io/ZipArchive.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint64_t kLimit = 1 << 20;
    auto archive = engine::ZipArchive::openMemory(std::vector<uint8_t>(data, data + size));
    if (!archive) return 0;
    for (size_t i = 0; i < archive->entries().size() && i < 64; ++i) {
        const auto& entry = archive->entries()[i];
        engine::isSafeRelativePath(entry.name);
        auto bytes = archive->read(i, kLimit);
        if (bytes && bytes->size() > kLimit) std::abort();
    }
    return 0;
}
