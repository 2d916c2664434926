#pragma once

#include "engine/audio/AudioEngine.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Plays nothing and remembers everything: the calls in order, and the state a
// listener would hear (which music, paused or not, which effects, volumes).
// Used by the headless host and the tests.
class RecordingAudioEngine : public AudioEngine {
public:
    enum class Call {
        PlayMusic,
        StopMusic,
        PauseMusic,
        ResumeMusic,
        MusicVolume,
        PlayEffect,
        StopEffect,
        StopAllEffects,
        EffectsVolume,
        PauseAll,
        ResumeAll,
    };

    struct Record {
        Call call;
        std::string path;        // PlayMusic, PlayEffect
        unsigned int handle = 0; // PlayEffect, StopEffect
        float value = 0.0f;      // the volume after the call (music or effects)
        bool loop = false;       // PlayMusic, PlayEffect
    };

    struct Effect {
        std::string path;
        bool loop = false;
        float pan = 0.0f;
        float gain = 1.0f;
    };

    void playBackgroundMusic(const std::string& path, bool loop = true) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float volume) override;
    float backgroundMusicVolume() const override;

    unsigned int playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                            float gain = 1.0f) override;
    void stopEffect(unsigned int handle) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override;

    void pauseAll() override;
    void resumeAll() override;

    // What is heard now. The music path is kept while paused.
    std::optional<std::string> currentMusic() const;
    bool isMusicPaused() const;
    bool isMusicLooping() const;
    // Effects started and not stopped (a recording never "finishes" one, as
    // it has no length; a one-shot effect stays listed until stopped).
    std::map<unsigned int, Effect> activeEffects() const;

    std::vector<Record> calls() const;
    void clearCalls();
    // One line per call ("playMusic sound/bgm/bgm_501.mp3 loop"), handy in traces.
    std::string describeCalls() const;

private:
    void record(Record r);

    mutable std::mutex mutex_;
    std::vector<Record> calls_;
    std::optional<std::string> music_;
    bool musicLoop_ = false;
    bool musicPaused_ = false;
    bool allPaused_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    unsigned int nextHandle_ = 1;
    std::map<unsigned int, Effect> effects_;
};

} // namespace engine
