/*
 * Keeps one process-wide table from path to holder count, so that several lease objects can share
 * one entry in FileUtils' search paths. acquire() raises the count and release() lowers it; the
 * first holder may add the path, the last takes it out.
 */
#include "src/scenes/SearchPathLease.h"

#include "engine/io/FileUtils.h"

#include <algorithm>
#include <map>

namespace {
struct Lease {
    int holders = 0;
    bool added = false; // false: the path was there before the first lease
};

std::map<std::string, Lease>& leases() {
    static std::map<std::string, Lease> table;
    return table;
}

// The search paths end in "/" (FileUtils adds it).
std::string normalised(std::string path) {
    // One spelling per folder: "maps" and "maps/" must share a table entry and match the listed
    // path.
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

bool isSearchPath(const std::string& path) {
    const auto& paths = engine::FileUtils::instance().searchPaths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}
} // namespace

SearchPathLease::~SearchPathLease() {
    release();
}

void SearchPathLease::acquire(const std::string& path) {
    release();
    path_ = normalised(path);
    if (path_.empty()) {
        return;
    }
    Lease& lease = leases()[path_];
    if (lease.holders == 0) {
        // Asked for the first holder only: a later one would find the leased path listed and take
        // it for someone else's.
        lease.added = !isSearchPath(path_);
        if (lease.added) {
            engine::FileUtils::instance().addSearchPath(path_);
        }
    }
    ++lease.holders;
}

void SearchPathLease::release() {
    if (path_.empty()) {
        return;
    }
    auto it = leases().find(path_);
    if (it != leases().end() && --it->second.holders <= 0) {
        if (it->second.added) {
            auto paths = engine::FileUtils::instance().searchPaths();
            std::erase(paths, path_);
            engine::FileUtils::instance().setSearchPaths(std::move(paths));
        }
        leases().erase(it);
    }
    path_.clear();
}
