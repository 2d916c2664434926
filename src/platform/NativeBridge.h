#pragma once

#include <string>

namespace platform {

// Device identity, vibration and audio-category queries of the host. The
// phone build forwards each call to its Java side; the desktop host answers
// from the machine and records what a phone would have done.
class NativeBridge {
public:
    static void vibrateShort();
    static void vibrateMiddle();
    static void vibrateLong();
    static void vibrateVeryLong();
    static void vibrateShortOnContinue();
    static void vibrateLongOnContinue();

    // The device UUID: the uid sent with registration and take-over.
    static std::string getUUID();
    // The UUID in the form the inquiry pages take (URL-safe).
    static std::string getEncodedUUID();
    static std::string getDeviceName();
    static std::string getOSVersion();

    static bool isOtherAudioPlaying();
    static void setCategoryAmbient();
};

} // namespace platform
