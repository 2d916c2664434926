#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scenario {

// Character-exact Shift_JIS <-> Unicode conversion for the authors' tools.
// Bytes below 0x80 are ASCII both ways (scripts use '\' and '~' as ASCII),
// everything else goes through iconv one character at a time, so a caller
// learns exactly which character failed.
class ShiftJisCodec {
public:
    // The Shift_JIS bytes of one code point; empty optional when it has none.
    static std::optional<std::string> encode(char32_t codePoint);

    // Decodes the character at `text[pos]`: the code point and the number of
    // bytes it takes. Empty optional for a byte that starts no valid character.
    struct Decoded {
        char32_t codePoint;
        size_t length;
    };
    static std::optional<Decoded> decode(std::string_view text, size_t pos);

    static bool isLeadByte(uint8_t byte) {
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    }

    // Shift_JIS text as UTF-8 for display; bytes that start no character
    // become U+FFFD, so the result is always valid UTF-8.
    static std::string toDisplayUtf8(std::string_view sjis);
};

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

// Reads one UTF-8 code point at `text[pos]`; empty optional for a malformed
// sequence. `length` receives the bytes taken.
std::optional<char32_t> readUtf8(std::string_view text, size_t pos, size_t& length);

} // namespace scenario
