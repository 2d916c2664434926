#include "src/platform/NVComplianceListener.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {
// Written on the main thread; read there too, but kept atomic because the
// phone's answers arrive on the Java UI thread before they are queued.
std::atomic<NVComplianceListener*>& liveListener() {
    static std::atomic<NVComplianceListener*> live{nullptr};
    return live;
}
} // namespace

void NVComplianceListener::on(Event event) {
    switch (event) {
    case Event::Agree: OnAgree(); break;
    case Event::Cancel: OnCancel(); break;
    case Event::Decline: OnDecline(); break;
    case Event::Dismiss: OnDismiss(); break;
    }
}

void NVComplianceListener::copyCallbacksFrom(const NVComplianceListener& other) {
    if (&other == this) return;
    agree_ = other.agree_;
    cancel_ = other.cancel_;
    decline_ = other.decline_;
    dismiss_ = other.dismiss_;
}

void NVComplianceListener::clearCallbacks() {
    agree_ = nullptr;
    cancel_ = nullptr;
    decline_ = nullptr;
    dismiss_ = nullptr;
}

std::int64_t NVComplianceListener::address() const {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(this));
}

NVComplianceListener& NVComplianceListener::processListener() {
    static NVComplianceListener listener;
    return listener;
}

void NVComplianceListener::setLive(NVComplianceListener* listener) {
    liveListener().store(listener);
}

bool NVComplianceListener::isLive(std::int64_t address) {
    NVComplianceListener* live = liveListener().load();
    return live != nullptr && live->address() == address;
}

bool NVComplianceListener::dispatch(std::int64_t address, Event event) {
    // Compare integers first: the value from outside is never turned into a
    // pointer, only the known live listener is used.
    NVComplianceListener* live = liveListener().load();
    if (live == nullptr || live->address() != address) {
        std::fprintf(stderr, "platform: terms answer for an unknown listener ignored\n");
        return false;
    }
    live->on(event);
    return true;
}

void NVComplianceListener::run(const Callback& callback) {
    if (!callback) return;
    Callback copy = callback;
    copy();
}

} // namespace platform
