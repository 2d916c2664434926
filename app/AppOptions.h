#pragma once

#include "app/ScriptedAction.h"

#include <optional>
#include <string>
#include <vector>

// The command line of `velmont` (docs/app.md). Every path is made absolute
// while parsing, against the working directory.
struct AppOptions {
    enum class Mode {
        App,     // the app from the loading scene
        Chapter, // one chapter directly (authors)
        Help,
    };

    Mode mode = Mode::App;
    bool headless = false;
    // Frames to run at most (0: no cap; the headless host then stops after
    // kDefaultHeadlessFrames).
    long frames = 0;
    static constexpr long kDefaultHeadlessFrames = 60L * 60 * 5;
    // --until: a scene class name, or a phase (> 0).
    std::string untilScene;
    int untilPhase = 0;
    std::string traceFile; // "-" is standard output
    std::string inputFile;
    std::vector<ScriptedAction> actions;

    std::string dataDir; // empty: $XDG_DATA_HOME/velmont, else ~/.local/share/velmont
    std::string serverDb;
    std::string serverContent;   // empty: the demo content beside the program
    std::string packagedContent; // empty: the demo's packaged content beside the program
    std::string appUrl;
    std::string contUrl;

    // --start PHASE --title T [--chapter C --branch B]
    int startPhase = 0;
    int titleId = 0; // 0: not given
    int chapterId = 0;
    int branch = 0;

    // The chapter mode.
    std::string content;
    int firstTicket = 1;
    int ticketCount = 3;
    std::string nickname = "ユイ";
    bool software = false;

    bool embeddedServer() const { return appUrl.empty(); }
    // Frames the run may last: --frames, or the headless default.
    long frameCap() const { return frames > 0 ? frames : (headless ? kDefaultHeadlessFrames : 0); }

    // Nullopt with `error` (one line, naming the option) on bad input.
    static std::optional<AppOptions> parse(const std::vector<std::string>& args, std::string& error);
    static const char* usage();
    // The data folder when none is given, from the environment; "" when
    // neither XDG_DATA_HOME nor HOME names an absolute folder.
    static std::string defaultDataDir();
    // `path` made absolute against the working directory, normalised.
    static std::string absolutePath(const std::string& path);
};
