// The comma-separated list reader on arbitrary text: one row per line, one
// field per comma, nothing lost or invented.
#include "src/platform/CommonUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto rows = CommonUtil::parseCsv(text);
    if (rows.size() != static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1) std::abort();
    std::string rebuilt;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].empty()) std::abort();
        if (r) rebuilt += '\n';
        for (size_t f = 0; f < rows[r].size(); ++f)
            rebuilt += (f ? "," : "") + rows[r][f];
    }
    if (rebuilt != text) std::abort();
    return 0;
}
