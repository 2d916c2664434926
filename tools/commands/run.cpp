// velmont-tool run: plays a compiled script on the interpreter and the
// headless host and prints a trace, one JSON object per line.
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"
#include "src/story/OpcodeMap.h"
#include "tools/ToolCommand.h"
#include "tools/scenario/ShiftJisCodec.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: velmont-tool run FILE.bin [--nickname TEXT] [--title N] [--sflag I=V]... [--uflag I=V]...\n"
    "                        [--text-speed N] [--auto] [--tap-at F]... [--tap-on-wait] [--choose I]...\n"
    "                        [--max-frames N] [--seed N]\n";

struct RunOptions {
    std::string file;
    std::optional<std::string> nickname;
    std::optional<int> title;
    std::vector<std::pair<int, int>> sflags;
    std::vector<std::pair<int, int>> uflags;
    std::optional<int> textSpeed;
    bool autoPlay = false;
    std::set<long> tapAt;
    bool tapOnWait = false;
    std::deque<int> choices;
    long maxFrames = 100000;
    uint32_t seed = 1;
};

bool parseLong(const std::string& text, long min, long max, long& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

bool parseFlag(const std::string& text, int maxIndex, std::pair<int, int>& out) {
    const auto eq = text.find('=');
    long index = 0;
    long value = 0;
    if (eq == std::string::npos || !parseLong(text.substr(0, eq), 0, maxIndex - 1, index) ||
        !parseLong(text.substr(eq + 1), INT_MIN, INT_MAX, value)) {
        return false;
    }
    out = {static_cast<int>(index), static_cast<int>(value)};
    return true;
}

// Returns an error message, empty when the arguments are fine.
std::string parseArgs(const std::vector<std::string>& args, RunOptions& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long n = 0;
        if (a == "--auto") {
            o.autoPlay = true;
        } else if (a == "--tap-on-wait") {
            o.tapOnWait = true;
        } else if (a == "--nickname") {
            if (!value(v)) return "--nickname needs a text";
            o.nickname = v;
        } else if (a == "--title") {
            if (!value(v) || !parseLong(v, 0, 999, n)) return "--title needs a number 0..999";
            o.title = static_cast<int>(n);
        } else if (a == "--sflag" || a == "--uflag") {
            const bool s = a == "--sflag";
            std::pair<int, int> flag;
            if (!value(v) || !parseFlag(v, s ? AdvGame::kSFlagCount : AdvGame::kUFlagCount, flag))
                return a + " needs INDEX=VALUE with INDEX 0.." +
                       std::to_string((s ? AdvGame::kSFlagCount : AdvGame::kUFlagCount) - 1);
            (s ? o.sflags : o.uflags).push_back(flag);
        } else if (a == "--text-speed") {
            if (!value(v) || !parseLong(v, 0, 255, n)) return "--text-speed needs a number 0..255";
            o.textSpeed = static_cast<int>(n);
        } else if (a == "--tap-at") {
            if (!value(v) || !parseLong(v, 1, LONG_MAX, n)) return "--tap-at needs an update number from 1";
            o.tapAt.insert(n);
        } else if (a == "--choose") {
            if (!value(v) || !parseLong(v, 0, INT_MAX, n)) return "--choose needs an item index from 0";
            o.choices.push_back(static_cast<int>(n));
        } else if (a == "--max-frames") {
            if (!value(v) || !parseLong(v, 1, LONG_MAX, n)) return "--max-frames needs a number from 1";
            o.maxFrames = n;
        } else if (a == "--seed") {
            if (!value(v) || !parseLong(v, 0, UINT32_MAX, n)) return "--seed needs a number";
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

std::string flagObject(const int* flags, int count) {
    std::string out = "{";
    bool first = true;
    for (int i = 0; i < count; ++i) {
        if (flags[i] == 0) continue;
        if (!first) out += ", ";
        first = false;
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
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool isEndPhase(int phase) {
    return phase == AdvGame::PHASE_END || phase == AdvGame::PHASE_SAVE || phase == AdvGame::PHASE_ENDING;
}

bool isChoicePhase(int phase) {
    return phase == AdvGame::PHASE_SELECT || phase == AdvGame::PHASE_SELECT3 ||
           phase == AdvGame::PHASE_MAPSEL;
}

int runScript(const std::vector<std::string>& args) {
    RunOptions o;
    if (const std::string error = parseArgs(args, o); !error.empty()) {
        std::fprintf(stderr, "velmont-tool run: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    auto bytes = engine::FileUtils::instance().readBytes(o.file);
    if (!bytes) {
        std::fprintf(stderr, "velmont-tool run: cannot read '%s'\n", o.file.c_str());
        return 1;
    }
    ScratchDirectory scratch;
    if (scratch.path().empty()) {
        std::fprintf(stderr, "velmont-tool run: cannot create a temporary folder\n");
        return 1;
    }
    engine::FileUtils::instance().setWritablePath(scratch.path() + "/");
    engine::SettingsStore::openInstance(scratch.path() + "/settings.sqlite");

    GlobalData& global = *GlobalData::getGlobalData();
    if (o.title) global.titleId = *o.title;
    if (o.nickname) global.userInfo.nicknames[global.titleId] = *o.nickname;

    engine::HeadlessHost::Options hostOptions;
    hostOptions.renderEveryFrame = false;
    engine::HeadlessHost host(hostOptions);
    auto scene = engine::Scene::create();
    host.director().runWithScene(scene);
    host.step(1); // the scene starts running

    long frame = 0;
    std::string line;
    {
        AdvGame game;
        game.prepare(scene.get(), AdvGame::KIND_CHAPTER);
        game.loadScriptBuffer(std::move(*bytes));
        game.setRandomSeed(o.seed);
        game.clearUFlag();
        for (auto [i, v] : o.uflags)
            game.uFlag[i] = v;
        for (auto [i, v] : o.sflags)
            game.sFlag[i] = v;
        if (o.textSpeed) {
            game.textSpeed = *o.textSpeed;
            game.msgCtrl.setSpeed(*o.textSpeed);
        }
        if (o.autoPlay) game.autoPlay = true;
        game.setInstructionTrace([&](int pc, int code, const std::vector<AdvGame::TraceOperand>& operands) {
            line = "{\"f\": " + std::to_string(frame) + ", \"pc\": " + std::to_string(pc) + ", \"op\": ";
            if (const OpcodeInfo* info = OpcodeMap::find(static_cast<uint8_t>(code))) {
                appendJsonString(line, std::string(info->name));
            } else {
                line += "\"?\", \"code\": " + std::to_string(code);
            }
            line += ", \"args\": [";
            for (size_t i = 0; i < operands.size(); ++i) {
                if (i) line += ", ";
                if (operands[i].isString) {
                    appendJsonString(line, scenario::ShiftJisCodec::toDisplayUtf8(operands[i].text));
                } else {
                    line += std::to_string(operands[i].number);
                }
            }
            line += "]}\n";
            std::fputs(line.c_str(), stdout);
        });

        const engine::Vec2 tapPoint(engine::Director::kDesignWidth / 2, engine::Director::kDesignHeight / 2);
        int lastPhase = game.gamePhase;
        bool tapNext = false;
        bool ended = false;
        for (frame = 1; frame <= o.maxFrames; ++frame) {
            const bool tap = tapNext || o.tapAt.count(frame) != 0;
            if (tap) host.touchBegan(tapPoint);
            host.step(1);
            AudioHelper::getInstance()->update();
            game.update(static_cast<float>(engine::HeadlessHost::kFrameTime));
            if (tap) host.touchEnded(tapPoint);

            const int phase = game.gamePhase;
            if (phase != lastPhase) {
                std::printf("{\"f\": %ld, \"phase\": %d}\n", frame, phase);
                lastPhase = phase;
            }
            if (isEndPhase(phase)) {
                ended = true;
                break;
            }
            // A finger that stays down counts once, so a reader never taps twice in a row.
            tapNext =
                o.tapOnWait && !tap && (phase == AdvGame::PHASE_PAGE_FEED || phase == AdvGame::PHASE_WAIT);
            if (isChoicePhase(phase) && !o.choices.empty()) {
                const int index = o.choices.front();
                o.choices.pop_front();
                if (!game.choose(index))
                    std::fprintf(stderr, "velmont-tool run: update %ld: the choice has no item %d\n", frame,
                                 index);
            }
        }
        if (!ended) frame = o.maxFrames;
        std::printf("{\"f\": %ld, \"end\": \"%s\", \"phase\": %d, \"u\": %s, \"s\": %s}\n", frame,
                    ended ? "phase" : "max-frames", game.gamePhase,
                    flagObject(game.uFlag, AdvGame::kUFlagCount).c_str(),
                    flagObject(game.sFlag, AdvGame::kSFlagCount).c_str());
        std::fflush(stdout);
        game.setInstructionTrace({});
        if (!ended) return 3;
    }
    return 0;
}

} // namespace

VELMONT_TOOL_COMMAND("run", "run FILE.bin [options]            play a script headless and print a trace",
                     runScript);
