/*
 * Turns a font name into a file path, asking the engine's file search first and fontconfig second.
 * resolve() remembers its answers by name and drops them when the file search generation changes.
 * fallbackFont() searches fontconfig once per pattern and remembers the result, even an empty one.
 * Fontconfig starts at the first search and is finished at exit unless a toolkit shares it.
 */
#include "engine/render/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

FontResolver& FontResolver::instance() {
    static FontResolver resolver;
    return resolver;
}

void FontResolver::setFallbackPattern(std::string pattern) {
    pattern_ = std::move(pattern);
    fallbackSearched_ = false;
    fallback_.clear();
    // Names that fell back hold the old fallback's path, so these answers go too.
    resolved_.clear();
}

namespace {
std::atomic<bool> fontconfigShared{false};

// Frees fontconfig's own caches at exit (leak checkers otherwise report
// them), unless a toolkit in the process (the web view's) still holds
// fonts: fontconfig aborts when its caches are freed under a user.
void finishFontconfig() {
    // The flag is read at exit, so a toolkit may still announce itself after the first search.
    if (!fontconfigShared) FcFini();
}

bool startFontconfig();
} // namespace

void FontResolver::shareFontconfigWithToolkit() {
    fontconfigShared = true;
}

namespace {
bool startFontconfig() {
    // Runs once; a failed start is remembered too, and the exit handler is registered only after a
    // success.
    static const bool started = [] {
        if (!FcInit()) return false;
        std::atexit(finishFontconfig);
        return true;
    }();
    return started;
}

std::string matchFont(const std::string& pattern) {
    if (!startFontconfig()) return {};
    std::string path;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!pat) return {};
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    if (match) {
        FcChar8* file = nullptr;
        // The string belongs to the matched pattern, so it is copied before that pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return path;
}
} // namespace

const std::string& FontResolver::fallbackFont() {
    if (!fallbackSearched_) {
        fallbackSearched_ = true;
        fallback_ = matchFont(pattern_);
        if (fallback_.empty()) fallback_ = matchFont(":lang=ja");
        if (fallback_.empty()) logError("no font with Japanese glyphs found through fontconfig");
    }
    return fallback_;
}

const std::string& FontResolver::resolve(const std::string& fontName) {
    const uint64_t generation = FileUtils::instance().searchGeneration();
    if (generation != searchGeneration_) {
        resolved_.clear();
        searchGeneration_ = generation;
    }
    if (auto it = resolved_.find(fontName); it != resolved_.end()) return it->second;
    std::string path;
    if (!fontName.empty()) path = FileUtils::instance().fullPathForFilename(fontName);
    if (path.empty()) {
        path = fallbackFont();
        if (!fontName.empty()) logInfo("font " + fontName + " not found; using " + path);
    }
    // The map's elements stay in place when it grows, so references given out earlier last until
    // it is cleared.
    return resolved_[fontName] = std::move(path);
}

} // namespace engine
