/*
 * Turns track and effect numbers into mp3 paths and passes them to the audio engine, subject to
 * the switches. The wanted track lives in currentBGM and bgmTitle apart from what the engine
 * plays, so switching sound off keeps it and switching it on starts it again, while stopBGM
 * forgets it. A fade only records its length; update, called once per frame, lowers the volume and
 * ends in stopBGM.
 */
#include "src/story/AudioHelper.h"

#include "engine/audio/AudioEngine.h"
#include "engine/core/Trace.h"
#include "src/platform/PlatformUtil.h"

namespace {
// Every music and effect call is a trace line (the headless app host's
// trace): {"audio":{"op":"playBGM","n":501}}.
void traceCall(const char* op, long long number = -1) {
    if (!engine::Trace::enabled()) return;
    std::string fields = std::string("{\"op\":\"") + op + "\"";
    if (number >= 0) fields += ",\"n\":" + std::to_string(number);
    fields += "}";
    engine::TraceEvent event;
    event.addJson("audio", std::move(fields));
    engine::Trace::emit(event);
}
} // namespace

AudioHelper* AudioHelper::getInstance() {
    static AudioHelper* instance = [] {
        setVolumes(1.0f);
        return new AudioHelper();
    }();
    return instance;
}

AudioHelper::AudioHelper() = default;

void AudioHelper::setVolumes(float volume) {
    auto& audio = engine::AudioEngine::instance();
    audio.setBackgroundMusicVolume(volume);
    audio.setEffectsVolume(volume);
}

std::string AudioHelper::padLeft(int number, int width) {
    std::string text = std::to_string(number);
    // 7 becomes 007 at width 3, and text already as long as width, such as 1234, is kept whole.
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

std::string AudioHelper::soundFileName(const char* kind, int number, int title) const {
    std::string name = PlatformUtil::getCachePath();
    // Title 12, effect 7 gives c012/sound/se/se_007.mp3 below the cache path; title 0 has no title
    // folder.
    if (title != 0) name += "c" + padLeft(title) + "/";
    name += std::string("sound/") + kind + "/" + kind + "_" + padLeft(number) + ".mp3";
    return name;
}

std::string AudioHelper::getBGMFileName(int number, int title) const {
    return soundFileName("bgm", number, title);
}

std::string AudioHelper::getSEFileName(int number, int title) const {
    return soundFileName("se", number, title);
}

// Starts the music this helper manages; the audio engine holds what plays.
void AudioHelper::playCurrentBGM() { // NOLINT(readability-make-member-function-const)
    engine::AudioEngine::instance().playBackgroundMusic(getBGMFileName(currentBGM, bgmTitle), true);
}

void AudioHelper::playBGM(int number, int title) {
    traceCall("playBGM", number);
    // Asking for the current number again does not restart the music; stopBGM sets it to -1, so
    // the same track can then start afresh.
    if (number < kFirstBgmNumber || number == currentBGM) return;
    // Remembered even while a switch is off, so it starts when switched on.
    currentBGM = number;
    bgmTitle = title;
    if (!soundSwitch || !soundSwitchBGM) return;
    fading = false;
    setVolumes(1.0f);
    playCurrentBGM();
}

void AudioHelper::stopBGM() {
    traceCall("stopBGM");
    engine::AudioEngine::instance().stopBackgroundMusic();
    currentBGM = -1;
}

void AudioHelper::pauseBGM() {
    traceCall("pauseBGM");
    engine::AudioEngine::instance().pauseBackgroundMusic();
}

void AudioHelper::resumeBGM() {
    traceCall("resumeBGM");
    engine::AudioEngine::instance().resumeBackgroundMusic();
}

void AudioHelper::fadeOutBGM(float frames) {
    // The range test comes before the cast, which is undefined for a float that does not fit; NaN
    // fails it too and is traced without a number.
    traceCall("fadeOutBGM", frames >= 0 && frames < 1e9f ? static_cast<long long>(frames) : -1);
    // Written as a negation so that NaN is refused too; fadeLength is thus at least 1 when update
    // divides by it.
    if (!(frames >= 1.0f)) return;
    fadeLength = frames;
    fadeProgress = 0.0f;
    fading = true;
}

void AudioHelper::update() {
    if (!fading) return;
    fadeProgress += 1.0f;
    setVolumes(1.0f - fadeProgress / fadeLength);
    // With a length of 2 the volume goes to 0.5, then 0, and the third call stops the music. Full
    // volume comes back only after the stop, or the end of the track would sound out loud.
    if (fadeProgress > fadeLength) {
        fading = false;
        stopBGM();
        setVolumes(1.0f);
    }
}

// Starts an effect this helper can stop again later (stopSE, stopAllSE).
unsigned int AudioHelper::playSE(int number, int title) { // NOLINT(readability-make-member-function-const)
    traceCall("playSE", number);
    if (number >= kFirstBgmNumber || !soundSwitch || !soundSwitchSE) return 0;
    return engine::AudioEngine::instance().playEffect(getSEFileName(number, title), false, 1.0f, 0.0f, 1.0f);
}

void AudioHelper::stopSE(unsigned int handle) {
    traceCall("stopSE", handle);
    engine::AudioEngine::instance().stopEffect(handle);
}

void AudioHelper::stopAllSE() {
    traceCall("stopAllSE");
    engine::AudioEngine::instance().stopAllEffects();
}

bool AudioHelper::isPlaySEByPlaybackId(unsigned int) const {
    return false;
}

void AudioHelper::setSoundSwitch(bool on) {
    const bool was = soundSwitch;
    soundSwitch = on;
    if (was && !on) {
        // Stopped in the engine directly, because stopBGM would clear currentBGM and leave nothing
        // to start when the switch goes on.
        engine::AudioEngine::instance().stopBackgroundMusic();
        stopAllSE();
    } else if (!was && on && currentBGM > 0 && soundSwitchBGM) {
        playCurrentBGM();
    }
}

void AudioHelper::setSoundSwitchBGM(bool on) {
    // The old value is kept so that setting the switch on twice does not restart the track.
    const bool was = soundSwitchBGM;
    soundSwitchBGM = on;
    if (was && !on) {
        engine::AudioEngine::instance().stopBackgroundMusic();
    } else if (!was && on && currentBGM > 0 && soundSwitch) {
        playCurrentBGM();
    }
}

void AudioHelper::setSoundSwitchSE(bool on) {
    soundSwitchSE = on;
    if (!on) stopAllSE();
}
