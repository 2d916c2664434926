/*
 * Paints a picture entry into an off-screen render texture and hands it back as an image with
 * straight alpha. paintPicture clears the target to transparent, draws the shape for the entry's
 * style, centres a label on it when there is one, then closes the target and converts its pixels.
 * headGeometry serves both the figure and the face style, so two entries of equal size put their
 * heads in the same place.
 */
#include "tools/contentgen/PicturePainter.h"

#include "engine/render/ColorLayer.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"
#include "engine/render/RenderTexture.h"

#include <algorithm>

namespace contentgen {

namespace {

// Any font name resolves to the machine's CJK fallback, so labels may be
// Japanese.
constexpr const char* kLabelFont = "DemoLabel.ttf";

engine::Color4F toColor4F(engine::Color4B c) {
    return {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
            static_cast<float>(c.b) / 255.0f, static_cast<float>(c.a) / 255.0f};
}

// The anchor is the middle of the label, so the callers' setPosition names the centre of the text.
// The wrap width loses its fraction: 22.5 becomes 22.
std::shared_ptr<engine::Label> makeLabel(const std::string& text, float size, engine::Color4B color,
                                         float maxWidth) {
    auto label = engine::Label::createWithTTF(engine::TTFConfig(kLabelFont, size), text,
                                              engine::TextHAlignment::Center, static_cast<int>(maxWidth));
    label->setTextColor(color);
    label->setAnchorPoint({0.5f, 0.5f});
    return label;
}

// Takes an eighth of the shorter side, held within 12 and 72: 640x480 gives 60, while 64x64 would
// give 8 and gets 12.
float labelSize(int width, int height) {
    return std::clamp(static_cast<float>(std::min(width, height)) / 8.0f, 12.0f, 72.0f);
}

// Render textures hold premultiplied colour; PNG files hold straight alpha.
engine::Image straightAlpha(const engine::Image& premultiplied) {
    engine::Image out(premultiplied.width(), premultiplied.height());
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            engine::Color4B c = premultiplied.pixel(x, y);
            // Opaque pixels are the same in both forms, and alpha 0 cannot be divided by. In
            // between, v * 255 / alpha is rounded by adding half the divisor: 64 at alpha 128
            // gives (16320 + 64) / 128 = 128. The cap at 255 covers a channel larger than its
            // alpha, whose result would not fit a uint8_t.
            if (c.a != 0 && c.a != 255) {
                const auto undo = [&](uint8_t v) {
                    return static_cast<uint8_t>(std::min(255, (v * 255 + c.a / 2) / c.a));
                };
                c = engine::Color4B(undo(c.r), undo(c.g), undo(c.b), c.a);
            } else if (c.a == 0) {
                c = engine::Color4B::TRANSPARENT;
            }
            out.setPixel(x, y, c);
        }
    }
    return out;
}

} // namespace

HeadGeometry headGeometry(int width, int height) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The tighter side sets the radius: for 400x800 it is min(44, 80) = 44. The centre then lies
    // 1.3 radii below the top edge, at 742.8, which leaves 0.3 of a radius free above the head.
    const float radius = std::min(w * 0.11f, h * 0.1f);
    return {w / 2, h - radius * 1.3f, radius};
}

engine::Image paintPicture(const PictureEntry& entry) {
    const float w = static_cast<float>(entry.width);
    const float h = static_cast<float>(entry.height);
    auto target = engine::RenderTexture::create(entry.width, entry.height);
    target->beginWithClear(0, 0, 0, 0);
    const float textSize = labelSize(entry.width, entry.height);

    switch (entry.style) {
    case PictureEntry::Style::Fill: {
        auto fill = engine::ColorLayer::create(entry.color, w, h);
        target->render(*fill);
        // A sixtieth of the shorter side but at least 2 pixels: 600x300 gives 5.
        const float border = std::max(2.0f, std::min(w, h) / 60.0f);
        auto frame = engine::DrawNode::create();
        const engine::Color4F accent = toColor4F(entry.accent);
        frame->drawSolidRect({0, 0}, {w, border}, accent);
        frame->drawSolidRect({0, h - border}, {w, h}, accent);
        frame->drawSolidRect({0, 0}, {border, h}, accent);
        frame->drawSolidRect({w - border, 0}, {w, h}, accent);
        target->render(*frame);
        if (!entry.label.empty()) {
            auto label = makeLabel(entry.label, textSize, entry.accent, w * 0.9f);
            label->setPosition(w / 2, h / 2);
            target->render(*label);
        }
        break;
    }
    case PictureEntry::Style::Figure: {
        const HeadGeometry head = headGeometry(entry.width, entry.height);
        auto body = engine::DrawNode::create();
        const engine::Color4F color = toColor4F(entry.color);
        body->drawDot({head.x, head.y}, head.radius, color);
        // Ends the body 0.05 of a radius below the head's lower edge, so a thin gap parts them.
        const float neck = head.y - head.radius * 1.05f;
        body->drawSolidRect({w * 0.37f, 0}, {w * 0.63f, neck}, color);
        target->render(*body);
        if (!entry.label.empty()) {
            auto label = makeLabel(entry.label, std::min(textSize, w * 0.07f), entry.accent, w * 0.25f);
            label->setPosition(w / 2, neck / 2);
            target->render(*label);
        }
        break;
    }
    case PictureEntry::Style::Face: {
        const HeadGeometry head = headGeometry(entry.width, entry.height);
        auto face = engine::DrawNode::create();
        // Smaller than the figure's head, so a rim of that head stays visible around a face laid
        // over it.
        face->drawDot({head.x, head.y}, head.radius * 0.8f, toColor4F(entry.color));
        target->render(*face);
        if (!entry.label.empty()) {
            auto label = makeLabel(entry.label, head.radius * 0.5f, entry.accent, head.radius * 1.5f);
            label->setPosition(head.x, head.y);
            target->render(*label);
        }
        break;
    }
    case PictureEntry::Style::Disc: {
        auto disc = engine::DrawNode::create();
        disc->drawDot({w / 2, h / 2}, std::min(w, h) / 2 - 1, toColor4F(entry.color));
        target->render(*disc);
        if (!entry.label.empty()) {
            auto label = makeLabel(entry.label, textSize, entry.accent, w * 0.7f);
            label->setPosition(w / 2, h / 2);
            target->render(*label);
        }
        break;
    }
    case PictureEntry::Style::Clear: break;
    }
    target->end();
    return straightAlpha(target->getTexture()->image());
}

} // namespace contentgen
