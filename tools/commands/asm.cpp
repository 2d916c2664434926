// velmont-tool asm: compiles the scenario assembly language into a script.
#include "engine/io/FileUtils.h"
#include "tools/ToolCommand.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Returns the exit code so that callers can write "return usage()". Here 2 means a bad command
// line, and 1 means that reading, assembling or writing failed.
int usage() {
    std::fprintf(stderr, "usage: velmont-tool asm SOURCE -o FILE.bin [--mask N] [--listing FILE]\n");
    return 2;
}

// Where each source line's code starts, for `velmont-tool lint --listing`
// (format in docs/tools.md): "OFFSET LINE<tab>SOURCE LINE".
std::string listingText(const std::string& source, const std::string& output, const std::string& text,
                        const std::vector<std::pair<size_t, int>>& lines) {
    // These views point into text and are copied into the result before the function returns.
    std::vector<std::string_view> sourceLines;
    // rfind with position 0 can match only at the start, so this is a prefix test. Skipping the
    // mark keeps it out of the first listed line.
    const size_t bom = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // The <= yields a last, empty line after a final newline: "a\n" gives "a" and "". Empty text
    // gives one empty line.
    for (size_t start = bom; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        // Files with CRLF line ends would otherwise leave a carriage return in the listing.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        sourceLines.push_back(line);
        start = end + 1;
    }
    // Keeps what follows the last slash, so "out/a.bin" becomes "a.bin".
    std::string name =
        output.substr(output.find_last_of('/') == std::string::npos ? 0 : output.find_last_of('/') + 1);
    std::string out = "; velmont listing\n; source: " + source + "\n; script: " + name + "\n";
    // Large enough for a 20-digit offset, a space, an 11-character int, the tab and the
    // terminator, 34 bytes in all.
    char prefix[48];
    for (const auto& [offset, line] : lines) {
        std::snprintf(prefix, sizeof prefix, "%zu %d\t", offset, line);
        out += prefix;
        // Line numbers count from 1. One outside the source keeps its entry, with the text left
        // blank.
        if (line >= 1 && static_cast<size_t>(line) <= sourceLines.size())
            out += sourceLines[static_cast<size_t>(line) - 1];
        out += '\n';
    }
    return out;
}

int runAsm(const std::vector<std::string>& args) {
    std::string source;
    std::string output;
    std::string listing;
    scenario::AsmOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that comes last without its value matches none of these branches and is
        // reported below as unknown.
        if ((a == "-o" || a == "--output") && i + 1 < args.size()) {
            output = args[++i];
        } else if (a == "--listing" && i + 1 < args.size()) {
            listing = args[++i];
        } else if (a == "--mask" && i + 1 < args.size()) {
            const std::string& v = args[++i];
            char* end = nullptr;
            // Base 0 takes the base from the prefix: "16" and "0x10" both give 16, while "010" is
            // octal and gives 8.
            const long mask = std::strtol(v.c_str(), &end, 0);
            // The empty check is needed because strtol on "" also stops at the terminator. Numbers
            // too big for a long come back as LONG_MAX and fail the range test.
            if (v.empty() || *end != '\0' || mask < 0 || mask > 255) {
                std::fprintf(stderr, "velmont-tool asm: --mask needs a number 0..255, got '%s'\n", v.c_str());
                return 2;
            }
            options.mask = static_cast<uint8_t>(mask);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            // A lone "-" does not come here: it is the source name for standard input.
            std::fprintf(stderr, "velmont-tool asm: unknown option '%s'\n", a.c_str());
            return usage();
        } else if (source.empty()) {
            source = a;
        } else {
            return usage();
        }
    }
    if (source.empty() || output.empty()) return usage();

    std::string text;
    if (source == "-") {
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
            text.append(buffer, n);
    } else {
        auto content = engine::FileUtils::instance().readString(source);
        if (!content) {
            std::fprintf(stderr, "velmont-tool asm: cannot read '%s'\n", source.c_str());
            return 1;
        }
        text = std::move(*content);
    }
    // Nothing is written until assembly succeeds, so a source with errors leaves an earlier output
    // file as it was.
    const auto result = scenario::assemble(text, options);
    if (!result.ok()) {
        for (const auto& e : result.errors)
            std::fprintf(stderr, "%s:%s\n", source.c_str(), e.toString().c_str());
        return 1;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(result.bytes.data()), result.bytes.size());
    if (!engine::FileUtils::instance().writeAtomically(output, bytes)) {
        std::fprintf(stderr, "velmont-tool asm: cannot write '%s'\n", output.c_str());
        return 1;
    }
    // The script is already in place at this point, so a failed listing returns 1 but leaves the
    // new script behind.
    if (!listing.empty() && !engine::FileUtils::instance().writeAtomically(
                                listing, listingText(source, output, text, result.lines))) {
        std::fprintf(stderr, "velmont-tool asm: cannot write '%s'\n", listing.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// The macro defines a static constant whose initializer registers the command before main runs.
// Its name contains the line number, which keeps several registrations in one file apart.
VELMONT_TOOL_COMMAND("asm", "asm SOURCE -o FILE.bin [--mask N] [--listing FILE]   compile scenario assembly",
                     runAsm);
