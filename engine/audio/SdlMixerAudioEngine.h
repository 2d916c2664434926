#pragma once

#include "engine/audio/AudioEngine.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music; // NOLINT(bugprone-reserved-identifier): SDL_mixer's own name for Mix_Music

namespace engine {

// The window host's audio on SDL_mixer (MP3, OGG, WAV). Only one may exist at
// a time, as SDL_mixer is process-wide. When the audio device cannot be
// opened the backend stays silent but keeps answering (handles, volumes).
class SdlMixerAudioEngine : public AudioEngine {
public:
    SdlMixerAudioEngine();
    ~SdlMixerAudioEngine() override;
    SdlMixerAudioEngine(const SdlMixerAudioEngine&) = delete;
    SdlMixerAudioEngine& operator=(const SdlMixerAudioEngine&) = delete;

    bool isOpen() const { return open_; }
    const std::string& openError() const { return openError_; }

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

    // Effects still sounding (finished ones are forgotten by the mixer thread).
    size_t playingEffectCount() const;

private:
    static void channelFinished(int channel);
    Mix_Chunk* chunkFor(const std::string& path);
    void applyChannelVolume(int channel, float gain) const;
    unsigned int nextHandle();

    bool open_ = false;
    std::string openError_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    unsigned int nextHandle_ = 1;
    _Mix_Music* music_ = nullptr;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;

    struct Channel {
        unsigned int handle = 0;
        float gain = 1.0f;
    };
    mutable std::mutex channelsMutex_; // the mixer thread clears finished channels
    std::vector<Channel> channels_;
};

} // namespace engine
