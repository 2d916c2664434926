/*
 * Maps a requested relative path to a regular file under the content root, and a file name to its
 * content type. resolve first checks the text alone, splitting it into parts and refusing unwanted
 * names, and touches the disk only afterwards, walking down from the root one part at a time.
 * Every refusal gives the same empty result, so the caller can't tell a forbidden path from a
 * missing file.
 */
#include "server/StaticContent.h"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace server {

namespace {
// Folders of the content root that only the server reads.
constexpr const char* kPrivateFolders[] = {"master"};
} // namespace

std::optional<std::string> StaticContent::resolve(const std::string& relative) const {
    if (root_.empty() || relative.empty() || relative.size() > 1024) return std::nullopt;
    if (relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    std::stringstream in(relative);
    std::string part;
    while (std::getline(in, part, '/')) {
        // Runs of slashes read as one, as web servers and CDNs read them: the
        // client's background addresses carry "//" after the content base.
        if (part.empty()) continue;
        if (part[0] == '.') return std::nullopt; // ".", "..", hidden names
        parts.push_back(part);
    }
    // A trailing slash names a folder, and std::getline drops it without leaving an empty part, so
    // it has to be checked on the original text.
    if (parts.empty() || relative.back() == '/') return std::nullopt;
    // Compares the split parts, not the raw text, so "//master/x" is refused like "master/x". Only
    // the first part counts: "img/master/x" may pass.
    if (std::any_of(std::begin(kPrivateFolders), std::end(kPrivateFolders),
                    [&](const char* f) { return parts.front() == f; }))
        return std::nullopt;

    std::string path = root_;
    for (size_t i = 0; i < parts.size(); ++i) {
        path += "/" + parts[i];
        struct stat info {};
        // lstat looks at the link itself where stat would follow it. Testing each level, not just
        // the last, also stops a linked folder midway from leading out of the root.
        if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return std::nullopt;
        bool last = i + 1 == parts.size();
        // Everything before the last part must be a folder and the last a regular file, so
        // folders, sockets and devices are refused.
        if (last ? !S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode)) return std::nullopt;
    }
    return path;
}

// Goes by the end of the name and is case-sensitive: "a.png" gives image/png, "a.PNG" the general
// binary type at the end.
std::string StaticContent::contentType(const std::string& path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".zip", "application/zip"},
        {".html", "text/html; charset=utf-8"},
        {".ttf", "font/ttf"},
        {".csb", "application/json"},
    };
    for (const auto& [ext, type] : kTypes) {
        std::string e(ext);
        if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) return type;
    }
    return "application/octet-stream";
}

} // namespace server
