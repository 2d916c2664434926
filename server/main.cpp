// velmont-server: the reference game and content server.
#include "server/GameServer.h"
#include "server/Secrets.h"

#include <sys/stat.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The only state shared between the signal handler and the main loop. The handler just sets it,
// because very little else is allowed inside a signal handler; the shutdown itself runs on the
// main thread.
std::atomic<bool> stopRequested{false};
void onSignal(int) {
    stopRequested = true;
}

// The stream is a parameter because requested help goes to stdout, while the text after a mistake
// goes to stderr. The defaults named here are plain text and must be changed together with the
// values set in main.
void usage(FILE* out) {
    std::fprintf(out,
                 "usage: velmont-server [OPTIONS]\n"
                 "       velmont-server switch --db FILE NAME VALUE\n"
                 "\n"
                 "options:\n"
                 "  --host ADDR            address to listen on (default 127.0.0.1)\n"
                 "  --port N               port (default 8080; 0 picks a free one)\n"
                 "  --content DIR          content root served under /content/ (default content/demo)\n"
                 "  --master DIR           master data (default CONTENT/master)\n"
                 "  --db FILE              SQLite database (default velmont-server.sqlite)\n"
                 "  --secret-file FILE     key for take-over codes, created when missing (default DB.key)\n"
                 "  --max-body BYTES       largest request accepted (default 65536)\n"
                 "  --min-app-version N    raise condition 1 for older apps\n"
                 "  --data-version N       current data version (condition 2 for older data)\n"
                 "  --maintenance on|off   condition 3\n"
                 "  --unreachable on|off   condition 4: the game API answers 404\n"
                 "  --log                  log each request's method, path and status\n"
                 "\n"
                 "switch NAME: min_app_version, data_version, maintenance, unreachable; a running server\n"
                 "reads the switches for every request, so `switch` changes it at once.\n");
}

// Accepts 0 to 999999999, which fits a 32-bit int, and leaves `out` alone on failure. "12x" fails
// because parsing stops at the "x"; a number too large for long is clamped by strtol and then
// fails the upper limit. Empty text needs its own test, since strtol reports no error for it.
bool parseInt(const std::string& text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 999999999) return false;
    out = static_cast<int>(v);
    return true;
}

// The comma expressions store the flag first and then return true for "recognised", so "off" gives
// a true result with `out` false. Other spellings, "ON" included, return false and leave `out`
// unchanged.
bool parseOnOff(const std::string& text, bool& out) {
    if (text == "on" || text == "1" || text == "true") return out = true, true;
    if (text == "off" || text == "0" || text == "false") return out = false, true;
    return false;
}

// Reads the key file, or creates it (readable by its owner only).
bool loadSecret(const std::string& path, std::string& key, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        key = text.str();
        // The file is written with a final newline, which is not part of the key. Only trailing
        // line ends are removed; spaces stay and count towards the length.
        while (!key.empty() && (key.back() == '\n' || key.back() == '\r'))
            key.pop_back();
        if (key.size() < 16) {
            error = path + ": the key is too short";
            return false;
        }
        return true;
    }
    key = server::Secrets::randomHex(32);
    // With this mask the new file gets mode 0600. The mask has to be set before the stream opens,
    // because opening creates the file, and it is restored afterwards since it applies to the
    // whole process.
    mode_t old = umask(077);
    std::ofstream out(path, std::ios::binary);
    out << key << "\n";
    umask(old);
    if (!out) {
        error = "cannot write the key file " + path;
        return false;
    }
    return true;
}

// Takes the arguments after the word "switch", with --db allowed in any position. Returns 2 for a
// bad command line and 1 when the database fails, so scripts can tell them apart.
int runSwitch(const std::vector<std::string>& args) {
    std::string db, name, value;
    for (size_t i = 0; i < args.size(); ++i) {
        // A --db at the very end has no value and falls through to be taken as a name or value.
        if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (name.empty())
            name = args[i];
        else
            value = args[i];
    }
    int number = 0;
    bool flag = false;
    bool isFlag = name == "maintenance" || name == "unreachable";
    bool isNumber = name == "min_app_version" || name == "data_version";
    // Each kind of switch is checked with its own parser, and all of it before the database is
    // opened, so a mistyped command never touches the file.
    if (db.empty() || (!isFlag && !isNumber) || (isFlag && !parseOnOff(value, flag)) ||
        (isNumber && !parseInt(value, number))) {
        usage(stderr);
        return 2;
    }
    server::Database database;
    std::string error;
    if (!database.open(db, error)) {
        std::fprintf(stderr, "velmont-server: %s\n", error.c_str());
        return 1;
    }
    // On/off switches are stored as 1 or 0, numbers as given. The line printed below repeats the
    // word typed: "maintenance = on" for a stored 1.
    if (!database.setSwitch(name, isFlag ? (flag ? 1 : 0) : number)) {
        std::fprintf(stderr, "velmont-server: cannot write the switch\n");
        return 1;
    }
    std::printf("%s = %s\n", name.c_str(), value.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Recognised only as the first argument; anywhere later "switch" is a bad option.
    if (!args.empty() && args[0] == "switch") return runSwitch({args.begin() + 1, args.end()});

    server::ServerConfig config;
    config.port = 8080;
    config.contentRoot = "content/demo";
    config.databasePath = "velmont-server.sqlite";
    std::string secretFile;
    for (size_t i = 0; i < args.size(); ++i) {
        // A reference to this element, not to position i, so it still names the option in the
        // error message after `value` has moved on.
        const std::string& a = args[i];
        // Takes the next argument and advances i, so the loop does not read it again as an option.
        // It fails at the end of the list, but accepts any text, even one starting with "--".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        int n = 0;
        bool b = false;
        bool ok = true;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--host")
            ok = value(config.host);
        else if (a == "--port")
            ok = value(v) && parseInt(v, config.port) && config.port <= 65535;
        else if (a == "--content")
            ok = value(config.contentRoot);
        else if (a == "--master")
            ok = value(config.masterDir);
        else if (a == "--db")
            ok = value(config.databasePath);
        else if (a == "--secret-file")
            ok = value(secretFile);
        else if (a == "--max-body")
            ok = value(v) && parseInt(v, n) && n > 0, config.maxRequestBytes = static_cast<size_t>(n);
        else if (a == "--min-app-version")
            ok = value(v) && parseInt(v, n), config.minAppVersion = n;
        else if (a == "--data-version")
            ok = value(v) && parseInt(v, n), config.dataVersion = n;
        else if (a == "--maintenance")
            ok = value(v) && parseOnOff(v, b), config.maintenance = b;
        else if (a == "--unreachable")
            ok = value(v) && parseOnOff(v, b), config.unreachable = b;
        else if (a == "--log")
            config.logRequests = true;
        else
            ok = false;
        // Several branches store their number or flag even when parsing failed. That value is
        // never used, because this exit comes before the server is built.
        if (!ok) {
            std::fprintf(stderr, "velmont-server: bad option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    // Must wait until all options are read, as --db may come after others. "game.sqlite" gives
    // "game.sqlite.key"; an in-memory database gets no key file unless --secret-file names one.
    if (secretFile.empty() && config.databasePath != ":memory:") secretFile = config.databasePath + ".key";
    std::string error;
    if (!secretFile.empty() && !loadSecret(secretFile, config.secretKey, error)) {
        std::fprintf(stderr, "velmont-server: %s\n", error.c_str());
        return 1;
    }

    server::GameServer gameServer(config);
    if (!gameServer.start(error)) {
        std::fprintf(stderr, "velmont-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("velmont-server: game API %s, content %s\n", gameServer.appUrl().c_str(),
                gameServer.contUrl().c_str());
    // When stdout is a pipe or a file it is buffered, and the line would otherwise stay unseen
    // while the server runs.
    std::fflush(stdout);
    // Installed only after a successful start; until then either signal ends the process in the
    // default way.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The flag is polled, so stopping begins up to about 100 ms after the signal.
    while (!stopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gameServer.stop();
    return 0;
}
