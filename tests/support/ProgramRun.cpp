/*
 * Runs command lines through the shell and collects their exit code and output. One way sends both
 * streams to files and reads them back afterwards, the other reads standard output from a pipe as
 * it comes.
 */
#include "tests/support/ProgramRun.h"

#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>

namespace testsupport {

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    // A quote cannot be escaped inside single quotes, so it closes the word, adds \' and opens it
    // again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
            out.append(chunk, n);
        std::fclose(f);
    }
    return out;
}

ProgramResult runCapturing(const std::string& commandLine, const std::filesystem::path& scratchDir) {
    const auto outPath = scratchDir / "program-out.txt";
    const auto errPath = scratchDir / "program-err.txt";
    // The parentheses make the redirections cover a whole list such as "a; b", not just its last
    // command.
    const std::string command =
        "(" + commandLine + ") > " + shellQuote(outPath.string()) + " 2> " + shellQuote(errPath.string());
    ProgramResult result;
    const int status = std::system(command.c_str());
    // WEXITSTATUS has meaning only after a normal exit.
    result.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    return result;
}

ProgramResult runReadingOutput(const std::string& commandLine) {
    ProgramResult result;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe) return result;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        result.out.append(chunk, n);
    // pclose waits for the shell, and only it yields the status.
    const int status = ::pclose(pipe);
    result.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace testsupport
