/*
 * Keeps a model of what would be heard beside a log of the calls that led to it. Playback and
 * volume calls lock the mutex, change the model, then append a record, so a record carries the
 * volume already clamped. Queries take the same lock and return copies, which callers can keep
 * while other threads go on playing. Clearing the log leaves the model as it was.
 */
#include "engine/audio/RecordingAudioEngine.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
float clampVolume(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

const char* callName(RecordingAudioEngine::Call call) {
    using Call = RecordingAudioEngine::Call;
    switch (call) {
    case Call::PlayMusic: return "playMusic";
    case Call::StopMusic: return "stopMusic";
    case Call::PauseMusic: return "pauseMusic";
    case Call::ResumeMusic: return "resumeMusic";
    case Call::MusicVolume: return "musicVolume";
    case Call::PlayEffect: return "playEffect";
    case Call::StopEffect: return "stopEffect";
    case Call::StopAllEffects: return "stopAllEffects";
    case Call::EffectsVolume: return "effectsVolume";
    case Call::PauseAll: return "pauseAll";
    case Call::ResumeAll: return "resumeAll";
    }
    // Reached only by a value outside the enum, as the switch names each enumerator.
    return "?";
}
} // namespace

// The caller must already hold mutex_; locking here again would deadlock, as the mutex is not
// recursive.
void RecordingAudioEngine::record(Record r) {
    calls_.push_back(std::move(r));
}

void RecordingAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    std::lock_guard lock(mutex_);
    music_ = path;
    musicLoop_ = loop;
    // A new track drops the music's own pause but not allPaused_, so music started after pauseAll
    // does not count as playing until resumeAll.
    musicPaused_ = false;
    record({Call::PlayMusic, path, 0, musicVolume_, loop});
}

void RecordingAudioEngine::stopBackgroundMusic() {
    std::lock_guard lock(mutex_);
    music_.reset();
    musicPaused_ = false;
    record({Call::StopMusic, {}, 0, musicVolume_, false});
}

void RecordingAudioEngine::pauseBackgroundMusic() {
    std::lock_guard lock(mutex_);
    // With no track there is nothing to pause, so the flag stays clear, yet the call is still
    // logged.
    if (music_) musicPaused_ = true;
    record({Call::PauseMusic, {}, 0, musicVolume_, false});
}

void RecordingAudioEngine::resumeBackgroundMusic() {
    std::lock_guard lock(mutex_);
    musicPaused_ = false;
    record({Call::ResumeMusic, {}, 0, musicVolume_, false});
}

bool RecordingAudioEngine::isBackgroundMusicPlaying() const {
    std::lock_guard lock(mutex_);
    // Two separate pause flags must both be clear. After pauseBackgroundMusic, pauseAll and
    // resumeAll, the track is still paused by the first call.
    return music_.has_value() && !musicPaused_ && !allPaused_;
}

void RecordingAudioEngine::setBackgroundMusicVolume(float volume) {
    std::lock_guard lock(mutex_);
    musicVolume_ = clampVolume(volume);
    record({Call::MusicVolume, {}, 0, musicVolume_, false});
}

float RecordingAudioEngine::backgroundMusicVolume() const {
    std::lock_guard lock(mutex_);
    return musicVolume_;
}

unsigned int RecordingAudioEngine::playEffect(const std::string& path, bool loop, float, float pan,
                                              float gain) {
    std::lock_guard lock(mutex_);
    unsigned int handle = nextHandle_++;
    // Handle 0 is reserved: after 4294967295 a 32-bit counter wraps to 0 and is moved on to 1.
    if (nextHandle_ == 0) nextHandle_ = 1;
    // Pan 1.5 is stored as 1 and gain -0.5 as 0; gain has no upper limit, so 2 stays 2.
    effects_[handle] = Effect{path, loop, std::clamp(pan, -1.0f, 1.0f), std::max(gain, 0.0f)};
    record({Call::PlayEffect, path, handle, effectsVolume_, loop});
    return handle;
}

void RecordingAudioEngine::stopEffect(unsigned int handle) {
    std::lock_guard lock(mutex_);
    // An unknown or already stopped handle erases nothing, but the attempt is logged all the same.
    effects_.erase(handle);
    record({Call::StopEffect, {}, handle, effectsVolume_, false});
}

void RecordingAudioEngine::stopAllEffects() {
    std::lock_guard lock(mutex_);
    effects_.clear();
    record({Call::StopAllEffects, {}, 0, effectsVolume_, false});
}

void RecordingAudioEngine::setEffectsVolume(float volume) {
    std::lock_guard lock(mutex_);
    effectsVolume_ = clampVolume(volume);
    record({Call::EffectsVolume, {}, 0, effectsVolume_, false});
}

float RecordingAudioEngine::effectsVolume() const {
    std::lock_guard lock(mutex_);
    return effectsVolume_;
}

void RecordingAudioEngine::pauseAll() {
    std::lock_guard lock(mutex_);
    allPaused_ = true;
    // No single volume belongs to a whole-program pause, so the value is a plain 0, not a muted
    // level.
    record({Call::PauseAll, {}, 0, 0.0f, false});
}

void RecordingAudioEngine::resumeAll() {
    std::lock_guard lock(mutex_);
    allPaused_ = false;
    record({Call::ResumeAll, {}, 0, 0.0f, false});
}

std::optional<std::string> RecordingAudioEngine::currentMusic() const {
    std::lock_guard lock(mutex_);
    return music_;
}

bool RecordingAudioEngine::isMusicPaused() const {
    std::lock_guard lock(mutex_);
    // True after pauseAll even with no track set, so this is not the opposite of
    // isBackgroundMusicPlaying.
    return musicPaused_ || allPaused_;
}

bool RecordingAudioEngine::isMusicLooping() const {
    std::lock_guard lock(mutex_);
    // musicLoop_ keeps its old value after a stop, so it counts only while a track is set.
    return music_.has_value() && musicLoop_;
}

std::map<unsigned int, RecordingAudioEngine::Effect> RecordingAudioEngine::activeEffects() const {
    std::lock_guard lock(mutex_);
    return effects_;
}

std::vector<RecordingAudioEngine::Record> RecordingAudioEngine::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void RecordingAudioEngine::clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::string RecordingAudioEngine::describeCalls() const {
    std::lock_guard lock(mutex_);
    std::string out;
    // Holds only a handle or a volume; paths are appended straight to the string, so their length
    // does not matter here.
    char buf[64];
    for (const auto& r : calls_) {
        out += callName(r.call);
        // A looping effect reads "playEffect a.ogg loop #3" and a volume call "musicVolume 0.500";
        // calls without details give just their name.
        switch (r.call) {
        case Call::PlayMusic:
        case Call::PlayEffect:
            out += ' ';
            out += r.path;
            if (r.loop) out += " loop";
            if (r.call == Call::PlayEffect) {
                std::snprintf(buf, sizeof buf, " #%u", r.handle);
                out += buf;
            }
            break;
        case Call::StopEffect:
            std::snprintf(buf, sizeof buf, " #%u", r.handle);
            out += buf;
            break;
        case Call::MusicVolume:
        case Call::EffectsVolume:
            std::snprintf(buf, sizeof buf, " %.3f", static_cast<double>(r.value));
            out += buf;
            break;
        default: break;
        }
        out += '\n';
    }
    return out;
}

} // namespace engine
