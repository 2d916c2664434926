// Plays the demo chapter's three tickets in the window host with auto-play,
// each on a fresh stage as the story scene does, answering every choice with
// its first item (auto-play stops at choices); no server, no web view. bench/window_chapter/run.sh runs it
// under a virtual display and measures the process from outside; this program writes what the frame loop did
// (VELMONT_FRAME_STATS, see FrameStats).
//   window_chapter_bench --content ROOT --data-dir DIR [--software] [--max-frames N]
// The content folder is linked into the data folder, not copied, so that a
// start costs what the window and the first scene cost.
#include "engine/audio/SdlMixerAudioEngine.h"
#include "engine/backends/headless/HeadlessServices.h"
#include "engine/backends/sdl/SdlHost.h"
#include "engine/backends/sdl/SdlRendererPreload.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Tickets 1 to 3 of title 1, chapter 2, one after the other.
class TicketRunner : public engine::Node {
public:
    explicit TicketRunner(engine::Director& director) : director_(director) {}

    void onEnter() override {
        engine::Node::onEnter();
        scheduleUpdate();
        if (!game_) start(1);
    }

    void update(float dt) override {
        if (!game_) return;
        AudioHelper::getInstance()->update();
        game_->update(dt);
        game_->choose(0); // nothing outside a choice, and until it takes touches
        const int phase = game_->gamePhase;
        if (phase == AdvGame::PHASE_END || phase == AdvGame::PHASE_SAVE || phase == AdvGame::PHASE_ENDING) {
            if (ticket_ == 3) {
                director_.end();
                return;
            }
            start(ticket_ + 1);
        }
    }

private:
    void start(int ticket) {
        game_.reset();
        if (stage_) stage_->removeFromParent();
        stage_ = engine::Node::create();
        addChild(stage_);
        ticket_ = ticket;
        GlobalData& global = *GlobalData::getGlobalData();
        global.setTitleId(1);
        global.setChapterId(2);
        global.setTicketNo(ticket);
        game_ = std::make_unique<AdvGame>();
        const std::string cache = PlatformUtil::getCachePath();
        game_->setImgListFile(cache + "c001/text/bglist.txt", cache + "c001/text/chlist.txt");
        game_->setSndListFile(cache + "text/bgmlist.txt", cache + "text/selist.txt");
        game_->prepare(stage_.get(), AdvGame::KIND_CHAPTER);
        game_->setRandomSeed(1);
    }

    engine::Director& director_;
    std::shared_ptr<engine::Node> stage_;
    std::unique_ptr<AdvGame> game_;
    int ticket_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    std::string content, dataDir;
    bool software = false;
    long maxFrames = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--content" && v) {
            content = argv[++i];
        } else if (a == "--data-dir" && v) {
            dataDir = argv[++i];
        } else if (a == "--max-frames" && v) {
            maxFrames = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--software") {
            software = true;
        } else {
            std::fprintf(stderr, "usage: window_chapter_bench --content ROOT --data-dir DIR [--software] "
                                 "[--max-frames N]\n");
            return 2;
        }
    }
    // As the app program does: the GL driver loads beside the set-up below.
    engine::GlDriverPreload glPreload;
    if (engine::GlDriverPreload::wanted(software)) glPreload.start();
    namespace fs = std::filesystem;
    std::error_code ec;
    if (content.empty() || dataDir.empty() || !fs::is_directory(content, ec)) {
        std::fprintf(stderr, "window_chapter_bench: --content (a folder) and --data-dir are needed\n");
        return 2;
    }
    fs::create_directories(dataDir, ec);
    engine::FileUtils::instance().setWritablePath(dataDir + "/");
    engine::SettingsStore::openInstance(dataDir + "/settings.sqlite");
    engine::SettingsStore::instance().setBool("auto_play", true);
    const std::string cache = PlatformUtil::getCachePath();
    const fs::path link = fs::path(cache).parent_path();
    if (!fs::exists(link, ec)) fs::create_directory_symlink(fs::absolute(content), link, ec);
    if (ec) {
        std::fprintf(stderr, "window_chapter_bench: cannot link the content: %s\n", ec.message().c_str());
        return 2;
    }
    engine::FileUtils::instance().addSearchPath(cache, true);
    GlobalData::getGlobalData()->userInfo.nicknames[1] = "ユイ";

    engine::SdlHost::Options options;
    options.softwareRendering = software;
    options.maxFrames = static_cast<uint64_t>(maxFrames > 0 ? maxFrames : 0);
    engine::SdlHost host(options);
    std::string error;
    const bool opened = host.open(&error);
    glPreload.finish();
    if (!opened) {
        std::fprintf(stderr, "window_chapter_bench: no window: %s\n", error.c_str());
        return 3;
    }
    engine::AudioEngine::setInstance(std::make_unique<engine::SdlMixerAudioEngine>());
    // A message box (no server to reach) must not stop the loop: it is
    // recorded and left open.
    engine::HeadlessServices services;
    engine::HostServices::install(&services);

    auto scene = engine::Scene::create();
    auto runner = std::make_shared<TicketRunner>(host.director());
    scene->addChild(runner);
    host.director().runWithScene(scene);
    const uint64_t frames = host.run();
    const auto& textures = engine::TextureCache::instance();
    std::printf("window_chapter_bench: %s, %llu frames, %zu message boxes, %llu pictures decoded, %llu read "
                "again\n",
                host.rendererName().c_str(), static_cast<unsigned long long>(frames),
                services.dialogs().size(), static_cast<unsigned long long>(textures.decodeCount()),
                static_cast<unsigned long long>(engine::TextureCache::rereadCount()));
    host.director().reset();
    engine::HostServices::install(nullptr);
    return 0;
}
