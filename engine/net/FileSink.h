#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Receives a download into a temporary file beside its target and moves it
// into place only when it is complete, so the target name never holds a
// part. Missing directories are created. A sink that is destroyed without
// commit removes its temporary file.
class FileSink {
public:
    // `tempPath` empty: the target's name with a suffix unique to this process.
    explicit FileSink(std::string targetPath, std::string tempPath = {});
    ~FileSink();
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool write(std::string_view chunk); // opens the file on first use
    // Empty file when nothing was written yet.
    bool openIfNeeded();

    // Closes the temporary file and keeps it, for a check before commit().
    bool close();

    // Closes the file (if still open) and renames it onto the target. With `sync` the data
    // reach the disk first. On failure the temporary file is removed.
    bool commit(bool sync);
    void discard();

    int64_t written() const { return written_; }
    // The reason of the last failure (with errno text).
    const std::string& error() const { return error_; }
    const std::string& targetPath() const { return target_; }
    const std::string& tempPath() const { return temp_; }

private:
    void fail(const std::string& what);

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool closed_ = false;
    bool done_ = false;
    int64_t written_ = 0;
    std::string error_;
};

} // namespace engine
