#pragma once

#include <cstddef>
#include <string>

// Keeps a copy of a content folder current: files missing from the copy or
// differing from the source in size or modification time are copied (the
// copy takes the source's time), everything else is left alone, so a start
// with unchanged content reads the folder's listing and copies nothing.
// Files the copy has beyond the source stay. Symbolic links are skipped.
struct ContentMirror {
    size_t copied = 0; // files copied by the last update
    size_t unchanged = 0;

    // False with `error` set when the source is no folder or a file cannot
    // be copied (what was copied before the failure stays).
    bool update(const std::string& source, const std::string& copy, std::string& error);
};
