#pragma once

#include <string>

namespace engine {

// Deletes a directory tree that must lie inside a given folder, for deletions
// whose path comes from settings or the platform (a cache folder): a wrong
// path must never take anything else with it.
//
// Refused: an empty path, the file-system root, the folder itself or any path
// outside it (judged on the normalised absolute paths), and a path that
// reaches its place through a symbolic link below the folder. Inside the
// tree symbolic links are removed as links; what they point to is never
// touched. A tree that is itself a link loses only the link.
class ContainedTreeRemoval {
public:
    enum class Outcome {
        Removed, // the tree was there and is gone
        Absent,  // nothing to remove (no such directory)
        Refused, // a guard said no; nothing was touched
        Failed,  // some entries could not be removed (the others are gone)
    };
    struct Result {
        Outcome outcome = Outcome::Refused;
        // Why, for the log (names the path); empty for Removed and Absent.
        std::string message;
        bool ok() const { return outcome == Outcome::Removed || outcome == Outcome::Absent; }
    };

    static Result remove(const std::string& path, const std::string& folder);
};

} // namespace engine
