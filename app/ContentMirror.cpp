#include "app/ContentMirror.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// What tells a copy from its source: one stat of each.
struct Stamp {
    bool exists = false;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
} // namespace

bool ContentMirror::update(const std::string& source, const std::string& copy, std::string& error) {
    copied = unchanged = 0;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        error = "no content folder '" + source + "'";
        return false;
    }
    const fs::path root(source);
    const fs::path target(copy);
    fs::create_directories(target, ec);
    if (!fs::is_directory(target, ec)) {
        error = "cannot make the folder '" + copy + "'";
        return false;
    }
    auto failed = [&](const fs::path& path, const std::error_code& why) {
        error = "cannot copy '" + path.string() + "' of the content folder: " + why.message();
        return false;
    };
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec) return failed(root, ec);
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return failed(root, ec);
        const fs::directory_entry& entry = *it;
        const fs::file_status status = entry.symlink_status(ec);
        if (ec) return failed(entry.path(), ec);
        // Links are not content (and linked folders are not walked).
        if (fs::is_symlink(status)) continue;
        // Lexical: resolving each path through the file system costs a
        // look-up per folder of it, and the walk yields paths under `root`.
        const fs::path to = target / entry.path().lexically_relative(root);
        if (fs::is_directory(status)) {
            fs::create_directories(to, ec);
            if (ec) return failed(to, ec);
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        const Stamp from = stampOf(entry.path());
        if (!from.exists)
            return failed(entry.path(), std::make_error_code(std::errc::no_such_file_or_directory));
        if (stampOf(to) == from) {
            ++unchanged;
            continue;
        }
        fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, ec);
        if (ec) return failed(entry.path(), ec);
        // The source's time marks the copy as current for the next start.
        const auto modified = fs::last_write_time(entry.path(), ec);
        if (ec) return failed(entry.path(), ec);
        fs::last_write_time(to, modified, ec);
        if (ec) return failed(to, ec);
        ++copied;
    }
    return true;
}
