#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// File access for the whole program: search paths for content, whole-file
// reads, atomic writes and the writable directory. Paths use '/'.
class FileUtils {
public:
    static FileUtils& instance();

    // Relative names are looked up in these folders, first match wins.
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(const std::string& path, bool front = false);
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }
    // Where the content shipped with the program lies ("" or ending with
    // '/'): looked in after every search path, whatever list they are
    // replaced by, as a phone looks in the package's assets.
    void setResourceRoot(std::string path);
    const std::string& resourceRoot() const { return resourceRoot_; }
    // Grows whenever the search paths or the resource root change, so that
    // what was found through them can be looked up again.
    uint64_t searchGeneration() const { return searchGeneration_; }

    // Absolute names are returned as they are when the file exists; relative
    // names are tried in every search path. Empty when nothing matches.
    std::string fullPathForFilename(const std::string& name) const;

    // Whole file, binary. Relative names go through the search paths.
    std::optional<std::vector<uint8_t>> readBytes(const std::string& name) const;
    std::optional<std::string> readString(const std::string& name) const;

    // Writes to a temporary file beside `path`, flushes it and renames it into
    // place, so readers see either the old or the new content, never a part.
    bool writeAtomically(const std::string& path, std::string_view data) const;

    bool isFileExist(const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    bool createDirectory(const std::string& path) const; // with every missing parent
    bool removeDirectory(const std::string& path) const; // the whole tree
    bool removeFile(const std::string& path) const;

    // Ends with '/'. Defaults to $VELMONT_DATA_DIR, else $XDG_DATA_HOME/velmont,
    // else ~/.local/share/velmont; created on first use. Every picture look-up
    // asks for it, so the folder is made sure of once and then trusted until
    // a removal through this class, setWritablePath or forgetWritableFolder.
    std::string writablePath() const;
    void setWritablePath(std::string path);
    // For deletions that do not go through this class: the next
    // writablePath() makes sure the folder exists again, and a file reported
    // missing (logErrorOnce) is reported again.
    void forgetWritableFolder() const;

private:
    std::vector<std::string> searchPaths_;
    std::string resourceRoot_;
    uint64_t searchGeneration_ = 0;
    mutable std::string writablePath_;
    mutable std::atomic<bool> writableMade_{false};
};

// True when `name` is a relative path that stays inside its folder: not
// empty, not absolute, no ".." component, no backslash or NUL.
bool isSafeRelativePath(std::string_view name);

} // namespace engine
