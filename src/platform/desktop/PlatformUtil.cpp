/*
 * Serves the app's message box, clipboard and cache path on the desktop, passing the first two to
 * the host.
 */
#include "src/platform/PlatformUtil.h"

#include "engine/core/HostServices.h"
#include "engine/io/FileUtils.h"
#include "src/platform/desktop/DesktopDialog.h"

#include <vector>

void PlatformUtil::messageBox(MessageBoxCallback callback, const std::string& title,
                              const std::string& message, int flags, const std::string& firstLabel,
                              const std::string& secondLabel) {
    std::vector<std::string> labels;
    std::vector<int> results;
    // `results` runs parallel to `labels`, so a dialog index can be turned back into a flag. With
    // just `kButtonSecond` set, index 0 must report `kButtonSecond`, not `kButtonFirst`.
    if (flags & kButtonFirst) {
        labels.push_back(firstLabel);
        results.push_back(kButtonFirst);
    }
    if (flags & kButtonSecond) {
        labels.push_back(secondLabel);
        results.push_back(kButtonSecond);
    }
    if (labels.empty()) {
        // A box without buttons could never be closed.
        labels.emplace_back("OK");
        results.push_back(kButtonFirst);
    }
    // `results` is copied into the callback because the answer arrives after this method has
    // returned. `back()` is valid there: the list has at least one entry by now.
    platform::DesktopDialog::show(
        title, message, labels, [callback = std::move(callback), results](int index) {
            if (!callback) return;
            // The phone's box cannot be dismissed; closing the window counts as
            // the last button (the cancelling one when there are two).
            const bool pressed = index >= 0 && static_cast<size_t>(index) < results.size();
            callback(pressed ? results[static_cast<size_t>(index)] : results.back());
        });
}

void PlatformUtil::messageBox(MessageBoxCallback callback, const std::string& title,
                              const std::string& message, int flags) {
    messageBox(std::move(callback), title, message, flags, "OK", "キャンセル");
}

void PlatformUtil::copyText(const std::string& text) {
    engine::HostServices::current().setClipboardText(text);
}

std::string PlatformUtil::getCachePath() {
    // Ends in a slash, so callers can append a relative file name directly.
    return engine::FileUtils::instance().writablePath() + "assets" + "/";
}
