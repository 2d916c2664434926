/*
 * Runs the start-up sequence as a step machine driven by update(). The data version reply moves it
 * from waiting to received, two later frames start the content update, and the end of that update
 * sets the finished step. Meanwhile a warm-up page loads off screen, and the scene leaves only
 * when both the update and the page wait are over. The final step stores the versions and sound
 * switches before it asks for the title scene.
 */
#include "src/scenes/LoadingScene.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/net/Manifest.h"
#include "engine/render/Label.h"
#include "engine/ui/WebView.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveData.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AgreementVersion.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/ServerConditionHandler.h"
#include "src/scenes/WebViewFactory.h"
#include "src/story/AudioHelper.h"

namespace {
constexpr float kLabelFontSize = 32;
constexpr float kLabelOffsetY = -100;
constexpr float kSecondLabelOffsetY = 40;
constexpr int kLabelZ = 3;
constexpr int kLoadIconZ = 2;
constexpr float kLoadIconDrop = 300;
} // namespace

int LoadingScene::retryCount_ = 0;

void PageWait::begin() {
    // Clears the settled default. Until begin is called a PageWait counts as over, so a scene
    // without a page does not wait.
    settled_ = false;
    timedOut_ = false;
    waited_ = 0;
}

bool PageWait::tick(float dt) {
    // Time counts only while unsettled, so a page that settled in time can never be marked as
    // timed out later.
    if (!settled_) {
        waited_ += dt;
        if (waited_ >= kMaxSeconds) {
            settled_ = true;
            timedOut_ = true;
        }
    }
    return settled_;
}

std::shared_ptr<LoadingScene> LoadingScene::create() {
    auto scene = std::make_shared<LoadingScene>();
    scene->build();
    return scene;
}

// update_ is the last member declared, so life_ already exists when it is passed in, and update_
// is destroyed before the labels and gauge its callbacks use. Keep that order.
LoadingScene::LoadingScene()
    : update_(life_, retryCount_,
              {.onProgress = [this](const engine::AssetsManager::Event& event) { onProgress(event); },
               .onFinished = [this](ContentUpdate::Outcome outcome) { onUpdateFinished(outcome); }}) {
    setName("LoadingScene");
}

LoadingScene::~LoadingScene() {
    // Repeats what onExit does, for a scene destroyed without having been entered and left.
    life_.end();
    update_.stop();
}

void LoadingScene::build() {
    auto layout = engine::LayoutLoader::load(kLayout);
    std::shared_ptr<engine::Node> frame;
    std::shared_ptr<engine::Node> scale;
    if (layout) {
        addChild(layout.root);
        frame = layout.root->findChildByNameRecursive("research_gauge_frame");
        scale = layout.root->findChildByNameRecursive("research_gauge_scale");
        if (!scale) {
            engine::logError(std::string(kLayout) + ": no node research_gauge_scale");
        }
    } else {
        engine::logError(layout.error.toString());
    }
    auto win = engine::Director::instance().getWinSize();
    // Without a layout the scene itself is the parent. A null scale makes the gauge draw its
    // fallback bar around the given point.
    gauge_.build(layout ? *layout.root : static_cast<engine::Node&>(*this), scale,
                 engine::Vec2{win.width / 2, win.height / 3});
    // Without a frame node the labels follow the gauge's centre. If that centre is at y 400, the
    // first label sits at 300 and the second at 340.
    engine::Vec2 framePosition = frame ? frame->getPosition()
                                       : engine::Vec2{gauge_.rect().origin.x + gauge_.rect().size.width / 2,
                                                      gauge_.rect().origin.y + gauge_.rect().size.height / 2};

    firstLabel_ = engine::Label::createWithTTF(kCheckingText, kFont, kLabelFontSize);
    firstLabel_->setTextColor(engine::Color4B{255, 255, 255, 255});
    firstLabel_->setPosition(engine::Vec2{framePosition.x, framePosition.y + kLabelOffsetY});
    addChild(firstLabel_, kLabelZ);
    secondLabel_ = engine::Label::createWithTTF("", kFont, kLabelFontSize);
    secondLabel_->setTextColor(engine::Color4B{255, 255, 255, 255});
    secondLabel_->setPosition(
        engine::Vec2{firstLabel_->getPosition().x, firstLabel_->getPosition().y + kSecondLabelOffsetY});
    addChild(secondLabel_, kLabelZ);

    auto icon = engine::LayoutLoader::load(kLoadIconLayout);
    if (icon) {
        loadIcon_ = icon.root;
        auto position = loadIcon_->getPosition();
        loadIcon_->setPosition(engine::Vec2{position.x, position.y - kLoadIconDrop});
        addChild(loadIcon_, kLoadIconZ);
        icon.timeline->play(0, true);
    } else {
        // The icon is decoration, so loadIcon_ may stay null and has to be checked before use.
        engine::logWarning(icon.error.toString());
    }

    life_.send(
        [this] { NetAPI::getDataVersion(life_.bind([this](ReceiveData* data) { onDataVersion(data); })); });
    // The warm-up page starts in update(), once the first frame is shown.
}

void LoadingScene::startWarmUpPage() {
    webView_ = WebViewFactory::create();
    // With no web view pageWait_ keeps its settled default, and the scene can leave as soon as the
    // update is finished.
    if (!webView_) {
        return;
    }
    auto& director = engine::Director::instance();
    auto origin = director.getVisibleOrigin();
    auto size = director.getVisibleSize();
    webView_->clearReports();
    webView_->setReportOwner(life_.token());
    webView_->setAnchorPoint({0.5f, 0.5f});
    webView_->setContentSize(size);
    // Wholly below the screen: loaded, never seen.
    webView_->setPosition({origin.x + size.width / 2, -(origin.y + size.height / 2)});
    webView_->setOnShouldStartLoading(nullptr);
    webView_->setOnDidFinishLoading([this](engine::WebView&, const std::string&) { pageWait_.settle(); });
    // A failed load settles the wait just as a finished one does; the page's content is not needed
    // to go on.
    webView_->setOnDidFailLoading([this](engine::WebView&, const std::string& url) {
        engine::logWarning("warm-up page not loaded: " + url);
        pageWait_.settle();
    });
    // The view is shared and may still hang under an earlier parent; it has to be detached before
    // it can be added here.
    if (webView_->getParent()) {
        webView_->removeFromParent(false);
    }
    addChild(webView_);
    // Begin comes before loadURL: a load that reported back at once would otherwise have its
    // settle() undone by begin().
    pageWait_.begin();
    webView_->loadURL(Config::appUrl + kWarmUpPath);
}

void LoadingScene::releaseWebView() {
    if (!webView_) {
        return;
    }
    // The maintenance page may have taken the shared view over; it is its own then.
    if (ServerConditionHandler::state() != ServerConditionHandler::State::Maintenance) {
        webView_->clearReports();
        webView_->setVisible(false);
        // Detach it only if it is still this scene's child, as another owner may have taken it.
        if (webView_->getParent() == this) {
            webView_->removeFromParent(false);
        }
    }
    webView_.reset();
}

void LoadingScene::onEnter() {
    engine::Scene::onEnter();
    scheduleUpdate();
}

void LoadingScene::onExit() {
    // Callbacks are ended before the update is stopped and the view is hidden, so that nothing
    // reports into a scene on its way out.
    life_.end();
    update_.stop();
    unscheduleUpdate();
    if (webView_ && ServerConditionHandler::state() != ServerConditionHandler::State::Maintenance) {
        webView_->clearReports();
        webView_->setVisible(false);
    }
    engine::Scene::onExit();
}

void LoadingScene::onDataVersion(ReceiveData* data) {
    // Only the first usable reply counts; once the step has moved on, a later one must not restart
    // the sequence.
    if (!data || step_ != kStepWaitingVersion) {
        return;
    }
    if (data->errorCode != 0) {
        // The data version is the one thing this scene needs from the server.
        engine::logError("data version refused with error " + std::to_string(data->errorCode));
        // The step stays at waiting, so neither the update nor the change to the title can follow
        // from this reply.
        NetAPI::raiseCondition(NetAPI::kConditionNoConnection);
        return;
    }
    newDataVersion_ = data->dataVersion;
    step_ = kStepVersionReceived;
}

void LoadingScene::update(float dt) {
    AppUtil::update(dt);
    // Loading the browser engine takes a good part of a second: the scene's
    // first frame (drawn after its first update) reaches the screen before it.
    if (!warmUpStarted_ && ++updates_ > 1) {
        warmUpStarted_ = true;
        startWarmUpPage();
    }
    pageWait_.tick(dt);
    // One transition per frame: the first update after the reply only moves to the delay step, the
    // next one starts the content update.
    switch (step_) {
    case kStepVersionReceived: step_ = kStepDelay; break;
    case kStepDelay:
        step_ = kStepUpdating;
        checkFunc();
        break;
    case kStepFinished:
        // warmUpStarted_ is tested too because pageWait_ reads as settled before the page has been
        // requested.
        if (warmUpStarted_ && pageWait_.settled()) {
            leave();
        }
        break;
    case kStepWaitingVersion:
    case kStepUpdating:
    case kStepLeft:
    default: break;
    }
}

void LoadingScene::checkFunc() {
    std::string cache = PlatformUtil::getCachePath();
    update_.start(kLocalManifest, cache, Config::contUrl);
    // What the agreement archive was before this update: the manager's own
    // copy when it has one, else the packaged manifest it starts from.
    std::string copy = update_.localManifestCopyPath();
    agreementBefore_ =
        agreementEntryIn(engine::FileUtils::instance().isFileExist(copy)
                             ? copy
                             : engine::FileUtils::instance().fullPathForFilename(kLocalManifest));
}

// Builds a fingerprint of the agreement archive, hash and size as in "ab12:2048", used only to
// compare two manifests. An unreadable file, a manifest that does not parse and a missing entry
// all give "".
std::string LoadingScene::agreementEntryIn(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    auto text = engine::FileUtils::instance().readString(path);
    if (!text) {
        return {};
    }
    auto manifest = engine::Manifest::parse(*text);
    if (!manifest) {
        return {};
    }
    auto it = manifest->assets().find(kAgreementArchive);
    if (it == manifest->assets().end()) {
        return {};
    }
    return it->second.sha256 + ":" + std::to_string(it->second.size);
}

void LoadingScene::onProgress(const engine::AssetsManager::Event& event) {
    // The version and manifest files are not content, so they move neither the gauge nor the
    // labels. The gauge follows the file count, and the byte progress appears only as text.
    if (event.assetId != engine::AssetsManager::kVersionId &&
        event.assetId != engine::AssetsManager::kManifestId) {
        secondLabel_->setString(LoadingGauge::bytePercentText(event.percent));
        firstLabel_->setString(LoadingGauge::filePercentText(event.percentByFile));
        gauge_.setPercent(event.percentByFile);
    }
}

void LoadingScene::onUpdateFinished(ContentUpdate::Outcome outcome) {
    if (outcome == ContentUpdate::Outcome::Updated) {
        // Only a committed update changes what lies in the content root.
        std::string after = agreementEntryIn(update_.localManifestCopyPath());
        // A missing entry afterwards never counts as new, but an entry that appears where there
        // was none before does.
        agreementArchiveUpdated_ = !after.empty() && after != agreementBefore_;
    }
    // Reached for every outcome, so an update that did not commit still lets the app go on to the
    // title.
    finishDownload();
}

void LoadingScene::finishDownload() {
    // Guards against a second call, which could otherwise pull a scene that has already left back
    // to the finished step.
    if (step_ >= kStepFinished) {
        return;
    }
    step_ = kStepFinished;
    if (loadIcon_) {
        loadIcon_->setVisible(false);
    }
    firstLabel_->setString(kFinishedText);
    secondLabel_->setString("");
    gauge_.setFull();
}

void LoadingScene::leave() {
    // Wait for the worker before the archive is read and the update is stopped.
    update_.joinWorker();
    gauge_.setFull();
    LocalSettings settings;
    settings.setDataVersion(newDataVersion_);
    GlobalData::getGlobalData()->setDataVersion(newDataVersion_);
    AudioHelper::getInstance()->setSoundSwitchBGM(settings.bgm());
    AudioHelper::getInstance()->setSoundSwitchSE(settings.se());
    unzipNewAgreement();
    // Set before the scene change is requested, so a further update() of this scene cannot leave
    // twice.
    step_ = kStepLeft;
    update_.stop();
    releaseWebView();
    AppUtil::changeScene(GlobalData::PHASE_TITLE, AppUtil::SCENE_CHANGE_FADE_BLACK);
}

void LoadingScene::unzipNewAgreement() {
    if (!agreementArchiveUpdated_) {
        return;
    }
    // The two parts are joined without a separator, so the cache path has to end with one.
    auto version = AgreementVersion::readFromArchive(PlatformUtil::getCachePath() + kAgreementArchive);
    if (!version) {
        return;
    }
    // The running state and the saved setting are written together to keep them equal.
    GlobalData::getGlobalData()->setAgreementFileVersion(*version);
    LocalSettings().setAgreementFileVersion(*version);
}

std::string LoadingScene::firstLabelText() const {
    return firstLabel_ ? firstLabel_->getString() : std::string();
}

std::string LoadingScene::secondLabelText() const {
    return secondLabel_ ? secondLabel_->getString() : std::string();
}
