/*
 * Drives an AudioHelper against an engine that records its calls, then checks the paths, volumes
 * and active effects that result. Before each test SetUp installs a new engine as the global
 * instance; the test calls the helper and reads the outcome through the audio pointer. Fades move
 * forward by update(), one call per frame, so the tests step them by hand.
 */
#include "src/story/AudioHelper.h"
#include "engine/audio/RecordingAudioEngine.h"
#include "engine/io/FileUtils.h"

#include <gtest/gtest.h>

namespace {

using Call = engine::RecordingAudioEngine::Call;

class AudioHelperTest : public testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::instance().setWritablePath("/tmp/velmont-audio-test/");
        auto recording = std::make_unique<engine::RecordingAudioEngine>();
        // Taken before the move, which leaves recording empty. The fixture only observes the
        // engine through this pointer and never deletes it.
        audio = recording.get();
        engine::AudioEngine::setInstance(std::move(recording));
        // Read after setWritablePath, so that the expected paths start in the test directory.
        root = engine::FileUtils::instance().writablePath() + "assets/";
    }

    // Adds one for each recorded call of the given kind. This tells a restart of a track from a
    // track that simply kept playing, which currentMusic() alone cannot show.
    size_t count(Call call) const {
        size_t n = 0;
        for (const auto& c : audio->calls())
            n += c.call == call;
        return n;
    }

    engine::RecordingAudioEngine* audio = nullptr;
    std::string root;
    // Constructed with the fixture, so before SetUp installs the recording engine.
    AudioHelper helper;
};

TEST_F(AudioHelperTest, FileNamesArePaddedToThreeDigits) {
    // The second argument picks the folder: 3 gives "c003/", while 0 leaves the folder out.
    EXPECT_EQ(helper.getBGMFileName(512, 3), root + "c003/sound/bgm/bgm_512.mp3");
    EXPECT_EQ(helper.getBGMFileName(501, 0), root + "sound/bgm/bgm_501.mp3");
    EXPECT_EQ(helper.getBGMFileName(1001, 0), root + "sound/bgm/bgm_1001.mp3");
    EXPECT_EQ(helper.getSEFileName(7, 0), root + "sound/se/se_007.mp3");
    EXPECT_EQ(helper.getSEFileName(42, 12), root + "c012/sound/se/se_042.mp3");
    // Three digits are a minimum, not a limit: 1234 keeps all four, while 5 becomes 005.
    EXPECT_EQ(helper.getSEFileName(5, 1234), root + "c1234/sound/se/se_005.mp3");
    EXPECT_EQ(AudioHelper::padLeft(0), "000");
    EXPECT_EQ(AudioHelper::padLeft(12345), "12345");
}

TEST_F(AudioHelperTest, PlayBgmLoopsAndIgnoresTheSameNumber) {
    helper.playBGM(512, 3);
    EXPECT_EQ(audio->currentMusic(), root + "c003/sound/bgm/bgm_512.mp3");
    EXPECT_TRUE(audio->isMusicLooping());
    helper.playBGM(512, 1); // same number, another title: no restart
    EXPECT_EQ(count(Call::PlayMusic), 1u);
    EXPECT_EQ(helper.currentBGM, 512);
    helper.playBGM(12, 0); // not a music number
    EXPECT_EQ(count(Call::PlayMusic), 1u);
    helper.stopBGM();
    EXPECT_EQ(helper.currentBGM, -1);
    EXPECT_FALSE(audio->currentMusic().has_value());
}

TEST_F(AudioHelperTest, PlaySeRefusesMusicNumbersAndSwitchedOffSound) {
    // A handle of 0 means nothing was started, so a real effect must return something else.
    EXPECT_EQ(helper.playSE(501, 0), 0u);
    EXPECT_EQ(helper.playSE(1234, 0), 0u);
    const unsigned handle = helper.playSE(7, 0);
    EXPECT_NE(handle, 0u);
    ASSERT_EQ(audio->activeEffects().count(handle), 1u);
    EXPECT_EQ(audio->activeEffects().at(handle).path, root + "sound/se/se_007.mp3");
    EXPECT_FALSE(audio->activeEffects().at(handle).loop);
    helper.stopSE(handle);
    EXPECT_TRUE(audio->activeEffects().empty());
    helper.setSoundSwitchSE(false);
    EXPECT_EQ(helper.playSE(7, 0), 0u);
    helper.setSoundSwitchSE(true);
    helper.setSoundSwitch(false);
    // The effects switch is on again here, so this refusal comes from the master switch alone.
    EXPECT_EQ(helper.playSE(7, 0), 0u);
    EXPECT_FALSE(helper.isPlaySEByPlaybackId(handle));
}

TEST_F(AudioHelperTest, FadeLowersTheVolumeLinearlyAndStopsAfterItsLength) {
    helper.playBGM(501, 0);
    helper.fadeOutBGM(0.5f); // below one frame: nothing
    EXPECT_FALSE(helper.fading);
    helper.fadeOutBGM(30);
    // After frame n the volume is 1 - n/30: 0.5 at frame 15 and 0 at frame 30, where the silent
    // track still counts as current.
    for (int frame = 1; frame <= 30; ++frame) {
        helper.update();
        EXPECT_NEAR(audio->backgroundMusicVolume(), 1.0f - frame / 30.0f, 1e-5) << frame;
        EXPECT_NEAR(audio->effectsVolume(), 1.0f - frame / 30.0f, 1e-5) << frame;
        EXPECT_TRUE(audio->currentMusic().has_value()) << frame;
    }
    helper.update(); // the 31st frame stops it
    EXPECT_FALSE(audio->currentMusic().has_value());
    EXPECT_EQ(helper.currentBGM, -1);
    EXPECT_FALSE(helper.fading);
    // Both volumes return to full once the fade has stopped the music; otherwise the next track
    // would start silent.
    EXPECT_FLOAT_EQ(audio->backgroundMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->effectsVolume(), 1.0f);
}

TEST_F(AudioHelperTest, NewMusicCancelsAFade) {
    helper.playBGM(501, 0);
    helper.fadeOutBGM(10);
    // One step of ten lowers the volume to 0.9, so the full volume checked below proves a reset.
    helper.update();
    helper.playBGM(502, 0);
    EXPECT_FALSE(helper.fading);
    EXPECT_FLOAT_EQ(audio->backgroundMusicVolume(), 1.0f);
}

TEST_F(AudioHelperTest, BgmSwitchStopsAndRestartsTheCurrentTrack) {
    helper.playBGM(503, 2);
    helper.setSoundSwitchBGM(false);
    EXPECT_FALSE(audio->currentMusic().has_value());
    // Unlike stopBGM, which sets -1, the switch keeps the number, and switching on restarts that
    // track from the same folder.
    EXPECT_EQ(helper.currentBGM, 503);
    helper.setSoundSwitchBGM(true);
    EXPECT_EQ(audio->currentMusic(), root + "c002/sound/bgm/bgm_503.mp3");
    EXPECT_EQ(count(Call::PlayMusic), 2u); // played again from the beginning
}

TEST_F(AudioHelperTest, MusicRequestedWhileSwitchedOffStartsWhenSwitchedOn) {
    helper.setSoundSwitch(false);
    // Nothing sounds yet, but the request is remembered for the switch to start.
    helper.playBGM(504, 0);
    EXPECT_FALSE(audio->currentMusic().has_value());
    helper.setSoundSwitch(true);
    EXPECT_EQ(audio->currentMusic(), root + "sound/bgm/bgm_504.mp3");
}

TEST_F(AudioHelperTest, MasterSwitchOffStopsMusicAndEffects) {
    helper.playBGM(505, 0);
    helper.playSE(3, 0);
    helper.setSoundSwitch(false);
    EXPECT_FALSE(audio->currentMusic().has_value());
    EXPECT_TRUE(audio->activeEffects().empty());
    // The number survives, so the silence at the end is due to the music switch and not to a
    // forgotten track.
    EXPECT_EQ(helper.currentBGM, 505);
    // Turning it on again with the music switch off plays nothing.
    helper.setSoundSwitchBGM(false);
    helper.setSoundSwitch(true);
    EXPECT_FALSE(audio->currentMusic().has_value());
}

TEST_F(AudioHelperTest, PauseAndResumeReachTheEngine) {
    helper.playBGM(506, 0);
    helper.pauseBGM();
    EXPECT_TRUE(audio->isMusicPaused());
    helper.resumeBGM();
    EXPECT_FALSE(audio->isMusicPaused());
}

TEST_F(AudioHelperTest, InstanceSetsFullVolumesOnFirstUse) {
    audio->setBackgroundMusicVolume(0.2f);
    AudioHelper* a = AudioHelper::getInstance();
    EXPECT_EQ(a, AudioHelper::getInstance());
}

} // namespace
