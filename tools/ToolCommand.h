#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tool {

// One sub-command of velmont-tool. `run` gets the arguments after the
// command name and returns the process exit code.
struct Command {
    std::string name;
    std::string usage; // one line, shown by `velmont-tool help`
    std::function<int(const std::vector<std::string>& args)> run;
};

// Commands register themselves from their own source file, so adding one
// means adding one file under tools/commands/.
bool registerCommand(Command command);
const std::vector<Command>& commands();

} // namespace tool

#define VELMONT_TOOL_CONCAT_INNER(a, b) a##b
#define VELMONT_TOOL_CONCAT(a, b) VELMONT_TOOL_CONCAT_INNER(a, b)
#define VELMONT_TOOL_COMMAND(name, usage, fn)                                                                     \
    static const bool VELMONT_TOOL_CONCAT(velmontToolCommand_, __LINE__) = ::tool::registerCommand({name, usage, fn})
