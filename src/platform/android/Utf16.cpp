/*
 * Converts between UTF-8 and UTF-16 one code point at a time. fromUtf8 decodes with decodeUtf8 and
 * splits large values into surrogate pairs; toUtf8 joins the pairs again and encodes with
 * appendUtf8. Bad input on either side becomes U+FFFD and the conversion goes on.
 */
#include "src/platform/android/Utf16.h"

namespace platform {

namespace {
// Expects a valid code point; toUtf8 replaces lone surrogates before calling. U+3042, for example,
// takes the three-byte branch and gives e3 81 82.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

constexpr char32_t kReplacement = 0xfffd;

// Decodes one code point at `i` and moves past it; an invalid sequence
// gives U+FFFD: a cut-off sequence as one, a bad lead, an overlong form, a
// surrogate or a value above U+10FFFF moves one byte.
char32_t decodeUtf8(const std::string& s, size_t& i) {
    // Needs `i` below the size. The cast matters where char is signed, as bytes from 0x80 up would
    // turn negative.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2;
        c = lead & 0x1f;
        minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        c = lead & 0x0f;
        minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        // Stray continuation bytes (0x80 to 0xbf) and leads from 0xf8 up end here.
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k < length; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xc0) != 0x80) {
            // With e3 81 at the end of the text, k is 2 here: both bytes are skipped and give one
            // U+FFFD.
            i += k; // the lead and the continuation bytes that did come
            return kReplacement;
        }
        c = (c << 6) | (byte(i + k) & 0x3f);
    }
    // `minimum` catches overlong forms: c0 80 decodes to 0, below 0x80. Only the lead is skipped,
    // so the 80 then gives a second U+FFFD.
    if (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return c;
}
} // namespace

std::vector<std::uint16_t> Utf16::fromUtf8(const std::string& utf8) {
    std::vector<std::uint16_t> utf16;
    // Enough for any input, since no sequence gives more units than it has bytes.
    utf16.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = decodeUtf8(utf8, i);
        if (c < 0x10000) {
            utf16.push_back(static_cast<std::uint16_t>(c));
        } else {
            // U+1F600 leaves v = 0xf600, which splits into d83d and de00.
            const char32_t v = c - 0x10000;
            utf16.push_back(static_cast<std::uint16_t>(0xd800 + (v >> 10)));
            utf16.push_back(static_cast<std::uint16_t>(0xdc00 + (v & 0x3ff)));
        }
    }
    return utf16;
}

std::string Utf16::toUtf8(const std::vector<std::uint16_t>& utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        const bool high = c >= 0xd800 && c <= 0xdbff;
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xdc00 && utf16[i + 1] <= 0xdfff) {
            // Reverses that split: d83d and de00 give 0x10000 + 0xf400 + 0x200 = 0x1f600. The
            // extra step of `i` passes the low half.
            c = 0x10000 + ((c - 0xd800) << 10) + (utf16[i + 1] - 0xdc00u);
            ++i;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            c = kReplacement; // a lone surrogate
        }
        appendUtf8(out, c);
    }
    return out;
}

} // namespace platform
