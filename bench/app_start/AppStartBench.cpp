// What a start of the app costs: `velmont` run as a user runs it (the
// in-process server, the loading scene with its web view warm-up, the
// title), with the content already current (a data folder that an earlier
// run brought up to date). Measured from outside the process:
//
// - first_frame_ms: from the fork to the first frame's trace line (written
//   once the frame has been drawn and, in the window, presented);
// - title_ms: from the fork to the title scene on screen (its trace line,
//   written when the fade into it has ended);
// - app_cpu_ms: the CPU time of the app process (its threads, not its helpers);
// - app_peak_kb: the app process's peak RSS (the kernel's high-water mark);
// - all_peak_kb: the peak of the RSS summed over the app and every process
//   it started (the web view's helpers), sampled every 20 ms.
//
//   build/bench/app_start/app_start_bench [--benchmark_filter=Window]
//
// The window runs on a virtual display that the benchmark starts (Xvfb);
// the headless host draws only screenshots, so its first frame is not drawn.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/webview/PrivateDisplay.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::readWholeFile;

// The parent of every process and its RSS in kB.
struct ProcessInfo {
    pid_t parent = 0;
    long rssKb = 0;
};

// The whitespace-separated numbers of `text` from `at` on ("" or a
// non-number ends them).
std::vector<long> numbers(const std::string& text, size_t at = 0) {
    std::vector<long> out;
    std::istringstream in(text.substr(std::min(at, text.size())));
    for (std::string word; in >> word;) {
        long value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size()) break;
        out.push_back(value);
    }
    return out;
}

std::map<pid_t, ProcessInfo> processes() {
    std::map<pid_t, ProcessInfo> all;
    DIR* proc = ::opendir("/proc");
    if (!proc) return all;
    const long pageKb = ::sysconf(_SC_PAGESIZE) / 1024;
    while (dirent* entry = ::readdir(proc)) {
        const auto name = numbers(entry->d_name);
        if (name.size() != 1 || name[0] <= 0) continue;
        const auto pid = static_cast<pid_t>(name[0]);
        const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size()) continue;
        const auto parent = numbers(stat, close + 4); // past ") S "
        if (parent.empty()) continue;
        const auto pages = numbers(readWholeFile("/proc/" + std::to_string(pid) + "/statm"));
        all[pid] = {static_cast<pid_t>(parent[0]), pages.size() >= 2 ? pages[1] * pageKb : 0};
    }
    ::closedir(proc);
    return all;
}

// The RSS of `root` and of every process below it.
long treeRssKb(pid_t root) {
    const auto all = processes();
    long total = 0;
    for (const auto& [pid, info] : all) {
        for (pid_t at = pid; at > 1;) {
            if (at == root) {
                total += info.rssKb;
                break;
            }
            auto up = all.find(at);
            if (up == all.end()) break;
            at = up->second.parent;
        }
    }
    return total;
}

struct StartResult {
    bool ok = false;
    std::string error;
    double firstFrameMs = -1;
    double titleMs = -1;
    long appPeakKb = 0;
    long allPeakKb = 0;
    double appCpuMs = 0;
};

class AppStart {
public:
    static AppStart& instance() {
        static AppStart start;
        return start;
    }

    const std::string& error() const { return error_; }
    bool ready() const { return error_.empty(); }

    // One start, to the title scene or 60 s.
    StartResult run(bool window) {
        StartResult result;
        const fs::path trace = dir_ / "trace.jsonl";
        fs::remove(trace);
        std::vector<std::string> args = {VELMONT_APP_PATH, "--data-dir",   (dir_ / "data").string(),
                                         "--trace",        trace.string(), "--until",
                                         "TitleScene",     "--frames",     "3600"};
        if (!window) args.insert(args.begin() + 1, "--headless");
        if (window && !display_.running()) {
            result.error = "no virtual display: " + displayError_;
            return result;
        }
        const auto started = Clock::now();
        const pid_t pid = spawn(args, window);
        if (pid < 0) {
            result.error = "cannot start " + std::string(VELMONT_APP_PATH);
            return result;
        }
        auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); };
        int status = 0;
        rusage usage{};
        bool ended = false;
        double sampledAt = -1000;
        while (!ended) {
            if (ms() > 60000) {
                ::kill(pid, SIGKILL);
                ::wait4(pid, &status, 0, &usage);
                result.error = "the app did not reach the title within 60 s";
                return result;
            }
            if (ms() - sampledAt >= 20) { // a walk over /proc costs the machine too
                sampledAt = ms();
                result.allPeakKb = std::max(result.allPeakKb, treeRssKb(pid));
            }
            // Trace lines are flushed one by one.
            const std::string text = readWholeFile(trace.string());
            if (result.firstFrameMs < 0 && text.find("\"scene\":\"LoadingScene\"") != std::string::npos)
                result.firstFrameMs = ms();
            if (result.titleMs < 0 && text.find("\"scene\":\"TitleScene\"") != std::string::npos)
                result.titleMs = ms();
            ended = ::wait4(pid, &status, WNOHANG, &usage) == pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        result.appPeakKb = usage.ru_maxrss;
        auto msOf = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1000 + t.tv_usec / 1000.0;
        };
        result.appCpuMs = msOf(usage.ru_utime) + msOf(usage.ru_stime);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || result.titleMs < 0) {
            result.error = "the app ended with status " + std::to_string(status) + " before the title:\n" +
                           readWholeFile((dir_ / "app-err.txt").string());
            return result;
        }
        result.ok = true;
        return result;
    }

private:
    AppStart() {
        dir_ = fs::temp_directory_path() / ("velmont-start-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::PrivateDisplay::Options screen;
        screen.screen = "1024x1500x24";
        screen.glx = true;
        if (!display_.start(10000, &displayError_, screen)) display_.stop();
        // A first start downloads the shared content; the measured ones find it current.
        StartResult first = run(false);
        if (!first.ok) error_ = "the first start failed: " + first.error;
    }
    ~AppStart() {
        display_.stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    pid_t spawn(const std::vector<std::string>& args, bool window) {
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = (dir_ / "app-out.txt").string();
        const std::string err = (dir_ / "app-err.txt").string();
        const std::string display = display_.name();
        const std::string authority = display_.authorityFile();
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        if (window) {
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("XAUTHORITY", authority.c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    fs::path dir_;
    engine::PrivateDisplay display_;
    std::string displayError_;
    std::string error_;
};

void startToTitle(benchmark::State& state, bool window) {
    AppStart& start = AppStart::instance();
    if (!start.ready()) {
        state.SkipWithError(start.error().c_str());
        return;
    }
    double firstFrame = 0, cpu = 0, app = 0, all = 0;
    for (auto _ : state) {
        StartResult r = start.run(window);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        state.SetIterationTime(r.titleMs / 1000.0);
        firstFrame += r.firstFrameMs;
        cpu += r.appCpuMs;
        app = std::max(app, static_cast<double>(r.appPeakKb));
        all = std::max(all, static_cast<double>(r.allPeakKb));
    }
    state.counters["first_frame_ms"] = benchmark::Counter(firstFrame, benchmark::Counter::kAvgIterations);
    state.counters["app_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["app_peak_kb"] = app;
    state.counters["all_peak_kb"] = all;
}

void BM_StartToTitleWindow(benchmark::State& state) {
    startToTitle(state, true);
}
void BM_StartToTitleHeadless(benchmark::State& state) {
    startToTitle(state, false);
}

BENCHMARK(BM_StartToTitleWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartToTitleHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
