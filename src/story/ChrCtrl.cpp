#include "src/story/ChrCtrl.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/StageProgress.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr size_t kNameBufferSize = 32;  // names of up to 31 characters
constexpr float kSlotDistance = 200.0f; // from the centre slot
constexpr float kStageAspect = 430.0f / 320.0f;

using PixelBox = engine::RenderTexture::PixelBox;

// Composed pictures of characters that left the stage, kept for the next
// of the same size: a new picture is fresh pages to map and zero (0.8 MB
// for the demo's figures, more for wider ones), a kept one only needs
// clearing. Shared by the slots (a
// character may come back in another one) and dropped with the last slot.
class SparePictures {
public:
    static constexpr size_t kMaxKept = 2;

    std::shared_ptr<engine::RenderTexture> take(int width, int height) {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            const engine::Size& size = (*it)->getContentSize();
            if (static_cast<int>(size.width) != width || static_cast<int>(size.height) != height) continue;
            auto picture = *it;
            kept_.erase(std::next(it).base());
            return picture;
        }
        return nullptr;
    }

    // Kept only when nothing else holds the picture or its pixels (a
    // picture still shown elsewhere must not be drawn over).
    void give(std::shared_ptr<engine::RenderTexture> picture) {
        if (!picture || picture.use_count() != 1 || picture->getParent() || picture->isDrawing()) return;
        if (picture->getTexture().use_count() != 2) return; // the render texture and its sprite
        picture->stopAllActions();
        picture->setOpacity(255);
        picture->setVisible(true);
        if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
        kept_.push_back(std::move(picture));
    }

    void clear() { kept_.clear(); }

private:
    std::vector<std::shared_ptr<engine::RenderTexture>> kept_; // oldest first
};

SparePictures& sparePictures() {
    static SparePictures spares;
    return spares;
}

int liveSlots = 0;

PixelBox unite(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

} // namespace

const float ChrCtrl::steptbl[kTypeCount] = {1.0f,         1.0f / 20.0f, 1.0f / 20.0f,
                                            1.0f / 10.0f, 1.0f / 24.0f, 1.0f / 24.0f,
                                            1.0f / 24.0f, 1.0f / 24.0f, 1.0f / 24.0f};

const char* const ChrCtrl::exptbl[kExpressionCount] = {
    "", "no", "sm", "wo", "sp", "no_red", "sm_red", "wo_red", "sp_red", "sm2", "sm2_red"};

ChrCtrl::ChrCtrl() {
    ++liveSlots;
}

ChrCtrl::~ChrCtrl() {
    dropComposed();
    if (--liveSlots == 0) sparePictures().clear();
}

void ChrCtrl::dropComposed() {
    shown_ = {};
    if (!composed) return;
    composed->removeFromParent(true);
    sparePictures().give(std::move(composed));
    composed.reset();
}

int ChrCtrl::clampType(int t) {
    return t >= 0 && t < kTypeCount ? t : 0;
}

void ChrCtrl::prepare(int x, int y, int z, engine::Node* parent, int value) {
    dropComposed();
    layer = parent;
    offsetX = x;
    offsetY = y;
    depth = z;
    width = value;
    state = STATE_IDLE;
    type = 0;
    progress = 0;
    step = 0;
    slot = 1;
    characterNumber = 0;
    expressionNumber = 0;
    bodySprite.reset();
    expressionSprite.reset();
}

std::string ChrCtrl::getChFileName(int character, int expression) const {
    std::string name;
    if (chList && character > 0 && static_cast<size_t>(character) < chList->size())
        name = (*chList)[static_cast<size_t>(character)];
    if (name.size() >= kNameBufferSize) name.resize(kNameBufferSize - 1);
    if (expression >= 2 && expression < kExpressionCount) {
        name.resize(name.size() >= 2 ? name.size() - 2 : 0);
        name += exptbl[expression];
    }
    char folder[16];
    std::snprintf(folder, sizeof folder, "c%03d", GlobalData::getGlobalData()->titleId);
    return std::string(folder) + "/images/chara/" + name + ".png";
}

std::string ChrCtrl::contentPath(int character, int expression) const {
    const std::string relative = getChFileName(character, expression);
    // A number outside the list names no picture at all.
    if (!engine::isSafeRelativePath(relative) || relative.ends_with("/.png")) return {};
    return PlatformUtil::getCachePath() + relative;
}

int ChrCtrl::getDispPos() const {
    float x = static_cast<float>(offsetX) + engine::Director::instance().getVisibleSize().width / 2;
    if (slot == 0) x -= kSlotDistance;
    if (slot == 2) x += kSlotDistance;
    return static_cast<int>(x);
}

std::shared_ptr<engine::Sprite> ChrCtrl::standingSprite(const std::string& path) const {
    if (path.empty()) return nullptr;
    auto sprite = engine::Sprite::create(path);
    if (!sprite || sprite->getContentSize().width <= 0) return nullptr;
    const engine::Size vs = engine::Director::instance().getVisibleSize();
    const engine::Vec2 vo = engine::Director::instance().getVisibleOrigin();
    const engine::Size picture = sprite->getContentSize();
    sprite->setScale(vs.width / picture.width);
    const float scaledHeight = vs.width * picture.height / picture.width;
    sprite->setPosition(vo.x + static_cast<float>(getDispPos()),
                        static_cast<float>(offsetY) + vo.y + vs.height / 2 -
                            (vs.width * kStageAspect - scaledHeight) / 2);
    return sprite;
}

std::optional<engine::Rect> ChrCtrl::visibleBounds(const engine::Sprite* sprite) {
    if (!sprite || !sprite->getTexture()) return std::nullopt;
    const engine::Texture& texture = *sprite->getTexture();
    const engine::Rect bounds = sprite->getBoundingBox();
    const engine::Rect rect = sprite->getTextureRect();
    // Standing sprites show their whole picture, upright; anything else
    // (a part, a mirrored one) is taken to reach all of its box.
    if (rect != engine::Rect(0, 0, static_cast<float>(texture.getPixelsWide()),
                             static_cast<float>(texture.getPixelsHigh())) ||
        sprite->isFlippedX() || sprite->isFlippedY() || sprite->getScaleX() <= 0 || sprite->getScaleY() <= 0)
        return bounds;
    if (texture.isFullyTransparent()) return std::nullopt;
    const auto& spans = texture.rowSpans();
    int top = -1, bottom = -1, left = INT_MAX, right = INT_MIN;
    for (size_t y = 0; y < spans.size(); ++y) {
        if (spans[y].first >= spans[y].last) continue;
        if (top < 0) top = static_cast<int>(y);
        bottom = static_cast<int>(y) + 1;
        left = std::min(left, static_cast<int>(spans[y].first));
        right = std::max(right, static_cast<int>(spans[y].last));
    }
    if (top < 0) return std::nullopt;
    const float sx = bounds.size.width / rect.size.width;
    const float sy = bounds.size.height / rect.size.height;
    // A texel more on each side: filtering reaches that far.
    const float x0 = bounds.minX() + static_cast<float>(left - 1) * sx;
    const float y0 = bounds.maxY() - static_cast<float>(bottom + 1) * sy;
    return engine::Rect(x0, y0, static_cast<float>(right - left + 2) * sx,
                        static_cast<float>(bottom - top + 2) * sy);
}

ChrCtrl::FigureBox ChrCtrl::figureBox() const {
    const engine::Size vs = engine::Director::instance().getVisibleSize();
    const int visibleWidth = static_cast<int>(std::lround(vs.width));
    const int visibleHeight = static_cast<int>(std::lround(vs.height));
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const auto* sprite : {bodySprite.get(), expressionSprite.get()}) {
        const std::optional<engine::Rect> r = visibleBounds(sprite);
        if (!r) continue;
        x0 = any ? std::min(x0, r->minX()) : r->minX();
        y0 = any ? std::min(y0, r->minY()) : r->minY();
        x1 = any ? std::max(x1, r->maxX()) : r->maxX();
        y1 = any ? std::max(y1, r->maxY()) : r->maxY();
        any = true;
    }
    // A transparent pixel around the figure: the picture's filtered edge
    // fades into it as it did in a screen-sized picture.
    FigureBox box;
    if (any) {
        box.x0 = std::clamp(static_cast<int>(std::floor(x0)) - 1, 0, visibleWidth);
        box.y0 = std::clamp(static_cast<int>(std::floor(y0)) - 1, 0, visibleHeight);
        box.x1 = std::clamp(static_cast<int>(std::ceil(x1)) + 1, 0, visibleWidth);
        box.y1 = std::clamp(static_cast<int>(std::ceil(y1)) + 1, 0, visibleHeight);
    }
    // Nothing on screen still gets a (transparent) picture to fade.
    if (box.x1 <= box.x0 || box.y1 <= box.y0) box = {0, 0, 1, 1};
    return box;
}

bool ChrCtrl::fits(const FigureBox& box) const {
    if (!composed || composed->getParent() != layer) return false;
    const engine::Size& size = composed->getContentSize();
    return static_cast<int>(size.width) == box.x1 - box.x0 &&
           static_cast<int>(size.height) == box.y1 - box.y0;
}

void ChrCtrl::placeComposed(const FigureBox& box) {
    composed->setPosition(static_cast<float>(box.x0 + box.x1) / 2, static_cast<float>(box.y0 + box.y1) / 2);
}

ChrCtrl::Placement ChrCtrl::placement(const engine::Sprite* sprite) {
    if (!sprite || !sprite->getTexture()) return {};
    const engine::Texture& texture = *sprite->getTexture();
    return {texture.getPath(),     texture.getPixelsWide(), texture.getPixelsHigh(),
            sprite->getPosition(), sprite->getScaleX(),     sprite->getScaleY()};
}

PixelBox ChrCtrl::reach(const engine::Sprite* sprite, const FigureBox& box) {
    const std::optional<engine::Rect> r = visibleBounds(sprite);
    if (!r) return {};
    // A pixel more for rounding.
    return {static_cast<int>(std::floor(r->minX())) - 1 - box.x0,
            static_cast<int>(std::floor(r->minY())) - 1 - box.y0,
            static_cast<int>(std::ceil(r->maxX())) + 1 - box.x0,
            static_cast<int>(std::ceil(r->maxY())) + 1 - box.y0};
}

void ChrCtrl::drawFigure(const FigureBox& box) {
    const engine::Vec2 shift{static_cast<float>(box.x0), static_cast<float>(box.y0)};
    for (auto* sprite : {bodySprite.get(), expressionSprite.get()}) {
        if (!sprite) continue;
        sprite->setPosition(sprite->getPosition() - shift);
        composed->render(*sprite);
    }
}

// Pictures the size of the figure (not of the screen): less to clear, draw
// and keep. A slot that shows a picture of the right size redraws that one
// for the next character (a script may swap characters many times in one
// frame); a new one replaces it at the same depth, its fade carried over.
void ChrCtrl::compose(bool newCharacter) {
    if (!layer) {
        bodySprite.reset();
        expressionSprite.reset();
        return;
    }
    const FigureBox box = figureBox();
    if (!fits(box)) {
        const bool replacing = !newCharacter && composed && composed->getParent() == layer;
        const uint8_t opacity = replacing ? composed->getOpacity() : 255;
        dropComposed();
        const int pictureWidth = box.x1 - box.x0, pictureHeight = box.y1 - box.y0;
        composed = sparePictures().take(pictureWidth, pictureHeight);
        if (!composed) composed = engine::RenderTexture::create(pictureWidth, pictureHeight);
        if (!composed) {
            bodySprite.reset();
            expressionSprite.reset();
            return;
        }
        layer->addChild(composed, depth);
        composed->setOpacity(opacity);
        if (replacing && type == 8 && state != STATE_IDLE && step > 0) {
            const float frames = std::max(0.0f, (1 - progress) / step);
            composed->runAction(engine::FadeTo::create(frames / 60.0f, state == STATE_APPEAR ? 255 : 0));
        }
    } else if (newCharacter) {
        composed->stopAllActions();
        composed->setOpacity(255);
        // Added again, it is drawn over the other slots at its depth, like a new one.
        const auto keep = composed;
        composed->removeFromParent(false);
        layer->addChild(keep, depth);
    }
    placeComposed(box);
    shown_ = {true, box, placement(bodySprite.get()), reach(expressionSprite.get(), box)};
    composed->beginWithClear(0, 0, 0, 0);
    drawFigure(box);
    composed->end();
    if (const auto& sprite = composed->getSprite()) {
        sprite->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
        if (sprite->getTexture()) sprite->getTexture()->setAntiAliasTexParameters();
    }
    bodySprite.reset();
    expressionSprite.reset();
}

// Outside the old and the new face the picture is the body alone, so it
// stays. The body's pictures are compared by file and size: a body decoded
// again (it may leave the picture cache while its character is shown) holds
// the same pixels.
bool ChrCtrl::redrawFace() {
    if (!shown_.valid || !layer || !composed || composed->getParent() != layer) return false;
    const FigureBox box = figureBox();
    if (!(box == shown_.box) || !fits(box) || !(placement(bodySprite.get()) == shown_.body)) return false;
    const PixelBox face = reach(expressionSprite.get(), box);
    const PixelBox region = unite(face, shown_.face);
    if (!region.empty()) {
        composed->beginWithClear(region, 0, 0, 0, 0);
        drawFigure(box);
        composed->end();
    }
    shown_.face = face;
    bodySprite.reset();
    expressionSprite.reset();
    return true;
}

void ChrCtrl::setImage(int character, int newSlot, int t) {
    expressionNumber = 1;
    state = STATE_APPEAR;
    progress = 0;
    type = clampType(t);
    step = steptbl[type];
    slot = newSlot;
    characterNumber = character;
    if (!layer) return;
    bodySprite = standingSprite(contentPath(character, 1));
    if (!bodySprite) engine::logErrorOnce("character " + std::to_string(character) + ": no body picture");
    expressionSprite = standingSprite(engine::FileUtils::instance().fullPathForFilename(kBaseOverlay));
    compose(true);
    if (!composed) return;

    if (type == 8) {
        composed->setOpacity(0);
        composed->runAction(engine::FadeIn::create(1.0f / (step * 60.0f)));
    }
}

// Recomposes the shown character at once; the appearing or leaving change
// goes on untouched. A slot without a character has nothing to recompose, and
// the face it shows already gives the same picture again.
void ChrCtrl::setExpression(int expression) {
    const bool sameFace = expression == expressionNumber && composed && composed->getParent() == layer;
    expressionNumber = expression;
    if (characterNumber <= 0) return;
    const std::string overlay = expression == 1
                                    ? engine::FileUtils::instance().fullPathForFilename(kBaseOverlay)
                                    : contentPath(characterNumber, expression);
    if (!layer || sameFace) return;
    expressionSprite = standingSprite(overlay);
    if (!expressionSprite)
        engine::logErrorOnce("character " + std::to_string(characterNumber) + ": no picture for expression " +
                             std::to_string(expression));
    bodySprite = standingSprite(contentPath(characterNumber, 1));
    if (!redrawFace()) compose(false);
}

void ChrCtrl::clearImage(int t, bool freeTextures) {
    type = clampType(t);
    if (type == 0) {
        removeCh(freeTextures);
        state = STATE_IDLE;
        return;
    }
    state = STATE_DISAPPEAR;
    progress = 0;
    step = steptbl[type];
    if (type == 8 && composed) composed->runAction(engine::FadeOut::create(1.0f / (step * 60.0f)));
}

void ChrCtrl::removeCh(bool freeTextures) {
    if (layer) {
        dropComposed();
        bodySprite.reset();
        expressionSprite.reset();
    }
    if (freeTextures && characterNumber > 0) {
        auto& cache = engine::TextureCache::instance();
        if (std::string body = contentPath(characterNumber, 1); !body.empty()) cache.releaseTexture(body);
        if (expressionNumber != 0) {
            if (std::string face = contentPath(characterNumber, expressionNumber); !face.empty())
                cache.releaseTexture(face);
        }
        expressionNumber = 0;
        characterNumber = 0;
    }
}

void ChrCtrl::update(float) {
    if (state != STATE_APPEAR && state != STATE_DISAPPEAR) return;
    progress += step;
    if (!stage_progress::reachedOne(progress)) return;
    progress = 1;
    if (state == STATE_DISAPPEAR) removeCh(false);
    state = STATE_IDLE;
}
