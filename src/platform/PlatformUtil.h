#pragma once

#include <functional>
#include <string>

// Device services the game asks of its host: the native message box, the
// clipboard and the root of the downloaded content. The desktop host serves
// them through engine::HostServices; the phone build calls its Java activity.
class PlatformUtil {
public:
    // Flag bits of `messageBox`; the pressed button reports its own bit.
    static constexpr int kButtonFirst = 2;  // "OK" in the short form
    static constexpr int kButtonSecond = 4; // "キャンセル" in the short form

    using MessageBoxCallback = std::function<void(int result)>;

    // Shows a modal message. `firstLabel` is shown only when `flags` has
    // kButtonFirst, `secondLabel` only with kButtonSecond. `callback` gets the
    // flag bit of the pressed button on the main thread, never before this
    // call returns. On the phone one box is pending at a time: a new one
    // replaces the callback of an unanswered one.
    static void messageBox(MessageBoxCallback callback, const std::string& title, const std::string& message,
                           int flags, const std::string& firstLabel, const std::string& secondLabel);
    // Short form with the labels "OK" and "キャンセル": flags 2 = OK only, 6 = both.
    static void messageBox(MessageBoxCallback callback, const std::string& title, const std::string& message,
                           int flags);

    static void copyText(const std::string& text);

    // Root of the downloaded content: the writable directory + "assets/".
    static std::string getCachePath();
};
