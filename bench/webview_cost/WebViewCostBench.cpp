// What one web page costs: the start of the browser engine (private display,
// sandbox check, GTK, the helper processes) up to the first picture of a
// local page, later page loads, a picture of a full-screen page, and the
// memory the app and its helper processes hold with one page loaded.
//
//   DISPLAY= build/bench/webview_cost/webview_cost_bench
//
// Memory counters are kilobytes: RSS counts shared libraries in every
// process that maps them, PSS shares them out, so the PSS sum is what the
// page really adds to the machine.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/ui/WebView.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

struct Memory {
    long rssKb = 0;
    long pssKb = 0;
};

// Reads in chunks until nothing more comes, because files under /proc report no useful size
// beforehand. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// Takes the number after the first occurrence of the key: atol skips the blanks and stops at the
// unit, so "VmRSS:   5120 kB" gives 5120. A missing key or an unreadable file gives 0.
long field(const std::string& path, const std::string& key) {
    const std::string text = readFile(path);
    const size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + key.size());
}

Memory memoryOf(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    return {field(base + "/status", "VmRSS:"), field(base + "/smaps_rollup", "Pss:")};
}

// Every process below this one (helpers run inside sandbox wrappers).
std::set<pid_t> descendants() {
    // First a map from each process to its parent, then the tree below this process is collected
    // from it.
    std::map<pid_t, pid_t> parent;
    if (DIR* dir = opendir("/proc")) {
        while (dirent* entry = readdir(dir)) {
            // Names that are not numbers, such as "self", become 0 and are skipped.
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) continue;
            const std::string text = readFile("/proc/" + std::to_string(pid) + "/stat");
            // The process name stands in parentheses and may itself hold blanks or parentheses, so
            // the fields are counted from the last one: "812 (a (b) c) S 640" leaves "S 640",
            // state and parent.
            const size_t close = text.rfind(')');
            // A process that ended since the folder was listed reads as empty and is left out.
            if (close == std::string::npos) continue;
            std::istringstream rest(text.substr(close + 2));
            char state = 0;
            pid_t ppid = 0;
            rest >> state >> ppid;
            parent[pid] = ppid;
        }
        closedir(dir);
    }
    std::set<pid_t> out;
    bool grew = true;
    // Repeated until a pass adds nothing, since the map runs in order of pid and a child may have
    // a lower one than its parent. With 950 below this process and 900 below 950, the first pass
    // adds 950 and the second 900.
    while (grew) {
        grew = false;
        for (auto& [pid, ppid] : parent) {
            if ((ppid == getpid() || out.count(ppid)) && !out.count(pid)) {
                out.insert(pid);
                grew = true;
            }
        }
    }
    return out;
}

// Serves the test page from a thread of this process, so that no outside network affects the load
// times.
class Pages {
public:
    Pages() {
        server_.set_keep_alive_max_count(1); // no idle connection holds the stop
        server_.set_keep_alive_timeout(1);
        std::string body = "<html><head><meta name='viewport' content='width=device-width'></head>"
                           "<body style='margin:0;background:#f0e8e8;font:16px sans-serif'>";
        for (int i = 0; i < 40; ++i)
            body += "<p>News item " + std::to_string(i) + ": a line of text.</p>";
        body += "</body></html>";
        // The handler keeps its own copy of the body, as it runs after the constructor's local is
        // gone.
        server_.Get("/page", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "text/html");
        });
        // Bound before the thread starts, so the port the system picked is known to url().
        // Listening blocks, hence the thread.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~Pages() {
        // Stopping makes the listening call return; the thread must be joined before its object is
        // destroyed.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

struct World {
    Pages pages;
    HeadlessHost host;
    std::shared_ptr<Scene> scene = Scene::create();
    std::shared_ptr<WebView> view;
    // Counts finished and failed loads alike: reaching a count means that a load ended, not how.
    int reports = 0;

    World() {
        host.director().runWithScene(scene);
        host.step(1);
    }
    // The count is a running total since the view was made, not a number of new reports. Gives up
    // after 20 s.
    bool waitReports(int count) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (reports < count && std::chrono::steady_clock::now() < until) {
            host.step(1);
            std::this_thread::sleep_for(1ms);
        }
        return reports >= count;
    }
    bool waitPicture() {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < until) {
            host.step(1);
            // The centre of the 750 x 1334 view. The page's background #f0e8e8 has red 240 and
            // green 232, both over 200, so a bright pixel here means that the page is drawn.
            Color4B c = host.pixelAtDesign({375, 667});
            if (c.r > 200 && c.g > 200) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
};

// Made by the first benchmark and kept for the two after it, which therefore depend on the order
// of registration.
World* world = nullptr;

void BM_WebViewStartToFirstPicture(benchmark::State& state) {
    for (auto _ : state) {
        // Taken before the world exists, so the added memory includes the host and the page
        // server; the clock starts after them.
        const Memory before = memoryOf(getpid());
        world = new World();
        const auto start = std::chrono::steady_clock::now();
        world->view = WebView::create();
        if (!world->view->isAvailable()) {
            state.SkipWithError(world->view->startError().c_str());
            return;
        }
        world->view->setAnchorPoint({0.5f, 0.5f});
        world->view->setPosition(375, 667);
        world->view->setContentSize({750, 1334});
        world->scene->addChild(world->view);
        // Both callbacks are set before loadURL, so the first report cannot be missed.
        world->view->setOnDidFinishLoading([](WebView&, const std::string&) { ++world->reports; });
        world->view->setOnDidFailLoading([](WebView&, const std::string&) { ++world->reports; });
        const auto created = std::chrono::steady_clock::now();
        world->view->loadURL(world->pages.url());
        if (!world->waitReports(1)) state.SkipWithError("the page did not load");
        const auto loaded = std::chrono::steady_clock::now();
        if (!world->waitPicture()) state.SkipWithError("the page did not appear");
        const auto shown = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(500ms); // let the helpers settle
        world->host.step(1);

        auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        state.counters["engine_start_ms"] = ms(created - start);
        state.counters["first_load_ms"] = ms(loaded - created);
        // Counted from the start of the engine, so it contains the two times above: 300 ms, 200 ms
        // and 50 ms more until the picture give 550.
        state.counters["first_picture_ms"] = ms(shown - start);
        const Memory after = memoryOf(getpid());
        state.counters["app_rss_added_kb"] = static_cast<double>(after.rssKb - before.rssKb);
        state.counters["app_pss_kb"] = static_cast<double>(after.pssKb);
        long helperRss = 0, helperPss = 0;
        for (pid_t pid : descendants()) {
            const Memory m = memoryOf(pid);
            helperRss += m.rssKb;
            helperPss += m.pssKb;
            std::string name = readFile("/proc/" + std::to_string(pid) + "/comm");
            if (!name.empty() && name.back() == '\n') name.pop_back();
            std::fprintf(stderr, "helper %d %-18s rss %6ld kB  pss %6ld kB\n", static_cast<int>(pid),
                         name.c_str(), m.rssKb, m.pssKb);
        }
        state.counters["helpers_rss_kb"] = static_cast<double>(helperRss);
        state.counters["helpers_pss_kb"] = static_cast<double>(helperPss);
        // The helpers count in full, the app by its growth: from 40000 to 90000 with helpers of
        // 150000 gives 200000.
        state.counters["total_pss_added_kb"] = static_cast<double>(after.pssKb - before.pssKb + helperPss);
    }
}
// One iteration, as the engine's first start is what counts. Real time, because much of the work
// happens in other processes while this one sleeps.
BENCHMARK(BM_WebViewStartToFirstPicture)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A later load of the same page in the running engine.
void BM_WebViewLoadPage(benchmark::State& state) {
    // The world is null if the first benchmark was filtered out, and its view is unavailable if
    // the engine did not start.
    if (!world || !world->view->isAvailable()) {
        state.SkipWithError("no web view");
        return;
    }
    for (auto _ : state) {
        const int target = world->reports + 1;
        world->view->loadURL(world->pages.url());
        if (!world->waitReports(target)) state.SkipWithError("the page did not load");
    }
}
BENCHMARK(BM_WebViewLoadPage)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// One full-screen frame while the page changes every frame (its picture is
// taken again each time).
void BM_WebViewFrameWithChangingPage(benchmark::State& state) {
    if (!world || !world->view->isAvailable()) {
        state.SkipWithError("no web view");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // The first change goes to #e8f0e8, which differs from the page's own colour, so the first
        // frame has something new to show too.
        world->view->evaluateJS("document.body.style.background = '" +
                                std::string(n++ % 2 ? "#f0e8e8" : "#e8f0e8") + "';");
        // This wait is part of the measured time: each result includes at least 5 ms of it.
        std::this_thread::sleep_for(5ms); // the page's process paints
        world->host.step(1);
    }
}
BENCHMARK(BM_WebViewFrameWithChangingPage)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
