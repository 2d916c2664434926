/*
 * Holds the one process-wide sound backend behind a mutex and creates a recording backend on
 * demand when the slot is empty, including after setInstance(nullptr).
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/RecordingAudioEngine.h"

#include <mutex>

namespace engine {

namespace {
std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<AudioEngine>& instanceSlot() {
    static std::unique_ptr<AudioEngine> slot;
    return slot;
}
} // namespace

AudioEngine& AudioEngine::instance() {
    std::lock_guard lock(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_unique<RecordingAudioEngine>();
    return *slot;
}

void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
    std::unique_ptr<AudioEngine> previous;
    {
        // The old backend is only moved out here; stopping and freeing it happen after the lock is
        // released, so neither holds up instance().
        std::lock_guard lock(instanceMutex());
        previous = std::move(instanceSlot());
        instanceSlot() = std::move(engine);
    }
    if (previous) {
        previous->stopAllEffects();
        previous->stopBackgroundMusic();
    }
}

} // namespace engine
