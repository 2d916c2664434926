/*
 * Drives SDL_mixer from the caller's thread while finished channels are reported back through a
 * callback, often on the mixer's own thread. The two sides meet in channels_, where a slot holds
 * the handle and gain of the effect on that channel, and handle 0 means idle. No mixer call is
 * made while channelsMutex_ is held, because the callback takes that same mutex. Constructor and
 * destructor claim and release the process-wide mixer; an engine that fails to open still hands
 * out handles and keeps volumes.
 */
#include "engine/audio/SdlMixerAudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

namespace {
constexpr int kChannelCount = 32;
// The mixer's callback carries no user pointer, so it finds its engine here. The same pointer
// marks the mixer as taken.
std::atomic<SdlMixerAudioEngine*> activeEngine{nullptr};

// Scales to the mixer's 0 to 128 range with rounding: 0.3 gives 38.4, so 38.
int toMixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
} // namespace

SdlMixerAudioEngine::SdlMixerAudioEngine() {
    SdlMixerAudioEngine* expected = nullptr;
    // The exchange claims the mixer in one step. The loser keeps open_ false, so its destructor
    // leaves the winner's device alone.
    if (!activeEngine.compare_exchange_strong(expected, this)) {
        openError_ = "another SDL_mixer audio engine is open";
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        openError_ = SDL_GetError();
        activeEngine = nullptr;
        return;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // The message is copied before the shutdown calls below can replace it.
        openError_ = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        activeEngine = nullptr;
        return;
    }
    int channels = Mix_AllocateChannels(kChannelCount);
    channels_.resize(static_cast<size_t>(std::max(channels, 0)));
    // Installed once the table has its final size, as the callback indexes it from another thread.
    Mix_ChannelFinished(&SdlMixerAudioEngine::channelFinished);
    open_ = true;
}

SdlMixerAudioEngine::~SdlMixerAudioEngine() {
    if (!open_) return;
    // Detached first so that the halts below no longer reach this object. Chunks are freed only
    // after their channels stop, and activeEngine is released last, when the device is closed.
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [path, chunk] : chunks_)
        Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    activeEngine = nullptr;
}

// Also runs inside Mix_HaltChannel on the calling thread, which is how stopping an effect empties
// its slot.
void SdlMixerAudioEngine::channelFinished(int channel) {
    SdlMixerAudioEngine* engine = activeEngine.load();
    if (!engine || channel < 0) return;
    std::lock_guard lock(engine->channelsMutex_);
    if (static_cast<size_t>(channel) < engine->channels_.size())
        engine->channels_[static_cast<size_t>(channel)] = {};
}

unsigned int SdlMixerAudioEngine::nextHandle() {
    unsigned int handle = nextHandle_++;
    if (nextHandle_ == 0) nextHandle_ = 1;
    return handle;
}

void SdlMixerAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    if (!open_) return;
    // The old track goes before the new one is loaded, so a failed load leaves silence.
    Mix_HaltMusic();
    if (music_) {
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    music_ = Mix_LoadMUS(path.c_str());
    if (!music_) return; // a missing or unreadable file plays nothing
    Mix_VolumeMusic(toMixVolume(musicVolume_));
    // For music 1 means play once; for channels the count is of repeats, so playEffect passes 0
    // for once.
    Mix_PlayMusic(music_, loop ? -1 : 1);
}

void SdlMixerAudioEngine::stopBackgroundMusic() {
    if (!open_) return;
    Mix_HaltMusic();
    if (music_) {
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
}

void SdlMixerAudioEngine::pauseBackgroundMusic() {
    if (open_) Mix_PauseMusic();
}

void SdlMixerAudioEngine::resumeBackgroundMusic() {
    if (open_) Mix_ResumeMusic();
}

bool SdlMixerAudioEngine::isBackgroundMusicPlaying() const {
    // SDL_mixer counts paused music as playing, hence the second test.
    return open_ && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void SdlMixerAudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) Mix_VolumeMusic(toMixVolume(musicVolume_));
}

float SdlMixerAudioEngine::backgroundMusicVolume() const {
    return musicVolume_;
}

// The cache owns the chunk until the engine is destroyed; channels playing the same path share it,
// so callers must not free it.
Mix_Chunk* SdlMixerAudioEngine::chunkFor(const std::string& path) {
    if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    // Failures are not cached: the file may be downloaded later.
    if (chunk) chunks_.emplace(path, chunk);
    return chunk;
}

void SdlMixerAudioEngine::applyChannelVolume(int channel, float gain) const {
    // Volume 0.5 with gain 1.5 gives 0.75, so 96; products above 1 are capped at 128.
    Mix_Volume(channel, toMixVolume(effectsVolume_ * gain));
}

unsigned int SdlMixerAudioEngine::playEffect(const std::string& path, bool loop, float, float pan,
                                             float gain) {
    unsigned int handle = nextHandle();
    if (!open_) return handle;
    Mix_Chunk* chunk = chunkFor(path);
    if (!chunk) return handle;
    // Volume and panning are set on a free channel before it starts, so the
    // first samples already sound right.
    int channel = Mix_GroupAvailable(-1);
    // With all channels busy the longest-running effect gives way, and its handle then matches
    // nothing.
    if (channel < 0) channel = Mix_GroupOldest(-1);
    if (channel < 0 || static_cast<size_t>(channel) >= channels_.size()) return handle;
    // Must precede the set-up below: halting a busy channel clears its slot through the callback
    // and drops its panning.
    Mix_HaltChannel(channel);
    gain = std::max(gain, 0.0f);
    applyChannelVolume(channel, gain);
    pan = std::clamp(pan, -1.0f, 1.0f);
    // Only the side away from the pan is lowered: 0.5 gives left 127 and right 255, and -1 gives
    // left 255 and right 0.
    auto left = static_cast<Uint8>(pan <= 0.0f ? 255 : static_cast<int>(255 * (1.0f - pan)));
    auto right = static_cast<Uint8>(pan >= 0.0f ? 255 : static_cast<int>(255 * (1.0f + pan)));
    Mix_SetPanning(channel, left, right);
    {
        // Recorded before the start: a very short effect may finish at once.
        std::lock_guard lock(channelsMutex_);
        channels_[static_cast<size_t>(channel)] = {handle, gain};
    }
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        // No finish callback follows a failed start, so the slot is emptied here.
        std::lock_guard lock(channelsMutex_);
        channels_[static_cast<size_t>(channel)] = {};
    }
    return handle;
}

void SdlMixerAudioEngine::stopEffect(unsigned int handle) {
    // Idle slots hold 0, so searching for 0 would match one of them.
    if (!open_ || handle == 0) return;
    int channel = -1;
    {
        std::lock_guard lock(channelsMutex_);
        for (size_t i = 0; i < channels_.size(); ++i) {
            if (channels_[i].handle == handle) channel = static_cast<int>(i);
        }
    }
    // Outside the lock: halting calls channelFinished synchronously.
    if (channel >= 0) Mix_HaltChannel(channel);
}

void SdlMixerAudioEngine::stopAllEffects() {
    if (open_) Mix_HaltChannel(-1);
}

void SdlMixerAudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (!open_) return;
    std::vector<Channel> snapshot;
    {
        std::lock_guard lock(channelsMutex_);
        // Copied so that Mix_Volume runs unlocked; the callback may hold the mixer's lock while
        // waiting for this mutex.
        snapshot = channels_;
    }
    for (size_t i = 0; i < snapshot.size(); ++i) {
        applyChannelVolume(static_cast<int>(i), snapshot[i].handle ? snapshot[i].gain : 1.0f);
    }
}

float SdlMixerAudioEngine::effectsVolume() const {
    return effectsVolume_;
}

void SdlMixerAudioEngine::pauseAll() {
    if (!open_) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void SdlMixerAudioEngine::resumeAll() {
    if (!open_) return;
    Mix_Resume(-1);
    // The mixer has one pause state for music, so this also ends an earlier pauseBackgroundMusic.
    Mix_ResumeMusic();
}

size_t SdlMixerAudioEngine::playingEffectCount() const {
    std::lock_guard lock(channelsMutex_);
    // Paused effects still count, as their slots are cleared only when they finish or are halted.
    return static_cast<size_t>(
        std::count_if(channels_.begin(), channels_.end(), [](const Channel& c) { return c.handle != 0; }));
}

} // namespace engine
