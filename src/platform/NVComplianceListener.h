#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace platform {

// Receives the answer of the terms-agreement page. Each of the four
// callbacks is optional; one that is not set is skipped.
//
// One process-wide listener (`processListener`) serves the agreement plug-in.
// Its address travels to the plug-in as a 64-bit integer and comes back with
// each answer; `dispatch` accepts an answer only when that integer is the
// address of the listener that is live right now, so a stale or forged value
// never becomes a pointer.
class NVComplianceListener {
public:
    using Callback = std::function<void()>;
    enum class Event { Agree, Cancel, Decline, Dismiss };

    void setCallbackAgree(Callback callback) { agree_ = std::move(callback); }
    void setCallbackCancel(Callback callback) { cancel_ = std::move(callback); }
    void setCallbackDecline(Callback callback) { decline_ = std::move(callback); }
    void setCallbackDismiss(Callback callback) { dismiss_ = std::move(callback); }

    // Run the matching callback. A callback may destroy the bridge that set
    // it (and so clear this listener): it runs from a copy.
    void OnAgree() { run(agree_); }
    void OnCancel() { run(cancel_); }
    void OnDecline() { run(decline_); }
    void OnDismiss() { run(dismiss_); }
    void on(Event event);

    void copyCallbacksFrom(const NVComplianceListener& other);
    void clearCallbacks();

    // The value handed to the plug-in for this listener.
    std::int64_t address() const;

    static NVComplianceListener& processListener();
    // Marks `listener` as the one the plug-in may answer (null: none).
    static void setLive(NVComplianceListener* listener);
    static bool isLive(std::int64_t address);
    // Runs `event` on the live listener when `address` is its address; false
    // (and nothing runs) otherwise. Main thread.
    static bool dispatch(std::int64_t address, Event event);

private:
    static void run(const Callback& callback);

    Callback agree_;
    Callback cancel_;
    Callback decline_;
    Callback dismiss_;
};

} // namespace platform
