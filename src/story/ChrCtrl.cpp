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

#include <cmath>
#include <cstdio>

namespace {

constexpr size_t kNameBufferSize = 32;  // names of up to 31 characters
constexpr float kSlotDistance = 200.0f; // from the centre slot
constexpr float kStageAspect = 430.0f / 320.0f;

} // namespace

const float ChrCtrl::steptbl[kTypeCount] = {1.0f,         1.0f / 20.0f, 1.0f / 20.0f,
                                            1.0f / 10.0f, 1.0f / 24.0f, 1.0f / 24.0f,
                                            1.0f / 24.0f, 1.0f / 24.0f, 1.0f / 24.0f};

const char* const ChrCtrl::exptbl[kExpressionCount] = {
    "", "no", "sm", "wo", "sp", "no_red", "sm_red", "wo_red", "sp_red", "sm2", "sm2_red"};

ChrCtrl::ChrCtrl() = default;
ChrCtrl::~ChrCtrl() = default;

int ChrCtrl::clampType(int t) {
    return t >= 0 && t < kTypeCount ? t : 0;
}

void ChrCtrl::prepare(int x, int y, int z, engine::Node* parent, int value) {
    if (composed) composed->removeFromParent(true);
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
    composed.reset();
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

void ChrCtrl::createComposed() {
    // Without a stage there is nothing to draw into; the state still runs.
    if (!layer) return;
    const engine::Size vs = engine::Director::instance().getVisibleSize();
    composed = engine::RenderTexture::create(static_cast<int>(std::lround(vs.width)),
                                             static_cast<int>(std::lround(vs.height)));
    if (!composed) return;
    composed->setPosition(vs.width / 2, vs.height / 2);
    layer->addChild(composed, depth);
}

// A slot that shows a picture redraws that one for the next character
// instead of allocating a screen-sized texture per change (a script may swap
// characters many times in one frame).
bool ChrCtrl::reuseComposed() {
    if (!layer || !composed || composed->getParent() != layer) return false;
    const engine::Size vs = engine::Director::instance().getVisibleSize();
    const engine::Size& size = composed->getContentSize();
    if (static_cast<int>(std::lround(vs.width)) != static_cast<int>(size.width) ||
        static_cast<int>(std::lround(vs.height)) != static_cast<int>(size.height))
        return false;
    composed->stopAllActions();
    composed->setOpacity(255);
    composed->setPosition(vs.width / 2, vs.height / 2);
    // Added again, it is drawn over the other slots at its depth, like a new one.
    const auto keep = composed;
    composed->removeFromParent(false);
    layer->addChild(keep, depth);
    bodySprite.reset();
    expressionSprite.reset();
    return true;
}

void ChrCtrl::compose() {
    if (!composed) return;
    if (bodySprite) composed->render(*bodySprite);
    if (expressionSprite) composed->render(*expressionSprite);
    composed->end();
    if (const auto& sprite = composed->getSprite()) {
        sprite->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
        if (sprite->getTexture()) sprite->getTexture()->setAntiAliasTexParameters();
    }
    bodySprite.reset();
    expressionSprite.reset();
}

void ChrCtrl::setImage(int character, int newSlot, int t) {
    expressionNumber = 1;
    state = STATE_APPEAR;
    progress = 0;
    type = clampType(t);
    step = steptbl[type];
    slot = newSlot;
    characterNumber = character;
    if (!reuseComposed()) {
        removeCh(false);
        createComposed();
    }
    if (!composed) return;
    composed->beginWithClear(0, 0, 0, 0);
    bodySprite = standingSprite(contentPath(character, 1));
    if (!bodySprite) engine::logError("character " + std::to_string(character) + ": no body picture");
    expressionSprite = standingSprite(engine::FileUtils::instance().fullPathForFilename(kBaseOverlay));
    compose();

    if (type == 8) {
        composed->setOpacity(0);
        composed->runAction(engine::FadeIn::create(1.0f / (step * 60.0f)));
    }
}

// Recomposes the shown character at once; the appearing or leaving change
// goes on untouched. A slot without a character has nothing to recompose.
void ChrCtrl::setExpression(int expression) {
    expressionNumber = expression;
    if (characterNumber <= 0) return;
    const std::string overlay = expression == 1
                                    ? engine::FileUtils::instance().fullPathForFilename(kBaseOverlay)
                                    : contentPath(characterNumber, expression);
    expressionSprite = standingSprite(overlay);
    if (!expressionSprite)
        engine::logError("character " + std::to_string(characterNumber) + ": no picture for expression " +
                         std::to_string(expression));
    if (composed) {
        composed->beginWithClear(0, 0, 0, 0);
    } else {
        createComposed();
        if (!composed) return;
        composed->beginWithClear(0, 0, 0, 0);
    }
    bodySprite = standingSprite(contentPath(characterNumber, 1));
    compose();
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
        if (composed) composed->removeFromParent(true);
        composed.reset();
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
