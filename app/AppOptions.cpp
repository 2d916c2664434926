/*
 * Turns the argument list into an AppOptions, or into one error line naming the option. A table
 * maps each option that takes a value to a handler, which checks the value and writes it into the
 * options; timed options append ScriptedAction entries instead. Rules between options are checked
 * after the last argument, so the options may come in any order. The first failure ends the parse,
 * and the half-filled options are dropped. The remaining functions supply default paths and the
 * help text.
 */
#include "app/AppOptions.h"

#include "engine/backends/headless/InputScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Ten digits, so it fits a 32-bit long and stays under the length limit in parseLong.
constexpr long kMaxFrames = 1000000000L;
constexpr float kMaxCoordinate = 1e6f;
// Bounds what one --drag adds to the action list: a move for each frame plus the two end events,
// 3602 at most.
constexpr int kMaxDragFrames = 3600;

// Parses the whole text as a decimal number, both bounds included. `out` is written only on
// success, so a caller's default survives a bad value.
bool parseLong(std::string_view text, long min, long max, long& out) {
    // The length limit also refuses zero-padded numbers: twelve zeros and a 1 make 13 characters
    // and fail.
    if (text.empty() || text.size() > 12) return false;
    const std::string copy(text);
    // strtol sets errno on overflow but does not clear it, so a value left by an earlier call
    // would look like a failure.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(copy.c_str(), &end, 10);
    // `*end` must be the terminator: 12x stops at the x, and a lone minus sign converts nothing
    // and leaves `end` pointing at it.
    if (errno != 0 || *end != '\0' || value < min || value > max) return false;
    // strtol takes leading blanks and a '+'; a frame count does not.
    if (copy.front() != '-' && (copy.front() < '0' || copy.front() > '9')) return false;
    out = value;
    return true;
}

// The cast cannot lose anything, as min and max are ints and the value lies between them.
bool parseInt(std::string_view text, int min, int max, int& out) {
    long value = 0;
    if (!parseLong(text, min, max, value)) return false;
    out = static_cast<int>(value);
    return true;
}

// The float counterpart of parseLong, with `out` untouched on failure. 12.5, -3 and .5 pass; +5
// and a leading blank do not.
bool parseCoordinate(std::string_view text, float& out) {
    if (text.empty() || text.size() > 20) return false;
    const std::string copy(text);
    char* end = nullptr;
    const float value = std::strtof(copy.c_str(), &end);
    // strtof gives infinity on overflow and also reads words such as -inf and -nan, which start
    // with an allowed minus sign; the finite test refuses them.
    if (*end != '\0' || !std::isfinite(value) || std::fabs(value) > kMaxCoordinate) return false;
    if (copy.front() != '-' && copy.front() != '.' && (copy.front() < '0' || copy.front() > '9'))
        return false;
    out = value;
    return true;
}

// "X,Y" in design units.
bool parsePoint(std::string_view text, engine::Vec2& out) {
    // A second comma lands in the Y part and fails there: 1,2,3 leaves 2,3, which does not convert
    // whole. A bad Y can leave out.x already written, so `out` counts only when the result is
    // true.
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    return parseCoordinate(text.substr(0, comma), out.x) && parseCoordinate(text.substr(comma + 1), out.y);
}

// The comma operator stores the value and then yields true. Other spellings, ON included, leave
// `out` alone.
bool parseOnOff(std::string_view text, int& out) {
    if (text == "on" || text == "1" || text == "true") return out = 1, true;
    if (text == "off" || text == "0" || text == "false") return out = 0, true;
    return false;
}

// Borrows the SCENE+N grammar: the name with +0 added must parse as a frame mark. The reason for a
// refusal is dropped, as until() words its own message.
bool isSceneName(std::string_view name) {
    std::string ignored;
    return FrameMark::parse(std::string(name) + "+0", ignored).has_value();
}

// One pass over the arguments. It holds references, so the arguments, the options and the error
// text must outlive it. The handlers write straight into o_, and check() then judges the
// combination.
class Parser {
public:
    Parser(const std::vector<std::string>& args, AppOptions& options, std::string& error)
        : args_(args), o_(options), error_(error) {}

    bool run();

private:
    // Returns false so that a handler can report and give up in a single return statement.
    bool fail(const std::string& option, const std::string& why) {
        error_ = option + ": " + why;
        return false;
    }
    // Splits "F:REST" and parses F.
    bool framed(const std::string& option, const std::string& value, FrameMark& at, std::string& rest);
    bool onePoint(const std::string& option, const std::string& value);
    bool drag(const std::string& option, const std::string& value);
    bool key(const std::string& option, const std::string& value);
    bool text(const std::string& option, const std::string& value);
    bool lifecycle(const std::string& option, const std::string& value, ScriptedAction::Kind kind);
    bool screenshot(const std::string& option, const std::string& value);
    bool answer(const std::string& option, const std::string& value);
    bool serverSwitch(const std::string& option, const std::string& value);
    bool until(const std::string& option, const std::string& value);
    bool check();

    // Adds a touch event; key() and text() build theirs by hand because they carry no location.
    // The action's own kind stays at its default.
    void addInput(const FrameMark& at, engine::InputEvent::Kind kind, engine::Vec2 location) {
        ScriptedAction action;
        action.at = at;
        action.event.kind = kind;
        action.event.location = location;
        o_.actions.push_back(std::move(action));
    }

    const std::vector<std::string>& args_;
    AppOptions& o_;
    std::string& error_;
    // These flags record that an option appeared. The values alone cannot tell: firstTicket,
    // ticketCount and nickname have defaults of their own, and 0 is a valid branch.
    bool chapterGiven_ = false;
    bool firstGiven_ = false;
    bool ticketsGiven_ = false;
    bool nicknameGiven_ = false;
    bool contentGiven_ = false;
    bool branchGiven_ = false;
};

// Cuts at the first colon only, so the rest may hold more of them: 10:a:b gives the mark 10 and
// the rest a:b. `at` and `rest` are set only when the mark parses.
bool Parser::framed(const std::string& option, const std::string& value, FrameMark& at, std::string& rest) {
    const size_t colon = value.find(':');
    if (colon == std::string::npos) return fail(option, "'" + value + "' needs the form F:...");
    std::string why;
    auto mark = FrameMark::parse(std::string_view(value).substr(0, colon), why);
    if (!mark) return fail(option, why);
    at = *mark;
    rest = value.substr(colon + 1);
    return true;
}

bool Parser::onePoint(const std::string& option, const std::string& value) {
    FrameMark at;
    std::string rest;
    if (!framed(option, value, at, rest)) return false;
    engine::Vec2 point;
    if (!parsePoint(rest, point)) return fail(option, "'" + rest + "' is not a point X,Y in design units");
    // A tap: the finger goes down at F and up one frame later.
    addInput(at, engine::InputEvent::Kind::TouchBegan, point);
    addInput(at.plus(1), engine::InputEvent::Kind::TouchEnded, point);
    return true;
}

// Expands one drag into separate events: touch down at F, one move for each of the FRAMES that
// follow, and touch up in the frame of the last move.
bool Parser::drag(const std::string& option, const std::string& value) {
    FrameMark at;
    std::string rest;
    if (!framed(option, value, at, rest)) return false;
    const size_t first = rest.find(':');
    // Without a first colon `second` is npos too, so the single test below covers both.
    const size_t second = first == std::string::npos ? first : rest.find(':', first + 1);
    if (second == std::string::npos)
        return fail(option, "'" + value + "' needs the form F:X1,Y1:X2,Y2:FRAMES");
    engine::Vec2 from, to;
    int frames = 0;
    // With 0,0:100,50:4 the colons are at 3 and 10, so the middle part is the 6 characters from 4
    // on, which is 100,50.
    if (!parsePoint(std::string_view(rest).substr(0, first), from) ||
        !parsePoint(std::string_view(rest).substr(first + 1, second - first - 1), to)) {
        return fail(option, "'" + value + "': the two points must be X,Y in design units");
    }
    // At least 1, since the interpolation below divides by it.
    if (!parseInt(std::string_view(rest).substr(second + 1), 1, kMaxDragFrames, frames)) {
        return fail(option, "'" + value + "': FRAMES must be 1.." + std::to_string(kMaxDragFrames));
    }
    addInput(at, engine::InputEvent::Kind::TouchBegan, from);
    // From 0,0 to 100,50 in 4 frames the moves go to 25,12.5 then 50,25 then 75,37.5 then 100,50,
    // at F+1 to F+4.
    for (int i = 1; i <= frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        addInput(at.plus(static_cast<uint64_t>(i)), engine::InputEvent::Kind::TouchMoved,
                 {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    // Uses `to` itself, as the interpolated last point may be off by a rounding step. It is added
    // after the move of the same frame, so the list keeps move before release.
    addInput(at.plus(static_cast<uint64_t>(frames)), engine::InputEvent::Kind::TouchEnded, to);
    return true;
}

bool Parser::key(const std::string& option, const std::string& value) {
    FrameMark at;
    std::string rest;
    if (!framed(option, value, at, rest)) return false;
    const engine::KeyCode code = engine::keyCodeFromName(rest);
    // The names in the message are written out by hand and repeated in usage(), so a new key name
    // belongs in both.
    if (code == engine::KeyCode::Unknown) {
        return fail(option, "unknown key '" + rest + "' (back, menu, enter, space, backspace, tab, arrows)");
    }
    ScriptedAction action;
    action.at = at;
    action.event.kind = engine::InputEvent::Kind::Key;
    action.event.key = code;
    o_.actions.push_back(std::move(action));
    return true;
}

// The text is taken as it stands after the first colon, blanks and further colons included.
bool Parser::text(const std::string& option, const std::string& value) {
    FrameMark at;
    std::string rest;
    if (!framed(option, value, at, rest)) return false;
    if (rest.empty()) return fail(option, "no text after '" + at.toString() + ":'");
    ScriptedAction action;
    action.at = at;
    action.event.kind = engine::InputEvent::Kind::Text;
    action.event.text = rest;
    o_.actions.push_back(std::move(action));
    return true;
}

// Shared by --pause and --resume: the whole value is the mark, with no colon part, and `kind`
// tells the two apart.
bool Parser::lifecycle(const std::string& option, const std::string& value, ScriptedAction::Kind kind) {
    std::string why;
    auto at = FrameMark::parse(value, why);
    if (!at) return fail(option, why);
    ScriptedAction action;
    action.at = *at;
    action.kind = kind;
    o_.actions.push_back(std::move(action));
    return true;
}

bool Parser::screenshot(const std::string& option, const std::string& value) {
    FrameMark at;
    std::string rest;
    if (!framed(option, value, at, rest)) return false;
    // The size test comes first because size() - 4 would wrap for a very short string; 5 also
    // demands a character before the ending. The comparison is exact, so a.PNG is refused.
    if (rest.size() < 5 || rest.compare(rest.size() - 4, 4, ".png") != 0) {
        return fail(option, "'" + rest + "' is not a .png file name");
    }
    ScriptedAction action;
    action.at = at;
    action.kind = ScriptedAction::Kind::Screenshot;
    action.path = AppOptions::absolutePath(rest);
    o_.actions.push_back(std::move(action));
    return true;
}

// The words are tried before the number, and parseInt fills action.button only when the index is
// in range. A refused value adds no action.
bool Parser::answer(const std::string& option, const std::string& value) {
    FrameMark at;
    std::string rest;
    if (!framed(option, value, at, rest)) return false;
    ScriptedAction action;
    action.at = at;
    action.kind = ScriptedAction::Kind::Answer;
    if (rest == "ok") {
        action.answer = ScriptedAction::Answer::Ok;
    } else if (rest == "cancel") {
        action.answer = ScriptedAction::Answer::Cancel;
    } else if (parseInt(rest, 0, 2, action.button)) {
        action.answer = ScriptedAction::Answer::Index;
    } else {
        return fail(option, "'" + rest + "' is not ok, cancel or a button index 0..2");
    }
    o_.actions.push_back(std::move(action));
    return true;
}

// The name decides how the setting is read, and both forms end up in the same int: maintenance=on
// stores 1, data_version=12 stores 12. An unlisted name fails here, before the run starts.
bool Parser::serverSwitch(const std::string& option, const std::string& value) {
    FrameMark at;
    std::string rest;
    if (!framed(option, value, at, rest)) return false;
    const size_t equals = rest.find('=');
    if (equals == std::string::npos) return fail(option, "'" + rest + "' needs the form NAME=VALUE");
    ScriptedAction action;
    action.at = at;
    action.kind = ScriptedAction::Kind::Switch;
    action.name = rest.substr(0, equals);
    const std::string setting = rest.substr(equals + 1);
    if (action.name == "maintenance" || action.name == "unreachable") {
        if (!parseOnOff(setting, action.value))
            return fail(option, action.name + " is on or off, not '" + setting + "'");
    } else if (action.name == "data_version" || action.name == "min_app_version") {
        if (!parseInt(setting, 0, 999999999, action.value)) {
            return fail(option, action.name + " is a number 0..999999999, not '" + setting + "'");
        }
    } else {
        return fail(option, "unknown switch '" + action.name +
                                "' (maintenance, unreachable, data_version, min_app_version)");
    }
    o_.actions.push_back(std::move(action));
    return true;
}

// The phase number is tried first. Each branch clears the other target, so with --until given
// twice the last one counts and the two conditions are never both set.
bool Parser::until(const std::string& option, const std::string& value) {
    int phase = 0;
    if (parseInt(value, 1, 99, phase)) {
        o_.untilPhase = phase;
        o_.untilScene.clear();
        return true;
    }
    if (!isSceneName(value))
        return fail(option, "'" + value + "' is neither a scene class name nor a phase 1..99");
    o_.untilScene = value;
    o_.untilPhase = 0;
    return true;
}

// Builds the table of handlers, then walks the arguments from the first, so the list must not
// include the program's name. A repeated option with a single value overwrites the earlier one,
// while scripted actions add up.
bool Parser::run() {
    using Handler = std::function<bool(const std::string& option, const std::string& value)>;
    // This helper and the two after it make handlers for plain fields. The references they hold
    // point into o_ and not at locals, so they stay valid while the table is used. An empty path
    // stays empty, which is the field's default.
    auto path = [](std::string& target) {
        return [&target](const std::string& option, const std::string& value) {
            (void)option;
            target = AppOptions::absolutePath(value);
            return true;
        };
    };
    // `given` is passed only where check() must know that the option appeared, whatever its value.
    auto number = [this](int& target, int min, int max, bool* given = nullptr) {
        return [this, &target, min, max, given](const std::string& option, const std::string& value) {
            if (!parseInt(value, min, max, target)) {
                return fail(option, "'" + value + "' is not a number " + std::to_string(min) + ".." +
                                        std::to_string(max));
            }
            if (given) *given = true;
            return true;
        };
    };
    auto address = [this](std::string& target) {
        return [this, &target](const std::string& option, const std::string& value) {
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
                return fail(option, "'" + value + "' is not an http:// or https:// address");
            }
            target = value;
            return true;
        };
    };
    using Kind = ScriptedAction::Kind;
    // A new option with a value needs a row here and a line in usage(); the loop below finds it by
    // name.
    const std::map<std::string, Handler> withValue = {
        {"--frames",
         [this](const std::string& option, const std::string& value) {
             if (!parseLong(value, 1, kMaxFrames, o_.frames)) {
                 return fail(option, "'" + value + "' is not a number 1.." + std::to_string(kMaxFrames));
             }
             return true;
         }},
        {"--touch", [this](auto& option, auto& value) { return onePoint(option, value); }},
        {"--drag", [this](auto& option, auto& value) { return drag(option, value); }},
        {"--key", [this](auto& option, auto& value) { return key(option, value); }},
        {"--text", [this](auto& option, auto& value) { return text(option, value); }},
        {"--pause", [this](auto& option, auto& value) { return lifecycle(option, value, Kind::Pause); }},
        {"--resume", [this](auto& option, auto& value) { return lifecycle(option, value, Kind::Resume); }},
        {"--screenshot", [this](auto& option, auto& value) { return screenshot(option, value); }},
        {"--answer", [this](auto& option, auto& value) { return answer(option, value); }},
        {"--switch", [this](auto& option, auto& value) { return serverSwitch(option, value); }},
        {"--until", [this](auto& option, auto& value) { return until(option, value); }},
        {"--input", path(o_.inputFile)},
        {"--trace",
         [this](const std::string&, const std::string& value) {
             // A bare - means standard output and must not become the path of a file with that
             // name.
             o_.traceFile = value == "-" ? value : AppOptions::absolutePath(value);
             return true;
         }},
        {"--data-dir", path(o_.dataDir)},
        {"--server-db", path(o_.serverDb)},
        {"--server-content", path(o_.serverContent)},
        {"--packaged", path(o_.packagedContent)},
        {"--app-url", address(o_.appUrl)},
        {"--cont-url", address(o_.contUrl)},
        {"--start", number(o_.startPhase, 1, 99)},
        {"--title", number(o_.titleId, 1, 999)},
        {"--chapter", number(o_.chapterId, 1, 99, &chapterGiven_)},
        {"--branch", number(o_.branch, 0, 99, &branchGiven_)},
        {"--first", number(o_.firstTicket, 1, 99, &firstGiven_)},
        {"--tickets", number(o_.ticketCount, 1, 99, &ticketsGiven_)},
        {"--content",
         [this](const std::string&, const std::string& value) {
             o_.content = AppOptions::absolutePath(value);
             contentGiven_ = true;
             return true;
         }},
        {"--nickname",
         [this](const std::string& option, const std::string& value) {
             if (value.empty()) return fail(option, "the nickname is empty");
             o_.nickname = value;
             nicknameGiven_ = true;
             return true;
         }},
    };
    for (size_t i = 0; i < args_.size(); ++i) {
        // A copy, since the alias below rewrites it; errors about --max-frames therefore speak of
        // --frames.
        std::string option = args_[i];
        // The chapter player's old name of --frames.
        if (option == "--max-frames") option = "--frames";
        // Help ends the parse at once: later arguments are not looked at and check() is skipped,
        // but a mistake before it still fails first.
        if (option == "--help" || option == "-h") {
            o_.mode = AppOptions::Mode::Help;
            return true;
        }
        if (option == "--headless") {
            o_.headless = true;
            continue;
        }
        if (option == "--software") {
            o_.software = true;
            continue;
        }
        auto handler = withValue.find(option);
        if (handler == withValue.end()) return fail(option, "unknown option (see velmont --help)");
        if (i + 1 >= args_.size()) return fail(option, "needs a value");
        // The next argument is taken as the value whatever it looks like, so --trace - works, and
        // --input --headless names a file called --headless.
        if (!handler->second(option, args_[++i])) return false;
    }
    return check();
}

// Holds the rules that need the whole command line. The mode is settled first, since later tests
// depend on it.
bool Parser::check() {
    // --chapter without --start is the authors' chapter mode.
    if (chapterGiven_ && o_.startPhase == 0) {
        // With --start the mode stays App, and the options of the chapter mode fall into the
        // branch below and are refused.
        o_.mode = AppOptions::Mode::Chapter;
        if (o_.titleId == 0) o_.titleId = 1;
        if (branchGiven_) return fail("--branch", "belongs to --start");
    } else if (contentGiven_ || firstGiven_ || ticketsGiven_ || nicknameGiven_) {
        // Several may be misplaced at once; the message names the first in this order.
        return fail(contentGiven_   ? "--content"
                    : firstGiven_   ? "--first"
                    : ticketsGiven_ ? "--tickets"
                                    : "--nickname",
                    "belongs to the chapter mode (--chapter N --title N)");
    }
    // The table lets 1..99 through, and the narrower range is tested here to give a fitting
    // message: 2 is where a start begins, 18 does not exist, and 3 to 17 go on to the title test.
    if (o_.startPhase != 0) {
        if (o_.startPhase == 1 || o_.startPhase == 2) {
            return fail("--start", "phase " + std::to_string(o_.startPhase) +
                                       " is where every start begins; give 3..17");
        }
        if (o_.startPhase > 17) return fail("--start", "there is no phase " + std::to_string(o_.startPhase));
        if (o_.titleId == 0) return fail("--start", "needs --title T");
    } else if (o_.mode == AppOptions::Mode::App && o_.titleId != 0) {
        return fail("--title", "needs --start PHASE or --chapter N");
    }
    // True when exactly one of the two is empty. The message names the one that was given.
    if (o_.appUrl.empty() != o_.contUrl.empty()) {
        return fail(o_.appUrl.empty() ? "--cont-url" : "--app-url", "--app-url and --cont-url go together");
    }
    // The addresses are known to come as a pair by now, so appUrl alone tells whether another
    // server is used.
    if (!o_.appUrl.empty() && !o_.serverDb.empty())
        return fail("--server-db", "is for the in-process server only");
    // The switch test comes first, so --switch with --app-url gets its own message even without
    // --headless. Screenshots are the only kind allowed with a window.
    for (const auto& action : o_.actions) {
        if (action.kind == ScriptedAction::Kind::Switch && !o_.appUrl.empty()) {
            return fail("--switch", "sets a switch of the in-process server; not with --app-url");
        }
        if (!o_.headless && action.kind != ScriptedAction::Kind::Screenshot) {
            return fail("--touch, --drag, --key, --text, --pause, --resume, --answer, --switch",
                        "scripted input needs --headless");
        }
    }
    // The script file is judged by being named at all; it is not opened here.
    if (!o_.headless && !o_.inputFile.empty()) return fail("--input", "needs --headless");
    if (o_.mode == AppOptions::Mode::Chapter && (!o_.untilScene.empty() || o_.untilPhase != 0)) {
        return fail("--until", "is for the app, not the chapter mode");
    }
    return true;
}

} // namespace

// Parses into a local, so the caller gets either complete options or nullopt. `error` is written
// only on failure.
std::optional<AppOptions> AppOptions::parse(const std::vector<std::string>& args, std::string& error) {
    AppOptions options;
    Parser parser(args, options, error);
    if (!parser.run()) return std::nullopt;
    return options;
}

// Normalising works on the text of the path: the file need not exist and symbolic links are not
// followed, so /a/b/../c becomes /a/c. If the absolute path cannot be formed, the input comes back
// unchanged.
std::string AppOptions::absolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    return absolute.lexically_normal().string();
}

// The first variable that holds an absolute path wins, and an empty one counts as unset. The
// folder is only named here, not created.
std::string AppOptions::defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are to be ignored, as the base directory rules say.
    if (xdg && xdg[0] == '/') return absolutePath(std::string(xdg) + "/velmont");
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return absolutePath(std::string(home) + "/.local/share/velmont");
    return "";
}

// One literal joined from its lines, valid for the whole run. Its figures are written by hand:
// 18000 is kDefaultHeadlessFrames, 60 * 60 * 5, and has to change with it.
const char* AppOptions::usage() {
    return "usage: velmont [OPTIONS]                 the app, from the loading scene\n"
           "       velmont --start PHASE --title T [--chapter C --branch B] [OPTIONS]\n"
           "       velmont --chapter N --title N [--content ROOT --first N --tickets N --nickname TEXT]\n"
           "\n"
           "  --data-dir DIR          the app's data folder (default $XDG_DATA_HOME/velmont,\n"
           "                          else ~/.local/share/velmont)\n"
           "  --server-db FILE        database of the in-process server (default DATA/server.sqlite)\n"
           "  --server-content DIR    content root of the in-process server (default: the demo)\n"
           "  --packaged DIR          the content shipped with the app (default: the demo's)\n"
           "  --app-url URL --cont-url URL   use that server instead of the in-process one\n"
           "  --headless              no window: software drawing, scripted input, fixed frames\n"
           "  --software              window: draw with the software renderer\n"
           "  --frames N              end after N frames (headless default 18000)\n"
           "  --until SCENE|PHASE     end when that scene (class name) or phase is on screen\n"
           "  --trace FILE|-          JSON-lines trace (- for standard output)\n"
           "  --screenshot F:FILE.png write the frame F as PNG\n"
           "headless only (F is a frame number, or SCENE+N: N frames after SCENE came on screen):\n"
           "  --touch F:X,Y           a tap at design units X,Y (down at F, up at F+1)\n"
           "  --drag F:X1,Y1:X2,Y2:FRAMES\n"
           "  --key F:back            a key (back, menu, enter, space, backspace, tab, arrows)\n"
           "  --text F:TEXT           types into the focused edit box\n"
           "  --pause F, --resume F   the app goes to the background and comes back\n"
           "  --answer F:ok|cancel|N  answers the next message box from F on\n"
           "  --switch F:NAME=VALUE   in-process server switch: maintenance, unreachable (on|off),\n"
           "                          data_version, min_app_version (a number)\n"
           "  --input FILE            an input script (docs/hosts.md)\n"
           "Exit codes: 0 normal end, 1 the app could not start, 2 bad command line, 3 no display,\n"
           "4 --until not reached within the frames, 5 a screenshot could not be written,\n"
           "6 the --start road failed.\n";
}
