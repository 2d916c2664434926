/*
 * Turns command-line arguments into run options and plays one compiled story script on a headless
 * host, handing a JSON line to a callback for each traced instruction, phase change and lifecycle
 * change, and one for the end of the run. A run first points the process-wide paths and settings
 * at a scratch folder, then settles content, server, title and nickname, and then loops over
 * numbered updates. Each update feeds scripted input to the host, steps host and game, waits for a
 * background download and takes the screenshots that are due. The update counter is shared with
 * the trace callbacks, so every line they emit carries the current number. The order of setup
 * matters, because the content copy and the list paths are derived from the cache path.
 */
#include "tools/scenario/ScenarioRunner.h"

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/TaskQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"
#include "src/story/OpcodeMap.h"
#include "tools/scenario/ChoiceAnswerer.h"
#include "tools/scenario/ShiftJisCodec.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace scenario {

namespace {

// Accepts a number only when the whole text converts and lies within min..max, both included;
// "12x" fails because conversion stops at the x. `out` keeps its old value on failure.
bool parseLong(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    // strtol reports overflow through errno and doesn't clear it on success, so a stale error
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

// "FRAME:X,Y" with FRAME from 1 and X, Y finite design coordinates.
bool parseTouch(const std::string& text, RunOptions::Touch& out) {
    const auto colon = text.find(':');
    // The search starts at the colon, so the comma can't precede it and the length computed for X
    // below can't wrap around.
    const auto comma = text.find(',', colon == std::string::npos ? 0 : colon);
    long frame = 0;
    if (colon == std::string::npos || comma == std::string::npos ||
        !parseLong(text.substr(0, colon), 1, LONG_MAX, frame))
        return false;
    const auto number = [](const std::string& part, float& v) {
        if (part.empty()) return false;
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(part.c_str(), &end);
        // The test is written as a negated range so that NaN, which fails both comparisons, is
        // rejected along with infinities and values at or beyond the bounds.
        if (errno != 0 || *end != '\0' || !(d > -100000.0 && d < 100000.0)) return false;
        v = static_cast<float>(d);
        return true;
    };
    // For "10:320,480" the colon is at 2 and the comma at 6, so X is the 3 characters "320" and Y
    // is "480". A second comma ends up in the Y part and fails there. X may already be written
    // when Y fails, so callers must drop `out` on false.
    if (!number(text.substr(colon + 1, comma - colon - 1), out.x) || !number(text.substr(comma + 1), out.y))
        return false;
    out.frame = frame;
    return true;
}

// Splits at the first '='. `count` is the size of the flag array, so the highest index accepted is
// count - 1, and a value may be any int, negatives included.
bool parseFlag(const std::string& text, int count, std::pair<int, int>& out) {
    const auto eq = text.find('=');
    long index = 0;
    long value = 0;
    if (eq == std::string::npos || !parseLong(text.substr(0, eq), 0, count - 1, index) ||
        !parseLong(text.substr(eq + 1), INT_MIN, INT_MAX, value)) {
        return false;
    }
    out = {static_cast<int>(index), static_cast<int>(value)};
    return true;
}

// Escapes quotes, backslashes and control bytes only. Bytes from 0x80 pass through unchanged, so
// the text must already be UTF-8 for the line to be valid JSON.
void appendJsonString(std::string& out, const std::string& utf8) {
    out += '"';
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Writes only flags that aren't zero, keyed by index: {0, 5, 0, -1} gives {"1": 5, "3": -1}. A
// flag missing from the output therefore means 0.
std::string flagObject(const int* flags, int count) {
    std::string out = "{";
    for (int i = 0; i < count; ++i) {
        if (flags[i] == 0) continue;
        // A size above 1 means that something follows the opening brace, which still holds when
        // leading flags were skipped; testing `i` would not.
        if (out.size() > 1) out += ", ";
        out += "\"" + std::to_string(i) + "\": " + std::to_string(flags[i]);
    }
    return out + "}";
}

// A writable folder of the run's own, so that nothing of the user's
// installation (settings, cache) is read or changed.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmont-run-XXXXXX").string();
        // mkdtemp replaces the X characters in the string's own buffer and creates the folder. On
        // failure path_ stays empty, which callers must check.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDirectory() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time, possibly while the first owner still uses
    // it.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The phases at which the update loop stops and the run counts as ended.
bool isEndPhase(int phase) {
    return phase == AdvGame::PHASE_END || phase == AdvGame::PHASE_SAVE || phase == AdvGame::PHASE_ENDING;
}

// Builds one trace line. A code without a table entry is written as "?" with its number: frame 12,
// pc 64, code 250 and operand 7 give {"f": 12, "pc": 64, "op": "?", "code": 250, "args": [7]}.
// String operands go through the Shift_JIS decoder first, since the JSON has to be UTF-8.
std::string instructionLine(long frame, int pc, int code,
                            const std::vector<AdvGame::TraceOperand>& operands) {
    std::string line = "{\"f\": " + std::to_string(frame) + ", \"pc\": " + std::to_string(pc) + ", \"op\": ";
    if (const OpcodeInfo* info = OpcodeMap::find(static_cast<uint8_t>(code))) {
        appendJsonString(line, std::string(info->name));
    } else {
        line += "\"?\", \"code\": " + std::to_string(code);
    }
    line += ", \"args\": [";
    for (size_t i = 0; i < operands.size(); ++i) {
        if (i) line += ", ";
        if (operands[i].isString) {
            appendJsonString(line, ShiftJisCodec::toDisplayUtf8(operands[i].text));
        } else {
            line += std::to_string(operands[i].number);
        }
    }
    return line + "]}";
}

// The run plays against a copy of the content root in its scratch folder:
// downloads land there, and the root itself is never changed.
bool useContent(const std::string& root, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = "no content folder '" + root + "'";
        return false;
    }
    // The writable path must already point at the scratch folder when this is called, so that the
    // copy lands there.
    const std::string cache = PlatformUtil::getCachePath();
    // Symbolic links in the content root are skipped, so a file reachable only through one is
    // absent from the run.
    fs::copy(root, cache, fs::copy_options::recursive | fs::copy_options::skip_symlinks, ec);
    if (ec) {
        error = "cannot copy the content folder '" + root + "': " + ec.message();
        return false;
    }
    // Packaged pictures (the overlay of the base expression) and the
    // pictures that layout files name are found through the search paths.
    engine::FileUtils::instance().addSearchPath(cache, true);
    return true;
}

// The title of a content root that holds exactly one title folder, or -1.
int onlyTitleFolder(const std::string& root) {
    namespace fs = std::filesystem;
    // -1 means that no title was found yet; 0 is a valid title ("c000"), hence the test for >= 0
    // below.
    int found = -1;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        // Only a folder named 'c' plus three characters can match, the same form that "c%03d"
        // gives for titles 0 to 999.
        if (!entry.is_directory(ec) || name.size() != 4 || name[0] != 'c') continue;
        int title = 0;
        const char* digitsEnd = name.data() + name.size();
        const auto [end, error] = std::from_chars(name.data() + 1, digitsEnd, title);
        // from_chars accepts a minus sign, so "c-12" would read as -12 without the last test.
        // "c12x" fails because parsing stops before the end of the name.
        if (error != std::errc() || end != digitsEnd || name[1] == '-') continue;
        if (found >= 0) return -1;
        found = title;
    }
    return found;
}

// The content server: the option, else VELMONT_CONT_URL; none leaves
// missing pictures missing.
std::string configureContentServer(const std::string& option) {
    std::string url = option;
    if (url.empty()) {
        if (const char* env = std::getenv("VELMONT_CONT_URL")) url = env;
    }
    // The address is process-wide, so one left by an earlier run is cleared before the new one is
    // tried. An empty result string means success.
    Config::contUrl.clear();
    std::string error;
    if (!url.empty() && !Config::setContUrl(url, error)) return "--cont-url: " + error;
    return {};
}

// The story scene's list files, from the title's folder and the shared one.
void giveLists(AdvGame& game, int titleId) {
    const std::string cache = PlatformUtil::getCachePath();
    char title[16];
    // Title 7 gives "c007/". The cache path is joined to it without a separator, so it has to end
    // in one.
    std::snprintf(title, sizeof title, "c%03d/", titleId);
    game.setImgListFile(cache + title + "text/bglist.txt", cache + title + "text/chlist.txt");
    game.setSndListFile(cache + "text/bgmlist.txt", cache + "text/selist.txt");
}

// A background download is waited for between two frames, so that a run
// with the same input gives the same trace however long the transfer takes.
void awaitDownload(AdvGame& game, const std::function<void(const std::string&)>& warn) {
    constexpr auto kLimit = std::chrono::seconds(30);
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (game.bgCtrl.state == BgCtrl::STATE_LOAD) {
        // Pending main-queue tasks run here because no frame is stepped during the wait; the
        // download state is then read again before any sleep.
        if (engine::TaskQueue::main().pending() > 0) {
            engine::TaskQueue::main().drain();
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            warn("a background download took longer than 30 s; the run goes on without waiting");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The host doesn't draw each frame by itself, so the first shot due at this update renders it and
// further shots of the same update reuse that picture.
void takeScreenshots(engine::HeadlessHost& host, const std::vector<std::pair<long, std::string>>& shots,
                     long frame, const std::function<void(const std::string&)>& warn) {
    bool drawn = false;
    for (const auto& [at, path] : shots) {
        if (at != frame) continue;
        if (!drawn) host.render();
        drawn = true;
        if (!host.writePng(path)) warn("cannot write the screenshot '" + path + "'");
    }
}

// What the app does when it leaves the screen and comes back: the music
// pauses and resumes.
class RunnerApplication final : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { AudioHelper::getInstance()->pauseBGM(); }
    void applicationWillEnterForeground() override { AudioHelper::getInstance()->resumeBGM(); }
};

// Applies the pause and resume of update `frame`; true while the app is away.
bool followLifecycle(const RunOptions& options, engine::HeadlessHost& host, long frame,
                     const std::function<void(const std::string&)>& emit) {
    const std::string at = "{\"f\": " + std::to_string(frame) + ", \"app\": ";
    // Pause is handled before resume, so an update listed in both goes away and comes back at once
    // and the function returns false. A pause while already away, or a resume while in front, does
    // nothing and emits nothing.
    if (options.pauseAt.count(frame) != 0 && !host.isInBackground()) {
        host.enterBackground();
        emit(at + "\"background\"}");
    }
    if (options.resumeAt.count(frame) != 0 && host.isInBackground()) {
        host.enterForeground();
        emit(at + "\"foreground\"}");
    }
    return host.isInBackground();
}

} // namespace

// Returns an error text, or an empty string when all arguments were understood. Options parsed
// before an error remain set in `o`.
std::string parseRunArgs(const std::vector<std::string>& args, RunOptions& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        // Takes the next argument as the option's value and moves the index past it. It isn't
        // checked for a leading dash, so "--nickname --auto" sets the nickname "--auto".
        const auto value = [&] {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        long n = 0;
        if (a == "--auto") {
            o.autoPlay = true;
        } else if (a == "--tap-on-wait") {
            o.tapOnWait = true;
        } else if (a == "--nickname") {
            if (!value()) return "--nickname needs a text";
            o.nickname = v;
        } else if (a == "--title") {
            if (!value() || !parseLong(v, 0, 999, n)) return "--title needs a number 0..999";
            o.title = static_cast<int>(n);
        } else if (a == "--sflag" || a == "--uflag") {
            const int count = a == "--sflag" ? AdvGame::kSFlagCount : AdvGame::kUFlagCount;
            std::pair<int, int> flag;
            if (!value() || !parseFlag(v, count, flag))
                return a + " needs INDEX=VALUE with INDEX 0.." + std::to_string(count - 1);
            (a == "--sflag" ? o.sflags : o.uflags).push_back(flag);
        } else if (a == "--text-speed") {
            if (!value() || !parseLong(v, 0, 255, n)) return "--text-speed needs a number 0..255";
            o.textSpeed = static_cast<int>(n);
        } else if (a == "--tap-at") {
            if (!value() || !parseLong(v, 1, LONG_MAX, n)) return "--tap-at needs an update number from 1";
            o.tapAt.insert(n);
        } else if (a == "--choose") {
            if (!value() || !parseLong(v, 0, INT_MAX, n)) return "--choose needs an item index from 0";
            o.choices.push_back(static_cast<int>(n));
        } else if (a == "--max-frames") {
            if (!value() || !parseLong(v, 1, LONG_MAX, n)) return "--max-frames needs a number from 1";
            o.maxFrames = n;
        } else if (a == "--content") {
            if (!value() || v.empty()) return "--content needs a folder";
            o.content = v;
        } else if (a == "--cont-url") {
            if (!value() || v.empty()) return "--cont-url needs an address";
            o.contUrl = v;
        } else if (a == "--screenshot") {
            // "60:out.png" asks for update 60 and the file "out.png". Splitting at the first colon
            // leaves later colons in the file name, and a missing value is treated like a missing
            // colon.
            const auto colon = value() ? v.find(':') : std::string::npos;
            if (colon == std::string::npos || !parseLong(v.substr(0, colon), 1, LONG_MAX, n) ||
                colon + 1 >= v.size())
                return "--screenshot needs FRAME:FILE.png with FRAME from 1";
            o.screenshots.emplace_back(n, v.substr(colon + 1));
        } else if (a == "--touch") {
            RunOptions::Touch touch;
            if (!value() || !parseTouch(v, touch)) return "--touch needs FRAME:X,Y with FRAME from 1";
            o.touches.push_back(touch);
        } else if (a == "--pause" || a == "--resume") {
            if (!value() || !parseLong(v, 1, LONG_MAX, n)) return a + " needs an update number from 1";
            (a == "--pause" ? o.pauseAt : o.resumeAt).insert(n);
        } else if (a == "--settings") {
            if (!value() || v.empty()) return "--settings needs a file";
            o.settings = v;
        } else if (a == "--seed") {
            if (!value() || !parseLong(v, 0, UINT32_MAX, n)) return "--seed needs a number";
            o.seed = static_cast<uint32_t>(n);
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option '" + a + "'";
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            return "only one script can be played";
        }
    }
    if (o.file.empty()) return "no script given";
    return {};
}

int runScenario(const RunOptions& options, const std::function<void(const std::string&)>& emit,
                const std::function<void(const std::string&)>& warn) {
    // The script is read before any process-wide state changes, so a failure here has nothing to
    // undo.
    auto bytes = engine::FileUtils::instance().readBytes(options.file);
    if (!bytes) {
        warn("cannot read '" + options.file + "'");
        return kRunUnreadable;
    }
    // Declared ahead of the host, scene and game, so the folder is removed only after they are
    // destroyed.
    ScratchDirectory scratch;
    if (scratch.path().empty()) {
        warn("cannot create a temporary folder");
        return kRunUnreadable;
    }
    // Both values belong to the whole process and are saved so that the end of the run can put
    // them back.
    const std::string previousWritable = engine::FileUtils::instance().writablePath();
    const std::vector<std::string> previousSearchPaths = engine::FileUtils::instance().searchPaths();
    engine::FileUtils::instance().setWritablePath(scratch.path() + "/");
    // A settings file given by option is opened in place and outlives the run; the default one
    // lies in the scratch folder.
    engine::SettingsStore::openInstance(options.settings.empty() ? scratch.path() + "/settings.sqlite"
                                                                 : options.settings);

    GlobalData& global = *GlobalData::getGlobalData();
    std::string contentError;
    if (!options.content.empty() && !useContent(options.content, contentError)) {
        warn(contentError);
        engine::FileUtils::instance().setWritablePath(previousWritable);
        return kRunUnreadable;
    }
    // The title is guessed from the folder only when none was given. Several title folders, or
    // none, leave the current title id as it is.
    if (!options.content.empty() && !options.title) {
        if (const int only = onlyTitleFolder(options.content); only >= 0) global.titleId = only;
    }
    if (const std::string error = configureContentServer(options.contUrl); !error.empty()) {
        warn(error);
        engine::FileUtils::instance().setWritablePath(previousWritable);
        return kRunUsage;
    }
    if (options.title) global.titleId = *options.title;
    // Nicknames are stored per title, so this must come after the title id is settled.
    if (options.nickname) global.userInfo.nicknames[global.titleId] = *options.nickname;

    engine::HeadlessHost::Options hostOptions;
    // Frames are drawn only when a screenshot asks for one.
    hostOptions.renderEveryFrame = false;
    engine::HeadlessHost host(hostOptions);
    RunnerApplication application;
    engine::Application::install(&application);
    auto scene = engine::Scene::create();
    host.director().runWithScene(scene);
    host.step(1); // the scene starts running

    ChoiceAnswerer answerer(options.choices, warn);
    long frame = 0;
    bool ended = false;
    bool leftStory = false;
    int finalPhase = 0;
    std::string flags;
    {
        // The inner block destroys the game while the scene, host and director still exist; what
        // the final line needs is copied out before it closes.
        AdvGame game;
        if (!options.content.empty()) giveLists(game, global.titleId);
        game.prepare(scene.get(), AdvGame::KIND_CHAPTER);
        game.loadScriptBuffer(std::move(*bytes));
        game.setRandomSeed(options.seed);
        // Clearing comes before the presets are applied, otherwise it would wipe the --uflag
        // values. When an index is given twice, the last value wins.
        game.clearUFlag();
        for (auto [i, v] : options.uflags)
            game.uFlag[i] = v;
        for (auto [i, v] : options.sflags)
            game.sFlag[i] = v;
        if (options.textSpeed) {
            // The speed is set both on the game and on its message controller, so the two agree
            // from the first update.
            game.textSpeed = *options.textSpeed;
            game.msgCtrl.setSpeed(*options.textSpeed);
        }
        if (options.autoPlay) game.autoPlay = true;
        // `frame` is captured by reference, so each line shows the update in which the instruction
        // ran; anything traced before the loop would carry 0.
        game.setInstructionTrace([&](int pc, int code, const std::vector<AdvGame::TraceOperand>& operands) {
            emit(instructionLine(frame, pc, code, operands));
        });
        // Leaving the story (my page, a story map from the settings panel) ends the run.
        game.sceneChanger = [&](int scenePhase) {
            emit("{\"f\": " + std::to_string(frame) + ", \"scene\": " + std::to_string(scenePhase) + "}");
            leftStory = true;
        };

        const engine::Vec2 tapPoint(engine::Director::kDesignWidth / 2, engine::Director::kDesignHeight / 2);
        int lastPhase = game.gamePhase;
        bool tapNext = false;
        // Uses the outer counter, not one of its own, because the callbacks above and the final
        // line read it.
        for (frame = 1; frame <= options.maxFrames; ++frame) {
            // While the app is away the host still steps and the update counts towards the limit,
            // but the game isn't updated and no tap, touch or choice is delivered.
            if (followLifecycle(options, host, frame, emit)) {
                for (const auto& touch : options.touches)
                    if (touch.frame == frame)
                        warn("update " + std::to_string(frame) + ": the app is away; no touch");
                host.step(1);
                takeScreenshots(host, options.screenshots, frame, warn);
                continue;
            }
            // A finger on a button does not tap the story at the same time.
            bool touching = false;
            for (const auto& touch : options.touches)
                touching = touching || touch.frame == frame || touch.frame + 1 == frame;
            // A touch at update 10 blocks story taps at 10 and 11, its press and its release. A
            // --tap-at for those updates is lost, while an automatic tap comes at 12 if the story
            // still waits. Without touches, automatic taps fall on every second update at most:
            // after one at 20 the next is at 22.
            const bool tap = !touching && (tapNext || options.tapAt.count(frame) != 0);
            // Releases go before presses. With touches at 10 and 11, update 11 lifts the first
            // finger before the second comes down, and both loops use the same touch number.
            for (const auto& touch : options.touches) {
                if (touch.frame + 1 == frame) host.touchEnded({touch.x, touch.y}, 1);
            }
            for (const auto& touch : options.touches) {
                if (touch.frame == frame) host.touchBegan({touch.x, touch.y}, 1);
            }
            // The press comes before the step and the release after the game's update, so the game
            // sees the finger down for one whole update.
            if (tap) host.touchBegan(tapPoint);
            host.step(1);
            AudioHelper::getInstance()->update();
            game.update(static_cast<float>(engine::HeadlessHost::kFrameTime));
            if (tap) host.touchEnded(tapPoint);
            // Waiting before the screenshots lets a shot show the state after the download, not
            // one that depends on transfer speed.
            awaitDownload(game, warn);
            takeScreenshots(host, options.screenshots, frame, warn);

            const int phase = game.gamePhase;
            if (phase != lastPhase) {
                emit("{\"f\": " + std::to_string(frame) + ", \"phase\": " + std::to_string(phase) + "}");
                lastPhase = phase;
            }
            // Breaking out keeps `frame` at the update in which the story ended, which the final
            // line reports.
            if (isEndPhase(phase) || leftStory) {
                ended = true;
                break;
            }
            // A finger that stays down counts once, so the reader never taps twice in a row.
            tapNext = options.tapOnWait && !tap &&
                      (phase == AdvGame::PHASE_PAGE_FEED || phase == AdvGame::PHASE_WAIT);
            // Runs after the end check, so nothing is answered in the update that ends the run.
            answerer.afterUpdate(game, host, frame);
        }
        // A loop that runs out leaves the counter one past the limit: with a limit of 100 it holds
        // 101, and the final line should say 100.
        if (!ended) frame = options.maxFrames;
        finalPhase = game.gamePhase;
        flags = "\"u\": " + flagObject(game.uFlag, AdvGame::kUFlagCount) +
                ", \"s\": " + flagObject(game.sFlag, AdvGame::kSFlagCount);
        // The trace callback refers to locals of this function, so it is dropped before the game
        // is torn down.
        game.setInstructionTrace({});
    }
    // leftStory also sets `ended`, so it is tested first; otherwise leaving the story would be
    // reported as "phase".
    emit("{\"f\": " + std::to_string(frame) + ", \"end\": \"" +
         (leftStory ? "scene"
          : ended   ? "phase"
                    : "max-frames") +
         "\", \"phase\": " + std::to_string(finalPhase) + ", " + flags + "}");
    host.director().reset();
    // The installed application is a local object, so the global pointer to it must be cleared
    // before the function returns.
    engine::Application::install(nullptr);
    engine::FileUtils::instance().setWritablePath(previousWritable);
    engine::FileUtils::instance().setSearchPaths(previousSearchPaths);
    // Leaving the story and reaching an end phase give the same result code; only the final line
    // tells them apart.
    return ended ? kRunEnded : kRunFrameLimit;
}

} // namespace scenario
