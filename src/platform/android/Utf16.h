#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// UTF-8 to UTF-16 and back for Java strings. The JNI "UTF" functions speak
// modified UTF-8, which cannot carry characters outside the basic plane, so
// the bridges convert themselves. Both directions accept any input: invalid
// UTF-8 (a bad lead byte, an overlong form, an encoded surrogate, a value
// above U+10FFFF, a cut-off sequence) and lone surrogates become U+FFFD.
class Utf16 {
public:
    static std::vector<std::uint16_t> fromUtf8(const std::string& utf8);
    static std::string toUtf8(const std::vector<std::uint16_t>& utf16);
};

} // namespace platform
