/*
 * Plays story chapters ticket by ticket as a state machine that update() steps once a frame.
 * start() picks the ticket to resume from, requests its script and reports progress; update()
 * waits for both before prepareStage() builds an interpreter and playTick() runs it. At a script's
 * end onScriptEnd() either prepares the next ticket or reports the chapter's end, whose reply
 * opens the dialog that chooses the way on. The position is held in GlobalData (chapter, branch,
 * ticket) and in ticketIndex_, which must change together. downloadPending_ and requestPending_
 * hold the states back until the network has answered.
 */
#include "src/scenes/VelmontScene.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/net/Downloader.h"
#include "engine/render/ColorLayer.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/net/NetConnection.h"
#include "src/net/ReceiveDataBodyUpdateChapter.h"
#include "src/platform/InstallAttribution.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/ChapterDialogLayer.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"

#include <algorithm>
#include <cstdio>

namespace {

// Seconds per frame, which turns the cover's frame counts into action durations. The counters
// themselves count update() calls, so the two agree only at 60 updates a second.
constexpr float kFrame = 1.0f / 60;

// Pads to three digits, so title 7 gives "c007/". Even the longest int with its sign fits the 16
// characters.
std::string titleFolder(int titleId) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "c%03d/", titleId);
    return folder;
}

bool validRoute(int route) {
    return route >= 0 && route < Chapter::kRouteCount;
}

// A route without tickets has nothing to play (and a report of ticket 0
// would read as the chapter's end).
bool hasTickets(const Chapter& chapter, int route) {
    return validRoute(route) && chapter.route[static_cast<size_t>(route)][0] != 0;
}

// The script of a ticket ends at END; SAVE and ENDING stop the script for
// good too, so the scene treats all three as the end of the ticket.
bool scriptEnded(int phase) {
    return phase == AdvGame::PHASE_END || phase == AdvGame::PHASE_SAVE || phase == AdvGame::PHASE_ENDING;
}

// Null when the user has no record for this chapter and route. The pointer leads into the global
// list, so look the record up again after mergeProgress() has changed that list.
const ChapterInfo* findInfo(int chapterId, int route) {
    const GlobalData& global = *GlobalData::getGlobalData();
    const int index = global.getChapterInfoIndex(chapterId, route);
    return index < 0 ? nullptr : &global.chapterInfoList[static_cast<size_t>(index)];
}

} // namespace

std::shared_ptr<engine::Scene> VelmontScene::createScene() {
    auto scene = engine::Scene::create();
    scene->setName(kSceneName);
    scene->addChild(create());
    return scene;
}

std::shared_ptr<VelmontScene> VelmontScene::create() {
    auto layer = std::make_shared<VelmontScene>();
    layer->start();
    return layer;
}

// start() already reads local_ to choose the frame count and to skip the download and the report,
// so the flag and the hooks have to be in place before it runs.
std::shared_ptr<VelmontScene> VelmontScene::createLocal(LocalPlay hooks) {
    auto layer = std::make_shared<VelmontScene>();
    layer->local_ = true;
    layer->localHooks_ = std::move(hooks);
    layer->start();
    return layer;
}

VelmontScene::VelmontScene() {
    setName(kSceneName);
}

VelmontScene::~VelmontScene() {
    // A layer can be destroyed without passing through onExit(), and the callbacks bound to the
    // life hold this.
    life_.end();
    game_.reset(); // before the stage it built
}

// Title 3, chapter 12, ticket 4 gives "c003/scripts/chapter_12_04.bin". The same relative path
// serves for the cache file and for the address on the content server.
std::string VelmontScene::scriptPath(int titleId, int chapterId, int ticketNo) {
    char name[64];
    std::snprintf(name, sizeof name, "scripts/chapter_%02d_%02d.bin", chapterId, ticketNo);
    return titleFolder(titleId) + name;
}

// branchNo counts from 1, and 0 stands for the first route as well: 0 and 1 both give route 0, 2
// gives route 1. Code that stores a route therefore writes route + 1.
int VelmontScene::routeIndex() {
    const int branch = GlobalData::getGlobalData()->branchNo;
    const int route = branch == 0 ? 0 : branch - 1;
    return validRoute(route) ? route : -1;
}

const Chapter* VelmontScene::chapterRecord(int chapterId) {
    const GlobalData& global = *GlobalData::getGlobalData();
    auto it = global.chapterMap.find(Chapter::mapKey(chapterId));
    return it == global.chapterMap.end() ? nullptr : &it->second;
}

// `status` is a ticket id, and the list ends at the first 0 or at the end of the array. With
// tickets 11, 12, 13, 0 a status of 13 gives 2. `route` must be valid, as it is used as an index
// unchecked.
int VelmontScene::ticketPosition(const Chapter& chapter, int route, int status) {
    const auto& tickets = chapter.route[static_cast<size_t>(route)];
    for (size_t i = 0; i < tickets.size() && tickets[i] != 0; ++i) {
        if (tickets[i] == status) return static_cast<int>(i);
    }
    return 0; // not on the list: from the first ticket
}

// Follows the next links while the records have status 0 and stops at the first record whose
// status names a ticket. If chapter 5 has status 0 and leads to chapter 6, which has no entrance
// and status 12, the record of chapter 6 comes back. The reference leads into the global list or
// to the static empty record, which each call resets, so a caller that keeps the result must copy
// it.
const ChapterInfo& VelmontScene::getLastChapterInfo(int chapterId, int route) {
    static ChapterInfo empty;
    empty = ChapterInfo();
    empty.user_id = GlobalData::getGlobalData()->userInfo.user_id;
    const GlobalData& global = *GlobalData::getGlobalData();

    const ChapterInfo* last = nullptr;
    int c = chapterId;
    int r = route;
    // A chain never holds more links than there are chapters (master data
    // whose chapters lead round in a circle would otherwise loop for ever).
    for (size_t steps = 0; steps <= global.chapterMap.size(); ++steps) {
        last = findInfo(c, r);
        if (!last) return empty;
        if (last->status != 0) break;
        const Chapter* chapter = chapterRecord(c);
        if (!chapter || !validRoute(r)) break;
        const int next = chapter->next[static_cast<size_t>(r)];
        const int nextRoute = chapter->next_route[static_cast<size_t>(r)];
        // A next of 0 ends the chain. A following chapter that has its own entrance ends it too,
        // since the reader opens that one separately.
        if (next == 0) break;
        const Chapter* nextChapter = chapterRecord(next);
        if (!nextChapter || nextChapter->no_entrance == 0) break;
        c = next;
        r = nextRoute;
    }
    if (last && last->status != 0) return *last;
    const ChapterInfo* requested = findInfo(chapterId, route);
    return requested ? *requested : empty;
}

// --- start-up ---------------------------------------------------------------

void VelmontScene::start() {
    if (started_) return;
    started_ = true;
    state_ = STATE_PREPARING;
    frameCounter_ = local_ ? 1 : kPrepareFrames; // nothing to wait for in local play
    AudioHelper::getInstance()->stopBGM();

    downloader_ = std::make_unique<engine::Downloader>();
    // The success and error handlers use this, so they are bound to life_, which onExit() and the
    // destructor end.
    downloader_->onFileTaskSuccess =
        life_.bind([this](const engine::DownloadTask& task) { onDownloadSuccess(task); });
    downloader_->onTaskProgress = [](const engine::DownloadTask&, int64_t, int64_t, int64_t) {};
    downloader_->onTaskError = life_.bind(
        [this](const engine::DownloadTask& task, int code, int internalCode, const std::string& message) {
            onDownloadError(task, code, internalCode, message);
        });
    life_.cancelOnEnd(*downloader_);

    GlobalData& global = *GlobalData::getGlobalData();
    const int route = routeIndex();
    const Chapter* chapter = route < 0 ? nullptr : chapterRecord(global.chapterId);
    if (!chapter) {
        engine::logError("story: chapter " + std::to_string(global.chapterId) + " route " +
                         std::to_string(global.branchNo) +
                         " is not in the master data; back to the story map");
        goToStoryMap();
        return;
    }
    const ChapterInfo info = getLastChapterInfo(global.chapterId, route);
    // The global position has to follow the record, because the script path and the progress
    // report are built from it. A record with chapter id 0 names no chapter and leaves the
    // position alone.
    if (info.chapter_id != 0 && (info.chapter_id != global.chapterId || info.route != route)) {
        // Play resumes in a later chapter of the chain.
        global.setChapterId(info.chapter_id);
        global.setBranchNo(info.route + 1);
    }
    // Looked up again because the position may just have moved. hasTickets() also makes sure that
    // the list read below has a first ticket.
    const Chapter* playing = chapterRecord(global.chapterId);
    const int playingRoute = routeIndex();
    if (!playing || playingRoute < 0 || !hasTickets(*playing, playingRoute)) {
        engine::logError("story: chapter " + std::to_string(global.chapterId) + " has no tickets to play");
        goToStoryMap();
        return;
    }
    // With tickets 11, 12, 13 and status 12 the index is 1, the ticket id 12 and the ticket number
    // 2. Status 0 means nothing is in progress, so play starts at the first ticket.
    ticketIndex_ = info.status != 0 ? ticketPosition(*playing, playingRoute, info.status) : 0;
    const int ticket = playing->route[static_cast<size_t>(playingRoute)][static_cast<size_t>(ticketIndex_)];
    global.setTicketId(ticket);
    global.setTicketNo(ticketIndex_ + 1);

    const std::string root = PlatformUtil::getCachePath();
    const std::string folder = titleFolder(global.titleId);
    auto& files = engine::FileUtils::instance();
    if (!files.isDirectoryExist(root + folder + "scripts/"))
        files.createDirectory(root + folder + "scripts/");
    // The image lists belong to the title's folder, while the sound lists lie directly under the
    // cache root and are the same for every title.
    imageLists_[0] = root + folder + "text/bglist.txt";
    imageLists_[1] = root + folder + "text/chlist.txt";
    soundLists_[0] = root + "text/bgmlist.txt";
    soundLists_[1] = root + "text/selist.txt";

    // The order matters: downloadScript() needs the ticket number set above, and
    // readAheadOfTicket() looks at the downloadPending_ flag that downloadScript() sets.
    downloadScript();
    readAheadOfTicket();
    // times is 1 when the chapter is begun and 0 when it is resumed at a ticket, so a resumed
    // chapter does not count as another reading.
    sendProgress(global.chapterId, playingRoute, ticket, info.status == 0 ? 1 : 0, 0, 0, false);
}

void VelmontScene::downloadScript() {
    if (local_) return;
    const GlobalData& global = *GlobalData::getGlobalData();
    const std::string relative = scriptPath(global.titleId, global.chapterId, global.ticketNo);
    const std::string target = PlatformUtil::getCachePath() + relative;
    // A script found in the cache is played as it is; downloadPending_ then stays false and
    // update() has no download to wait for.
    if (engine::FileUtils::instance().isFileExist(target)) return;
    downloadPending_ = true;
    downloader_->createDownloadFileTask(Config::contUrl + "/" + NetConnection::escapePath(relative, true),
                                        target, relative);
}

// The stage is built frames later (after the scene change, the server's
// reply); the script's first picture decodes meanwhile.
void VelmontScene::readAheadOfTicket() {
    if (!downloadPending_) AdvGame::readAheadOfScript(AdvGame::KIND_CHAPTER, imageLists_[0], imageLists_[1]);
}

// Reports the position, or with chapterEnd the end of the chapter, and chooses the reply handler
// by that flag. Local play sends nothing: a ticket's report is dropped and the chapter's end
// leaves at once.
void VelmontScene::sendProgress(int chapterId, int route, int status, int times, int prevChapter,
                                int prevRoute, bool chapterEnd) {
    if (local_) {
        if (chapterEnd) leave(GlobalData::PHASE_STORY_MAP);
        return;
    }
    // Set before the request goes out, because the reply handler clears it; set afterwards, it
    // could overwrite a reply that had already come and block update() for good.
    requestPending_ = true;
    life_.send([&] {
        NetAPI::updateChapter(life_.bind([this, chapterEnd](ReceiveData* data) {
            if (chapterEnd) {
                onChapterEndReply(data);
            } else {
                onProgressReply(data);
            }
        }),
                              chapterId, route, status, times, prevChapter, prevRoute);
    });
}

void VelmontScene::onEnter() {
    engine::Layer::onEnter();
    scheduleUpdate();
}

void VelmontScene::onExit() {
    // Ended first, so that no reply or download works on a layer that is being taken down.
    life_.end();
    unscheduleUpdate();
    engine::Layer::onExit();
}

// --- the per-frame tick -----------------------------------------------------

void VelmontScene::update(float dt) {
    AppUtil::update(dt);
    switch (state_) {
    case STATE_PREPARING:
        // The counter stops at 1, so the wait for the network can last any time. From 60 it takes
        // 59 ticks to get there, which matches the 59 frames of the cover's fade-in: the old stage
        // is replaced when the screen is black.
        if (frameCounter_ > 1) --frameCounter_;
        if (frameCounter_ <= 1 && !downloadPending_ && !requestPending_) prepareStage();
        break;
    case STATE_PLAYING: playTick(dt); break;
    case STATE_TO_STORY_MAP:
        // requestPending_ is set while the chapter-end report is under way, so this branch waits
        // for the reply, which normally switches to the dialog. Setting the counter to 1 makes the
        // branch run once.
        if (frameCounter_ == 0 && !requestPending_) {
            frameCounter_ = 1;
            leave(GlobalData::getGlobalData()->eventId != 0 ? GlobalData::PHASE_EVENT_STORY_MAP
                                                            : GlobalData::PHASE_STORY_MAP);
        }
        break;
    case STATE_TO_MY_PAGE:
        if (frameCounter_ == 0 && !requestPending_) {
            frameCounter_ = 1;
            leave(GlobalData::PHASE_MY_PAGE);
        }
        break;
    default: break; // the dialog drives what follows, or the scene has left
    }
}

void VelmontScene::prepareStage() {
    const GlobalData& global = *GlobalData::getGlobalData();
    game_.reset(); // a fresh interpreter for every script, before its stage goes
    // This takes the old cover away too, so a new opaque one is added at once, above the stage and
    // the dialog, to hide the building of the stage.
    removeAllChildren();
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    cover_ = engine::ColorLayer::create(engine::Color4B{0, 0, 0, 255}, visible.width, visible.height);
    cover_->setPosition(director.getVisibleOrigin());
    addChild(cover_, kCoverDepth);

    game_ = std::make_unique<AdvGame>();
    // Lets the interpreter ask for a scene change in the middle of its update; the lambda may hold
    // this because the layer owns game_.
    game_->sceneChanger = [this](int phase) { leave(phase); };
    game_->setImgListFile(imageLists_[0], imageLists_[1]);
    game_->setSndListFile(soundLists_[0], soundLists_[1]);
    game_->prepare(this, AdvGame::KIND_CHAPTER);
    game_->clearUFlag();
    static_assert(UserFlagInfo::kFlagCount == AdvGame::kSFlagCount, "one story flag per slot");
    // The flags come from the last accepted reply, so the stage must not be built while a report
    // is pending: the script would start with the flags from before that reply.
    std::copy(global.userFlagInfo.sflags.begin(), global.userFlagInfo.sflags.end(), std::begin(game_->sFlag));
    // Written after clearUFlag(), so that the clearing cannot undo it.
    game_->uFlag[2] = global.ticketId;
    if (localHooks_.onTicket) localHooks_.onTicket(global.ticketNo);

    frameCounter_ = kCoverOutFrames;
    state_ = STATE_PLAYING;
    cover_->setVisible(true);
    cover_->setOpacity(255);
    cover_->runAction(engine::FadeOut::create(kCoverOutFrames * kFrame));
}

void VelmontScene::playTick(float dt) {
    // The story already runs while the cover fades out. After 20 ticks, a third of a second at
    // full rate, the cover is hidden whether or not its action has finished.
    if (frameCounter_ > 0) {
        --frameCounter_;
        if (frameCounter_ == 0 && cover_) cover_->setVisible(false);
    }
    if (!game_) return;
    game_->update(dt);
    // The update may have called leave() through sceneChanger; the state check keeps a script that
    // ends in the same tick from starting the next ticket after that.
    if (state_ == STATE_PLAYING && scriptEnded(game_->gamePhase)) onScriptEnd();
}

void VelmontScene::showCoverFadingIn() {
    if (!cover_) {
        const auto& director = engine::Director::instance();
        const engine::Size visible = director.getVisibleSize();
        cover_ = engine::ColorLayer::create(engine::Color4B{0, 0, 0, 255}, visible.width, visible.height);
        cover_->setPosition(director.getVisibleOrigin());
        addChild(cover_, kCoverDepth);
    }
    // A very short script can end while the fade-out is still running, and two fades would fight
    // over the opacity.
    cover_->stopAllActions();
    cover_->setVisible(true);
    cover_->setOpacity(0);
    cover_->runAction(engine::FadeIn::create(kCoverInFrames * kFrame));
}

// Goes to the next ticket of the route, else to the next chapter if that has no entrance and has
// tickets, else reports the chapter's end. With tickets 11, 12, 0 the end of index 0 leads to
// ticket 12, and the end of index 1 finds the 0 and looks at the next chapter.
void VelmontScene::onScriptEnd() {
    GlobalData& global = *GlobalData::getGlobalData();
    const int route = routeIndex();
    const Chapter* chapter = route < 0 ? nullptr : chapterRecord(global.chapterId);
    if (!chapter) {
        goToStoryMap();
        return;
    }
    const auto& tickets = chapter->route[static_cast<size_t>(route)];
    const size_t nextIndex = static_cast<size_t>(ticketIndex_) + 1;
    int times = 0;
    int prevChapter = 0;
    int prevRoute = 0;
    // A list that fills the whole array has no closing 0, hence the size check first.
    if (nextIndex < tickets.size() && tickets[nextIndex] != 0) {
        ticketIndex_ = static_cast<int>(nextIndex);
    } else {
        const int next = chapter->next[static_cast<size_t>(route)];
        const int nextRoute = chapter->next_route[static_cast<size_t>(route)];
        const Chapter* nextChapter = next == 0 ? nullptr : chapterRecord(next);
        if (!nextChapter || nextChapter->no_entrance == 0 || !hasTickets(*nextChapter, nextRoute)) {
            // Must come before sendProgress(): in local play that call runs leave(), and setting
            // the state afterwards would overwrite STATE_LEFT and leave a second time.
            state_ = STATE_TO_STORY_MAP;
            frameCounter_ = 0;
            sendProgress(global.chapterId, route, 0, 0, 0, 0, true);
            return;
        }
        // On into the next chapter without a break.
        prevChapter = global.chapterId;
        prevRoute = route;
        global.setChapterId(next);
        global.setBranchNo(nextRoute + 1);
        ticketIndex_ = 0;
        times = 1;
        // The reader may have been in the next chapter before. If its tickets are 21, 22, 23 and
        // the record says 22, play goes on at index 1 with times 0 instead of 1.
        if (const ChapterInfo* info = findInfo(next, nextRoute); info && info->status != 0) {
            ticketIndex_ = ticketPosition(*nextChapter, nextRoute, info->status);
            times = 0;
        }
    }
    // Read anew, since the chapter and the route may have changed above.
    const Chapter* playing = chapterRecord(global.chapterId);
    const int playingRoute = routeIndex();
    const int ticket = playing->route[static_cast<size_t>(playingRoute)][static_cast<size_t>(ticketIndex_)];
    state_ = STATE_PREPARING;
    frameCounter_ = kPrepareFrames;
    showCoverFadingIn();
    global.setTicketId(ticket);
    global.setTicketNo(ticketIndex_ + 1);
    downloadScript();
    readAheadOfTicket();
    sendProgress(global.chapterId, playingRoute, ticket, times, prevChapter, prevRoute, false);
}

// --- replies ----------------------------------------------------------------

// A reply with an error code carries empty records: merging them would wipe
// good user info and flags, so it changes nothing.
void VelmontScene::mergeProgress(ReceiveData* data) {
    if (!data || data->errorCode != 0) {
        if (data)
            engine::logWarning("story: progress report refused, error code " +
                               std::to_string(data->errorCode));
        return;
    }
    const auto* body = data->getBody<ReceiveDataBodyUpdateChapter>();
    if (!body) return;
    GlobalData& global = *GlobalData::getGlobalData();
    // User info and flags are replaced whole, while the chapter, still and letter lists are merged
    // into what is there.
    global.userInfo = body->userInfo;
    global.mergeChapterInfoList(body->chapterInfoList);
    global.mergeStillInfoList(body->stillInfoList);
    global.mergeLetterInfoList(body->letterInfoList);
    global.userFlagInfo = body->userFlagInfo;
}

// The pending flag is cleared for a refused report as well, so an error code does not stop the
// story.
void VelmontScene::onProgressReply(ReceiveData* data) {
    mergeProgress(data);
    requestPending_ = false;
}

// Merges first, because the dialog's kind and the prologue check below read the records that this
// reply brings.
void VelmontScene::onChapterEndReply(ReceiveData* data) {
    mergeProgress(data);
    GlobalData& global = *GlobalData::getGlobalData();
    // A global state that names no route counts as route 0 here, which keeps the indexes below
    // valid.
    const int route = std::max(routeIndex(), 0);
    const Chapter* chapter = chapterRecord(global.chapterId);
    const int next = chapter ? chapter->next[static_cast<size_t>(route)] : 0;
    const int nextRoute = chapter ? chapter->next_route[static_cast<size_t>(route)] : 0;
    const Chapter* nextChapter = next == 0 ? nullptr : chapterRecord(next);
    const bool nextHasProgress = next != 0 && findInfo(next, nextRoute) != nullptr;
    const int prologueEnd = GlobalData::getPrologueEndChapterId(global.titleId);
    const std::string kind =
        ChapterDialogLayer::kindFor(global.chapterId, prologueEnd, next, nextHasProgress);
    if (kind == ChapterDialogLayer::kKindPrologueEnd) {
        const ChapterInfo* info = findInfo(global.chapterId, route);
        // A count of 1 marks the first reading of the prologue, so reading it again with a higher
        // count does not report the tutorial once more.
        if (info && info->times == 1) {
            global.setStoryMapTabNo(2);
            platform::InstallAttribution::instance().trackTutorial();
        }
    }
    // The state has to change in the same call that clears requestPending_; otherwise the next
    // update() would leave for the story map beneath the dialog.
    state_ = STATE_DIALOG;
    requestPending_ = false;
    auto dialog = ChapterDialogLayer::create();
    addChild(dialog, kDialogDepth);
    dialog->disp(life_.bind([this](int result) { onDialogResult(result); }), kind, chapter, route,
                 nextChapter, nextRoute);
}

// Ok leads to the my page, next and continue to the following chapter, and anything else to the
// story map. The following chapter needs tickets and a progress record but, unlike in
// onScriptEnd(), may have its own entrance; without them the story map is the way out.
void VelmontScene::onDialogResult(int result) {
    GlobalData& global = *GlobalData::getGlobalData();
    if (result == ChapterDialogLayer::kOk) {
        state_ = STATE_TO_MY_PAGE;
        frameCounter_ = 0;
        requestPending_ = false;
        return;
    }
    if (result == ChapterDialogLayer::kNext || result == ChapterDialogLayer::kContinue) {
        const int route = std::max(routeIndex(), 0);
        const Chapter* chapter = chapterRecord(global.chapterId);
        const int next = chapter ? chapter->next[static_cast<size_t>(route)] : 0;
        const int nextRoute = chapter ? chapter->next_route[static_cast<size_t>(route)] : 0;
        const Chapter* nextChapter = next == 0 ? nullptr : chapterRecord(next);
        const ChapterInfo* info =
            nextChapter && hasTickets(*nextChapter, nextRoute) ? findInfo(next, nextRoute) : nullptr;
        if (info) {
            const int status = info->status;
            global.setChapterId(next);
            global.setBranchNo(nextRoute + 1);
            ticketIndex_ = status != 0 ? ticketPosition(*nextChapter, nextRoute, status) : 0;
            const int ticket =
                nextChapter->route[static_cast<size_t>(nextRoute)][static_cast<size_t>(ticketIndex_)];
            state_ = STATE_PREPARING;
            frameCounter_ = kPrepareFrames;
            showCoverFadingIn();
            global.setTicketId(ticket);
            global.setTicketNo(ticketIndex_ + 1);
            downloadScript();
            // No previous chapter is named, since the end of the last one was reported before the
            // dialog opened.
            sendProgress(next, nextRoute, ticket, status == 0 ? 1 : 0, 0, 0, false);
            return;
        }
    }
    goToStoryMap();
}

// Only sets the state, and the next update() leaves. start() calls this before the layer has been
// added to a scene, when a scene change would come too early.
void VelmontScene::goToStoryMap() {
    state_ = STATE_TO_STORY_MAP;
    frameCounter_ = 0;
    requestPending_ = false;
}

// The first call wins and later ones do nothing, so onOver runs at most once. It can run inside
// game_->update() by way of sceneChanger, so game_ must not be destroyed here.
void VelmontScene::leave(int phase) {
    if (state_ == STATE_LEFT) return;
    state_ = STATE_LEFT;
    AudioHelper::getInstance()->stopBGM();
    if (local_) {
        if (localHooks_.onOver) localHooks_.onOver();
        return;
    }
    AppUtil::changeScene(phase, AppUtil::SCENE_CHANGE_FADE_BLACK);
}

// --- the script download ----------------------------------------------------

void VelmontScene::onDownloadSuccess(const engine::DownloadTask&) {
    // The next update() in STATE_PREPARING sees the cleared flag and builds the stage.
    downloadPending_ = false;
}

void VelmontScene::onDownloadError(const engine::DownloadTask& task, int code, int internalCode,
                                   const std::string& message) {
    // The download stays pending: the story does not go on without its script.
    AppUtil::onDownloadError(task.identifier + ": " + message + " (" + std::to_string(code) + "/" +
                             std::to_string(internalCode) + ")");
}
