/*
 * Resolves a program name to an executable regular file, trying the PATH folders in order and
 * stopping at the first hit.
 */
#include "engine/core/ProgramPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace engine {

namespace {
bool isExecutableFile(const std::string& path) {
    struct stat info {};
    // Folders usually carry the execute bit too; the regular-file test rules them out.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}
} // namespace

std::optional<std::string> findProgram(const std::string& program) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program) ? std::optional<std::string>(program) : std::nullopt;
    const char* path = std::getenv("PATH");
    // An unset and an empty PATH both fall back to this list.
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        // "/a::/b" yields "/a", an empty entry and "/b"; with no colon left, substr takes the
        // whole rest.
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty()) continue;
        std::string candidate = std::string(dir) + "/" + program;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

} // namespace engine
