/*
 * Puts one picture over another in the stage layer and counts the change in frames. setImage looks
 * for the file on disk; when it is there, showPicture adds it above the old one, and update raises
 * progress to 1, then drops the old sprite, the strips and the old texture. When it is not,
 * startLoad fetches it and finishLoad resumes the same change at the position kept in pendingX and
 * pendingY. Failures on both paths end in abandonChange. prepare and setBgList must come first,
 * since without a layer or a named entry no picture is shown.
 */
#include "src/story/BgCtrl.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/net/Downloader.h"
#include "engine/render/ClippingRectangleNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetConnection.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/StageProgress.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// A pan is stopped by this tag, so a fade running on the same sprite goes on.
constexpr int kMoveActionTag = 0x4256;   // "BV"
// Counts "c" and three digits, which holds for title ids from 0 to 999.
constexpr size_t kTitleFolderLength = 4; // "c001"

engine::Size visibleSize() {
    return engine::Director::instance().getVisibleSize();
}

engine::Vec2 visibleOrigin() {
    return engine::Director::instance().getVisibleOrigin();
}

void removeNode(const std::shared_ptr<engine::Node>& node) {
    if (node) node->removeFromParent(true);
}

} // namespace

// The inverse is the length in frames: type 0 ends on the first update, type 3 takes about 60 and
// type 8 about 24.
const float BgCtrl::steptbl[kTypeCount] = {1.0f,         1.0f / 20.0f, 1.0f / 30.0f,
                                           1.0f / 60.0f, 1.0f / 32.0f, 1.0f / 32.0f,
                                           1.0f / 32.0f, 1.0f / 32.0f, 1.0f / 24.0f};

BgCtrl::BgCtrl() = default;

// Sprites still in the layer are not detached here, and the raw layer pointer is not touched;
// clear does that while the layer is alive.
BgCtrl::~BgCtrl() {
    // Cancels a running download; its callbacks never run after this.
    downloader.reset();
}

// Keeps the index into steptbl in range: -1 or 9 becomes 0, the change without a transition.
int BgCtrl::clampType(int t) {
    return t >= 0 && t < kTypeCount ? t : 0;
}

void BgCtrl::prepare(int x, int y, int z, engine::Node* parent) {
    // A second preparation leaves nothing of the first on the stage.
    clear();
    // Set only after clear, which needs the old layer pointer to take the old nodes away.
    layer = parent;
    offsetX = x;
    offsetY = y;
    depth = z;
    state = STATE_IDLE;
    type = 0;
    progress = 0;
    step = 0;
    currentNumber = previousNumber = 0;
    // The removal helpers return early without a layer, so the pointers are reset here as well.
    currentSprite.reset();
    previousSprite.reset();
    stripClips.fill(nullptr);
    stripSprites.fill(nullptr);
}

void BgCtrl::clear() {
    // Goes first so that no callback can add a picture after the nodes are gone.
    downloader.reset();
    removeBg();
    removeBgEffect();
    removeBgStrips();
    state = STATE_IDLE;
}

std::string BgCtrl::getBgFileName(int number, const std::string& extension) const {
    std::string_view name;
    if (bgList && number >= 0 && static_cast<size_t>(number) < bgList->size())
        name = (*bgList)[static_cast<size_t>(number)];
    char folder[16];
    std::snprintf(folder, sizeof folder, "c%03d", GlobalData::getGlobalData()->titleId);
    const std::string_view title(folder);
    constexpr std::string_view kBgFolder = "/images/bg/";
    // Built in one allocation: every background change and read-ahead asks.
    std::string path;
    path.reserve(title.size() + kBgFolder.size() + name.size() + 1 + extension.size());
    path.append(title).append(kBgFolder).append(name).append(".").append(extension);
    return path;
}

std::string BgCtrl::fullPath(int number, const std::string& extension) const {
    return PlatformUtil::getCachePath() + getBgFileName(number, extension);
}

bool BgCtrl::isNamed(int number) const {
    return bgList && number >= 0 && static_cast<size_t>(number) < bgList->size() &&
           !(*bgList)[static_cast<size_t>(number)].empty();
}

std::string BgCtrl::existingPicture(int number) const {
    // A number the list does not name has no picture (".jpg" is no name),
    // so it costs no look-up: scripts that loop over one ask every frame.
    if (!isNamed(number)) return {};
    // The name comes from the list, so it is checked before it is joined to the cache path and the
    // disk is asked.
    const std::string relative = getBgFileName(number, "jpg");
    if (!engine::isSafeRelativePath(relative)) return {};
    auto& files = engine::FileUtils::instance();
    std::string path = PlatformUtil::getCachePath() + relative;
    if (files.isFileExist(path)) return path;
    // The path ends in the "jpg" passed above, so replacing its last three characters gives the
    // second candidate without building it again.
    path.replace(path.size() - 3, 3, "png");
    if (files.isFileExist(path)) return path;
    return {};
}

engine::Node* BgCtrl::currentPicture() const {
    return currentSprite.get();
}

// Position (x, y) of the script: x moves the picture left, y moves it up.
void BgCtrl::placeAt(engine::Node& node, int x, int y) const {
    // With a 320 by 480 view, origin and offsets 0, the script position (10, 20) puts the node at
    // (150, 260).
    const engine::Size vs = visibleSize();
    const engine::Vec2 vo = visibleOrigin();
    node.setPosition(static_cast<float>(offsetX) + vo.x + vs.width / 2 - static_cast<float>(x),
                     static_cast<float>(offsetY) + vo.y + vs.height / 2 + static_cast<float>(y));
}

// Works from any state, also in the middle of another change. With picture 1 shown, 2 loading and
// 3 asked for, previousNumber stays 1. While loading, currentSprite and previousSprite are the
// same node, so the test below keeps it on stage.
void BgCtrl::setImage(int number, int t, int x, int y) {
    // A change that is still waiting for its picture never showed it: the
    // picture before it stays the one being replaced.
    if (state != STATE_LOAD) previousNumber = currentNumber;
    downloader.reset();
    currentNumber = number;
    // A picture two changes back is covered already; it goes now rather than
    // being forgotten in the layer.
    if (previousSprite && previousSprite != currentSprite) removeBgEffect();
    previousSprite = currentSprite;
    state = STATE_CHANGE;
    progress = 0;
    type = clampType(t);
    // update adds this once per call, so the transition is timed by frames and its dt argument is
    // ignored.
    step = steptbl[type];

    // Type 0 has no overlap of two pictures: the old sprite leaves before the new one is looked
    // for.
    if (type == 0) removeBgEffect();
    // The shown picture sits at depth + 1; lowering it to depth lets the new one cover it.
    if (previousSprite) previousSprite->setLocalZOrder(depth);
    removeBgStrips();

    const std::string path = existingPicture(number);
    if (path.empty()) {
        const std::string relative = getBgFileName(number, "png");
        if (!layer || !isNamed(number) || !engine::isSafeRelativePath(relative) || Config::contUrl.empty()) {
            // No name, a name leaving the folder, no stage or no content
            // server: the change ends as a failed download does.
            if (layer) {
                constexpr std::string_view kPrefix = "background ";
                constexpr std::string_view kNotFetched =
                    "): not in the downloaded content and cannot be fetched";
                const std::string numberText = std::to_string(number);
                std::string message;
                message.reserve(kPrefix.size() + numberText.size() + 2 + relative.size() +
                                kNotFetched.size());
                message.append(kPrefix).append(numberText).append(" (").append(relative).append(kNotFetched);
                engine::logErrorOnce(message);
            }
            abandonChange();
            return;
        }
        // The download ends in a later call, so finishLoad needs the position kept here.
        pendingX = x;
        pendingY = y;
        startLoad();
        return;
    }
    if (!showPicture(path, x, y)) abandonChange();
}

// Returns false before anything is added to the layer or currentSprite changes, so the caller can
// still fall back to the old picture.
bool BgCtrl::showPicture(const std::string& path, int x, int y) {
    if (!layer) return false;
    auto sprite = engine::Sprite::create(path);
    if (!sprite || sprite->getContentSize().width <= 0) return false;
    const engine::Size vs = visibleSize();
    const engine::Vec2 vo = visibleOrigin();
    const engine::Size picture = sprite->getContentSize();
    // Fits the width and keeps the proportions: a 640 pixel wide picture in a 320 wide view gets
    // scale 0.5, whatever its height.
    const float scale = vs.width / picture.width;
    sprite->setScale(scale);
    placeAt(*sprite, x, y);
    layer->addChild(sprite, depth + 1);
    sprite->setVisible(true);
    currentSprite = sprite;

    if (type == 8) {
        sprite->setOpacity(0);
        // Turns the step into seconds at 60 frames per second: 1/24 per frame gives 0.4 s, so the
        // fade and the counter in update end together.
        sprite->runAction(engine::FadeIn::create(1.0f / (step * 60.0f)));
    }
    if (type == 2 || type == 3) {
        // Hidden while the strips stand in for it; update shows it when the wipe ends.
        sprite->setVisible(false);
        // Type 2 is one strip over the whole width, using slot 0 alone, and type 3 is ten side by
        // side.
        const int count = type == 2 ? 1 : kStripCount;
        const float w = vs.width / static_cast<float>(count);
        for (int i = 0; i < count; ++i) {
            const float left = vo.x + static_cast<float>(i) * w;
            // Starts with width 0, so nothing of the strip shows until update widens the region.
            auto clip = engine::ClippingRectangleNode::create(engine::Rect(left, vo.y, 0, vs.height));
            layer->addChild(clip, depth + 1);
            const engine::Rect part(static_cast<float>(i) * w + (picture.width - vs.width) / 2,
                                    (picture.height - vs.height) / 2, w, vs.height);
            auto strip = engine::Sprite::createWithTexture(sprite->getTexture(), part);
            strip->setScale(scale);
            strip->setPosition(left + w / 2, vo.y + vs.height / 2);
            clip->addChild(strip);
            stripClips[static_cast<size_t>(i)] = clip;
            stripSprites[static_cast<size_t>(i)] = strip;
        }
    }
    return true;
}

void BgCtrl::abandonChange() {
    downloader.reset();
    removeBgStrips();
    // After a failed download both pointers hold the old picture, which must not be taken off the
    // stage.
    if (currentSprite && currentSprite != previousSprite) currentSprite->removeFromParent(true);
    currentSprite.reset();
    // Only a picture still in the layer can be the background again; otherwise the number becomes
    // 0, no background.
    if (previousSprite && previousSprite->getParent()) {
        currentSprite = previousSprite;
        currentSprite->setLocalZOrder(depth + 1);
        currentNumber = previousNumber;
    } else {
        currentNumber = 0;
    }
    // Without this, the next removeBgEffect would take off the picture just made current again.
    previousSprite.reset();
    state = STATE_IDLE;
}

// Type 0 removes everything within this call; other types leave the picture on stage until update
// has counted progress to 1.
void BgCtrl::clearImage(int t) {
    downloader.reset();
    previousNumber = currentNumber;
    currentNumber = 0;
    type = clampType(t);
    if (type == 0) {
        removeBgEffect();
        removeBg();
        removeBgStrips();
        // Follows the removal of the sprites, so the texture is released once they no longer show
        // it.
        if (previousNumber != 0) removeBgTexture(previousNumber);
        state = STATE_IDLE;
        return;
    }
    state = STATE_REMOVE;
    progress = 0;
    step = steptbl[type];
    if (type == 8 && currentSprite) currentSprite->runAction(engine::FadeOut::create(1.0f / (step * 60.0f)));
}

void BgCtrl::moveImage(int x, int y, int frames) {
    if (!currentSprite) return;
    // Two moves at once would both set the position, so the earlier one ends first, where it
    // stands.
    currentSprite->stopActionByTag(kMoveActionTag);
    if (frames <= 0) {
        placeAt(*currentSprite, x, y);
        return;
    }
    // Never added to the stage; it only lets placeAt work out the target, so a jump and a pan end
    // at the same point. 30 frames make a move of 0.5 s.
    engine::Sprite probe;
    placeAt(probe, x, y);
    auto move = engine::EaseInOut::create(
        engine::MoveTo::create(static_cast<float>(frames) / 60.0f, probe.getPosition()), 2.0f);
    move->setTag(kMoveActionTag);
    currentSprite->runAction(move);
}

void BgCtrl::removeBg() {
    if (!layer) return;
    removeNode(currentSprite);
    currentSprite.reset();
}

void BgCtrl::removeBgEffect() {
    if (!layer) return;
    removeNode(previousSprite);
    previousSprite.reset();
}

void BgCtrl::removeBgStrips() {
    if (!layer) return;
    for (size_t i = 0; i < stripClips.size(); ++i) {
        removeNode(stripClips[i]);
        stripClips[i].reset();
        stripSprites[i].reset();
    }
}

void BgCtrl::removeBgTexture(int number) {
    // An unnamed number never showed a picture.
    if (number < 1 || !isNamed(number)) return;
    // The key must be the path showPicture loaded, so the extensions are tried in the order of
    // existingPicture.
    std::string key = fullPath(number, "jpg");
    if (!engine::FileUtils::instance().isFileExist(key)) key = fullPath(number, "png");
    engine::TextureCache::instance().releaseTexture(key);
}

// Does nothing while idle or loading, so progress stays 0 until a downloaded picture has arrived.
void BgCtrl::update(float) {
    if (state == STATE_CHANGE) {
        progress += step;
        if (stage_progress::reachedOne(progress)) {
            progress = 1;
            removeBgEffect();
            removeBgStrips();
            // When a picture replaces itself, both numbers are equal and its texture is still on
            // screen, so it is kept.
            if (previousNumber != currentNumber) removeBgTexture(previousNumber);
            if (currentSprite) currentSprite->setVisible(true);
            state = STATE_IDLE;
        }
    } else if (state == STATE_REMOVE) {
        progress += step;
        if (stage_progress::reachedOne(progress)) {
            progress = 1;
            removeBg();
            removeBgEffect();
            removeBgStrips();
            if (previousNumber != currentNumber) removeBgTexture(previousNumber);
            state = STATE_IDLE;
        }
    }
    if (state == STATE_CHANGE && (type == 2 || type == 3)) {
        for (size_t i = 0; i < stripClips.size(); ++i) {
            if (!stripClips[i] || !stripSprites[i]) continue;
            engine::Rect region = stripClips[i]->getClippingRegion();
            // Each strip opens from its left edge: one 32 wide shows 16 at progress 0.5. The final
            // frame never gets here, since the state is idle by then.
            region.size.width = stripSprites[i]->getContentSize().width * progress;
            stripClips[i]->setClippingRegion(region);
        }
    }
}

// --- download of a picture missing from the downloaded content -----------------

void BgCtrl::startLoad() {
    const std::string relative = getBgFileName(currentNumber, "png");
    downloader = std::make_shared<engine::Downloader>();
    // The callbacks hold a bare this, which is valid because the downloader belongs to this object
    // and is reset with it.
    downloader->onTaskError = [this](const engine::DownloadTask& task, int code, int internalCode,
                                     const std::string& message) {
        onError(task, code, internalCode, message);
    };
    downloader->onTaskProgress = [this](const engine::DownloadTask& task, int64_t received, int64_t total,
                                        int64_t expected) { onProgress(task, received, total, expected); };
    downloader->onFileTaskSuccess = [this](const engine::DownloadTask& task) { onSuccess(task); };
    // The content server keeps these backgrounds without the title folder:
    // the address is the base, "/" and the name from its fifth character on
    // ("/images/bg/NAME.png", so two slashes in a row); the file is stored
    // under its whole name in the downloaded content.
    const std::string served =
        relative.size() > kTitleFolderLength ? relative.substr(kTitleFolderLength) : "";
    const std::string url = Config::contUrl + "/" + NetConnection::escapePath(served, true);
    downloader->createDownloadFileTask(url, PlatformUtil::getCachePath() + relative, "");
    // Replaces the STATE_CHANGE set by setImage, which holds back the frame count and tells a
    // following setImage that this picture never appeared.
    state = STATE_LOAD;
}

void BgCtrl::finishLoad() {
    const std::string path = fullPath(currentNumber, "png");
    if (!showPicture(path, pendingX, pendingY)) {
        engine::logError("background " + std::to_string(currentNumber) +
                         ": the downloaded picture cannot be shown");
        abandonChange();
        return;
    }
    // The transition runs its full length from here, with the type and step chosen in setImage.
    state = STATE_CHANGE;
}

void BgCtrl::onSuccess(const engine::DownloadTask&) {
    finishLoad();
}

void BgCtrl::onProgress(const engine::DownloadTask&, int64_t, int64_t, int64_t) {}

// A failed download ends the wait: the picture shown before stays.
void BgCtrl::onError(const engine::DownloadTask& task, int code, int, const std::string& message) {
    engine::logError("background " + std::to_string(currentNumber) + ": download of " + task.requestURL +
                     " failed (" + std::to_string(code) + "): " + message);
    abandonChange();
}
