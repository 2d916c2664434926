/*
 * Shows one still in a chain of callbacks, then in steps counted by update(). disp() builds the
 * hidden description and asks the server; onReply() stores the record and fetchPicture() uses the
 * copy on disk or downloads one. Both ways end in showPicture(), which starts the opening. From
 * there state_ and progress_ carry the viewer through its fades, and touches and the back key act
 * in STATE_SHOWN alone. finish() is the one exit that reports to the opener.
 */
#include "src/scenes/StillLayer.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/net/Downloader.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/data/RecordJson.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/net/NetConnection.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/StageProgress.h"

#include <cstdio>

namespace {

constexpr float kFadeSeconds = 0.25f;
// Added to progress_ once per update, whatever time has passed, while the fades run in seconds. At
// 60 updates a second 16 steps last about 0.27 s and 17 about 0.28 s, so the 0.25 s fades are over
// before the state changes.
constexpr float kOpenStep = 1.0f / 16;
constexpr float kCloseStep = 1.0f / 17;
constexpr float kWindowOffsetY = -420;
constexpr float kFontSize = 34;
// Counts "c", three digits and the slash, which holds for title ids from 0 to 999.
constexpr size_t kTitleFolderLength = 5; // "c001/"

void fadeIn(engine::Node* node) {
    if (!node) return;
    node->setOpacity(0);
    node->runAction(engine::FadeIn::create(kFadeSeconds));
}

void fadeOut(engine::Node* node) {
    if (!node) return;
    // A fade-in still running would go on writing the opacity against the fade-out.
    node->stopAllActions();
    node->setOpacity(255);
    node->runAction(engine::FadeOut::create(kFadeSeconds));
}

// The settings store's time texts and the records' times share one fixed
// format, so the texts compare as the times do.
std::string normalisedTime(const std::string& text) {
    // Filled before parsing, so the time has defined values whatever the text holds.
    struct tm time = RecordJson::defaultTime();
    RecordJson::parseTime(text, time);
    return RecordJson::formatTime(time);
}

} // namespace

std::shared_ptr<StillLayer> StillLayer::create() {
    return std::make_shared<StillLayer>();
}

StillLayer::StillLayer() = default;

StillLayer::~StillLayer() {
    // The listeners' lambdas hold a plain this, so they must not outlive the layer, even if
    // onExit() never ran.
    removeListeners();
}

bool StillLayer::isSafePictureName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        // The ranges are spelled out so that the locale has no say. A dot is refused too: "bg_01"
        // passes and "bg_01.png" does not, as picturePath() adds the extension itself.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string StillLayer::picturePath(int titleId, const std::string& name, const char* extension) {
    char folder[32];
    // Title 1 with "bg_01" and "png" gives "c001/images/bg/bg_01.png". The buffer holds even the
    // longest int. There is no slash in front, so the root it is appended to must end in one.
    std::snprintf(folder, sizeof folder, "c%03d/images/bg/", titleId);
    return folder + name + "." + extension;
}

void StillLayer::disp(std::function<void()> callback, int stillId) {
    callback_ = std::move(callback);
    descriptionMode_ = 0;

    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    touchListener_ = engine::EventListenerTouchOneByOne::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [this](engine::Touch*, engine::Event*) {
        // A touch acts when it begins, not when it is lifted. Returning true claims it in every
        // state, also while the still loads or fades.
        onTouch();
        return true;
    };
    dispatcher.addEventListenerWithSceneGraphPriority(touchListener_, this);
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::Back) onBackKey();
    };
    dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);

    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const engine::Vec2 windowAt(origin.x + visible.width / 2, origin.y + visible.height / 2 + kWindowOffsetY);
    window_ = engine::Sprite::create(kWindowPicture);
    if (!window_) window_ = engine::Sprite::create(); // the description still shows without its frame
    window_->setPosition(windowAt);
    // Window and label stay visible nodes with opacity 0 until the first tap; onTouch() raises
    // them to 255.
    window_->setOpacity(0);
    addChild(window_, 1);
    const engine::Size windowSize = window_->getContentSize();
    const engine::Size textArea(windowSize.width > 60 ? windowSize.width - 60 : visible.width - 80,
                                windowSize.height > 40 ? windowSize.height - 40 : 200);
    label_ = engine::Label::createWithTTF("", kFont, kFontSize, textArea, engine::TextHAlignment::Left,
                                          engine::TextVAlignment::Top);
    label_->setTextColor(engine::Color4B::WHITE);
    label_->setPosition(windowAt);
    label_->setOpacity(0);
    addChild(label_, 1);

    // stillId serves the request alone; after the reply the id is read from still_.
    life_.send([&] { NetAPI::getStill(life_.bind([this](ReceiveData* data) { onReply(data); }), stillId); });
    scheduleUpdate();
}

// A refused still closes the viewer at once and gives the opener its input back.
void StillLayer::onReply(ReceiveData* data) {
    if (!data || data->errorCode != 0) {
        engine::logWarning("still viewer: the server refused the still, error code " +
                           std::to_string(data ? data->errorCode : -1));
        // Set before finish(), because that runs the opener's callback, which may ask failed(). A
        // missing reply counts as a refusal and is logged as code -1.
        failed_ = true;
        finish();
        return;
    }
    // A reply without a still body leaves still_ as it was, and the viewer goes on with those
    // values.
    if (const auto* body = data->getBody<Still>()) still_ = *body;
    label_->setString(still_.description);
    fetchPicture();
}

// Stills are kept with the backgrounds and fetched as backgrounds are.
void StillLayer::fetchPicture() {
    if (!isSafePictureName(still_.bg_name)) {
        engine::logError("still " + std::to_string(still_.still_id) + ": picture name refused");
        // showPicture() checks the name again and then opens without a picture, so the viewer can
        // still be read and closed.
        showPicture();
        return;
    }
    const int titleId = GlobalData::getGlobalData()->titleId;
    const std::string root = PlatformUtil::getCachePath();
    auto& files = engine::FileUtils::instance();
    const bool cached = files.isFileExist(root + picturePath(titleId, still_.bg_name, "jpg")) ||
                        files.isFileExist(root + picturePath(titleId, still_.bg_name, "png"));
    const std::string stored = normalisedTime(LocalSettings().cacheStillUpdated(still_.still_id));
    // A file on disk is not enough: its stored update time must be at least the record's. Equal
    // times mean the copy is current.
    if (cached && stored >= RecordJson::formatTime(still_.updated)) {
        showPicture();
        return;
    }
    const std::string relative = picturePath(titleId, still_.bg_name, "png");
    downloader_ = std::make_unique<engine::Downloader>();
    downloader_->onFileTaskSuccess =
        life_.bind([this](const engine::DownloadTask& task) { onDownloaded(task); });
    downloader_->onTaskError =
        life_.bind([this](const engine::DownloadTask& task, int code, int, const std::string& message) {
            onDownloadFailed(task, code, message);
        });
    life_.cancelOnEnd(*downloader_);
    downloading_ = true;
    // The content server keeps these pictures without the title folder, as
    // the backgrounds: "images/bg/NAME.png" below its root.
    const std::string served = relative.substr(kTitleFolderLength);
    // The address drops the title folder but the file keeps it: "c001/images/bg/bg_01.png" is
    // requested as "images/bg/bg_01.png". The full relative path is also the task's identifier,
    // which the failure log prints.
    downloader_->createDownloadFileTask(Config::contUrl + "/" + NetConnection::escapePath(served, true),
                                        root + relative, relative);
}

void StillLayer::onDownloaded(const engine::DownloadTask& task) {
    downloading_ = false;
    engine::TextureCache::instance().removeTextureForKey(task.storagePath); // an older copy may be cached
    // Written on success alone. A failed download leaves the old time in place, so the next
    // opening compares again and retries.
    LocalSettings().setCacheStillUpdated(still_.still_id, RecordJson::formatTime(still_.updated));
    showPicture();
}

// Without the new picture the viewer shows the copy at hand, if any.
void StillLayer::onDownloadFailed(const engine::DownloadTask& task, int code, const std::string& message) {
    downloading_ = false;
    engine::logError("still picture " + task.identifier + " not downloaded (" + std::to_string(code) +
                     "): " + message);
    showPicture();
}

void StillLayer::showPicture() {
    // Entered even when there is no picture: the state must reach STATE_SHOWN, or neither a touch
    // nor the back key could close the viewer.
    state_ = STATE_OPENING;
    progress_ = 0;
    step_ = kOpenStep;
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();

    if (isSafePictureName(still_.bg_name)) {
        const int titleId = GlobalData::getGlobalData()->titleId;
        const std::string root = PlatformUtil::getCachePath();
        for (const char* extension : {"jpg", "png"}) {
            const std::string path = root + picturePath(titleId, still_.bg_name, extension);
            if (!engine::FileUtils::instance().isFileExist(path)) continue;
            picture_ = engine::Sprite::create(path);
            // A file that exists but yields no sprite does not end the search; the next extension
            // is tried.
            if (picture_) break;
        }
    }
    float pictureHeight = visible.height;
    if (picture_) {
        const engine::Size size = picture_->getContentSize();
        picture_->setPosition({origin.x + visible.width / 2, origin.y + visible.height / 2});
        // Guards the division. On a screen 640 wide, a 1280 x 1920 picture gets scale 0.5 and a
        // shown height of 960.
        if (size.width > 0) {
            picture_->setScale(visible.width / size.width);
            pictureHeight = visible.width * (size.height / size.width);
        }
        addChild(picture_, 0);
        fadeIn(picture_.get());
    } else {
        engine::logError("still " + std::to_string(still_.still_id) + ": no picture to show");
    }
    // The strip left above and below the centred picture: a screen 1136 high and a picture 960
    // high give 88. The footer's top edge meets the picture's lower edge, and the header's bottom
    // edge its upper one.
    const float band = (visible.height - pictureHeight) / 2;
    footer_ = engine::Sprite::create(kFooterPicture);
    if (footer_) {
        const engine::Size size = footer_->getContentSize();
        footer_->setPosition({origin.x + size.width / 2, origin.y + band - size.height / 2});
        addChild(footer_, 2);
        fadeIn(footer_.get());
    }
    header_ = engine::Sprite::create(kHeaderPicture);
    if (header_) {
        const engine::Size size = header_->getContentSize();
        header_->setPosition({origin.x + size.width / 2, origin.y + visible.height - band + size.height / 2});
        addChild(header_, 2);
        fadeIn(header_.get());
    }
}

void StillLayer::onTouch() {
    if (state_ != STATE_SHOWN) return;
    if (descriptionMode_ == 0) {
        descriptionMode_ = 1;
        for (engine::Node* node :
             {static_cast<engine::Node*>(label_.get()), static_cast<engine::Node*>(window_.get())}) {
            node->stopAllActions();
            node->setOpacity(255);
            // Needed besides the opacity, because onBackKey() hides the description through its
            // visibility and this tap may be bringing it back.
            node->setVisible(true);
        }
        return;
    }
    startClosing(true);
}

void StillLayer::onBackKey() {
    if (state_ != STATE_SHOWN) return;
    if (descriptionMode_ == 0) {
        startClosing(false);
        return;
    }
    descriptionMode_ = 0;
    label_->setVisible(false);
    window_->setVisible(false);
}

void StillLayer::startClosing(bool withDescription) {
    state_ = STATE_CLOSING;
    progress_ = 0;
    step_ = kCloseStep;
    fadeOut(picture_.get());
    fadeOut(footer_.get());
    fadeOut(header_.get());
    // fadeOut() starts from full opacity, so fading a description that is not on show would flash
    // it on screen first.
    if (withDescription) {
        fadeOut(window_.get());
        fadeOut(label_.get());
    }
}

void StillLayer::update(float) {
    switch (state_) {
    case STATE_OPENING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) state_ = STATE_SHOWN;
        break;
    case STATE_CLOSING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) {
            // The closing state is left before the callback runs. finish() takes the listeners off
            // first, so no touch can start a second closing from here.
            state_ = STATE_SHOWN;
            finish();
        }
        break;
    // While the reply or the download is awaited the state is STATE_CREATED, and nothing is
    // counted.
    default: break;
    }
}

void StillLayer::removeListeners() {
    // The destructor may run after the director is gone. The pointers are cleared below, so a
    // repeated call from finish(), onExit() or the destructor finds nothing to remove.
    if (engine::Director::isAlive()) {
        auto& dispatcher = engine::Director::instance().getEventDispatcher();
        if (touchListener_) dispatcher.removeEventListener(touchListener_);
        if (keyListener_) dispatcher.removeEventListener(keyListener_);
    }
    touchListener_.reset();
    keyListener_.reset();
}

void StillLayer::finish() {
    if (finished_) return;
    finished_ = true;
    unscheduleUpdate();
    removeListeners();
    life_.end();
    // Keeps the viewer alive to the end of this method: the callback or removeFromParent() may
    // drop the last other reference.
    const auto self = sharedFromThis();
    // Moved out first, so what the callback captured is let go when this method returns.
    const auto report = std::move(callback_);
    callback_ = nullptr;
    if (report) report();
    removeFromParent();
}

void StillLayer::onExit() {
    // A viewer taken down with its scene ends here without reporting: the callback is left to
    // finish().
    life_.end();
    removeListeners();
    engine::Layer::onExit();
}
