/*
 * Drives the headless host one frame at a time until the frame cap, a target scene or phase, or
 * the app's own end. Before a frame, run waits for pending work, applies the actions that are due
 * and answers open message boxes; after it, the scene watch looks for a new running scene.
 * Scripted answers queue in answers_ until a box is open, and stuck_ remembers between frames that
 * a wait has timed out.
 */
#include "app/HeadlessAppHost.h"

#include "engine/core/Log.h"
#include "engine/core/PendingWork.h"

HeadlessAppHost::HeadlessAppHost(engine::HeadlessHost& host, TraceWriter* trace, Options options)
    : host_(host), trace_(trace), options_(std::move(options)) {
    if (options_.frames == 0) options_.frames = 1;
}

void HeadlessAppHost::waitForWork() {
    if (engine::PendingWork::count() == 0) {
        stuck_ = false;
        return;
    }
    if (stuck_) {
        // Already waited its time: it fails by itself; only keep it moving.
        engine::PendingWork::runPumps();
        return;
    }
    // A time-out costs the full workTimeout and is counted once; later frames then skip the wait
    // until the pending count has fallen to zero.
    if (engine::PendingWork::waitIdle(options_.workTimeout)) return;
    stuck_ = true;
    ++gaveUp_;
    std::string what;
    for (const auto& piece : engine::PendingWork::describe()) {
        what += what.empty() ? piece : "; " + piece;
    }
    engine::logWarning("headless host: frame " + std::to_string(host_.frame() + 1) +
                       " starts without waiting for " + what + " (under way for more than " +
                       std::to_string(options_.workTimeout.count() / 1000) + " s)");
}

void HeadlessAppHost::apply(const ScriptedAction& action, uint64_t frame) {
    switch (action.kind) {
    case ScriptedAction::Kind::Input: {
        engine::InputEvent event = action.event;
        event.frame = frame;
        host_.addEvent(std::move(event));
        break;
    }
    case ScriptedAction::Kind::Screenshot: host_.screenshotAt(frame, action.path); break;
    case ScriptedAction::Kind::Answer: answers_.push_back({action.answer, action.button}); break;
    case ScriptedAction::Kind::Switch: {
        std::string error;
        if (!onSwitch) {
            engine::logError("headless host: no in-process server for the switch " + action.name);
        } else if (!onSwitch(action.name, action.value, error)) {
            engine::logError("headless host: " + error);
        } else {
            engine::logInfo("server switch " + action.name + " = " + std::to_string(action.value));
        }
        break;
    }
    // The host stops ticking while in the background and tells the app.
    case ScriptedAction::Kind::Pause: host_.enterBackground(); break;
    case ScriptedAction::Kind::Resume: host_.enterForeground(); break;
    }
}

void HeadlessAppHost::answerOpenBoxes() {
    auto& services = host_.services();
    while (!answers_.empty() && services.openDialogs() > 0) {
        const engine::HeadlessServices::Dialog* open = nullptr;
        for (const auto& dialog : services.dialogs()) {
            // An answer of -2 marks a box still open; the first such box gives the button count.
            if (dialog.answer == -2) {
                open = &dialog;
                break;
            }
        }
        const int buttons = open ? static_cast<int>(open->buttons.size()) : 1;
        const PendingAnswer answer = answers_.front();
        answers_.pop_front();
        int button = answer.button;
        if (answer.kind == ScriptedAction::Answer::Ok) button = 0;
        // With two buttons Cancel gives index 1, with a single one index 0.
        if (answer.kind == ScriptedAction::Answer::Cancel) button = buttons >= 2 ? 1 : 0;
        services.answerDialog(button);
    }
}

bool HeadlessAppHost::untilReached() const {
    // A scene name takes precedence over a phase, and phase 0 means that no phase was asked for.
    if (!options_.untilScene.empty()) return scenes_.sceneName() == options_.untilScene;
    return options_.untilPhase != 0 && scenes_.phase() == options_.untilPhase;
}

HeadlessAppHost::End HeadlessAppHost::run() {
    for (;;) {
        if (host_.director().isEndRequested()) return End::AppEnded;
        if (host_.frame() >= options_.frames) return End::Frames;
        waitForWork();
        const uint64_t next = host_.frame() + 1;
        if (trace_) trace_->setFrame(next);
        // scenes_ holds what check noted after earlier frames, so a mark relative to a scene can
        // be resolved only once that scene has been seen running.
        for (const auto& action : schedule_.takeDue(next, scenes_))
            apply(action, next);
        answerOpenBoxes();
        if (host_.step(1) == 0) return End::AppEnded;
        // The target is tested only on a frame where check reports a new scene, so a phase that
        // changes within a scene does not end the run.
        if (scenes_.check(next) && untilReached()) return End::Until;
    }
}
