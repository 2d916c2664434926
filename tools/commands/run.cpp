// velmont-tool run: plays a compiled script on the interpreter and the
// headless host and prints a trace, one JSON object per line.
#include "tools/ToolCommand.h"
#include "tools/scenario/ScenarioRunner.h"

#include <cstdio>

namespace {

// Carries its own "usage:" and final line break, as it is printed straight after the error
// message.
constexpr const char* kUsage =
    "usage: velmont-tool run FILE.bin [--nickname TEXT] [--title N] [--sflag I=V]... [--uflag I=V]...\n"
    "                        [--text-speed N] [--auto] [--tap-at F]... [--tap-on-wait] [--choose I]...\n"
    "                        [--max-frames N] [--seed N] [--content ROOT] [--cont-url URL]\n"
    "                        [--screenshot FRAME:FILE.png]... [--touch FRAME:X,Y]... [--settings FILE]\n"
    "                        [--pause F]... [--resume F]...\n";

// Leaves parsing and playing to the scenario code and passes its result on as the exit status.
int runCommand(const std::vector<std::string>& args) {
    scenario::RunOptions options;
    // An empty string means the arguments were accepted; anything else is the message to show.
    if (const std::string error = scenario::parseRunArgs(args, options); !error.empty()) {
        std::fprintf(stderr, "velmont-tool run: %s\n%s", error.c_str(), kUsage);
        return scenario::kRunUsage;
    }
    // The trace goes to standard output and messages to standard error, so a program reading the
    // trace meets JSON lines only.
    const int result = scenario::runScenario(
        options, [](const std::string& line) { std::printf("%s\n", line.c_str()); },
        [](const std::string& message) { std::fprintf(stderr, "velmont-tool run: %s\n", message.c_str()); });
    std::fflush(stdout);
    return result;
}

} // namespace

VELMONT_TOOL_COMMAND("run",
                     "run FILE.bin [--tap-on-wait] [--choose I]... [--max-frames N] ...   play a script "
                     "headless and print a JSON trace (see docs/adding-an-opcode.md)",
                     runCommand);
