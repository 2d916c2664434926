/*
 * Takes the app from its loading scene to a chosen phase and title without the title scene.
 * install hooks scene changes and adds a per-frame check; either can call begin, which starts a
 * chain of server requests where each reply handler starts the next step: registration or
 * agreement if needed, title list, login, title data. enterTitle then fills the global data and
 * opens the sub-loading scene, and the hook or the frame check sees the app on to the target.
 * state_ tells both which step is under way, and fail ends the app.
 */
#include "app/StartDriver.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "src/data/Chapter.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveData.h"
#include "src/net/ReceiveDataBodyAllData.h"
#include "src/net/ReceiveDataBodyGetTitleInfoList.h"
#include "src/net/ReceiveDataBodyLogin.h"
#include "src/net/ReceiveDataBodyRegister.h"
#include "src/net/ReceiveDataBodyUpdateAgreement.h"
#include "src/platform/NativeBridge.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/PlaceholderScene.h"

#include <algorithm>
#include <cstdio>

namespace {
// "taken over" and "unknown user" answers of the title list: the stored
// player is gone, so a new one is registered (once).
constexpr int kErrorUnknownUser = 3;
constexpr int kErrorTakenOver = 5;

// The id is padded to three digits, so 7 with the pattern c%03d/ gives c007/. The buffer cuts text
// off after 63 characters; the patterns used here stay below that for any int.
std::string formatted(const char* pattern, int id) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, id);
    return text;
}

GlobalData& global() {
    return *GlobalData::getGlobalData();
}

PlaceholderScene* runningPlaceholder() {
    return dynamic_cast<PlaceholderScene*>(engine::Director::instance().getRunningScene());
}
} // namespace

// The int's value is not used; its address is the key under which the frame update is scheduled
// and removed.
StartDriver::StartDriver(Target target) : target_(target), frameOwner_(std::make_shared<int>(0)) {}

StartDriver::~StartDriver() {
    life_.end();
    // The hook captures this, so it has to go before the object does.
    AppUtil::setChangeSceneHook(nullptr);
    if (engine::Director::isAlive())
        engine::Director::instance().getScheduler().unscheduleUpdate(frameOwner_.get());
}

void StartDriver::install() {
    AppUtil::setChangeSceneHook([this](int phase, int type) { return onChangeScene(phase, type); });
    engine::Director::instance().getScheduler().scheduleUpdate(
        frameOwner_.get(), frameOwner_, 0, [this](float) { onFrame(); }, false);
}

// True lets the change go ahead; false means the driver has taken it over.
bool StartDriver::onChangeScene(int phase, int type) {
    // The loading scene is done: the road to the target starts here instead
    // of at the title scene.
    if (state_ == State::WaitingForTitle && phase == GlobalData::PHASE_TITLE) {
        begin();
        return false;
    }
    // The title's content is current: go to the target itself, not through
    // the my page, whose own entry (first naming, the prologue's start)
    // would take the road over.
    if (state_ == State::SubLoading && phase == GlobalData::PHASE_MY_PAGE &&
        target_.phase != GlobalData::PHASE_MY_PAGE) {
        // Done is set first, so if the change asked for next comes through this hook, it passes
        // untouched.
        state_ = State::Done;
        AppUtil::changeScene(target_.phase, type);
        return false;
    }
    return true;
}

void StartDriver::onFrame() {
    const int phase = global().phase;
    PlaceholderScene* placeholder = runningPlaceholder();
    switch (state_) {
    case State::WaitingForTitle:
        // A loading scene that is only a placeholder never hands over.
        if (placeholder && placeholder->phase() == GlobalData::PHASE_LOADING) begin();
        break;
    case State::SubLoading:
        if (placeholder && placeholder->phase() == GlobalData::PHASE_SUB_LOADING) {
            // The placeholder does not bring content up to date; go on as the
            // sub-loading scene would.
            state_ = State::Done;
            AppUtil::changeScene(target_.phase, AppUtil::SCENE_CHANGE_FADE_BLACK);
        } else {
            auto* scene = engine::Director::instance().getRunningScene();
            // The phase counts only when the running scene bears the class name that belongs to
            // it; otherwise the change is still on its way and a later frame looks again.
            const bool settled = scene && scene->getName() == AppUtil::sceneClassName(phase);
            if (settled && phase != GlobalData::PHASE_SUB_LOADING && phase != target_.phase) {
                // The sub-loading scene goes to the my page or the story only.
                state_ = State::Done;
                AppUtil::changeScene(target_.phase, AppUtil::SCENE_CHANGE_FADE_BLACK);
            } else if (settled && phase == target_.phase) {
                state_ = State::Done;
            }
        }
        break;
    default: break;
    }
    // Also reached when the hook has set Done. The hook itself stays installed and lets changes
    // pass in this state.
    if (state_ == State::Done) {
        engine::Director::instance().getScheduler().unscheduleUpdate(frameOwner_.get());
    }
}

void StartDriver::begin() {
    engine::logInfo("--start " + std::to_string(target_.phase) + " --title " +
                    std::to_string(target_.titleId) +
                    ": registering, agreeing and loading without the title scene");
    // Each branch skips what is already settled: with a stored uid, agreement version 2 against
    // file version 3 asks for the agreement, while 3 against 3 goes straight to the titles.
    if (global().uid.empty()) {
        registerPlayer();
    } else if (global().agreementVersion < global().agreementFileVersion) {
        agree();
    } else {
        loadTitles();
    }
}

// This returns to its caller after asking the director to end, so a reply handler must return
// right after it or the chain would go on.
void StartDriver::fail(const std::string& why) {
    state_ = State::Failed;
    engine::logError("--start: " + why);
    engine::Director::instance().end();
}

void StartDriver::registerPlayer() {
    state_ = State::Registering;
    // loadTitles reads this to fail, rather than register again, when the new player gets no
    // session either. That keeps the two from calling each other without end.
    registered_ = true;
    auto body = std::make_shared<ReceiveDataBodyRegister>();
    life_.send([&] {
        NetAPI::regist(life_.bind([this, body](ReceiveData* data) {
            if (data->errorCode != 0) {
                fail("the server refused the registration (error " + std::to_string(data->errorCode) + ")");
                return;
            }
            if (auto* reply = data->getBody<ReceiveDataBodyRegister>()) *body = *reply;
            if (body->user.uid.empty()) {
                fail("the registration reply has no uid");
                return;
            }
            LocalSettings settings;
            settings.setUid(body->user.uid);
            settings.setAgreementVersion(body->agreementVersion);
            global().setUid(body->user.uid);
            global().setAgreementVersion(body->agreementVersion);
            // The version the server returned may still be behind the file's, so the need for the
            // agreement is decided again here.
            if (global().agreementVersion < global().agreementFileVersion) {
                agree();
            } else {
                loadTitles();
            }
        }),
                       platform::NativeBridge::getUUID(), "", global().agreementFileVersion);
    });
}

void StartDriver::agree() {
    state_ = State::Agreeing;
    life_.send([&] {
        NetAPI::updateAgreement(life_.bind([this](ReceiveData* data) {
            if (data->errorCode != 0) {
                fail("the server refused the agreement (error " + std::to_string(data->errorCode) + ")");
                return;
            }
            // Without a reply body the version just sent counts as agreed. The result is not
            // compared again, so a lower one does not repeat the request.
            int version = global().agreementFileVersion;
            if (auto* reply = data->getBody<ReceiveDataBodyUpdateAgreement>()) {
                version = reply->agreementVersion;
            }
            LocalSettings().setAgreementVersion(version);
            global().setAgreementVersion(version);
            loadTitles();
        }),
                                global().agreementFileVersion);
    });
}

void StartDriver::loadTitles() {
    state_ = State::LoadingTitles;
    life_.send([&] {
        NetAPI::getTitleInfoList(life_.bind([this](ReceiveData* data) {
            auto* reply = data->getBody<ReceiveDataBodyGetTitleInfoList>();
            const bool gone = data->errorCode == kErrorUnknownUser || data->errorCode == kErrorTakenOver;
            // Tested before the general error check, because errors 3 and 5 lead to a new
            // registration and not straight to a failure. A reply with error 0 but an empty
            // session id is treated the same way.
            if (gone || (reply && data->errorCode == 0 && reply->sessionId.empty())) {
                if (registered_) {
                    fail("the title list has no session for the player just registered");
                    return;
                }
                engine::logInfo(
                    "--start: the stored player is not known to the server; registering a new one");
                // Cleared in both places, so a registration that fails does not leave the dead uid
                // for a later run to start from.
                LocalSettings().setUid("");
                global().setUid("");
                registerPlayer();
                return;
            }
            if (data->errorCode != 0 || !reply) {
                fail("the server refused the title list (error " + std::to_string(data->errorCode) + ")");
                return;
            }
            global().titleMap = reply->titleMap;
            global().titleInfoList = reply->titleInfoList;
            global().helpMap = reply->helpMap;
            global().setSessionId(reply->sessionId);
            // The map counts from 0 while titles count from 1: title 3 is looked up under key 2.
            if (global().titleMap.find(target_.titleId - 1) == global().titleMap.end()) {
                fail("the server has no title " + std::to_string(target_.titleId));
                return;
            }
            logIn();
        }));
    });
}

void StartDriver::logIn() {
    state_ = State::LoggingIn;
    life_.send([&] {
        NetAPI::login(life_.bind([this](ReceiveData* data) {
            if (data->errorCode != 0) {
                fail("the server refused the login (error " + std::to_string(data->errorCode) + ")");
                return;
            }
            if (auto* reply = data->getBody<ReceiveDataBodyLogin>()) {
                // An empty session id keeps the one from the title list, and a login reply without
                // a body is not an error.
                if (!reply->sessionId.empty()) global().setSessionId(reply->sessionId);
                global().userInfo = reply->userInfo;
            }
            loadTitle();
        }));
    });
}

void StartDriver::loadTitle() {
    state_ = State::LoadingTitle;
    global().setTitleId(target_.titleId);
    life_.send([&] {
        NetAPI::getAllData(life_.bind([this](ReceiveData* data) {
            auto* reply = data->getBody<ReceiveDataBodyAllData>();
            if (data->errorCode != 0 || !reply) {
                fail("the server refused title " + std::to_string(target_.titleId) + "'s data (error " +
                     std::to_string(data->errorCode) + ")");
                return;
            }
            // This replaces the user info from the login as well. chapterMap has to be in place
            // before enterTitle, which looks the chapter up in it.
            GlobalData& g = global();
            g.chapterMap = reply->chapterMap;
            g.characterMap = reply->characterMap;
            g.userInfo = reply->userInfo;
            g.chapterInfoList = reply->chapterInfoList;
            g.stillInfoList = reply->stillInfoList;
            g.letterInfoList = reply->letterInfoList;
            g.eventInfoList = reply->eventInfoList;
            g.userFlagInfo = reply->userFlagInfo;
            enterTitle();
        }),
                           target_.titleId);
    });
}

void StartDriver::enterTitle() {
    GlobalData& g = global();
    const int title = target_.titleId;
    // With no chapter given, chapter 1 is set but not looked up; a chapter that was named has to
    // be in the map.
    const int chapter = target_.chapterId > 0 ? target_.chapterId : 1;
    g.setTitleId(title);
    g.setChapterId(chapter);
    g.setBranchNo(target_.branch > 0 ? target_.branch : 1);
    g.setCharacterId(0);
    g.setEventId(0);
    if (target_.chapterId > 0) {
        auto it = g.chapterMap.find(chapter - 1);
        if (it == g.chapterMap.end()) {
            fail("title " + std::to_string(title) + " has no chapter " + std::to_string(chapter));
            return;
        }
        // As the title scene's last-chapter button sets them.
        const Chapter& record = it->second;
        // Branches count from 1 and routes from 0: branch 1 reads tab_no[0], and a branch above
        // kRouteCount reads the last entry instead of running past the array.
        const int route = std::clamp(g.branchNo - 1, 0, Chapter::kRouteCount - 1);
        g.setCharacterId(record.character_id);
        g.setEventId(record.event_id);
        g.setMyPageTabNo(record.character_id == 0 ? 1 : 0);
        g.setStoryMapTabNo(record.tab_no[static_cast<size_t>(route)]);
    } else {
        g.setMyPageTabNo(0);
        g.setStoryMapTabNo(1);
    }
    if (target_.phase == GlobalData::PHASE_HELP_ITEM) {
        // The title's own help, as the my page opens it.
        g.setHelpId(GlobalData::getRootHelpId(title));
        g.setHelpItemReturnPhase(GlobalData::PHASE_MY_PAGE);
    }
    const std::string root = PlatformUtil::getCachePath();
    g.setSubLoadingSceneName(root + formatted("images/sub_loading/SubLoadingScene%03d.csb", title));
    g.setSubLoadingManifest(root + formatted("manifest/manifest_a_%03d.json", title));
    g.setSubLoadingAssets(root + formatted("c%03d/", title));
    const bool direct =
        target_.phase == GlobalData::PHASE_MY_PAGE || target_.phase == GlobalData::PHASE_STORY_PLAY;
    // The my page and the story can follow sub-loading directly. For another target the my page is
    // named here, and onChangeScene swaps that change for the target.
    g.setAfterSubLoadingPhase(direct ? target_.phase : GlobalData::PHASE_MY_PAGE);
    state_ = State::SubLoading;
    AppUtil::changeScene(GlobalData::PHASE_SUB_LOADING, AppUtil::SCENE_CHANGE_FADE_BLACK);
}
