#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <sys/time.h>

#include <rapidjson/document.h>

namespace engine {
class Label;
class Node;
class Touch;
namespace ui {
class Text;
} // namespace ui
} // namespace engine

// Shared text, encoding, number, file-list, zip and clock helpers. Static
// functions only; the two clock fields are the only state.
class CommonUtil {
public:
    using StringList = std::vector<std::string>;
    using CsvRows = std::vector<StringList>;

    // Clock that follows the server's time.
    static struct tm lastTm;           // last server time received; all zero before the first
    static struct timeval lastTimeVal; // local time at which lastTm was received

    // `text` is "%Y-%m-%d %H:%M:%S" in the server's local time.
    static void setCurrentNetworkTime(const std::string& text);
    // The server time plus the seconds passed locally since it was received,
    // as the C library's shared localtime buffer (copy it before the next
    // call). Before any server time arrived: the local time.
    static struct tm* getCurrentNetworkTime();
    static int64_t currentTimeMills();

    // Writes `value` in `base` (clamped to 2..16, lower-case digits) into
    // `buffer` with a NUL and returns `buffer`. A negative value gets a '-'.
    static char* itoa(int value, char* buffer, int base);

    // Shift_JIS ("SJIS" in iconv) to UTF-8 and back. On an invalid or cut-off
    // sequence the text converted so far is returned and the rest dropped.
    static std::string sjisToUtf8(const std::string& sjis);
    static std::string sjisToUtf8C(const char* sjis, size_t length);
    static std::string utf8ToSjis(const std::string& utf8);

    // Characters are counted by the lead byte alone: < 0x80 one byte,
    // 0x80..0xDF two, 0xE0..0xEF three, 0xF0.. four; no validation.
    static int utf8Strlen(const std::string& text);
    // Characters [start, start + count); indices past the end are absent.
    static std::string utf8SubStr(const std::string& text, int start, int count);

    // Input-form checks (nickname, take-over code).
    static bool isEmoji(const std::string& text);
    static bool isBlankOnly(const std::string& text); // ASCII and ideographic spaces only, or empty
    static bool isConvertibleUtf8ToSjis(const std::string& text);
    static bool isAscii(const std::string& text);

    // Integers the server may send as numbers or as decimal strings. A
    // string follows atoi (leading blanks, sign, digits; 0 when none),
    // saturated to the result's range; a number outside the range saturates;
    // a fraction is cut towards zero; any other kind gives 0.
    static int getInt(const rapidjson::Value& value);
    static int64_t getInt64(const rapidjson::Value& value);

    // Pieces between occurrences of `separator` (n separators give n + 1
    // pieces, empty ones kept); with `maxLength` > 0 every piece is cut again
    // into slices of at most that many characters. An empty separator gives
    // the whole text as one piece.
    static StringList splitString(const std::string& text, const std::string& separator, int maxLength);

    // Whole file (search paths apply) split on "\n"; no trimming, so CR
    // stays and a final "\n" gives a last empty line. A missing file gives
    // one empty line.
    static StringList loadTxt(const std::string& path);
    // Lines split on "\n", each line split on ","; no quoting.
    static CsvRows loadCsv(const std::string& path);
    static CsvRows parseCsv(const std::string& text);

    // Writes the first file entry of the archive to `outputPath`. False when
    // the archive cannot be read or holds no file entry, or the write fails.
    static bool unzipFile(const std::string& zipPath, const std::string& outputPath);
    // Writes every file entry to `outputDirectory` followed directly by the
    // entry name (so the directory text ends with '/'); directories are not
    // created. Entries whose names are absolute or leave the directory, and
    // symbolic links, are refused. Returns the number of files written.
    static int unzipFiles(const std::string& zipPath, const std::string& outputDirectory);

    // ---- Layout-node helpers -------------------------------------------
    // These fill nodes of a loaded layout file; children are found by name
    // (a direct child first, else anywhere below). A missing node is skipped.

    // Whether the touch lies on the node's content box (0, 0)..(width,
    // height) in the node's own space; false for a null node.
    static bool checkTouch(engine::Node* node, engine::Touch* touch);
    // Shows `value` in a row of digit pictures: the field is as wide as the
    // digit node list (at most 9), formatted like printf with "-" for
    // left alignment and "0" for zero padding; position i shows picture d
    // of `digitImages` on the node named `digitNodes[i]` for a digit d and
    // hides it for anything else. Returns the length of the formatted text.
    static int setNumber(engine::Node* node, const StringList& digitImages, const StringList& digitNodes,
                         int value, bool zeroPad, bool leftAlign);
    // A count badge: `maximum` is lowered to 10^(digit nodes) - 1 (9 for one
    // digit node or none); a value below 1 hides the bases and digits; a
    // value above the maximum shows the maximum with the over base and the
    // over mark; otherwise the one-digit base (below 10) or the two-digit
    // base (10 and more). Empty node names are skipped.
    static void setBadgeNumber(engine::Node* node, const StringList& digitImages,
                               const StringList& digitNodes, int value, int maximum, bool zeroPad,
                               bool leftAlign, const std::string& overMark, const std::string& overBase,
                               const std::string& oneDigitBase, const std::string& twoDigitBase);
    // Shows both named children when `count` is above 0, hides them otherwise.
    static void setBadgeExclamation(engine::Node* node, int count, const std::string& first,
                                    const std::string& second);
    // Replaces the text of a centre-anchored label and moves it so that its
    // left (right) edge stays where it was; a null label is ignored.
    static void setStringAlignLeft(engine::ui::Text* label, const std::string& text);
    static void setStringAlignRight(engine::ui::Text* label, const std::string& text);
    static void setStringAlignLeft(engine::Label* label, const std::string& text);
    static void setStringAlignRight(engine::Label* label, const std::string& text);
};
