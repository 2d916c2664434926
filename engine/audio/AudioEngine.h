#pragma once

#include <memory>
#include <string>

namespace engine {

// The program's sound: one background music track at a time and short
// effects played by handle. Hosts install a backend (SDL_mixer in the window
// host, the recording backend headless); until then a recording backend
// answers, so sound calls never need a null check.
class AudioEngine {
public:
    virtual ~AudioEngine() = default;

    // The reference is valid until the next setInstance; keep none across it.
    static AudioEngine& instance();
    // Replaces the process-wide backend; the previous one is stopped and freed.
    static void setInstance(std::unique_ptr<AudioEngine> engine);

    // A file that cannot be opened plays nothing and reports nothing.
    virtual void playBackgroundMusic(const std::string& path, bool loop = true) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;
    // 0.0 .. 1.0; values outside are clamped.
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float backgroundMusicVolume() const = 0;

    // Returns a handle (never 0) that stays unique for the life of the
    // backend, even for a file that cannot be played. Pitch is accepted for
    // callers' sake; backends may ignore it. Pan -1 (left) .. 1 (right);
    // gain multiplies the effects volume.
    virtual unsigned int playEffect(const std::string& path, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopEffect(unsigned int handle) = 0;
    virtual void stopAllEffects() = 0;
    // Applies to effects already playing as well as to later ones.
    virtual void setEffectsVolume(float volume) = 0;
    virtual float effectsVolume() const = 0;

    // Pausing the whole program (the host goes to the background).
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
};

} // namespace engine
