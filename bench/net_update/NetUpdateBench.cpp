// Updating 1,000 assets (200 MB) from a local server with the assets
// manager, against the curl program fetching the same files with the same
// number of parallel transfers; and the no-change check of a 10,000-asset manifest.
// The content is made in a temporary folder at start and removed at exit.
#include "engine/core/TaskQueue.h"
#include "engine/net/AssetsManager.h"
#include "engine/net/Manifest.h"
#include "engine/net/Sha256.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using Code = engine::AssetsManager::EventCode;

namespace {

constexpr int kAssets = 1000;
constexpr size_t kAssetBytes = 200 * 1000; // 200 MB in all
constexpr int kParallel = engine::AssetsManager::kDefaultMaxConcurrentTasks;
constexpr int kManyAssets = 10000;

// The served content and the server, made once for all benchmarks.
class Bench {
public:
    static Bench& get() {
        static Bench bench;
        return bench;
    }

    ~Bench() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }
    const fs::path& root() const { return root_; }
    const std::vector<std::string>& assetPaths() const { return paths_; }

    // A fresh storage and a packaged manifest at version 0.
    fs::path freshStorage(const std::string& name) {
        fs::path dir = root_ / name;
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir / "package");
        engine::Manifest m;
        m.setVersion("0");
        m.setPackageUrl(url("content/"));
        m.setRemoteManifestUrl(url("content/manifest.json"));
        m.setRemoteVersionUrl(url("content/version.json"));
        std::ofstream(dir / "package/manifest_a.json") << m.toJson();
        return dir;
    }

    // Storage that already holds its copy of a 10,000-asset manifest at the
    // served "big" version (the files themselves are not needed to find
    // that nothing changed).
    fs::path upToDateStorage() {
        fs::path dir = root_ / "current";
        fs::create_directories(dir / "storage");
        std::ofstream(dir / "storage/manifest_a.json") << bigManifest_;
        std::ofstream(dir / "package.json") << bigManifest_;
        return dir;
    }

private:
    Bench() {
        root_ = fs::temp_directory_path() / ("velmont-bench-net-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        std::string base(kAssetBytes + 4096, '\0');
        uint32_t x = 12345;
        for (char& c : base) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        engine::Manifest m;
        m.setVersion("1");
        for (int i = 0; i < kAssets; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "c%03d/images/bg/bg_%04d.png", i % 7 + 1, i);
            std::string body = base.substr(static_cast<size_t>(i) % 4096, kAssetBytes);
            m.addAsset(name, {static_cast<int64_t>(body.size()), engine::Sha256::hexOf(body)});
            files_["content/" + std::string(name)] = std::move(body);
            paths_.push_back(name);
        }
        m.setPackageUrl("http://127.0.0.1:" + std::string("PORT") + "/content/");
        manifest_ = m;

        engine::Manifest big;
        big.setVersion("big");
        std::string sha = engine::Sha256::hexOf("x");
        for (int i = 0; i < kManyAssets; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "c%03d/images/still/still_%05d.png", i % 20 + 1, i);
            big.addAsset(name, {1, sha});
        }

        server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server_.set_tcp_nodelay(true); // as production servers do; Nagle would add 40 ms stalls
        server_.Get(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            auto it = files_.find(req.matches[1]);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        manifest_.setPackageUrl(url("content/"));
        manifest_.setRemoteManifestUrl(url("content/manifest.json"));
        manifest_.setRemoteVersionUrl(url("content/version.json"));
        files_["content/manifest.json"] = manifest_.toJson();
        files_["content/version.json"] = manifest_.toVersionJson();
        big.setPackageUrl(url("big/"));
        big.setRemoteManifestUrl(url("big/manifest.json"));
        big.setRemoteVersionUrl(url("big/version.json"));
        bigManifest_ = big.toJson();
        files_["big/manifest.json"] = bigManifest_;
        files_["big/version.json"] = big.toVersionJson();
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    fs::path root_;
    std::map<std::string, std::string> files_;
    std::vector<std::string> paths_;
    engine::Manifest manifest_;
    std::string bigManifest_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Removes a run's output and lets the disk catch up outside the timing, so
// no case pays for the writes of the one before.
void settle(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    ::sync();
}

// Runs an update to its end; returns the last event's code.
Code runUpdate(engine::AssetsManager& manager) {
    bool done = false;
    Code last = Code::UpdateFailed;
    manager.addListener([&](const engine::AssetsManager::Event& e) {
        if (engine::AssetsManager::isTerminal(e.code)) {
            done = true;
            last = e.code;
        }
    });
    manager.update();
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!done && std::chrono::steady_clock::now() < until) {
        if (engine::TaskQueue::main().drain() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return last;
}

void BM_AssetsManagerUpdate(benchmark::State& state) {
    Bench& bench = Bench::get();
    for (auto _ : state) {
        state.PauseTiming();
        settle(bench.root() / "manager");
        fs::path dir = bench.freshStorage("manager");
        engine::AssetsManager manager((dir / "package/manifest_a.json").string(), (dir / "storage").string());
        manager.setMaxConcurrentTasks(kParallel);
        state.ResumeTiming();
        Code code = runUpdate(manager);
        if (code != Code::UpdateFinished) state.SkipWithError("the update did not finish");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kAssets * kAssetBytes));
    std::error_code ec;
    fs::remove_all(bench.root() / "manager", ec);
}

// The curl program fetching the same files, kParallel at a time (its
// --parallel mode: one multi handle, as the manager's client).
void BM_CurlTool(benchmark::State& state) {
    Bench& bench = Bench::get();
    if (::access("/usr/bin/curl", X_OK) != 0) {
        state.SkipWithError("no curl program");
        return;
    }
    fs::path config = bench.root() / "curl.config";
    fs::path out = bench.root() / "curl-tool";
    {
        std::ofstream c(config);
        for (const auto& p : bench.assetPaths()) {
            c << "url = \"" << bench.url("content/" + p) << "\"\noutput = \"" << (out / p).string() << "\"\n";
        }
    }
    std::string command = "curl --silent --fail --create-dirs --parallel --parallel-max " +
                          std::to_string(kParallel) + " --config '" + config.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        settle(out);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kAssets * kAssetBytes));
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::remove(config, ec);
}

void BM_NoChangeCheck10000(benchmark::State& state) {
    Bench& bench = Bench::get();
    fs::path dir = bench.upToDateStorage();
    for (auto _ : state) {
        engine::AssetsManager manager((dir / "package.json").string(), (dir / "storage").string());
        if (runUpdate(manager) != Code::AlreadyUpToDate) state.SkipWithError("not up to date");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace

// Single runs repeated, median reported: a shared machine's disk and CPU vary.
BENCHMARK(BM_AssetsManagerUpdate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseRealTime();
BENCHMARK(BM_CurlTool)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_NoChangeCheck10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->UseRealTime();

BENCHMARK_MAIN();
