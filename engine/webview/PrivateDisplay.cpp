/*
 * Runs an Xvfb child process and learns its display number through a pipe. start() makes a
 * temporary folder with a cookie file, forks the server, and waits for the number to arrive before
 * it sets the name. A failure after that point or before it goes through stop(), which ends the
 * child if there is one and removes the file and folder. Both share pid_, dir_ and authFile_, so
 * each is set as soon as the thing it names exists.
 */
#include "engine/webview/PrivateDisplay.h"

#include "engine/core/ProgramPath.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace engine {

namespace {

// One entry of the X authority file format (big-endian lengths): any
// address, any display number, so the file works whichever number the
// server picks.
std::string authorityEntry(const unsigned char* cookie, size_t size) {
    // Appends a two-byte length, high byte first, and then the bytes: the 18-character protocol
    // name is preceded by 0x00 0x12. A value must stay below 65536 bytes for its length to fit.
    auto field = [](std::string& out, const std::string& value) {
        out.push_back(static_cast<char>((value.size() >> 8) & 0xff));
        out.push_back(static_cast<char>(value.size() & 0xff));
        out += value;
    };
    std::string out;
    out.push_back(static_cast<char>(0xff)); // FamilyWild
    out.push_back(static_cast<char>(0xff));
    field(out, "");
    field(out, "");
    field(out, "MIT-MAGIC-COOKIE-1");
    field(out, std::string(reinterpret_cast<const char*>(cookie), size));
    return out;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // A signal may interrupt the write before any byte is taken; that is retried, and a short
        // write goes on from `done`.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

PrivateDisplay::~PrivateDisplay() {
    stop();
}

bool PrivateDisplay::start(int timeoutMs, std::string* error, const Options& options) {
    // Lets an early return leave nothing behind: stop() copes with whatever part of the start has
    // been done, since it skips a missing child, file or folder.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        stop();
        return false;
    };
    // A second call keeps the running server, and its options are not looked at.
    if (running()) return true;
    const std::string xvfb = findProgram("Xvfb").value_or("");
    if (xvfb.empty()) return fail("no display, and Xvfb (Debian package xvfb) is not installed");

    char dirTemplate[] = "/tmp/velmont-display-XXXXXX";
    if (!::mkdtemp(dirTemplate))
        return fail(std::string("cannot make a folder for the display: ") + std::strerror(errno));
    // Recorded at once, so that a failure in the steps below still removes the folder.
    dir_ = dirTemplate;
    authFile_ = dir_ + "/Xauthority";
    unsigned char cookie[16];
    if (::getrandom(cookie, sizeof cookie, 0) != static_cast<ssize_t>(sizeof cookie))
        return fail("cannot make a display cookie");
    {
        // O_EXCL refuses a file that already exists, and mode 0600 keeps the cookie from other
        // users.
        int fd = ::open(authFile_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return fail(std::string("cannot write the display cookie: ") + std::strerror(errno));
        bool ok = writeAll(fd, authorityEntry(cookie, sizeof cookie));
        ::close(fd);
        if (!ok) return fail("cannot write the display cookie");
    }

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return fail(std::string("cannot start Xvfb: ") + std::strerror(errno));
    // Everything the child needs is prepared before fork (only
    // async-signal-safe calls between fork and exec).
    const std::string fdText = std::to_string(pipeFds[1]);
    std::vector<std::string> args = {xvfb,  "-displayfd", fdText, "-auth",        authFile_, "-nolisten",
                                     "tcp", "-screen",    "0",    options.screen, "-noreset"};
    if (!options.glx) {
        args.emplace_back("-extension");
        args.emplace_back("GLX");
    }
    // These pointers lead into the strings of `args`, which must not be changed or destroyed
    // before the fork. execv needs the null at the end.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (devNull >= 0) ::close(devNull);
        return fail(std::string("cannot start Xvfb: ") + std::strerror(errno));
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come, so a changed
        // parent id ends the child here. The kernel ties that signal to the thread that forked,
        // not to the whole process.
        if (::getppid() != parent) ::_exit(127);
        ::setpgid(0, 0); // Ctrl-C in a terminal goes to the app, which ends the server itself
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
        }
        // The app's own files and sockets (its server's among them) stay
        // with the app; only the write end stays open across exec.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::fcntl(pipeFds[1], F_SETFD, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // From here on stop() can end the child. The parent's write end is closed next; while it
    // stayed open, a server that exits early would not show as end of file, and the loop would
    // wait out the full timeout.
    pid_ = pid;
    ::close(pipeFds[1]);
    if (devNull >= 0) ::close(devNull);

    // The server writes its display number once it accepts clients.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool done = false;
    while (!done) {
        // The time left is worked out anew in each round, so interrupted polls and partial reads
        // do not stretch the total wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{pipeFds[0], POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[32];
        ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // The number may come in pieces: "1" and then "07\n" give "107" and the name ":107". The
        // newline marks it as complete.
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\n')
                done = true;
            else if (buf[i] >= '0' && buf[i] <= '9' && number.size() < 8)
                number.push_back(buf[i]);
        }
    }
    ::close(pipeFds[0]);
    // Without the newline the number may be cut short, so it is not used.
    if (!done || number.empty()) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped and its id may be given to another process, so stop() must
            // not signal it.
            pid_ = -1;
            return fail("Xvfb ended at start (status " + std::to_string(status) + ")");
        }
        return fail("Xvfb did not come up within " + std::to_string(timeoutMs) + " ms");
    }
    name_ = ":" + number;
    return true;
}

void PrivateDisplay::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Bounded: a server that ignores SIGTERM is killed after a second.
        bool ended = false;
        // 100 rounds of 10 ms make the one-second limit. ECHILD means there is no such child left
        // to wait for, which counts as ended.
        for (int i = 0; i < 100 && !ended; ++i) {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno == ECHILD))
                ended = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ::kill(pid_, SIGKILL);
            // SIGKILL cannot be ignored, so this wait has no limit; it also reaps the child so
            // that no zombie remains.
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    // The file goes first because rmdir removes only an empty folder. Clearing the paths
    // afterwards makes a repeated stop() harmless and lets start() begin anew.
    if (!authFile_.empty()) ::unlink(authFile_.c_str());
    if (!dir_.empty()) ::rmdir(dir_.c_str());
    authFile_.clear();
    dir_.clear();
    name_.clear();
}

} // namespace engine
