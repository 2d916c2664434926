// velmont-tool disasm: prints a compiled script in the assembly language.
#include "engine/io/FileUtils.h"
#include "tools/ToolCommand.h"
#include "tools/scenario/ScenarioDisassembler.h"

#include <cstdio>

namespace {

int runDisasm(const std::vector<std::string>& args) {
    // There are no options, so anything longer than one character that starts with a dash gets the
    // usage text.
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) {
        std::fprintf(stderr, "usage: velmont-tool disasm FILE.bin\n");
        return 2;
    }
    const auto bytes = engine::FileUtils::instance().readBytes(args[0]);
    if (!bytes) {
        std::fprintf(stderr, "velmont-tool disasm: cannot read '%s'\n", args[0].c_str());
        return 1;
    }
    const auto result = scenario::disassemble(*bytes);
    // On failure nothing goes to standard output, so a redirected file gets no partial text.
    if (!result.ok()) {
        std::fprintf(stderr, "velmont-tool disasm: %s: %s\n", args[0].c_str(), result.error.c_str());
        return 1;
    }
    // Written by length, so percent signs and zero bytes in the text pass through unchanged.
    std::fwrite(result.text.data(), 1, result.text.size(), stdout);
    return 0;
}

} // namespace

VELMONT_TOOL_COMMAND("disasm", "disasm FILE.bin   print a compiled script as assembly (round trip to asm)",
                     runDisasm);
