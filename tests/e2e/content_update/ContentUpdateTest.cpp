// The content update at start, end to end: `velmont --headless` against its
// in-process server, or against a separate velmont-server that is killed
// half way through an update and started again.
#include "engine/io/SettingsStore.h"
#include "engine/net/Manifest.h"
#include "engine/render/Image.h"
#include "tests/support/ProgramRun.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestName.h"
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::readWholeFile;
using testsupport::shellQuote;

const std::string kDemo = VELMONT_DEMO_CONTENT;

std::vector<std::string> traceLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

int countContaining(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const auto& line : lines) {
        n += line.find(part) != std::string::npos ? 1 : 0;
    }
    return n;
}

// The frame of the first line holding `part`; -1 when none.
long frameOf(const std::vector<std::string>& lines, const std::string& part) {
    static const std::regex frame(R"(^\{"f":(\d+))");
    for (const auto& line : lines) {
        std::smatch m;
        if (line.find(part) != std::string::npos && std::regex_search(line, m, frame)) {
            return std::stol(m[1]);
        }
    }
    return -1;
}

engine::Manifest manifestAt(const fs::path& path) {
    auto manifest = engine::Manifest::parse(readWholeFile(path));
    EXPECT_TRUE(manifest) << path;
    return manifest ? *manifest : engine::Manifest();
}

// A program started in the background through /bin/sh.
class Background {
public:
    Background(const std::string& command, const fs::path& out) {
        pid_ = ::fork();
        if (pid_ == 0) {
            // A simple command is exec'd, so that a kill reaches the program itself.
            const bool simple = command.find("&&") == std::string::npos;
            std::string line = (simple ? "exec " : "") + command + " >" + shellQuote(out.string()) + " 2>&1";
            ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Background() { kill(); }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // The exit code, or -1 when it had to be killed after `seconds`.
    int wait(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill();
        return -1;
    }

private:
    pid_t pid_ = -1;
};

class ContentUpdateE2E : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmont-update-e2e-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        shared_ = manifestAt(kDemo + "/server/manifest_a.json");
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(dir_);
        }
    }

    std::string app(const std::string& arguments) const {
        return "cd " + shellQuote(dir_.string()) + " && SDL_AUDIODRIVER=dummy " +
               shellQuote(VELMONT_APP_PATH) + " --headless " + arguments;
    }
    testsupport::ProgramResult run(const std::string& arguments) const {
        return testsupport::runCapturing(app(arguments), dir_);
    }
    int setting(const std::string& key) const {
        engine::SettingsStore store((dir_ / "data/settings.sqlite").string());
        return store.getInt(key, -1);
    }
    // Every asset of the shared content in the data folder, at its size.
    void expectSharedContentComplete() const {
        for (const auto& [path, asset] : shared_.assets()) {
            fs::path file = dir_ / "data/assets" / path;
            ASSERT_TRUE(fs::exists(file)) << path;
            EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(asset.size)) << path;
        }
        EXPECT_EQ(manifestAt(dir_ / "data/assets/manifest_a.json").version(), shared_.version());
    }

    fs::path dir_;
    engine::Manifest shared_;
};

// The number of gauge-coloured pixels along the gauge's middle row.
int gaugePixels(const fs::path& png) {
    auto image = engine::Image::load(png.string());
    if (!image) {
        ADD_FAILURE() << "no screenshot " << png;
        return -1;
    }
    const int row = image->height() - 420; // the gauge's centre, y up in the layout
    int count = 0;
    for (int x = 0; x < image->width(); ++x) {
        auto p = image->pixel(x, row);
        count += (p.r > 180 && p.g < 120 && p.b > 80 && p.b < 170) ? 1 : 0;
    }
    return count;
}

TEST_F(ContentUpdateE2E, AFreshDataFolderDownloadsTheSharedContentAndASecondStartNothing) {
    ASSERT_GT(shared_.assets().size(), 20u);
    auto first = run("--data-dir data --trace first.jsonl --until TitleScene --frames 4000 "
                     "--screenshot LoadingScene+2:g0.png --screenshot LoadingScene+40:g1.png");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    auto lines = traceLines(dir_ / "first.jsonl");
    const int updated = countContaining(lines, "\"download\":{\"event\":6");
    EXPECT_EQ(updated, static_cast<int>(shared_.assets().size())) << "one event per asset";
    EXPECT_EQ(countContaining(lines, "\"download\":{\"event\":8"), 1);
    EXPECT_GE(countContaining(lines, "\"download\":{\"event\":5"), updated);
    EXPECT_LT(frameOf(lines, "\"scene\":\"LoadingScene\""), frameOf(lines, "\"download\":{\"event\":6"));
    EXPECT_LT(frameOf(lines, "\"download\":{\"event\":8"), frameOf(lines, "\"scene\":\"TitleScene\""));
    expectSharedContentComplete();
    EXPECT_EQ(setting("data_version"), 1);
    EXPECT_EQ(setting("agreement_file_version"), 1);

    // The gauge moves: empty at first, part way, then full.
    const int g0 = gaugePixels(dir_ / "g0.png");
    const int g1 = gaugePixels(dir_ / "g1.png");
    EXPECT_LT(g0, 20);
    EXPECT_GT(g1, g0 + 20);

    auto second = run("--data-dir data --trace second.jsonl --until TitleScene --frames 4000");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    auto again = traceLines(dir_ / "second.jsonl");
    EXPECT_EQ(countContaining(again, "\"download\":{\"event\":6"), 0) << "nothing downloaded";
    EXPECT_EQ(countContaining(again, "\"download\":{\"event\":4"), 1) << "already up to date";
    EXPECT_GE(frameOf(again, "\"scene\":\"TitleScene\""), 0);
}

TEST_F(ContentUpdateE2E, EnteringTitleOneDownloadsItsFolder) {
    auto result = run("--data-dir data --trace trace.jsonl --start 5 --title 1 --until 5 --frames 6000");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto lines = traceLines(dir_ / "trace.jsonl");
    const long sub = frameOf(lines, "\"scene\":\"SubLoadingScene\",\"phase\":7");
    ASSERT_GE(sub, 0);
    EXPECT_GT(frameOf(lines, "\"phase\":5"), sub);
    auto title = manifestAt(kDemo + "/server/c001/manifest_a_001.json");
    ASSERT_FALSE(title.assets().empty());
    for (const auto& [path, asset] : title.assets()) {
        fs::path file = dir_ / "data/assets/c001" / path;
        ASSERT_TRUE(fs::exists(file)) << path;
        EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(asset.size)) << path;
    }
    EXPECT_EQ(manifestAt(dir_ / "data/assets/c001/manifest_a_001.json").version(), title.version());
}

TEST_F(ContentUpdateE2E, AHigherDataVersionOnTheServerSendsTheAppBackToUpdate) {
    // The loading scene stores version 1; then the server moves on, and the
    // next request of the start road hears condition 2.
    auto result = run("--data-dir data --trace trace.jsonl --start 5 --title 1 --frames 3000 "
                      "--switch LoadingScene+3:data_version=2 --answer 1:ok");
    auto lines = traceLines(dir_ / "trace.jsonl");
    const long box = frameOf(lines, "新しいデータでないと動作しません");
    ASSERT_GE(box, 0) << result.err;
    EXPECT_GE(frameOf(lines, "データをダウンロードします"), box);
    // Back to the content update (it is over before its fade-in is, so the
    // trace names no second scene): a new data-version request and check.
    EXPECT_EQ(countContaining(lines, "\"api\":\"masterData/dataVersion\""), 2);
    EXPECT_GT(frameOf(lines, "\"download\":{\"event\":4"), box);
    EXPECT_EQ(countContaining(lines, "\"download\":{\"event\":8"), 1) << "the first start downloaded";
    EXPECT_EQ(countContaining(lines, "\"download\":{\"event\":4"), 1) << "the second found it current";
    EXPECT_EQ(setting("data_version"), 2);
}

// A separate velmont-server with the demo content and a database in the
// scratch folder, on `port` (0: a free one, read from its banner).
struct SeparateServer {
    std::unique_ptr<Background> process;
    std::string appUrl, contUrl;
    int port = 0;
    std::string banner;

    bool start(const fs::path& dir, const std::string& name, int wantedPort,
               const std::string& options = "") {
        const std::string command =
            shellQuote(VELMONT_SERVER_PATH) + " --port " + std::to_string(wantedPort) + " --content " +
            shellQuote(kDemo + "/server") + " --db " + shellQuote((dir / "server.sqlite").string()) + options;
        const fs::path out = dir / (name + ".txt");
        process = std::make_unique<Background>(command, out);
        std::smatch m;
        const std::regex address(R"(game API (http://127\.0\.0\.1:(\d+)/application), content (\S+))");
        for (int i = 0; i < 500 && !std::regex_search(banner = readWholeFile(out), m, address); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!std::regex_search(banner, m, address)) return false;
        appUrl = m[1];
        port = std::stoi(m[2]);
        contUrl = m[3];
        return true;
    }
    std::string addresses() const { return " --app-url " + appUrl + " --cont-url " + contUrl; }
};

TEST_F(ContentUpdateE2E, AnUpdateCutOffHalfWayEndsCompleteOnTheNextStart) {
    SeparateServer server;
    ASSERT_TRUE(server.start(dir_, "server1", 0)) << server.banner;
    const int port = server.port;
    const std::string addresses = server.addresses();

    // The server goes down once the first assets have arrived.
    Background first(app("--data-dir data --trace first.jsonl --until TitleScene --frames 4000" + addresses),
                     dir_ / "app1.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (countContaining(traceLines(dir_ / "first.jsonl"), "\"download\":{\"event\":6") < 3 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    server.process->kill();
    EXPECT_EQ(first.wait(90), 0) << readWholeFile(dir_ / "app1.txt");
    auto cut = traceLines(dir_ / "first.jsonl");
    const int before = countContaining(cut, "\"download\":{\"event\":6");
    ASSERT_GE(before, 3);
    ASSERT_LT(before, static_cast<int>(shared_.assets().size())) << "the cut came too late to test anything";
    EXPECT_EQ(countContaining(cut, "\"download\":{\"event\":8"), 0);
    EXPECT_EQ(countContaining(cut, "\"download\":{\"event\":9"), 3) << "the first run and two retries";
    EXPECT_GE(frameOf(cut, "\"scene\":\"TitleScene\""), 0) << "the app goes on with what it has";
    EXPECT_FALSE(fs::exists(dir_ / "data/assets/text/agreement2.zip")) << "nothing half-updated in place";
    EXPECT_EQ(setting("agreement_file_version"), -1);

    // Started again at the same address: the next start fetches the rest.
    SeparateServer again;
    ASSERT_TRUE(again.start(dir_, "server2", port)) << again.banner;
    auto second = run("--data-dir data --trace second.jsonl --until TitleScene --frames 4000" + addresses);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    auto rest = traceLines(dir_ / "second.jsonl");
    EXPECT_EQ(countContaining(rest, "\"download\":{\"event\":8"), 1);
    EXPECT_LT(countContaining(rest, "\"download\":{\"event\":6"), static_cast<int>(shared_.assets().size()))
        << "what the first run verified is kept";
    expectSharedContentComplete();
    EXPECT_EQ(setting("agreement_file_version"), 1);
}

// A first start brings the content up to date, so that the next one asks
// the server its first question within a few frames, however large the
// content has grown.
class MaintenanceE2E : public ContentUpdateE2E {
protected:
    void SetUp() override {
        ContentUpdateE2E::SetUp();
        auto first = run("--data-dir data --trace first.jsonl --until TitleScene --frames 6000");
        ASSERT_EQ(first.exitCode, 0) << first.err;
    }
};

TEST_F(MaintenanceE2E, AMaintenanceSwitchShowsItsPageOverTheScene) {
    auto result = run("--data-dir data --trace trace.jsonl --start 5 --title 1 --frames 120 "
                      "--switch 1:maintenance=on --screenshot 100:page.png");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    auto lines = traceLines(dir_ / "trace.jsonl");
    const long condition = frameOf(lines, "\"condition\":3");
    ASSERT_GE(condition, 0) << result.err;
    EXPECT_GE(frameOf(lines, "\"web\":\"http://127.0.0.1:"), 0);
    const long page = frameOf(lines, "/Index/maintenance\",\"allowed\":true");
    EXPECT_GE(page, condition);
    EXPECT_GE(frameOf(lines, "/Index/maintenance\",\"ok\":true"), page);
    EXPECT_EQ(countContaining(lines, "\"box\""), 0) << "no box: the page says it";
    EXPECT_GE(frameOf(lines, "\"end\":0"), 120) << "the app waits on the page";
    // The page's light background covers the whole screen, the scene's labels included.
    auto shot = engine::Image::load((dir_ / "page.png").string());
    ASSERT_TRUE(shot);
    for (int y : {100, 600, 1014, 1300}) {
        EXPECT_GT(shot->pixel(720, y).r, 200) << y;
        EXPECT_GT(shot->pixel(720, y).g, 200) << y;
    }
    int whiteOfTheLabel = 0; // "ダウンロード終了!" is white, the page is not
    for (int x = 240; x < 510; ++x) {
        auto p = shot->pixel(x, 1334 - 320);
        whiteOfTheLabel += (p.r > 250 && p.g > 250 && p.b > 250) ? 1 : 0;
    }
    EXPECT_EQ(whiteOfTheLabel, 0);
}

// The page's own button asks for "flwk:exit": the app ends normally. Taps
// go down the middle of the page from under its text; those that miss the
// button land on the page's background and do nothing. Headless frames do
// not wait for the browser to handle a tap, so the cap leaves a loaded
// machine's browser many frames to answer; the app ends at the answer.
TEST_F(MaintenanceE2E, TheMaintenancePagesExitButtonEndsTheApp) {
    std::string taps;
    for (int i = 0; i < 12; ++i)
        taps += " --touch " + std::to_string(60 + 10 * i) + ":375," + std::to_string(1334 - 300 - 30 * i);
    auto result = run("--data-dir data --trace trace.jsonl --start 5 --title 1 --frames 3000 "
                      "--switch 1:maintenance=on" +
                      taps);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    auto lines = traceLines(dir_ / "trace.jsonl");
    const long page = frameOf(lines, "/Index/maintenance\",\"ok\":true");
    ASSERT_GE(page, 0) << result.err;
    ASSERT_LT(page, 60) << "the page must be up before the first tap";
    const long exit = frameOf(lines, "\"web\":\"flwk:exit\",\"allowed\":false");
    ASSERT_GE(exit, 60) << "no tap reached the button";
    // The browser answers taps in its own time: a later tap may ask again
    // before the app has ended, so the asks are not counted.
    const long end = frameOf(lines, "\"end\":0");
    EXPECT_GE(end, exit);
    EXPECT_LT(end, 3000) << "the app ended before the cap";
    EXPECT_EQ(countContaining(lines, "\"box\""), 0);
}

// Code 1 from a server that wants a newer app: its box, then the store page
// in the system browser (headless: recorded), then the app ends; the
// recorded address is the server's store page.
TEST_F(ContentUpdateE2E, AnAppTooOldOpensTheServersStorePageAndEnds) {
    SeparateServer server;
    ASSERT_TRUE(server.start(dir_, "server", 0, " --min-app-version 99999")) << server.banner;
    auto result = run("--data-dir data --trace trace.jsonl --frames 600 --answer 1:ok" + server.addresses());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    auto lines = traceLines(dir_ / "trace.jsonl");
    const long condition = frameOf(lines, "\"condition\":1");
    ASSERT_GE(condition, 0) << result.err;
    const long box = frameOf(lines, "新しいバージョンでないと動作しません");
    EXPECT_GE(box, condition);
    const long browser = frameOf(lines, "\"browser\":\"" + server.appUrl + "/index/store\"");
    EXPECT_GT(browser, box);
    const long end = frameOf(lines, "\"end\":0");
    EXPECT_GE(end, browser);
    EXPECT_LT(end, 600) << "the app ends by itself";
    EXPECT_EQ(countContaining(lines, "\"box\""), 1);

    httplib::Client client("127.0.0.1", server.port);
    auto page = client.Get("/application/index/store");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("新しいバージョンがあります"), std::string::npos);
}

} // namespace
