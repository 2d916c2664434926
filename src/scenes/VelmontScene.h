#pragma once

#include "engine/core/Layer.h"
#include "src/data/ChapterInfo.h"
#include "src/scenes/SceneLife.h"

#include <functional>
#include <memory>
#include <string>

class AdvGame;
class Chapter;
class ReceiveData;
namespace engine {
class ColorLayer;
class Downloader;
class Scene;
struct DownloadTask;
} // namespace engine

// The story play scene (phase 8): plays the chapter and route named in the
// global state ticket after ticket, fetching each ticket's script from the
// content server when the cache lacks it, reports progress to the game
// server, runs on into chapters that have no entrance of their own, and at
// the chapter's end shows the chapter dialog and leaves for the story map,
// the event story map or the my page. Main thread only.
class VelmontScene : public engine::Layer {
public:
    enum State {
        STATE_PREPARING = 0,
        STATE_PLAYING = 1,
        STATE_TO_STORY_MAP = 2,
        STATE_TO_MY_PAGE = 3,
        STATE_DIALOG = 4,
        STATE_LEFT = 5, // the scene change has been asked for
    };

    static constexpr int kCoverDepth = 30000;
    static constexpr int kDialogDepth = 100;
    static constexpr int kPrepareFrames = 60;
    static constexpr int kCoverOutFrames = 20;
    static constexpr int kCoverInFrames = 59;
    static constexpr const char* kSceneName = "VelmontScene";

    // The scene the phase table builds: an engine scene named "VelmontScene"
    // holding one VelmontScene layer.
    static std::shared_ptr<engine::Scene> createScene();
    static std::shared_ptr<VelmontScene> create();

    // Authors' play of a chapter from the files at hand: no game server, no
    // downloads, no dialog. `onTicket` hears each ticket's number as its
    // stage starts; `onOver` runs once when the chapter is over or the
    // reader leaves it (the settings panel's my page or story map).
    struct LocalPlay {
        std::function<void(int ticketNo)> onTicket;
        std::function<void()> onOver;
    };
    static std::shared_ptr<VelmontScene> createLocal(LocalPlay hooks);
    VelmontScene();
    ~VelmontScene() override;

    // The progress record play resumes from: the first chapter of the chain
    // of no-entrance chapters starting at (chapterId, route) that is in
    // progress, else the record of (chapterId, route) itself (a shared empty
    // record when the user has none).
    static const ChapterInfo& getLastChapterInfo(int chapterId, int route);
    // The relative path of the script of ticket number `ticketNo` (1-based).
    static std::string scriptPath(int titleId, int chapterId, int ticketNo);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    int state() const { return state_; }
    int frameCounter() const { return frameCounter_; }
    int ticketIndex() const { return ticketIndex_; }
    bool downloadPending() const { return downloadPending_; }
    bool requestPending() const { return requestPending_; }
    AdvGame* game() const { return game_.get(); }
    engine::ColorLayer* cover() const { return cover_.get(); }

private:
    void start();
    void startScript(int times, int prevChapter, int prevRoute);
    void downloadScript();
    void readAheadOfTicket();
    void sendProgress(int chapterId, int route, int status, int times, int prevChapter, int prevRoute,
                      bool chapterEnd);
    void prepareStage();
    void playTick(float dt);
    void onScriptEnd();
    void onProgressReply(ReceiveData* data);
    void onChapterEndReply(ReceiveData* data);
    void onDialogResult(int result);
    void leave(int phase);
    void showCoverFadingIn();
    void goToStoryMap();

    // The route index of the global state, or -1 when it names no route.
    static int routeIndex();
    static const Chapter* chapterRecord(int chapterId);
    // The position of `status` in the route's ticket list, or 0 when the
    // list does not hold it.
    static int ticketPosition(const Chapter& chapter, int route, int status);
    static void mergeProgress(ReceiveData* data);

    void onDownloadSuccess(const engine::DownloadTask& task);
    void onDownloadError(const engine::DownloadTask& task, int code, int internalCode,
                         const std::string& message);

    std::shared_ptr<engine::ColorLayer> cover_;
    int state_ = STATE_PREPARING;
    int frameCounter_ = kPrepareFrames;
    std::unique_ptr<AdvGame> game_;
    bool downloadPending_ = false;
    bool requestPending_ = false;
    int ticketIndex_ = 0;
    bool started_ = false;
    bool local_ = false;
    LocalPlay localHooks_;
    std::string imageLists_[2];
    std::string soundLists_[2];
    // Declared before life_: the life stops it on its end.
    std::unique_ptr<engine::Downloader> downloader_;
    SceneLife life_;
};
