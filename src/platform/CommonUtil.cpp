/*
 * Static helpers whose public functions are mostly thin layers over file-local pieces. Counting,
 * cutting and scanning of UTF-8 text all step by utf8CharLength, while Shift_JIS conversion runs
 * through one iconv converter per thread. The file loaders read a whole file and hand it to
 * splitString, and the unzip functions write entries through writeEntry. The layout helpers find
 * children by name and leave out those that are not there. The server clock is a pair of fields
 * that setCurrentNetworkTime fills together and getCurrentNetworkTime counts on from.
 */
#include "src/platform/CommonUtil.h"

#include "engine/core/Node.h"
#include "engine/core/Touch.h"
#include "engine/io/FileUtils.h"
#include "engine/io/ZipArchive.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <iconv.h>

struct tm CommonUtil::lastTm = {};
// Zero in both parts means that no server time has arrived yet; getCurrentNetworkTime tests this
// field, not lastTm.
struct timeval CommonUtil::lastTimeVal = {};

namespace {

constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";

// One converter per direction and thread, reset before each use: opening an
// iconv descriptor costs far more than a typical script line's conversion.
class Converter {
public:
    // iconv_open takes the target encoding first. On failure it returns -1 cast to iconv_t, which
    // ok() tests, and convert then gives an empty string with `complete` false.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts until the input ends or a sequence fails; `complete` tells
    // which. The output stops at the first NUL, as a C string would.
    std::string convert(const char* input, size_t length, bool& complete) {
        complete = false;
        if (!ok()) return {};
        // A call without input puts the descriptor back in its initial state, so a conversion that
        // failed halfway cannot affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Twice the input is only a first guess. Five half-width kana get 12 bytes with 11 usable:
        // three fit as 9 bytes, the fourth raises E2BIG, and the buffer doubles to 24 for the
        // rest. The extra 2 keep the size above zero for empty input.
        std::string out(length * 2 + 2, '\0');
        char* in = const_cast<char*>(input);
        size_t inLeft = length;
        size_t used = 0;
        complete = true;
        while (inLeft > 0) {
            // Taken afresh in each round because the resize below may move the buffer; `used` is
            // what carries over.
            char* dst = out.data() + used;
            size_t room = out.size() - used - 1;
            size_t rc = iconv(cd_, &in, &inLeft, &dst, &room);
            used = static_cast<size_t>(dst - out.data());
            if (rc != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) {
                // Half-width kana grow from one byte to three; make room
                // instead of cutting the text.
                out.resize(out.size() * 2);
                continue;
            }
            complete = false; // EILSEQ or a sequence cut off at the end
            break;
        }
        out.resize(used);
        // Cutting at a NUL leaves `complete` as it is, since the input itself was converted.
        size_t nul = out.find('\0');
        if (nul != std::string::npos) out.resize(nul);
        return out;
    }

private:
    iconv_t cd_;
};

Converter& sjisToUtf8Converter() {
    // A descriptor carries conversion state, so threads must not share one.
    thread_local Converter converter("UTF-8", "SJIS");
    return converter;
}

Converter& utf8ToSjisConverter() {
    thread_local Converter converter("SJIS", "UTF-8");
    return converter;
}

// The result is at least 1, so loops that step by it always end. It may reach past the end of a
// cut-off text, so callers must clamp it or check bounds before reading further bytes.
size_t utf8CharLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi / "%lld" reading: blanks, an optional sign, decimal digits; saturates
// instead of overflowing.
int64_t parseDecimal(const char* s, size_t length, int64_t low, int64_t high) {
    size_t i = 0;
    while (i < length && isSpace(s[i]))
        ++i;
    bool negative = false;
    if (i < length && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // A negative number is built downwards from 0, because the magnitude of `low` has no positive
    // counterpart in the type.
    int64_t value = 0;
    for (; i < length && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        if (negative) {
            // Tests before multiplying, so that the arithmetic itself cannot overflow. For int,
            // -214748364 followed by 8 passes, as (low + 8) / 10 is -214748364, and gives exactly
            // INT_MIN; followed by 9 the bound is -214748363 and `low` is returned.
            if (value < (low + digit) / 10) return low;
            value = value * 10 - digit;
        } else {
            if (value > (high - digit) / 10) return high;
            value = value * 10 + digit;
        }
    }
    return value;
}

template <typename T> T jsonInteger(const rapidjson::Value& value) {
    constexpr int64_t low = std::numeric_limits<T>::min();
    constexpr int64_t high = std::numeric_limits<T>::max();
    if (value.IsString())
        return static_cast<T>(parseDecimal(value.GetString(), value.GetStringLength(), low, high));
    if (value.IsInt64()) {
        int64_t v = value.GetInt64();
        return static_cast<T>(v < low ? low : (v > high ? high : v));
    }
    if (value.IsUint64()) return static_cast<T>(high); // above every int64
    if (value.IsDouble()) {
        double d = std::trunc(value.GetDouble());
        // The negated comparisons also catch NaN, which compares false with everything and ends up
        // as `low`.
        if (!(d > static_cast<double>(low))) return static_cast<T>(low);
        // As a double, the int64 maximum rounds up to 2^63, which no longer fits the type.
        // Refusing equality keeps that value away from the cast.
        if (!(d < static_cast<double>(high))) return static_cast<T>(high);
        return static_cast<T>(d);
    }
    return 0;
}

} // namespace

void CommonUtil::setCurrentNetworkTime(const std::string& text) {
    gettimeofday(&lastTimeVal, nullptr);
    // strptime writes only the fields it parses, so the previous time is cleared first.
    std::memset(&lastTm, 0, sizeof(lastTm));
    strptime(text.c_str(), kTimeFormat, &lastTm);
    lastTm.tm_isdst = -1; // let mktime decide, the text carries no zone
}

struct tm* CommonUtil::getCurrentNetworkTime() {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    if (lastTimeVal.tv_sec != 0 || lastTimeVal.tv_usec != 0) {
        struct tm server = lastTm; // mktime normalises its argument
        // If the server said 12:00:00 when the device showed 11:58:00, then at 11:58:30 the result
        // is 12:00:30. mktime reads the server's text in the device's zone and localtime converts
        // back in the same zone, so the server's own clock reading comes out.
        seconds = now.tv_sec - lastTimeVal.tv_sec + mktime(&server);
    }
    return localtime(&seconds);
}

// Reads the device clock; the server time has no influence here.
int64_t CommonUtil::currentTimeMills() {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

// The caller's buffer must hold the sign, the digits and the NUL: up to 34 characters for a
// negative 32-bit value in base 2.
char* CommonUtil::itoa(int value, char* buffer, int base) {
    static const char digits[] = "0123456789abcdef";
    if (base < 2) base = 2;
    if (base > 16) base = 16;
    // Work on the magnitude as unsigned so INT_MIN does not overflow.
    unsigned int magnitude =
        value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    char reversed[sizeof(int) * CHAR_BIT + 1];
    int n = 0;
    // The body runs at least once so that 0 gives "0". Digits come out lowest first: 26 in base 16
    // yields 'a', then '1', and the copy below turns them round to "1a".
    do {
        reversed[n++] = digits[magnitude % static_cast<unsigned int>(base)];
        magnitude /= static_cast<unsigned int>(base);
    } while (magnitude != 0);
    char* out = buffer;
    if (value < 0) *out++ = '-';
    while (n > 0)
        *out++ = reversed[--n];
    *out = '\0';
    return buffer;
}

std::string CommonUtil::sjisToUtf8(const std::string& sjis) {
    return sjisToUtf8C(sjis.data(), sjis.size());
}

std::string CommonUtil::sjisToUtf8C(const char* sjis, size_t length) {
    if (!sjis) return {};
    bool complete = false;
    return sjisToUtf8Converter().convert(sjis, length, complete);
}

std::string CommonUtil::utf8ToSjis(const std::string& utf8) {
    bool complete = false;
    return utf8ToSjisConverter().convert(utf8.data(), utf8.size(), complete);
}

int CommonUtil::utf8Strlen(const std::string& text) {
    int count = 0;
    for (size_t pos = 0; pos < text.size(); pos += utf8CharLength(static_cast<unsigned char>(text[pos])))
        ++count;
    return count;
}

std::string CommonUtil::utf8SubStr(const std::string& text, int start, int count) {
    std::string out;
    if (count <= 0) return out;
    // Summed in 64 bits because start + count may exceed an int. A negative start uses up part of
    // the count: start -1 with count 3 gives end 2, so characters 0 and 1.
    const int64_t end = static_cast<int64_t>(start) + count;
    int64_t index = 0;
    for (size_t pos = 0; pos < text.size() && index < end; ++index) {
        // A last character that is cut off counts as one and is taken with the bytes it has.
        size_t len = std::min(utf8CharLength(static_cast<unsigned char>(text[pos])), text.size() - pos);
        if (index >= start) out.append(text, pos, len);
        pos += len;
    }
    return out;
}

// True as soon as one character matches, either by its first two bytes or by being in the list.
// List entries hold the three UTF-8 bytes in reading order, so the bytes E2 98 BA are compared as
// 0xE298BA.
bool CommonUtil::isEmoji(const std::string& text) {
    static const uint32_t symbols[] = {0xE298BA, 0xE29CA8, 0xE29C8A, 0xE29C8C, 0xE29C8B,
                                       0xE2989D, 0xE29DA4, 0xE29D95, 0xE29D94};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t pos = 0; pos < size;) {
        size_t len = utf8CharLength(bytes[pos]);
        // Four-byte sequences starting F0 9F are the code points U+1F000 to U+1FFFF.
        if (len == 4 && pos + 1 < size && bytes[pos] == 0xF0 && bytes[pos + 1] == 0x9F) return true;
        if (len == 3 && pos + 2 < size) {
            uint32_t v = (uint32_t{bytes[pos]} << 16) | (uint32_t{bytes[pos + 1]} << 8) | bytes[pos + 2];
            for (uint32_t s : symbols) {
                if (v == s) return true;
            }
        }
        pos += len;
    }
    return false;
}

bool CommonUtil::isBlankOnly(const std::string& text) {
    for (size_t pos = 0; pos < text.size();) {
        if (text[pos] == ' ') {
            ++pos;
        } else if (text.compare(pos, 3, "\xE3\x80\x80") == 0) {
            // compare() stops at the end of the text, so a cut-off ideographic space counts as
            // unequal and makes the result false.
            pos += 3;
        } else {
            return false;
        }
    }
    return true;
}

bool CommonUtil::isConvertibleUtf8ToSjis(const std::string& text) {
    bool complete = false;
    // Only `complete` matters here. Empty text counts as convertible; a converter that could not
    // be opened makes every text fail.
    utf8ToSjisConverter().convert(text.data(), text.size(), complete);
    return complete;
}

bool CommonUtil::isAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) & 0x80) return false;
    }
    return true;
}

int CommonUtil::getInt(const rapidjson::Value& value) {
    return jsonInteger<int>(value);
}

int64_t CommonUtil::getInt64(const rapidjson::Value& value) {
    return jsonInteger<int64_t>(value);
}

CommonUtil::StringList CommonUtil::splitString(const std::string& text, const std::string& separator,
                                               int maxLength) {
    StringList pieces;
    // An empty separator is found at every position without moving `start`, so the loop below
    // would never end.
    if (separator.empty()) {
        pieces.push_back(text);
    } else {
        size_t start = 0;
        for (;;) {
            size_t found = text.find(separator, start);
            if (found == std::string::npos) {
                pieces.push_back(text.substr(start));
                break;
            }
            pieces.push_back(text.substr(start, found - start));
            // The search goes on behind the separator, so matches do not overlap: "aaa" split on
            // "aa" gives "" and "a".
            start = found + separator.size();
        }
    }
    if (maxLength <= 0) return pieces;

    StringList slices;
    for (const auto& piece : pieces) {
        if (piece.empty()) {
            // Empty pieces survive the slicing, so blank lines keep their place in the list.
            slices.emplace_back();
            continue;
        }
        size_t sliceStart = 0;
        int chars = 0;
        size_t pos = 0;
        while (pos < piece.size()) {
            pos += std::min(utf8CharLength(static_cast<unsigned char>(piece[pos])), piece.size() - pos);
            if (++chars == maxLength) {
                slices.push_back(piece.substr(sliceStart, pos - sliceStart));
                sliceStart = pos;
                chars = 0;
            }
        }
        // Only an unfilled last slice is left here: "abcde" cut at 2 gives "ab", "cd", "e", while
        // "abcd" adds no empty slice.
        if (sliceStart < piece.size()) slices.push_back(piece.substr(sliceStart));
    }
    return slices;
}

CommonUtil::StringList CommonUtil::loadTxt(const std::string& path) {
    auto text = engine::FileUtils::instance().readString(path);
    return splitString(text ? *text : std::string(), "\n", 0);
}

// Every row has at least one cell, because splitString never returns an empty list. A blank line,
// including the one after a final "\n", becomes a row with one empty cell.
CommonUtil::CsvRows CommonUtil::parseCsv(const std::string& text) {
    CsvRows rows;
    for (const auto& line : splitString(text, "\n", 0))
        rows.push_back(splitString(line, ",", 0));
    return rows;
}

CommonUtil::CsvRows CommonUtil::loadCsv(const std::string& path) {
    auto text = engine::FileUtils::instance().readString(path);
    return parseCsv(text ? *text : std::string());
}

namespace {

// Entry names come from outside: control bytes must not reach a terminal.
std::string printable(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and
        // replaced, spoiling UTF-8 names.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return out;
}

bool writeEntry(const engine::ZipArchive& archive, size_t index, const std::string& target) {
    auto data = archive.read(index);
    if (!data) return false;
    std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
    return engine::FileUtils::instance().writeAtomically(target, bytes);
}

} // namespace

bool CommonUtil::unzipFile(const std::string& zipPath, const std::string& outputPath) {
    auto archive = engine::ZipArchive::openFile(zipPath);
    if (!archive) return false;
    const auto& entries = archive->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].isDirectory || entries[i].isSymlink) continue;
        // The first file entry decides the result; if it cannot be written, later entries are not
        // tried. Its name plays no part in the target path.
        return writeEntry(*archive, i, outputPath);
    }
    return false;
}

// A refused or failed entry does not stop the others, so the caller can notice it only from the
// count.
int CommonUtil::unzipFiles(const std::string& zipPath, const std::string& outputDirectory) {
    auto archive = engine::ZipArchive::openFile(zipPath);
    if (!archive) return 0;
    int written = 0;
    const auto& entries = archive->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (entry.isDirectory) continue;
        // A downloaded archive must not write outside its directory.
        if (entry.isSymlink || !engine::isSafeRelativePath(entry.name)) {
            std::fprintf(stderr, "unzip: %s: refused entry '%s'\n", zipPath.c_str(),
                         printable(entry.name).c_str());
            continue;
        }
        if (writeEntry(*archive, i, outputDirectory + entry.name)) ++written;
    }
    return written;
}

// ---- Layout-node helpers -----------------------------------------------

namespace {

engine::Node* findNamed(engine::Node* root, const std::string& name) {
    // Callers may pass an empty name for a node that their layout does not have.
    if (!root || name.empty()) return nullptr;
    if (auto direct = root->getChildByName(name)) return direct.get();
    return root->findChildByNameRecursive(name).get();
}

void setVisibleNamed(engine::Node* root, const std::string& name, bool visible) {
    if (auto* n = findNamed(root, name)) n->setVisible(visible);
}

// Nodes of other kinds keep their look; there is no error.
void setPicture(engine::Node* node, const std::string& file) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
        sprite->setTexture(file);
    } else if (auto* view = dynamic_cast<engine::ui::ImageView*>(node)) {
        view->loadTexture(file);
    } else if (auto* button = dynamic_cast<engine::ui::Button*>(node)) {
        button->loadTextureNormal(file);
    }
}

// `side` is -1 to hold the left edge and 1 to hold the right. With the centre at 100 and the width
// growing from 40 to 60, -1 moves the centre to 110 and the left edge stays at 80; 1 moves it to
// 90 and the right edge stays at 120.
template <class L> void keepEdge(L* label, const std::string& text, float side) {
    if (!label) return;
    float oldX = label->getPositionX();
    // Must be read before setString, which changes the size.
    float oldWidth = label->getContentSize().width;
    label->setString(text);
    float newWidth = label->getContentSize().width;
    label->setPositionX(oldX + side * (oldWidth / 2 - newWidth / 2));
}

} // namespace

bool CommonUtil::checkTouch(engine::Node* node, engine::Touch* touch) {
    if (!node || !touch) return false;
    // A node scaled to nothing covers no point (its space has no inverse).
    engine::Transform toWorld = node->nodeToWorldTransform();
    if (toWorld.sx == 0 || toWorld.sy == 0) return false;
    engine::Vec2 p = node->convertTouchToNodeSpace(*touch);
    const engine::Size& s = node->getContentSize();
    return engine::Rect(0, 0, s.width, s.height).containsPoint(p);
}

int CommonUtil::setNumber(engine::Node* node, const StringList& digitImages, const StringList& digitNodes,
                          int value, bool zeroPad, bool leftAlign) {
    int width = static_cast<int>(std::min<size_t>(digitNodes.size(), 9));
    char format[16];
    // Three nodes give "%3d", "%03d" with zero padding or "%-3d" left-aligned, so 7 becomes "  7",
    // "007" or "7  ". With both flags printf ignores the zero.
    std::snprintf(format, sizeof format, "%%%s%s%dd", leftAlign ? "-" : "", zeroPad ? "0" : "", width);
    char text[32];
    int length = std::snprintf(text, sizeof text, format, value);
    if (length < 0) return 0;
    for (int i = 0; i < length && i < static_cast<int>(sizeof text) - 1; ++i) {
        // The width is a minimum, so a longer value runs past the nodes: 1234 on three nodes shows
        // 123. setBadgeNumber lowers its value beforehand to avoid this.
        if (static_cast<size_t>(i) >= digitNodes.size()) break;
        engine::Node* digit = findNamed(node, digitNodes[static_cast<size_t>(i)]);
        if (!digit) continue;
        char c = text[i];
        // Padding blanks and a minus sign have no picture.
        if (c < '0' || c > '9') {
            digit->setVisible(false);
            continue;
        }
        digit->setVisible(true);
        size_t d = static_cast<size_t>(c - '0');
        if (d < digitImages.size()) setPicture(digit, digitImages[d]);
    }
    return length;
}

void CommonUtil::setBadgeNumber(engine::Node* node, const StringList& digitImages,
                                const StringList& digitNodes, int value, int maximum, bool zeroPad,
                                bool leftAlign, const std::string& overMark, const std::string& overBase,
                                const std::string& oneDigitBase, const std::string& twoDigitBase) {
    // Nine digits are the most whose cap, 999999999, still fits a 32-bit int.
    int digits = static_cast<int>(std::min<size_t>(digitNodes.size(), 9));
    int cap = 9;
    for (int i = 1; i < digits; ++i)
        cap = cap * 10 + 9;
    maximum = std::min(maximum, cap);
    if (value < 1) {
        setVisibleNamed(node, overBase, false);
        setVisibleNamed(node, oneDigitBase, false);
        setVisibleNamed(node, twoDigitBase, false);
        for (const auto& name : digitNodes)
            setVisibleNamed(node, name, false);
    } else {
        setNumber(node, digitImages, digitNodes, std::min(value, maximum), zeroPad, leftAlign);
        // With two digit nodes and a maximum of 150, the maximum drops to 99: 120 shows 99 on the
        // over base, while 99 itself gets the two-digit base. The three conditions exclude each
        // other.
        setVisibleNamed(node, overBase, value > maximum);
        setVisibleNamed(node, oneDigitBase, value < 10 && value <= maximum);
        setVisibleNamed(node, twoDigitBase, value > 9 && value <= maximum);
    }
    // Set for both branches, so that a mark left by a large count disappears when the count falls
    // to 0, given a maximum of 0 or more.
    setVisibleNamed(node, overMark, value > maximum);
}

void CommonUtil::setBadgeExclamation(engine::Node* node, int count, const std::string& first,
                                     const std::string& second) {
    setVisibleNamed(node, first, count > 0);
    setVisibleNamed(node, second, count > 0);
}

void CommonUtil::setStringAlignLeft(engine::ui::Text* label, const std::string& text) {
    keepEdge(label, text, -1);
}

void CommonUtil::setStringAlignRight(engine::ui::Text* label, const std::string& text) {
    keepEdge(label, text, 1);
}

void CommonUtil::setStringAlignLeft(engine::Label* label, const std::string& text) {
    keepEdge(label, text, -1);
}

void CommonUtil::setStringAlignRight(engine::Label* label, const std::string& text) {
    keepEdge(label, text, 1);
}
