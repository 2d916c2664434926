/*
 * Builds two demo pages that replace each other in a loop timed by counting frames. The
 * constructor picks the page and fills the scene, onEnter() asks for updates, and update() counts
 * them to reveal the message and to request the next page. Each change creates a new scene, so its
 * counters start again from zero. On the tour page, a marker follows the touch and releasing the
 * back key ends the director.
 */
#include "ShowcaseScene.h"

#include <string>

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/TransitionFade.h"
#include "engine/core/TransitionSlideIn.h"
#include "engine/render/ClippingRectangleNode.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace showcase {

namespace {
// Frames before the tour moves on to the pause page, and back.
constexpr int kTourFrames = 150;
// Counted from zero in each new pause scene, not from the start of the tour.
constexpr int kPauseFrames = 60;
constexpr int kCellsPerLine = 19;
constexpr int kLines = 2;
const char* const kMessage[kLines] = {"一文字ずつ表示されるメッセージ。", "Labels, one character each!"};

// Squares are 8 pixels wide: pixel (0, 0) has an even sum and takes b, while (8, 0) takes a.
TexturePtr checker(int size, Color4B a, Color4B b) {
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, ((x / 8 + y / 8) % 2) ? a : b);
    return Texture::create(std::move(image));
}

TexturePtr frameTexture() {
    // A 30 x 30 panel: light border, translucent centre, for nine-slicing.
    Image image(30, 30, {240, 240, 255, 255});
    // Filling 3 to 26 leaves a 3-pixel border, which must agree with the Rect(3, 3, 24, 24) given
    // to the nine-slice sprite.
    for (int y = 3; y < 27; ++y)
        for (int x = 3; x < 27; ++x)
            image.setPixel(x, y, {20, 30, 60, 200});
    return Texture::create(std::move(image));
}

// Splits UTF-8 text by the lead byte of each character: a byte from 0xE0 to 0xEF takes three
// bytes, for example. A stray continuation byte counts as one, and substr() shortens a character
// cut off at the end, so the loop still finishes.
std::vector<std::string> characters(const std::string& utf8) {
    std::vector<std::string> out;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = 1;
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        out.push_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}
} // namespace

std::shared_ptr<ShowcaseScene> ShowcaseScene::create(int page) {
    return std::make_shared<ShowcaseScene>(page);
}

// Page 0 is the tour; any other number builds the pause page, and update() makes the same split.
ShowcaseScene::ShowcaseScene(int page) : page_(page) {
    if (page_ == 0)
        buildTour();
    else
        buildPause();
}

void ShowcaseScene::onEnter() {
    Scene::onEnter();
    scheduleUpdate();
}

void ShowcaseScene::buildTour() {
    Director& d = Director::instance();
    Size visible = d.getVisibleSize();
    Vec2 origin = d.getVisibleOrigin();
    addChild(ColorLayer::create({30, 40, 70, 255}), -10);

    auto title = Label::createWithTTF("Velmont engine", "", 56);
    title->setPosition(origin.x + visible.width / 2, origin.y + visible.height - 80);
    title->enableOutline({0, 0, 0, 255}, 3);
    addChild(title);
    auto subtitle = Label::createWithTTF("日本語のテキストも表示できます", "FOT-SeuratProN-L.ttf", 34);
    subtitle->setTextColor({255, 220, 120, 255});
    // Placed 70 below the title, so the title's position must be set first.
    subtitle->setPosition(title->getPositionX(), title->getPositionY() - 70);
    addChild(subtitle);
    // Hidden before the delay starts; otherwise the text would show for 0.25 s before its fade-in.
    subtitle->setOpacity(0);
    subtitle->runAction(Sequence::create(DelayTime::create(0.25f), FadeIn::create(0.5f)));

    // A picture from a file, swinging left and right.
    if (auto badge = Sprite::create("badge.png")) {
        badge->setPosition(150, 1000);
        badge->setScale(1.5f);
        // The two moves cancel out, +450 then -450, so repeating them does not make the picture
        // drift.
        badge->runAction(
            RepeatForever::create(Sequence::create(EaseInOut::create(MoveBy::create(1, {450, 0}), 2),
                                                   EaseInOut::create(MoveBy::create(1, {-450, 0}), 2))));
        addChild(badge, 5);
    }
    // Pictures made in memory: z order, scale and opacity.
    auto back = Sprite::createWithTexture(checker(96, {200, 60, 60, 255}, {120, 20, 20, 255}));
    back->setPosition(200, 820);
    addChild(back, 1);
    auto front = Sprite::createWithTexture(checker(96, {60, 200, 90, 255}, {20, 110, 40, 255}));
    front->setPosition(250, 790);
    front->setOpacity(200);
    addChild(front, 2);
    // The cycle ends at scale 1.0 again, so each new round picks up where the last one stopped.
    front->runAction(RepeatForever::create(
        Sequence::create(ScaleTo::create(0.5f, 1.2f), EaseSineOut::create(ScaleTo::create(0.5f, 1.0f)))));

    addComposedCharacter();
    addClippedStrip();
    addSpotlight();
    addMessageWindow();
    listenForInput();
}

void ShowcaseScene::buildPause() {
    addChild(ColorLayer::create({240, 240, 235, 255}), -10);
    auto label =
        Label::createWithTTF("Back soon…\n少々お待ちください", "", 44, Size(600, 0), TextHAlignment::Center);
    label->setTextColor({40, 40, 40, 255});
    label->setPosition(375, 667);
    addChild(label);
    label->runAction(ScaleBy::create(1, 1.1f));
}

void ShowcaseScene::addComposedCharacter() {
    // Body and face flattened into one picture, shown as one sprite.
    auto rt = RenderTexture::create(200, 260);
    auto body = Sprite::createWithTexture(Texture::create(Image(140, 220, {90, 120, 200, 255})));
    body->setPosition(100, 110);
    auto face = Sprite::createWithTexture(Texture::create(Image(80, 80, {250, 220, 190, 230})));
    face->setPosition(100, 200);
    // Both sprites are drawn between this call and end(), the body first so that the face lies
    // over it.
    rt->beginWithClear(0, 0, 0, 0);
    rt->render(*body);
    rt->render(*face);
    rt->end();
    rt->setPosition(560, 790);
    rt->setOpacity(0);
    rt->runAction(FadeIn::create(0.5f));
    addChild(rt, 3);
}

void ShowcaseScene::addClippedStrip() {
    auto clip = ClippingRectangleNode::create(Rect(0, 0, 300, 60));
    clip->setPosition(60, 620);
    auto stripes = Sprite::createWithTexture(checker(64, {255, 255, 255, 255}, {80, 80, 80, 255}));
    // 64 pixels scaled by 10 make 640, so after sliding 300 to the left 340 remain, enough to
    // cover the 300-wide clip.
    stripes->setScale(10, 1);
    stripes->setAnchorPoint({0, 0});
    // The second move has zero length, so the sequence finishes it in the update that reaches it,
    // putting the strip back without a visible slide.
    stripes->runAction(
        RepeatForever::create(Sequence::create(MoveBy::create(2, {-300, 0}), MoveBy::create(0, {300, 0}))));
    clip->addChild(stripes);
    addChild(clip, 4);
}

void ShowcaseScene::addSpotlight() {
    // A dim layer over part of the screen and a white disc that brightens
    // what it covers (destination colour, one).
    auto dim = ColorLayer::create({0, 0, 0, 192}, 300, 200);
    dim->setPosition(400, 560);
    addChild(dim, 6);
    auto disc = DrawNode::create();
    // The source is multiplied by the destination and the destination added: white over 0.25 gives
    // 0.25 + 0.25 = 0.5. The disc needs a higher z than the dim layer, since it brightens what is
    // already drawn.
    disc->setBlendFunc({BlendFactor::DstColor, BlendFactor::One});
    disc->drawDot({450, 660}, 60, Color4F{1, 1, 1, 1});
    disc->runAction(
        RepeatForever::create(Sequence::create(EaseInOut::create(MoveBy::create(1, {200, 0}), 2),
                                               EaseInOut::create(MoveBy::create(1, {-200, 0}), 2))));
    addChild(disc, 7);
}

void ShowcaseScene::addMessageWindow() {
    auto window = NineSliceSprite::createWithTexture(frameTexture(), Rect(3, 3, 24, 24));
    window->setContentSize({700, 200});
    window->setPosition(375, 220);
    addChild(window, 8);
    // Cells are stored line by line in reading order, which is the order typeNextCharacter()
    // reveals them in.
    for (int line = 0; line < kLines; ++line) {
        auto chars = characters(kMessage[line]);
        float x = 50;
        // At most 2 * 19 = 38 cells, revealed one every third update, need 114 updates, which fits
        // in the tour's 150.
        for (int cell = 0; cell < kCellsPerLine && cell < static_cast<int>(chars.size()); ++cell) {
            auto label = Label::createWithTTF(chars[static_cast<size_t>(cell)], "", 34);
            label->setAnchorPoint({0, 1});
            label->setPosition(x, 290 - static_cast<float>(line) * 50);
            label->setVisible(false);
            // Each cell starts where the last one ended, using its measured width, so wide and
            // narrow characters sit side by side.
            x += label->getContentSize().width;
            addChild(label, 9);
            cells_.push_back(label);
        }
    }
}

void ShowcaseScene::typeNextCharacter() {
    // Once the last cell is shown, further calls do nothing.
    if (typed_ < cells_.size()) cells_[typed_++]->setVisible(true);
}

void ShowcaseScene::listenForInput() {
    marker_ = DrawNode::create();
    marker_->drawDot({0, 0}, 18, Color4F{1, 0.9f, 0.2f, 0.9f});
    marker_->setVisible(false);
    addChild(marker_, 20);
    auto touch = EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](Touch* t, Event*) {
        marker_->setVisible(true);
        marker_->setPosition(t->getLocation());
        return true;
    };
    touch->onTouchMoved = [this](Touch* t, Event*) { marker_->setPosition(t->getLocation()); };
    touch->onTouchEnded = [this](Touch*, Event*) {
        // The zero-length fade-in runs after the hide: it restores the opacity while the marker is
        // invisible, so the next touch shows it at full strength.
        marker_->runAction(Sequence::create(FadeOut::create(0.25f), Hide::create(), FadeIn::create(0)));
    };
    Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, this);
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [](KeyCode key, Event*) {
        if (key == KeyCode::Back) Director::instance().end();
    };
    Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, this);
}

void ShowcaseScene::update(float) {
    ++frames_;
    if (page_ == 0) {
        if (frames_ % 3 == 0) typeNextCharacter();
        // Testing for equality requests the change once, even if updates go on while the
        // transition runs.
        if (frames_ == kTourFrames)
            Director::instance().replaceScene(
                TransitionFade::create(0.5f, ShowcaseScene::create(1), Color3B::WHITE));
    } else if (frames_ == kPauseFrames) {
        Director::instance().replaceScene(
            TransitionSlideIn::create(0.25f, ShowcaseScene::create(0), TransitionSlideIn::From::Right));
    }
}

} // namespace showcase
