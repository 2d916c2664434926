// The linter's reading of a compiled script and of a listing, over any bytes:
// it reports, it never crashes, and every finding points into the file.
#include "tools/scenario/ScenarioLinter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    scenario::LintLists lists;
    lists.backgrounds = std::vector<std::string>{"", "bg_a"};
    lists.characters = std::vector<std::string>{"", "ren01"};
    lists.music = std::vector<std::vector<std::string>>{{"0", "0"}, {"501", "0"}};
    const std::span<const uint8_t> file(data, size);
    for (const auto& finding : scenario::lintScript(file, lists)) {
        if (finding.message.empty() || (size >= 8 && finding.offset >= size)) {
            std::fprintf(stderr, "finding at %zu of %zu: '%s'\n", finding.offset, size,
                         finding.message.c_str());
            std::abort();
        }
    }
    auto listing = scenario::parseListing(std::string(reinterpret_cast<const char*>(data), size));
    if (listing) {
        for (size_t offset : {size_t{0}, size_t{8}, size})
            if (const auto* line = listing->lineAt(offset); line && line->offset > offset) std::abort();
    }
    return 0;
}
