#pragma once

#include <string>

// A content search path a scene needs while it lives: added at the end of
// the search paths when absent, and removed again when the last scene that
// asked for it lets go. Counting matters because the next scene is built
// before the one it replaces is destroyed: two maps of the same title share
// their folder, and the leaving one must not take it from the new one.
// A path that was there before the first lease (put there by someone else)
// is never removed. Main thread only.
class SearchPathLease {
public:
    SearchPathLease() = default;
    ~SearchPathLease();
    SearchPathLease(const SearchPathLease&) = delete;
    SearchPathLease& operator=(const SearchPathLease&) = delete;

    // Lets go of the path held so far, then takes `path`.
    void acquire(const std::string& path);
    void release();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
