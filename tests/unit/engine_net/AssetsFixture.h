/*
 * Gives an asset update test its own server, packaged manifest and storage folder, with helpers to
 * run an update and inspect what it left. A test publishes a version, runs a manager over the main
 * task queue until a terminal event, then compares the recorded events, the stored files and the
 * local version with what it expects. Managers built by makeManager share one event list, which
 * runUntilDone clears, so read it before the next run. Such a manager calls back into the fixture
 * and must not outlive it.
 */
#pragma once

#include "ContentServer.h"

#include "engine/io/FileUtils.h"
#include "engine/net/AssetsManager.h"
#include "engine/net/Manifest.h"
#include "engine/net/Sha256.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/TestName.h"
#include <unistd.h>

namespace nettest {

namespace fs = std::filesystem;
using Content = std::map<std::string, std::string>; // path -> bytes

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A content server, a packaged manifest and a storage folder in a fresh
// temporary folder.
class AssetsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Tasks left queued by an earlier test would otherwise run in this test's first drain.
        engine::TaskQueue::main().clear();
        root = fs::temp_directory_path() /
               ("velmont-assets-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(root);
        storage = root / "storage";
        packaged = root / "package" / "manifest_a.json";
        fs::create_directories(packaged.parent_path());
        engine::Manifest first;
        // Version 0 with no assets: a published version 1 differs from it, so the first update has
        // everything to fetch.
        first.setVersion("0");
        setUrls(first);
        std::ofstream(packaged) << first.toJson();
    }
    void TearDown() override { fs::remove_all(root); }

    void setUrls(engine::Manifest& m) {
        m.setPackageUrl(server.url(""));
        m.setRemoteManifestUrl(server.url("manifest.json"));
        m.setRemoteVersionUrl(server.url("version.json"));
    }

    static engine::Manifest manifestOf(const std::string& version, const Content& content) {
        engine::Manifest m;
        m.setVersion(version);
        for (const auto& [path, bytes] : content) {
            m.addAsset(path, {static_cast<int64_t>(bytes.size()), engine::Sha256::hexOf(bytes)});
        }
        return m;
    }

    // Puts a version on the server: its files, manifest and version file.
    void publish(const std::string& version, const Content& content) {
        // Files of the previous version go first, so a path that the new one drops answers 404:
        // after version 2, text/agreement2.zip can no longer be fetched.
        for (const auto& [path, bytes] : published)
            server.remove(path);
        engine::Manifest m = manifestOf(version, content);
        setUrls(m);
        for (const auto& [path, bytes] : content)
            server.put(path, bytes);
        server.put("manifest.json", m.toJson());
        server.put("version.json", m.toVersionJson());
        published = content;
    }

    std::unique_ptr<engine::AssetsManager> makeManager() {
        auto manager = std::make_unique<engine::AssetsManager>(packaged.string(), storage.string(), client);
        // The thread check is sticky: one event heard off the constructing thread leaves
        // onMainThread false for the rest of the test.
        manager->addListener([this](const engine::AssetsManager::Event& e) {
            events.push_back(e);
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        });
        return manager;
    }

    // AssetFailed is not in the list: a run that loses an asset still goes on to its closing
    // UpdateFailed.
    static bool isTerminal(engine::AssetsManager::EventCode code) {
        using C = engine::AssetsManager::EventCode;
        return code == C::NoLocalManifest || code == C::ManifestDownloadFailed ||
               code == C::ManifestParseFailed || code == C::AlreadyUpToDate || code == C::UpdateFinished ||
               code == C::UpdateFailed;
    }

    // Runs `start` and drains the main queue until a terminal event; returns
    // its code (or -1 on time-out).
    int runUntilDone(engine::AssetsManager& manager, bool retry = false) {
        events.clear();
        if (retry) {
            EXPECT_TRUE(manager.downloadFailedAssets());
        } else {
            manager.update();
        }
        // The terminal event can arrive while the worker is still winding down, and update()
        // during a run is ignored. The waits below let the caller start another run on the same
        // manager at once.
        bool done = drainUntil(
            [&] { return !events.empty() && engine::AssetsManager::isTerminal(events.back().code); },
            std::chrono::seconds(60));
        // Whatever the worker still had in flight has landed after this.
        drainUntil([&] { return !manager.isRunning(); });
        engine::TaskQueue::main().drain();
        return done ? static_cast<int>(events.back().code) : -1;
    }

    // A new manager for each call, so whatever a second update knows about the first comes from
    // the storage folder.
    int update() {
        auto manager = makeManager();
        return runUntilDone(*manager);
    }

    std::vector<int> codes() const {
        std::vector<int> out;
        for (const auto& e : events)
            out.push_back(static_cast<int>(e.code));
        return out;
    }

    // Gives the first match as a pointer into events; the next event or a clear makes it invalid.
    const engine::AssetsManager::Event* find(engine::AssetsManager::EventCode code,
                                             const std::string& asset) const {
        for (const auto& e : events) {
            if (e.code == code && e.assetId == asset) return &e;
        }
        return nullptr;
    }

    // The content files in the storage (not the manager's own files).
    Content storedContent() const {
        Content out;
        std::error_code ec;
        // Before the first install the storage folder may not exist; the error code then ends the
        // loop at once and the result is empty.
        for (auto it = fs::recursive_directory_iterator(storage, ec);
             !ec && it != fs::recursive_directory_iterator(); ++it) {
            std::string rel = fs::relative(it->path(), storage).generic_string();
            if (rel.rfind(".velmont-update", 0) == 0) {
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            if (rel == "manifest_a.json" || !it->is_regular_file()) continue;
            out[rel] = readFile(it->path());
        }
        return out;
    }

    // Reads the storage copy, not the packaged one: empty before the first finished update,
    // "damaged" when the file does not parse.
    std::string localVersion() const {
        auto text = engine::FileUtils::instance().readString((storage / "manifest_a.json").string());
        if (!text) return "";
        auto m = engine::Manifest::parse(*text);
        return m ? m->version() : "damaged";
    }

    ContentServer server;
    engine::HttpClient client;
    fs::path root, storage, packaged;
    Content published;
    std::vector<engine::AssetsManager::Event> events;
    std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = true;
};

} // namespace nettest
