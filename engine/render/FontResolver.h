#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine {

// Turns the font name a label asks for into a font file. Names found through
// the file search paths are used as they are; anything else (a font the
// content names but this machine lacks) falls back to a CJK font found with
// fontconfig, so Japanese text always renders.
class FontResolver {
public:
    static FontResolver& instance();

    // Full path of a font file, or empty when not even a fallback exists.
    // Valid until the next setFallbackPattern or change of the file search
    // paths (a font the content adds later is then found).
    const std::string& resolve(const std::string& fontName);
    // The CJK fallback (IPAGothic when installed); empty when fontconfig
    // knows no font with Japanese coverage.
    const std::string& fallbackFont();
    // Fontconfig pattern of the fallback; "IPAGothic:lang=ja" by default.
    void setFallbackPattern(std::string pattern);
    // A toolkit that shares fontconfig (the web view's) started in this
    // process: fontconfig's caches are then left alone at exit.
    static void shareFontconfigWithToolkit();

private:
    std::unordered_map<std::string, std::string> resolved_;
    uint64_t searchGeneration_ = 0; // of FileUtils when resolved_ was filled
    std::string pattern_ = "IPAGothic:lang=ja";
    std::string fallback_;
    bool fallbackSearched_ = false;
};

} // namespace engine
