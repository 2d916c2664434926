/*
 * Answers device requests on the desktop. Vibration requests go to a log, the device name and OS
 * version come from `uname`, and the audio calls give a fixed answer or do nothing. The device id
 * is the one value with state: `getUUID` reads it from the settings store, checks its form and
 * makes a random one when needed, with a static string as the fallback for a store that cannot be
 * written.
 */
#include "src/platform/NativeBridge.h"

#include "engine/io/SettingsStore.h"
#include "src/platform/desktop/VibrationLog.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

#include <sys/utsname.h>

namespace platform {

namespace {
// The desktop has no device id of its own: one is made on first use and kept.
constexpr const char* kDeviceUuidKey = "device_uuid";

// Accepts just the form `randomUuid` writes: 36 characters, lowercase hex, dashes at fixed places.
// An id in capitals fails and is replaced.
bool isUuid(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string randomUuid() {
    std::random_device device;
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const uint32_t word = device();
        for (size_t k = 0; k < 4; ++k)
            bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    // The masks keep the random low bits and set the fixed high ones: 0xab becomes 0x4b here, and
    // 0xff becomes 0xbf in byte 8.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
    }
    return text;
}

// Takes six bits at a time from the top of the pending ones; older bits shifted out of `buffer`
// have already been written. No '=' is added: "M" (0x4d) gives 19, 'T', then its two left-over
// bits shifted up to 16, 'Q', so "TQ".
std::string base64Url(const std::string& data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : data) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(buffer >> bits) & 0x3f];
        }
    }
    if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 0x3f];
    return out;
}

// Used only while the store cannot be written, so the id still holds for
// the whole run.
std::string& unsavedUuid() {
    static std::string uuid;
    return uuid;
}

// On failure all fields are zeroed, so the getters can test the first character to detect a
// missing value.
utsname machine() {
    utsname info{};
    if (uname(&info) != 0) info = utsname{};
    return info;
}
} // namespace

void NativeBridge::vibrateShort() {
    VibrationLog::record("vibrateShort");
}
void NativeBridge::vibrateMiddle() {
    VibrationLog::record("vibrateMiddle");
}
void NativeBridge::vibrateLong() {
    VibrationLog::record("vibrateLong");
}
void NativeBridge::vibrateVeryLong() {
    VibrationLog::record("vibrateVeryLong");
}
void NativeBridge::vibrateShortOnContinue() {
    VibrationLog::record("vibrateShortOnContinue");
}
void NativeBridge::vibrateLongOnContinue() {
    VibrationLog::record("vibrateLongOnContinue");
}

std::string NativeBridge::getUUID() {
    engine::SettingsStore& store = engine::SettingsStore::instance();
    std::string uuid = store.getString(kDeviceUuidKey);
    if (isUuid(uuid)) return uuid;
    // Until an id has been made the string is empty and fails the check.
    if (!store.isOpen() && isUuid(unsavedUuid())) return unsavedUuid();
    // A missing or damaged value is replaced; the new one is kept so every
    // later call (and every later run) gives the same id.
    uuid = randomUuid();
    if (!store.setString(kDeviceUuidKey, uuid)) {
        std::fprintf(stderr, "platform: the device id cannot be stored; it lasts for this run only\n");
        unsavedUuid() = uuid;
    }
    return uuid;
}

std::string NativeBridge::getEncodedUUID() {
    return base64Url(getUUID());
}

std::string NativeBridge::getDeviceName() {
    const utsname info = machine();
    return info.machine[0] ? std::string(info.machine) : std::string("unknown");
}

std::string NativeBridge::getOSVersion() {
    const utsname info = machine();
    if (!info.sysname[0]) return "unknown";
    std::string version = info.sysname;
    if (info.release[0]) version += std::string(" ") + info.release;
    return version;
}

bool NativeBridge::isOtherAudioPlaying() {
    return false;
}

void NativeBridge::setCategoryAmbient() {}

} // namespace platform
