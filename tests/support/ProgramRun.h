#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// What a program run through the shell left behind.
struct ProgramResult {
    int exitCode = -1; // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Quotes `text` as one word for /bin/sh.
std::string shellQuote(const std::string& text);

// The whole file, or "" when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

// Runs `commandLine` through /bin/sh with its standard output and error
// captured in files of `scratchDir`, and returns what it printed.
ProgramResult runCapturing(const std::string& commandLine, const std::filesystem::path& scratchDir);

// Runs `commandLine` through /bin/sh and returns what it wrote on standard
// output (standard error is left as the command line directs it).
ProgramResult runReadingOutput(const std::string& commandLine);

} // namespace testsupport
