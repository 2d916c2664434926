/*
 * Pins what a recording audio engine remembers of the calls made to it: the current music with its
 * loop and pause state, the effects still active by handle, the volumes, and a log of calls in
 * order. Most tests drive an engine of their own. The last one goes through the process-wide
 * AudioEngine instance, replaces it and then takes the replacement away again.
 */
#include "engine/audio/RecordingAudioEngine.h"

#include <gtest/gtest.h>

using engine::AudioEngine;
using engine::RecordingAudioEngine;
using Call = RecordingAudioEngine::Call;

TEST(RecordingAudioEngine, KnowsWhichMusicPlaysAndWhetherItIsPaused) {
    RecordingAudioEngine audio;
    // With no music the result is empty and tests as false; otherwise it compares equal to the
    // path.
    EXPECT_FALSE(audio.currentMusic());
    audio.playBackgroundMusic("sound/bgm/bgm_501.mp3", true);
    EXPECT_EQ(audio.currentMusic(), "sound/bgm/bgm_501.mp3");
    EXPECT_TRUE(audio.isMusicLooping());
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());

    audio.pauseBackgroundMusic();
    EXPECT_TRUE(audio.isMusicPaused());
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    // Pausing keeps the track, so "not playing" does not mean "no music". Only the stop further
    // down empties it.
    EXPECT_EQ(audio.currentMusic(), "sound/bgm/bgm_501.mp3");
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());

    // Starts while the first track is still playing: the new path and its loop flag replace the
    // old ones without a stop in between.
    audio.playBackgroundMusic("sound/bgm/bgm_502.mp3", false);
    EXPECT_EQ(audio.currentMusic(), "sound/bgm/bgm_502.mp3");
    EXPECT_FALSE(audio.isMusicLooping());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.currentMusic());
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

TEST(RecordingAudioEngine, EffectsHaveDistinctHandlesAndStopOneByOne) {
    RecordingAudioEngine audio;
    unsigned a = audio.playEffect("se_001.mp3");
    // The last two arguments come back as pan and gain. Handles need only be non-zero and
    // distinct, so the test does not rely on their exact values.
    unsigned b = audio.playEffect("se_002.mp3", false, 1.0f, -0.5f, 0.5f);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    ASSERT_EQ(audio.activeEffects().size(), 2u);
    EXPECT_FLOAT_EQ(audio.activeEffects().at(b).pan, -0.5f);
    EXPECT_FLOAT_EQ(audio.activeEffects().at(b).gain, 0.5f);

    audio.stopEffect(a);
    ASSERT_EQ(audio.activeEffects().size(), 1u);
    // With the first effect gone, the first entry of the map must be the second effect.
    EXPECT_EQ(audio.activeEffects().begin()->second.path, "se_002.mp3");
    audio.stopEffect(12345); // unknown handles are harmless
    audio.stopAllEffects();
    EXPECT_TRUE(audio.activeEffects().empty());
}

TEST(RecordingAudioEngine, VolumesAreClampedAndRecordedInOrder) {
    RecordingAudioEngine audio;
    audio.setBackgroundMusicVolume(0.25f);
    // Volumes are kept within 0 to 1: 1.5 becomes 1.0 here, and -3.0 below becomes 0.0.
    audio.setEffectsVolume(1.5f);
    audio.playEffect("se.mp3");
    audio.setBackgroundMusicVolume(-3.0f);
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio.effectsVolume(), 1.0f);

    auto calls = audio.calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].call, Call::MusicVolume);
    EXPECT_FLOAT_EQ(calls[0].value, 0.25f);
    EXPECT_EQ(calls[1].call, Call::EffectsVolume);
    // The log holds the clamped value, not the 1.5 that was passed in.
    EXPECT_FLOAT_EQ(calls[1].value, 1.0f);
    EXPECT_EQ(calls[2].call, Call::PlayEffect);
    EXPECT_FLOAT_EQ(calls[2].value, 1.0f); // the effects volume it started at
    EXPECT_EQ(calls[3].call, Call::MusicVolume);
    EXPECT_FLOAT_EQ(calls[3].value, 0.0f);

    // The text has one line per call, with three decimals for volumes, the effect's handle after
    // "#", and a newline after the last line too.
    EXPECT_EQ(audio.describeCalls(),
              "musicVolume 0.250\neffectsVolume 1.000\nplayEffect se.mp3 #1\nmusicVolume 0.000\n");
    audio.clearCalls();
    EXPECT_TRUE(audio.calls().empty());
}

TEST(RecordingAudioEngine, PauseAllSilencesMusicUntilResumed) {
    RecordingAudioEngine audio;
    audio.playBackgroundMusic("m.mp3");
    audio.pauseAll();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    // pauseAll shows up in the same paused state as pauseBackgroundMusic, so code that asks about
    // the music need not know which of them was called.
    EXPECT_TRUE(audio.isMusicPaused());
    audio.resumeAll();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
}

TEST(AudioEngine, TheProcessWideBackendCanBeReplaced) {
    // Without a host the program still has a (recording) backend.
    AudioEngine& fallback = AudioEngine::instance();
    // The cast gives null for any other backend, so this holds only while nothing earlier in the
    // process has installed one.
    EXPECT_NE(dynamic_cast<RecordingAudioEngine*>(&fallback), nullptr);

    auto installed = std::make_unique<RecordingAudioEngine>();
    // Taken before the move, which leaves the unique_ptr empty and hands ownership to AudioEngine.
    // The raw pointer serves to look at the installed engine from outside.
    RecordingAudioEngine* raw = installed.get();
    AudioEngine::setInstance(std::move(installed));
    AudioEngine::instance().playBackgroundMusic("x.mp3");
    EXPECT_EQ(raw->currentMusic(), "x.mp3");
    // Null takes the installed engine out again. The raw pointer is not used after this, since the
    // test no longer has a claim on the engine's lifetime.
    AudioEngine::setInstance(nullptr);
    EXPECT_NE(&AudioEngine::instance(), nullptr);
}
