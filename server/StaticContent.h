#pragma once

#include <optional>
#include <string>

namespace server {

// The content root as static files. A requested path is accepted only when
// every part of it is a plain name inside the root: no "..", no hidden
// names, no symbolic links on the way, and the end is a regular file.
class StaticContent {
public:
    explicit StaticContent(std::string root) : root_(std::move(root)) {}

    // The file for a path below the root ("images/bg/bg01.png"), if it may be served.
    std::optional<std::string> resolve(const std::string& relative) const;
    static std::string contentType(const std::string& path);

private:
    std::string root_;
};

} // namespace server
