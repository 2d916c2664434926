/*
 * Stores a byte stream in a temporary file and renames it onto its target at commit. The file is
 * opened by the first write, or else by close or commit, so an empty download still gives an empty
 * file. Both commit and discard end the sink through `done_`: after either, writing, closing and
 * committing return false.
 */
#include "engine/net/FileSink.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {
std::string uniqueTempName(const std::string& target) {
    static std::atomic<unsigned long> counter{0};
    // For target a/b.zip, process 41 and the third name made: a/b.zip.41-3.part. Staying in the
    // target's directory lets the rename replace the target in one step.
    return target + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".part";
}
} // namespace

FileSink::FileSink(std::string targetPath, std::string tempPath)
    : target_(std::move(targetPath)),
      temp_(tempPath.empty() ? uniqueTempName(target_) : std::move(tempPath)) {}

FileSink::~FileSink() {
    if (!done_) discard();
}

void FileSink::fail(const std::string& what) {
    error_ = what + " " + temp_ + ": " + std::strerror(errno);
}

bool FileSink::openIfNeeded() {
    if (fd_ >= 0) return true;
    if (done_ || closed_) return false;
    std::filesystem::path parent = std::filesystem::path(temp_).parent_path();
    std::error_code ec;
    // The error code is not looked at, as the open below then fails and gives the reason.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        fail("cannot create");
        return false;
    }
    return true;
}

bool FileSink::write(std::string_view chunk) {
    if (!openIfNeeded()) return false;
    const char* p = chunk.data();
    size_t left = chunk.size();
    while (left > 0) {
        // A write may store only a part: if 4096 of 10000 bytes go out, the loop continues with
        // 5904. written_ grows only after the whole chunk.
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write");
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    written_ += static_cast<int64_t>(chunk.size());
    return true;
}

bool FileSink::close() {
    if (done_) return false;
    if (closed_) return true;
    if (!openIfNeeded()) return false;
    closed_ = true;
    int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) {
        fail("cannot close");
        return false;
    }
    return true;
}

bool FileSink::commit(bool sync) {
    if (done_) return false;
    bool ok = closed_ || openIfNeeded();
    // Synced before the rename, so that after a crash the target name does not stand for data that
    // never reached the disk.
    if (ok && sync && fd_ >= 0 && ::fsync(fd_) != 0) {
        fail("cannot sync");
        ok = false;
    }
    if (ok && !closed_) ok = close();
    // Still open here only when the sync failed.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (ok) {
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::path(target_).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
            error_ = "cannot move " + temp_ + " to " + target_ + ": " + std::strerror(errno);
            ok = false;
        }
    }
    if (!ok) ::unlink(temp_.c_str());
    done_ = true;
    return ok;
}

void FileSink::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!done_) ::unlink(temp_.c_str());
    done_ = true;
}

} // namespace engine
