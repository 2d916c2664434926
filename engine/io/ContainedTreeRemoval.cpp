/*
 * Deletes a directory tree only after proving where it lies. remove() normalises both paths,
 * refuses by their text whatever is not below the folder, then checks each step on disk. Only then
 * does removeEntry() delete, children before their parent, counting failures and keeping the first
 * one's text for the result.
 */
#include "engine/io/ContainedTreeRemoval.h"

#include <filesystem>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace engine {

namespace {

using Result = ContainedTreeRemoval::Result;
using Outcome = ContainedTreeRemoval::Outcome;

Result refused(const std::string& why) {
    return {Outcome::Refused, why};
}

// Absolute, normalised, without a trailing separator.
fs::path normalised(const std::string& path, std::error_code& ec) {
    fs::path p = fs::absolute(path, ec).lexically_normal();
    // "/data/cache/" normalises to a path with an empty last part; taking the parent gives
    // "/data/cache". The root is left as it is.
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

// Removes `path` and, for a real directory, everything below it without
// following links. Keeps going past failures; counts them.
void removeEntry(const fs::path& path, int& failures, std::string& firstError) {
    std::error_code ec;
    // Looks at the link and not its target, so a link to a directory skips the descent and is
    // unlinked below.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec) {
        ++failures;
        if (firstError.empty()) firstError = path.string() + ": " + ec.message();
        return;
    }
    if (fs::is_directory(status)) {
        fs::directory_iterator it(path, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            removeEntry(it->path(), failures, firstError);
        if (ec) {
            ++failures;
            if (firstError.empty()) firstError = path.string() + ": " + ec.message();
        }
    }
    // A directory can be removed only when empty, so one entry that stays behind also makes each
    // directory above it, up to the target, count as a failure.
    if (!fs::remove(path, ec) || ec) {
        ++failures;
        if (firstError.empty()) firstError = path.string() + ": " + (ec ? ec.message() : "not removed");
    }
}

} // namespace

Result ContainedTreeRemoval::remove(const std::string& path, const std::string& folder) {
    if (path.empty()) return refused("no folder named to delete");
    if (folder.empty()) return refused("no data folder to delete " + path + " in");
    std::error_code ec;
    const fs::path target = normalised(path, ec);
    if (ec) return refused(path + ": " + ec.message());
    const fs::path inside = normalised(folder, ec);
    if (ec) return refused(folder + ": " + ec.message());
    if (target == target.root_path()) return refused("will not delete the root folder " + target.string());
    if (inside == inside.root_path()) return refused("will not delete below the root folder");

    // Compares whole path parts: from "/data", "/data/cache" gives "cache", while "/database"
    // gives "../database" and is refused. The folder itself gives ".".
    const fs::path relative = target.lexically_relative(inside);
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return refused(target.string() + " is not inside " + inside.string());

    // Each step from the folder down must be a real directory, so that the
    // path cannot lead somewhere else.
    fs::path at = inside;
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        at /= *part;
        const bool last = std::next(part) == relative.end();
        const fs::file_status status = fs::symlink_status(at, ec);
        if (ec || !fs::exists(status)) return {Outcome::Absent, {}};
        // Must come before the directory test, which a link would fail and so be reported as
        // absent.
        if (fs::is_symlink(status)) {
            if (!last) return refused(target.string() + " goes through the link " + at.string());
            // The link itself is the tree: unlinking it deletes nothing it points to.
            if (!fs::remove(at, ec) || ec)
                return {Outcome::Failed, at.string() + ": " + (ec ? ec.message() : "not removed")};
            return {Outcome::Removed, {}};
        }
        // A plain file at any step, the last one included, counts as absent and is left in place.
        if (!fs::is_directory(status)) return {Outcome::Absent, {}};
    }

    int failures = 0;
    std::string firstError;
    removeEntry(target, failures, firstError);
    if (failures > 0)
        return {Outcome::Failed, std::to_string(failures) + " entries not deleted, first " + firstError};
    return {Outcome::Removed, {}};
}

} // namespace engine
