/*
 * Builds a fixed scene that puts opaque, half-transparent, clipped, render-texture and
 * custom-blended drawing next to each other. The shapes stand at hand-picked design coordinates,
 * and the renderer comparison in SdlHostTest.cpp samples single points inside them, so a shape
 * moved or resized here needs its sample point moved there.
 */
#include "HostScenes.h"

#include "engine/render/ClippingRectangleNode.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/DrawNode.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"

using namespace engine;

std::shared_ptr<Scene> makeComparisonScene() {
    auto scene = Scene::create();
    scene->addChild(ColorLayer::create({200, 180, 160, 255}));
    auto red = Sprite::createWithTexture(Texture::create(Image(100, 100, {255, 0, 0, 255})));
    red->setPosition(150, 1100);
    scene->addChild(red);
    auto half = Sprite::createWithTexture(Texture::create(Image(100, 100, {0, 0, 255, 128})));
    half->setPosition(400, 1100);
    scene->addChild(half);
    auto clip = ClippingRectangleNode::create(Rect(0, 0, 100, 100));
    clip->setPosition(550, 850);
    clip->addChild(ColorLayer::create({0, 200, 0, 255}, 300, 300));
    scene->addChild(clip);
    auto rt = RenderTexture::create(120, 120);
    auto body = Sprite::createWithTexture(Texture::create(Image(120, 120, {0, 120, 255, 255})));
    body->setPosition(60, 60);
    rt->beginWithClear(0, 0, 0, 0);
    rt->render(*body);
    rt->end();
    rt->setPosition(150, 850);
    scene->addChild(rt);
    // The spotlight: a dim layer and a white disc with (destination colour, one).
    scene->addChild(ColorLayer::create({0, 0, 0, 192}, 750, 500), 10);
    auto disc = DrawNode::create();
    // White times the destination plus the destination doubles what is already there. Red 200
    // under the dim layer (alpha 192) is about 49, and about 99 inside the disc.
    disc->setBlendFunc({BlendFactor::DstColor, BlendFactor::One});
    disc->drawDot({375, 250}, 150, Color4F{1, 1, 1, 1});
    scene->addChild(disc, 11);
    return scene;
}
