/*
 * Passes the program's requests on to the desktop: a blocking message box, the clipboard, text
 * input and the opening of web addresses. The box's answer does not come back as a return value;
 * it is queued on the main task queue. An address goes through a check and a program lookup, then
 * through two forks and an exec, whose failure travels back over a pipe, so the caller gets one
 * result for the whole chain.
 */
#include "engine/backends/sdl/SdlServices.h"

#include "engine/core/ProgramPath.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/TaskQueue.h"

extern char** environ;

namespace engine {

namespace {

// Only async-signal-safe calls between fork and exec: the program may have
// other threads.
[[noreturn]] void execDetached(const char* path, char* const argv[], int errorPipe) {
    // The signal mask and ignored signals survive an exec, so without this reset the opener would
    // inherit whatever this program blocked or ignored.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaults, nullptr);
    sigaction(SIGCHLD, &defaults, nullptr);
    // If standard input was closed, the open may itself return descriptor 0; closing it then would
    // undo the redirection.
    if (int devnull = ::open("/dev/null", O_RDONLY); devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        if (devnull != STDIN_FILENO) ::close(devnull);
    }
    // The program's own files and sockets stay with the program.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < 4096; ++fd)
            if (fd != errorPipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::execve(path, argv, environ);
    // Saved first because the write may change errno.
    const int code = errno;
    [[maybe_unused]] ssize_t written = ::write(errorPipe, &code, sizeof code);
    ::_exit(127);
}

// Starts `path` with `argument` as its only argument, detached: a child
// starts a new session and forks the program, then ends, so the program is
// nobody's child here and outlives us. An exec failure comes back through
// a pipe that closes on a successful exec.
bool startDetached(const std::string& path, const std::string& argument, std::string& error) {
    // Copies made before the fork: argv needs writable strings, and allocating in the child is not
    // safe when other threads exist.
    std::string program = path;
    std::string arg = argument;
    char* argv[] = {program.data(), arg.data(), nullptr};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot start the opener: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        error = std::string("cannot start the opener: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int code = errno;
            [[maybe_unused]] ssize_t written = ::write(fds[1], &code, sizeof code);
            ::_exit(1);
        }
        // The middle process ends at once, which hands the grandchild to another parent. The
        // grandchild is in the new session without leading it, so it cannot gain a controlling
        // terminal by opening one.
        if (grandchild > 0) ::_exit(0);
        execDetached(program.c_str(), argv, fds[1]);
    }
    ::close(fds[1]);
    int status = 0;
    // Reaps the middle process so that it does not stay a zombie; its status is not used, as
    // errors come through the pipe.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int code = 0;
    ssize_t got = 0;
    do {
        got = ::read(fds[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    ::close(fds[0]);
    // A successful exec closes the pipe and the read returns 0; a failed second fork or exec
    // delivers a whole errno value.
    if (got == static_cast<ssize_t>(sizeof code)) {
        error = "cannot start the opener '" + path + "': " + std::strerror(code);
        return false;
    }
    return true;
}

} // namespace

void SdlServices::showMessageBox(const std::string& title, const std::string& message,
                                 const std::vector<std::string>& buttons, std::function<void(int)> onResult) {
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size() && i < 3; ++i) {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // With two buttons Return picks 0 and Escape picks 1; a single button gets both keys.
        if (i + 1 == buttons.size()) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, static_cast<int>(i), buttons[i].c_str()});
    }
    if (data.empty()) data.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"});
    SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION,    window_,     title.c_str(), message.c_str(),
                           static_cast<int>(data.size()), data.data(), nullptr};
    // Stays -1 when the box cannot be shown, so the callback still runs and can tell this from a
    // button index.
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        logError(std::string("cannot show a message box: ") + SDL_GetError() + " (" + title + ": " + message +
                 ")");
        pressed = -1;
    }
    if (onResult) TaskQueue::main().post([cb = std::move(onResult), pressed] { cb(pressed); });
}

void SdlServices::setClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) logWarning(std::string("clipboard: ") + SDL_GetError());
}

std::string SdlServices::clipboardText() const {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void SdlServices::startTextInput() {
    SDL_StartTextInput();
}
void SdlServices::stopTextInput() {
    SDL_StopTextInput();
}

bool SdlServices::openUrl(const std::string& url, std::string* error) {
    std::string why;
    // Reads `why` when called, so each failing step fills it in first.
    auto fail = [&] {
        logError("system browser: " + why);
        if (error) *error = why;
        return false;
    };
    if (!isBrowserAddress(url, &why)) return fail();
    // execve does not search PATH, so the name has to become a path before the fork.
    const std::optional<std::string> path = findProgram(opener_);
    if (!path) {
        why = "the opener '" + opener_ + "' was not found or cannot be run; cannot show " + url.substr(0, 64);
        return fail();
    }
    if (!startDetached(*path, url, why)) return fail();
    return true;
}

} // namespace engine
