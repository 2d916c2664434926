// The demo content's picture list: any text gives pictures or line errors,
// never a crash, and every accepted path stays inside the content root.
#include "engine/io/FileUtils.h"
#include "tools/contentgen/PictureList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> errors;
    const auto pictures =
        contentgen::parsePictureList(std::string(reinterpret_cast<const char*>(data), size), errors);
    for (const auto& p : pictures) {
        if (!engine::isSafeRelativePath(p.path) || p.width < 1 || p.height < 1 || p.width > 4096 ||
            p.height > 4096)
            std::abort();
    }
    return 0;
}
