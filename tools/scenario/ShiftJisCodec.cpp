/*
 * Converts one character at a time between Shift_JIS and Unicode, using iconv for everything above
 * ASCII and UTF-8 as the form in between. Encoding writes the code point as UTF-8 and passes it to
 * one converter. Decoding runs the other converter, reads the code point back out of the UTF-8,
 * then encodes it again to confirm the bytes. The converters keep state between calls, so each
 * thread has its own pair.
 */
#include "tools/scenario/ShiftJisCodec.h"

#include <iconv.h>

namespace scenario {

namespace {

// One conversion descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    // A copy would hold the same descriptor, and the second destructor would close it again.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> convert(std::string_view in) {
        if (!valid()) return std::nullopt;
        // Null arguments put the descriptor back in its initial state, so a conversion that failed
        // earlier cannot affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string inCopy(in);
        // Room for a single character; a result that does not fit makes iconv fail and gives an
        // empty optional.
        char out[16];
        char* inPtr = inCopy.data();
        size_t inLeft = inCopy.size();
        char* outPtr = out;
        size_t outLeft = sizeof out;
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
            return std::nullopt;
        }
        return std::string(out, static_cast<size_t>(outPtr - out));
    }

private:
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;
};

Converter& toSjis() {
    thread_local Converter c("SJIS", "UTF-8");
    return c;
}

Converter& fromSjis() {
    thread_local Converter c("UTF-8", "SJIS");
    return c;
}

} // namespace

// Does not check the range. U+3042 takes the three-byte branch and gives E3 81 82.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The caller must keep `pos` below the text's size. `length` is written only on success.
std::optional<char32_t> readUtf8(std::string_view text, size_t pos, size_t& length) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t first = byte(pos);
    size_t need = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (first < 0x80) {
        length = 1;
        return first;
    } else if ((first & 0xE0) == 0xC0) {
        need = 1, cp = first & 0x1F, min = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        need = 2, cp = first & 0x0F, min = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        need = 3, cp = first & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // `pos + need` is the index of the last byte: a three-byte form at 0 needs index 2, so a size
    // of 2 is rejected.
    if (pos + need >= text.size()) return std::nullopt;
    for (size_t i = 1; i <= need; ++i) {
        const uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 would give 0, below 0x80), values past the Unicode range and
    // surrogates.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    length = need + 1;
    return cp;
}

std::optional<std::string> ShiftJisCodec::encode(char32_t codePoint) {
    if (codePoint < 0x80) return std::string(1, static_cast<char>(codePoint));
    std::string utf8;
    appendUtf8(utf8, codePoint);
    auto out = toSjis().convert(utf8);
    // A character that lands on an ASCII byte (the yen sign, the overline)
    // would read back as ASCII: it has no Shift_JIS form of its own here.
    if (!out || out->empty() || out->size() > 2 || static_cast<uint8_t>((*out)[0]) < 0x80)
        return std::nullopt;
    return out;
}

std::optional<ShiftJisCodec::Decoded> ShiftJisCodec::decode(std::string_view text, size_t pos) {
    const uint8_t first = static_cast<uint8_t>(text[pos]);
    if (first < 0x80) return Decoded{first, 1};
    const size_t length = isLeadByte(first) ? 2 : 1;
    if (pos + length > text.size()) return std::nullopt;
    auto utf8 = fromSjis().convert(text.substr(pos, length));
    if (!utf8) return std::nullopt;
    size_t used = 0;
    auto cp = readUtf8(*utf8, 0, used);
    // The UTF-8 must hold exactly one code point, since Decoded has room for one.
    if (!cp || used != utf8->size()) return std::nullopt;
    // Only characters that encode back to the same bytes count as decoded.
    auto back = encode(*cp);
    if (!back || *back != text.substr(pos, length)) return std::nullopt;
    return Decoded{*cp, length};
}

std::string ShiftJisCodec::toDisplayUtf8(std::string_view sjis) {
    std::string out;
    size_t pos = 0;
    while (pos < sjis.size()) {
        if (auto d = decode(sjis, pos)) {
            appendUtf8(out, d->codePoint);
            pos += d->length;
        } else {
            appendUtf8(out, 0xFFFD);
            // Skips one byte even after a lead byte, so in 81 20 the space is still decoded.
            ++pos;
        }
    }
    return out;
}

} // namespace scenario
