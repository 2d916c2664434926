/*
 * Runs the SDL_mixer backend on real sound files without needing a sound card. The fixture selects
 * SDL's dummy driver and writes a long and a short WAV file into a temporary directory; this has
 * to happen before a test builds its engine, because SDL reads the driver choice when audio
 * starts. The long sound outlasts the checks made on it, and the short one shows an effect ending
 * by itself. Since a second backend cannot open beside the first, engines are locals that are gone
 * before the next test.
 */
#include "engine/audio/SdlMixerAudioEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

using engine::SdlMixerAudioEngine;
using namespace std::chrono_literals;

namespace {

// A mono 16-bit WAV of `samples` samples of a square wave.
void writeWav(const std::filesystem::path& path, uint32_t samples) {
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the number's bytes as they lie in memory. WAV fields are little-endian,
    // so the file comes out right on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t rate = 22050;
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 more header bytes plus two per sample. For
    // 200 samples that is 436, in a file of 444 bytes.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second, which for one channel of two-byte samples is 44100. It has to agree with
    // the rate, block size and bit depth around it.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    // The sign flips every 50 samples, starting with the negative half, which gives a tone of
    // about 220 Hz. The cast turns -8000 into 57536, whose 16 bits read back as -8000 in a signed
    // sample.
    for (uint32_t i = 0; i < samples; ++i)
        u16((i / 50) % 2 ? 8000 : static_cast<uint16_t>(-8000));
}

class SdlMixerAudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dummy driver consumes audio at real speed without a sound card.
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The process id keeps test processes that run at the same time out of each other's files,
        // and lets TearDown delete the whole directory.
        dir = std::filesystem::temp_directory_path() / ("velmont-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        longSound = (dir / "long.wav").string();
        shortSound = (dir / "short.wav").string();
        // Five seconds of sound; the 200 samples of the short file last about 9 milliseconds.
        writeWav(longSound, 22050 * 5);
        writeWav(shortSound, 200);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    std::string longSound, shortSound;
};

TEST_F(SdlMixerAudioEngineTest, PlaysPausesAndStopsMusic) {
    SdlMixerAudioEngine audio;
    // A failed open is reported through isOpen, not by ending the construction, so the test stops
    // here with the reason.
    ASSERT_TRUE(audio.isOpen()) << audio.openError();
    audio.playBackgroundMusic(longSound, true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), 0.5f);
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

TEST_F(SdlMixerAudioEngineTest, AMissingFilePlaysNothingAndStillGetsAHandle) {
    SdlMixerAudioEngine audio;
    ASSERT_TRUE(audio.isOpen()) << audio.openError();
    audio.playBackgroundMusic((dir / "none.mp3").string());
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    unsigned handle = audio.playEffect((dir / "none.mp3").string());
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(audio.playingEffectCount(), 0u);
    // The handle belongs to an effect that never started, and stopping it must still be accepted,
    // so callers need not check whether a file loaded.
    audio.stopEffect(handle);
}

TEST_F(SdlMixerAudioEngineTest, EffectsStopByHandleAndFinishByThemselves) {
    SdlMixerAudioEngine audio;
    ASSERT_TRUE(audio.isOpen()) << audio.openError();
    // One looping and one single-play effect, both from the long file, so neither can end before
    // the counts are checked.
    unsigned a = audio.playEffect(longSound, true);
    unsigned b = audio.playEffect(longSound, false, 1.0f, 0.5f, 0.5f);
    EXPECT_NE(a, b);
    EXPECT_EQ(audio.playingEffectCount(), 2u);
    audio.stopEffect(a);
    EXPECT_EQ(audio.playingEffectCount(), 1u);
    audio.setEffectsVolume(0.2f);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.2f);
    audio.stopAllEffects();
    EXPECT_EQ(audio.playingEffectCount(), 0u);

    audio.playEffect(shortSound);
    // Playback ends on the mixer's own time, so the test polls. The limit of 5 seconds is far
    // above the 9 milliseconds of sound, and it keeps a stuck effect from hanging the run.
    auto until = std::chrono::steady_clock::now() + 5s;
    while (audio.playingEffectCount() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(audio.playingEffectCount(), 0u);
}

TEST_F(SdlMixerAudioEngineTest, PlaysMp3) {
    // The content's sounds are MP3; lame (a build dependency) makes one here.
    std::string mp3 = (dir / "long.mp3").string();
    std::string command = "lame --quiet '" + longSound + "' '" + mp3 + "' >/dev/null 2>&1";
    // Any non-zero exit, including a missing program, skips the test instead of failing it.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "lame is not installed";
    SdlMixerAudioEngine audio;
    ASSERT_TRUE(audio.isOpen()) << audio.openError();
    audio.playBackgroundMusic(mp3, true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    // The same file is tried as an effect while it plays as music. The count of 1 shows that music
    // is not counted among the effects.
    audio.playEffect(mp3);
    EXPECT_EQ(audio.playingEffectCount(), 1u);
}

TEST_F(SdlMixerAudioEngineTest, OnlyOneMixerBackendOpensAtATime) {
    SdlMixerAudioEngine first;
    ASSERT_TRUE(first.isOpen()) << first.openError();
    // The first engine is still alive here, and that is what makes the second one fail to open.
    SdlMixerAudioEngine second;
    EXPECT_FALSE(second.isOpen());
    EXPECT_NE(second.playEffect(shortSound), 0u); // silent but answering
}

} // namespace
