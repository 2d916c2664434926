#pragma once

#include "src/scenes/SceneLife.h"

#include <memory>
#include <string>

class ReceiveData;

// `velmont --start PHASE --title T`: after the loading scene, reaches a
// screen without walking the front screens. Instead of the title scene it
// registers a player when the data folder has none, agrees to the current
// terms, loads the title list, logs in, loads title T's data, brings the
// title's content up to date (phase 7), sets the ids and changes to PHASE.
// Main thread only; one at a time.
class StartDriver {
public:
    struct Target {
        int phase = 5;
        int titleId = 1;
        int chapterId = 0; // 0: not given
        int branch = 0;
    };

    enum class State {
        WaitingForTitle, // the loading scene runs
        Registering,
        Agreeing,
        LoadingTitles,
        LoggingIn,
        LoadingTitle,
        SubLoading, // phase 7 runs
        Done,
        Failed,
    };

    explicit StartDriver(Target target);
    ~StartDriver();
    StartDriver(const StartDriver&) = delete;
    StartDriver& operator=(const StartDriver&) = delete;

    // Takes over the change to the title scene, and watches each frame.
    void install();
    State state() const { return state_; }
    bool failed() const { return state_ == State::Failed; }

private:
    bool onChangeScene(int phase, int type);
    void onFrame();
    void begin();
    void registerPlayer();
    void agree();
    void loadTitles();
    void logIn();
    void loadTitle();
    void enterTitle();
    void fail(const std::string& why);

    Target target_;
    State state_ = State::WaitingForTitle;
    bool registered_ = false; // a player was registered on this road
    SceneLife life_;
    std::shared_ptr<int> frameOwner_;
};
