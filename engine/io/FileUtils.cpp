/*
 * Finds content files by name through an ordered list of folders, reads them whole, replaces files
 * atomically and keeps track of one writable folder. Reads resolve their name with
 * fullPathForFilename, while writes, directory calls and removals take the path as given. Changes
 * to the search state raise a counter, and removals clear the flag that spares writablePath from
 * creating its folder again on each call.
 */
#include "engine/io/FileUtils.h"

#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {

FileUtils& FileUtils::instance() {
    static FileUtils utils;
    return utils;
}

namespace {
// Folder names are kept with a trailing slash so a file name can be appended.
void endWithSlash(std::string& path) {
    // An empty name stays empty, so that dir + name remains relative to the working directory; a
    // lone "/" would point at the root of the file system.
    if (!path.empty() && path.back() != '/') path.push_back('/');
}
} // namespace

void FileUtils::setSearchPaths(std::vector<std::string> paths) {
    for (auto& p : paths)
        endWithSlash(p);
    searchPaths_ = std::move(paths);
    ++searchGeneration_;
}

// Order decides which copy of a file is found: a folder put in front hides files of the same name
// in all later ones.
void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::string p = path;
    endWithSlash(p);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), std::move(p));
    } else {
        searchPaths_.push_back(std::move(p));
    }
    ++searchGeneration_;
}

void FileUtils::setResourceRoot(std::string path) {
    endWithSlash(path);
    resourceRoot_ = std::move(path);
    ++searchGeneration_;
}

// With search paths "mods/" and "base/", the name "ui/a.png" is tried as "mods/ui/a.png", then
// "base/ui/a.png", then below the resource root. The error_code overloads turn a path that cannot
// be examined into a non-match instead of an exception.
std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    std::error_code ec;
    if (name.front() == '/') return fs::is_regular_file(name, ec) ? name : std::string{};
    // Matches are made absolute so that a full path, read again, never goes
    // back through relative search paths.
    auto absolute = [&ec](const std::string& path) {
        auto abs = fs::absolute(path, ec);
        return ec ? path : abs.lexically_normal().string();
    };
    for (const auto& dir : searchPaths_) {
        std::string candidate = dir + name;
        if (fs::is_regular_file(candidate, ec)) return absolute(candidate);
    }
    if (!resourceRoot_.empty() && fs::is_regular_file(resourceRoot_ + name, ec))
        return absolute(resourceRoot_ + name);
    // The working directory counts only while no search path is set.
    if (searchPaths_.empty() && fs::is_regular_file(name, ec)) return absolute(name);
    return {};
}

std::optional<std::vector<uint8_t>> FileUtils::readBytes(const std::string& name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    // tellg reports failure as -1, which must be caught before the cast to size_t turns it into a
    // huge length.
    if (size < 0) return std::nullopt;
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read and yields an empty vector, which callers can tell apart from
    // the nullopt of a failure.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

std::optional<std::string> FileUtils::readString(const std::string& name) const {
    auto bytes = readBytes(name);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool FileUtils::writeAtomically(const std::string& path, std::string_view data) const {
    fs::path target(path);
    std::error_code ec;
    // The error is not looked at here: if the folder is still missing, the open below fails and
    // reports it.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::random_device rd;
    // The temporary file shares the target's folder, since rename cannot cross file systems. The
    // random number keeps two writers of one path from sharing a temporary file.
    std::string tmp = path + ".tmp" + std::to_string(rd());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = data.data();
    size_t left = data.size();
    bool ok = true;
    while (left > 0) {
        // write may take fewer bytes than asked: if 4096 of 10000 go out, p moves on by 4096 and
        // the loop continues with 5904.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data has to reach the disk before the rename, or a power loss could leave the final name
    // on incomplete content.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even after a failed
    // write.
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool FileUtils::isFileExist(const std::string& path) const {
    if (path.empty()) return false;
    if (path.front() == '/') {
        std::error_code ec;
        return fs::is_regular_file(path, ec);
    }
    return !fullPathForFilename(path).empty();
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool FileUtils::createDirectory(const std::string& path) const {
    std::error_code ec;
    fs::create_directories(path, ec);
    // Judged by the outcome, because create_directories returns false for a folder that already
    // exists.
    return fs::is_directory(path, ec);
}

bool FileUtils::removeDirectory(const std::string& path) const {
    forgetWritableFolder(); // it may lie inside the tree
    std::error_code ec;
    fs::remove_all(path, ec);
    // A tree that was not there counts as removed, unlike in removeFile, which returns false when
    // there was nothing to delete.
    return !ec && !fs::exists(path, ec);
}

bool FileUtils::removeFile(const std::string& path) const {
    forgetWritableFolder(); // it may be the folder itself
    std::error_code ec;
    return fs::remove(path, ec) && !ec;
}

std::string FileUtils::writablePath() const {
    if (writablePath_.empty()) {
        std::string dir;
        // A variable that is set but empty is treated like an unset one.
        if (const char* env = std::getenv("VELMONT_DATA_DIR"); env && *env) {
            dir = env;
        } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
            dir = std::string(xdg) + "/velmont";
        } else if (const char* home = std::getenv("HOME"); home && *home) {
            dir = std::string(home) + "/.local/share/velmont";
        } else {
            dir = "./velmont-data";
        }
        if (dir.back() != '/') dir.push_back('/');
        writablePath_ = dir;
    }
    // A failed creation leaves the flag false, so the next call tries again; the path is returned
    // either way.
    if (!writableMade_) writableMade_ = createDirectory(writablePath_);
    return writablePath_;
}

void FileUtils::forgetWritableFolder() const {
    writableMade_ = false;
    // The files in it may be others now.
    forgetLoggedOnce();
}

// An empty path makes the next writablePath() choose from the environment again. The folder is not
// created until then.
void FileUtils::setWritablePath(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    writablePath_ = std::move(path);
    forgetWritableFolder();
}

// Looks at the text alone, not at the disk. Only a whole ".." component is refused: "a/../b"
// fails, while "a..b/c" passes.
bool isSafeRelativePath(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

} // namespace engine
