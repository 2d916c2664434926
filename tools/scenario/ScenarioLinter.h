#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace scenario {

// The four list files of a title as the game reads them (lines, and
// comma-separated rows); an empty optional when the file is missing.
struct LintLists {
    int titleId = 1;                                                   // names the title's lists in findings
    std::optional<std::vector<std::string>> backgrounds;               // cNNN/text/bglist.txt
    std::optional<std::vector<std::string>> characters;                // cNNN/text/chlist.txt
    std::optional<std::vector<std::vector<std::string>>> music;        // text/bgmlist.txt
    std::optional<std::vector<std::vector<std::string>>> soundEffects; // text/selist.txt
};

// One fault: at a byte offset of a script, or at a 1-based line of a list.
struct LintFinding {
    size_t offset = 0;
    std::string message;
};

// What the story's message window holds.
inline constexpr int kLintCellsPerLine = 38;
inline constexpr int kLintLinesPerPage = 4;

// Checks one compiled script (masked or not) against the lists: numbers
// without a row, text lines wider than the window, pages with more lines
// than it has, jumps and calls outside the script, instructions cut off or
// unknown, code no path reaches, strings that do not convert from
// Shift_JIS, choices without targets. Sorted by offset.
std::vector<LintFinding> lintScript(std::span<const uint8_t> file, const LintLists& lists);

// Checks that every row of the lists names a file the content holds.
// `exists` answers for a path relative to the content root. Each finding
// carries the list's path (relative) and the row's line.
struct ListFinding {
    std::string list;
    std::string path; // the file the row names, relative to the content root
    LintFinding finding;
};
std::vector<ListFinding> lintLists(const LintLists& lists, int titleId,
                                   const std::function<bool(const std::string&)>& exists);

// The list paths of a title, relative to the content root.
std::string backgroundListPath(int titleId);
std::string characterListPath(int titleId);
inline constexpr const char* kMusicListPath = "text/bgmlist.txt";
inline constexpr const char* kSoundEffectListPath = "text/selist.txt";

// A listing written by the assembler (`velmont-tool asm --listing`): where
// each source line's code starts.
struct Listing {
    std::string source; // the source file as the assembler was given it
    std::string script; // the compiled file's name, without folders
    struct Line {
        size_t offset = 0;
        int line = 0;
        std::string text;
    };
    std::vector<Line> lines; // in offset order
    // The source line whose code holds `offset`; null when none does.
    const Line* lineAt(size_t offset) const;
};
// A text that is not a listing gives an empty optional.
std::optional<Listing> parseListing(const std::string& text);

} // namespace scenario
