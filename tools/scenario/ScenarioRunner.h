#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace scenario {

// What `velmont-tool run` is asked to do: the script, the reader's state and
// the reader's input.
struct RunOptions {
    std::string file;
    std::optional<std::string> nickname;
    std::optional<int> title;
    std::vector<std::pair<int, int>> sflags; // index, value
    std::vector<std::pair<int, int>> uflags;
    std::optional<int> textSpeed;
    bool autoPlay = false;
    std::set<long> tapAt;    // updates in which a new touch begins
    bool tapOnWait = false;  // tap in the update after one that ended in phase 2 or 5
    std::deque<int> choices; // items picked at successive choices
    long maxFrames = 100000;
    uint32_t seed = 1; // of the script's random numbers, so that runs repeat
    // The downloaded-content root to play against (copied, never changed),
    // and the content server for pictures it lacks.
    std::string content;
    std::string contUrl;
    std::vector<std::pair<long, std::string>> screenshots; // update, PNG file
    // Touches at design points: down at the start of the update, up at the
    // start of the next one (the story's buttons act when a touch ends).
    struct Touch {
        long frame = 0;
        float x = 0;
        float y = 0;
    };
    std::vector<Touch> touches;
    // Updates at whose start the app goes to the background and comes back;
    // in between no update runs and no touch arrives.
    std::set<long> pauseAt;
    std::set<long> resumeAt;
    // A settings store to play with and keep (created when missing); by
    // default the run's scratch folder holds a fresh one.
    std::string settings;
};

// Exit codes of a run.
enum RunResult : int {
    kRunEnded = 0,      // the script reached phase 9, 12 or 14
    kRunUnreadable = 1, // the file could not be read
    kRunUsage = 2,      // the arguments were wrong
    kRunFrameLimit = 3, // --max-frames updates ran without an end
};

// Parses the command's arguments; an error message, empty when they are fine.
std::string parseRunArgs(const std::vector<std::string>& args, RunOptions& options);

// Plays the script on the interpreter and the headless host, one update per
// frame at 1/60 s, and hands every trace line (a JSON object, no newline) to
// `emit`. Messages for the user go to `warn`. Returns a RunResult.
int runScenario(const RunOptions& options, const std::function<void(const std::string&)>& emit,
                const std::function<void(const std::string&)>& warn);

} // namespace scenario
