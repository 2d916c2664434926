// Shift_JIS / UTF-8 conversions and the UTF-8 text helpers on arbitrary
// bytes, with splitString's invariants checked.
#include "src/platform/CommonUtil.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// Unlike assert, this still fires when NDEBUG is defined.
void check(bool ok) {
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // 0 to 7; 0 skips the length-limited split below.
    const int maxLength = data[0] % 8;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // The same bytes are read first as Shift_JIS, then as UTF-8; they need not be valid as either.
    std::string utf8 = CommonUtil::sjisToUtf8C(text.data(), text.size());
    std::string sjis = CommonUtil::utf8ToSjis(text);
    CommonUtil::isConvertibleUtf8ToSjis(text);
    // What the converter produced is Shift_JIS, so it converts back whole.
    std::string back = CommonUtil::sjisToUtf8(sjis);
    check(sjis.empty() == back.empty());

    const int length = CommonUtil::utf8Strlen(utf8);
    // The sign is tested first because a negative length would turn huge in the cast. A character
    // takes at least one byte, which gives the upper bound.
    check(length >= 0 && static_cast<size_t>(length) <= utf8.size());
    check(CommonUtil::utf8SubStr(text, 0, CommonUtil::utf8Strlen(text)) == text);
    CommonUtil::isEmoji(text);
    CommonUtil::isBlankOnly(text);
    CommonUtil::isAscii(text);

    // The last separator has two bytes, the second of which is also ASCII '@'.
    for (const std::string separator : {",", "\n", "\x81\x40"}) {
        auto pieces = CommonUtil::splitString(text, separator, 0);
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i)
            joined += (i ? separator : "") + pieces[i];
        // Empty pieces must be kept: "a,,b" rejoins only from "a", "" and "b".
        check(joined == text);
        if (maxLength > 0) {
            auto slices = CommonUtil::splitString(text, separator, maxLength);
            std::string sliced, whole;
            for (const auto& s : slices) {
                check(CommonUtil::utf8Strlen(s) <= maxLength);
                sliced += s;
            }
            for (const auto& p : pieces)
                whole += p;
            // Slices do not show where a separator stood, so both sides are joined without any: at
            // limit 2, "abc,d" gives "ab", "c", "d" against "abc", "d", both "abcd".
            check(sliced == whole);
            // A dropped empty piece leaves the joined text the same; only this count shows it.
            check(slices.size() >= pieces.size());
        }
    }
    return 0;
}
