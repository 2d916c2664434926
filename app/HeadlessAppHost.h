#pragma once

#include "app/ActionSchedule.h"
#include "app/SceneWatch.h"
#include "app/TraceWriter.h"

#include "engine/backends/headless/HeadlessHost.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

// The app in the headless host with scripted input. Headless time waits for
// outstanding work: a frame does not start while work started in an earlier
// frame (a server request, a file transfer, a page load) is under way, so a
// scripted frame number always names the same point of a flow. The wait is
// bounded: after `workTimeout` without the work finishing, frames run on and
// the work fails as it would (the host logs what it gave up on).
class HeadlessAppHost {
public:
    // Why the run ended.
    enum class End {
        Frames,   // the frame cap was reached
        Until,    // the --until scene or phase came on screen
        AppEnded, // the app ended itself
    };

    struct Options {
        uint64_t frames = 18000; // cap; at least 1
        std::string untilScene;
        int untilPhase = 0;
        std::chrono::milliseconds workTimeout{10000};
    };

    HeadlessAppHost(engine::HeadlessHost& host, TraceWriter* trace, Options options);

    void add(ScriptedAction action) { schedule_.add(std::move(action)); }
    void addScript(const engine::InputScript& script) { host_.addEvents(script); }

    // Sets a switch of the in-process server; false with `error` on failure.
    std::function<bool(const std::string& name, int value, std::string& error)> onSwitch;

    // Runs frames until the cap, the --until target or the app's end.
    End run();

    uint64_t frame() const { return host_.frame(); }
    const SceneWatch& scenes() const { return scenes_; }
    // Screenshots that could not be written.
    const std::vector<std::string>& failedScreenshots() const { return host_.failedScreenshots(); }
    // Frames that started although work of an earlier frame was still under way.
    int gaveUpWaiting() const { return gaveUp_; }

private:
    void waitForWork();
    void apply(const ScriptedAction& action, uint64_t frame);
    void answerOpenBoxes();
    bool untilReached() const;

    engine::HeadlessHost& host_;
    TraceWriter* trace_;
    Options options_;
    ActionSchedule schedule_;
    SceneWatch scenes_;
    struct PendingAnswer {
        ScriptedAction::Answer kind;
        int button;
    };
    std::deque<PendingAnswer> answers_;
    // Set while work outlived the timeout: frames then run without waiting
    // until nothing is left under way.
    bool stuck_ = false;
    std::chrono::steady_clock::time_point stuckSince_{};
    int gaveUp_ = 0;
};
