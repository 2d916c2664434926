#pragma once

// The loading scenes against servers on loopback ports: the reference game
// server answers the data version; an in-memory content server (which can
// hold a file back or lack one) publishes manifests with relative addresses,
// as the demo's build does.
#include "SceneFixture.h"

#include "engine/net/Manifest.h"
#include "engine/net/Sha256.h"
#include "server/GameServer.h"
#include "src/net/Config.h"
#include "tests/unit/engine_io/ZipFixture.h"
#include "tests/unit/engine_net/ContentServer.h"

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace scenetest {

using Content = std::map<std::string, std::string>; // path -> bytes

inline std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LoadingFixture : public SceneFixture {
protected:
    static constexpr int kServerDataVersion = 7;

    void SetUp() override {
        SceneFixture::SetUp();
        // No warm-up page: a browser in the process keeps fontconfig's caches
        // past its clean-up at exit.
        WebViewFactory::setEnabled(false);
        fs::create_directories(dir_ / "server-root");
        server::ServerConfig config;
        config.contentRoot = (dir_ / "server-root").string();
        config.masterDir = sourceDir() + "/content/demo/master";
        config.secretKey = "loading-test-key-0123456789";
        config.dataVersion = kServerDataVersion;
        game_ = std::make_unique<server::GameServer>(config);
        std::string error;
        ASSERT_TRUE(game_->start(error)) << error;
        ASSERT_TRUE(Config::setAppUrl(game_->appUrl(), error)) << error;
        ASSERT_TRUE(Config::setContUrl(content_.url(""), error)) << error;
        NetAPI::setNetAPIErrorCallback([this](int code) { conditions_.push_back(code); });
        AppUtil::setChangeSceneHook([this](int phase, int) {
            changes_.push_back(phase);
            return false;
        });
        writeFirstManifest(dir_ / "packaged/manifest_a.json", "./");
    }

    void TearDown() override {
        host_->director().reset(); // the scene goes (and joins its worker) before the servers
        content_.release();
        game_->stop();
        Config::appUrl.clear();
        Config::contUrl.clear();
        WebViewFactory::setEnabled(true);
        SceneFixture::TearDown();
    }

    // What the app ships, or what the title scene hands a title: the
    // addresses and no assets.
    static void writeFirstManifest(const fs::path& path, const std::string& packageUrl,
                                   const std::string& name = "manifest_a.json",
                                   const std::string& versionName = "version_a.json") {
        engine::Manifest first;
        first.setVersion("bootstrap");
        first.setPackageUrl(packageUrl);
        first.setRemoteManifestUrl(packageUrl + name);
        first.setRemoteVersionUrl(packageUrl + versionName);
        fs::create_directories(path.parent_path());
        std::ofstream(path) << first.toJson();
    }

    // Publishes `content` as `version` under `prefix` ("" for the shared
    // content, "c001/" for a title), with relative addresses. Paths in
    // `missing` are listed but not served.
    void publish(const std::string& version, const Content& content, const std::string& prefix = "",
                 const std::string& name = "manifest_a.json",
                 const std::string& versionName = "version_a.json",
                 const std::vector<std::string>& missing = {}) {
        engine::Manifest manifest;
        manifest.setVersion(version);
        manifest.setPackageUrl(prefix.empty() ? "./" : prefix);
        manifest.setRemoteManifestUrl((prefix.empty() ? "./" : prefix) + name);
        manifest.setRemoteVersionUrl((prefix.empty() ? "./" : prefix) + versionName);
        for (const auto& [path, bytes] : content) {
            manifest.addAsset(path, {static_cast<int64_t>(bytes.size()), engine::Sha256::hexOf(bytes)});
            if (std::find(missing.begin(), missing.end(), path) == missing.end()) {
                content_.put(prefix + path, bytes);
            } else {
                content_.remove(prefix + path);
            }
        }
        content_.put(prefix + name, manifest.toJson());
        content_.put(prefix + versionName, manifest.toVersionJson());
    }

    // An agreement archive: the terms first, then the version file.
    std::string agreementArchive(const std::string& versionText) {
        fs::path zip = dir_ / "agreement.zip";
        fs::remove(zip);
        EXPECT_TRUE(zipfixture::writeZip(zip.string(), {{"text/agreement.txt", "利用規約\n第1条\n"},
                                                        {"text/agreement_version_a.txt", versionText}}));
        return readWhole(zip);
    }

    Content sharedContent(const std::string& agreementVersion = "3\n") {
        return {
            {"images/top/title.png", std::string(3000, 't')},
            {"scripts/common.bin", std::string(5000, 's')},
            {"sound/bgm/bgm_501.mp3", std::string(8000, 'm')},
            {"text/agreement2.zip", agreementArchive(agreementVersion)},
            {"text/bgmlist.txt", "501,朝\n"},
        };
    }

    std::unique_ptr<server::GameServer> game_;
    nettest::ContentServer content_;
    std::vector<int> conditions_;
    std::vector<int> changes_;
};

} // namespace scenetest
