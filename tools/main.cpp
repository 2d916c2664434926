/*
 * Keeps a table of commands and runs the one named by the first argument, whose return value
 * becomes the exit status. Asking for help prints the usage to stdout with status 0; a missing or
 * unknown command prints it to stderr with status 2.
 */
#include "tools/ToolCommand.h"

#include <algorithm>
#include <cstdio>

namespace tool {

namespace {
// Built on the first call, so a registration made during another source file's static
// initialisation finds the list ready.
std::vector<Command>& registry() {
    static std::vector<Command> list;
    return list;
}
} // namespace

bool registerCommand(Command command) {
    registry().push_back(std::move(command));
    return true;
}

const std::vector<Command>& commands() {
    auto& list = registry();
    std::sort(list.begin(), list.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    return list;
}

} // namespace tool

namespace {
void printUsage(FILE* out) {
    std::fprintf(out, "usage: velmont-tool COMMAND [ARGS...]\n\ncommands:\n");
    for (const auto& c : tool::commands()) std::fprintf(out, "  %s\n", c.usage.c_str());
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        printUsage(stdout);
        return 0;
    }
    for (const auto& c : tool::commands()) {
        if (c.name == name) return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "velmont-tool: unknown command '%s'\n", name.c_str());
    printUsage(stderr);
    return 2;
}
