/*
 * Checks text labels in two ways: by the size, line count and line height they report, and by the
 * pixels the headless host draws for them. The pixel tests add a label to the scene, step the host
 * once and then read the frame, whereas the layout tests ask the label directly without a step. A
 * mid-grey layer lies behind every label, so white glyphs and black outlines both stand out from
 * it. The font resolver and the glyph cache are shared by the whole process, so cache sizes are
 * compared with an earlier reading, not with a fixed number.
 */
#include <gtest/gtest.h>

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/FontResolver.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/Label.h"

#include <algorithm>
#include <string>

using namespace engine;

namespace {

// The grey backdrop of 128 and the blended edges of glyphs land in other, so white and black count
// only nearly pure pixels.
struct Counts {
    int white = 0;
    int black = 0;
    int other = 0;
};

// Counts the pixels of a box (design units) by colour class.
Counts count(const HeadlessHost& host, Rect box) {
    Counts c;
    // The casts cut off fractions, so a box from 10.7 to 20.3 is read from 10 up to and including
    // 19.
    for (int y = static_cast<int>(box.minY()); y < static_cast<int>(box.maxY()); ++y) {
        for (int x = static_cast<int>(box.minX()); x < static_cast<int>(box.maxX()); ++x) {
            // Half a unit is added to sample the middle of each design unit instead of the border
            // between two.
            Color4B p = host.pixelAtDesign({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
            if (p.r > 230 && p.g > 230 && p.b > 230)
                ++c.white;
            else if (p.r < 25 && p.g < 25 && p.b < 25)
                ++c.black;
            else
                ++c.other;
        }
    }
    return c;
}

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, which would otherwise use a scene
        // that was never made.
        ASSERT_FALSE(FontResolver::instance().fallbackFont().empty()) << "fonts-ipafont-gothic is needed";
        scene = Scene::create();
        // Grey lies far from both limits used in count(), so the backdrop is never taken for text
        // or outline.
        scene->addChild(ColorLayer::create({128, 128, 128, 255}));
        host.director().runWithScene(scene);
    }
    HeadlessHost host;
    std::shared_ptr<Scene> scene;
};

TEST_F(LabelTest, MissingFontFallsBackAndJapaneseTextRenders) {
    auto label = Label::createWithTTF("日本語のテキスト", "no-such-font.ttf", 40);
    label->setPosition(375, 667);
    scene->addChild(label);
    host.step(1);
    Size size = label->getContentSize();
    // Allows 30 units for each character of a 40-unit font, 240 in all, so the exact advance of
    // the installed font does not matter.
    EXPECT_GT(size.width, 8 * 30); // eight full-width characters
    EXPECT_GE(size.height, 40);
    Counts c = count(host, label->getBoundingBox());
    EXPECT_GT(c.white, 100);
}

TEST_F(LabelTest, OutlineAddsDarkPixelsAroundTheText) {
    auto plain = Label::createWithTTF("文字", "", 48);
    plain->setPosition(200, 800);
    auto outlined = Label::createWithTTF("文字", "", 48);
    outlined->enableOutline(Color4B::BLACK, 3);
    // Far enough below the plain label that neither bounding box picks up pixels of the other.
    outlined->setPosition(200, 500);
    scene->addChild(plain);
    scene->addChild(outlined);
    host.step(1);

    Counts p = count(host, plain->getBoundingBox());
    Counts o = count(host, outlined->getBoundingBox());
    EXPECT_GT(p.white, 100);
    // Without an outline there must be no black at all; this shows that the black counted next
    // comes from the outline.
    EXPECT_EQ(p.black, 0);
    EXPECT_GT(o.white, 100);
    EXPECT_GT(o.black, 100);
    // The outline widens the label by twice its width.
    EXPECT_FLOAT_EQ(outlined->getContentSize().width, plain->getContentSize().width + 6);
}

TEST_F(LabelTest, TextColourTintsTheGlyphs) {
    // Solid squares give large areas of pure colour, so edge blending hardly affects the count.
    auto label = Label::createWithTTF("■■■", "", 40);
    label->setTextColor({255, 0, 0, 255});
    label->setPosition(375, 667);
    scene->addChild(label);
    host.step(1);
    int red = 0;
    Rect box = label->getBoundingBox();
    for (float y = box.minY(); y < box.maxY(); y += 1)
        for (float x = box.minX(); x < box.maxX(); x += 1) {
            Color4B px = host.pixelAtDesign({x + 0.5f, y + 0.5f});
            // The grey backdrop fails the red limit, and untinted white glyphs would fail the
            // green and blue ones.
            if (px.r > 200 && px.g < 60 && px.b < 60) ++red;
        }
    EXPECT_GT(red, 100);
}

TEST_F(LabelTest, WidthLimitWrapsAndAlignmentPlacesLines) {
    // Ten characters of about 30 units need some 300, so a limit of 160 forces at least two lines.
    // The 0 leaves the height free.
    auto label = Label::createWithTTF("あいうえおかきくけこ", "", 30, Size(160, 0), TextHAlignment::Center);
    EXPECT_GE(label->getLineCount(), 2u);
    // With a width limit the label reports the limit itself, not the width of its longest line.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 160);
    auto words = Label::createWithTTF("one two three four five six", "", 30);
    words->setMaxLineWidth(150);
    EXPECT_GE(words->getLineCount(), 3u);
    auto lines = Label::createWithTTF("a\nb\nc", "", 30);
    EXPECT_EQ(lines->getLineCount(), 3u);
    EXPECT_NEAR(lines->getContentSize().height, 3 * lines->getLineHeight(), 0.01);
}

TEST_F(LabelTest, ChangingTextBackAndForthReusesRenderedRuns) {
    auto label = Label::createWithTTF("あ", "", 34);
    label->setString("い");
    // Read after both texts have been set once, so whatever they need is already there and the
    // loop may add nothing.
    size_t cached = GlyphCache::instance().size();
    for (int i = 0; i < 50; ++i) {
        label->setString(i % 2 ? "あ" : "い");
        // The colour differs in every round, so this also requires that a new colour does not
        // create a new entry.
        label->setTextColor({static_cast<uint8_t>(i), 0, 0, 255});
    }
    EXPECT_EQ(GlyphCache::instance().size(), cached);
}

TEST_F(LabelTest, EmptyAndBrokenTextIsHarmless) {
    auto label = Label::createWithTTF("", "", 30);
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    // The first two bytes begin a three-byte UTF-8 sequence that is cut short; FF and FE never
    // occur in valid UTF-8.
    label->setString(std::string("\xE3\x81", 2) + "\xFF\xFE");
    // The explicit length keeps the zero byte and the b after it; without it the string would end
    // after the a.
    label->setString(std::string("a\0b", 3));
    scene->addChild(label);
    host.step(1);
    SUCCEED();
}

// A label is laid out when it first gets text or a style, not when made:
// one made empty and set up step by step ends up as one made with its text
// and style at once, drawn pixel for pixel the same.
TEST_F(LabelTest, LabelSetUpAfterItWasMadeDrawsAsOneMadeWithItsText) {
    struct Case {
        const char* text;
        float size;
        int outline;
        float width; // 0: no limit
        TextHAlignment alignment;
    };
    // Between them the rows cover plain text, an outline, wrapping with and without spaces, each
    // alignment, and mixed line ends with an empty line.
    const Case cases[] = {{"あ", 26, 0, 0, TextHAlignment::Left},
                          {"文字", 22, 3, 0, TextHAlignment::Left},
                          {"one two three four", 30, 0, 150, TextHAlignment::Center},
                          {"a\r\nbc\n\nd", 28, 2, 0, TextHAlignment::Right},
                          {"あいうえおかきくけこ", 30, 0, 160, TextHAlignment::Left}};
    for (const auto& c : cases) {
        const std::string what = c.text;
        auto made = Label::createWithTTF(c.text, "", c.size, Size(c.width, 0), c.alignment);
        if (c.outline > 0) made->enableOutline(Color4B::BLACK, c.outline);
        auto later = Label::create();
        // The text comes last on purpose, so that each of these setters runs on a label that is
        // still empty.
        later->setTTFConfig(TTFConfig("", c.size));
        later->setDimensions(c.width, 0);
        later->setAlignment(c.alignment);
        if (c.outline > 0) later->enableOutline(Color4B::BLACK, c.outline);
        later->setString(c.text);
        EXPECT_EQ(later->getContentSize(), made->getContentSize()) << what;
        EXPECT_EQ(later->getLineCount(), made->getLineCount()) << what;
        EXPECT_FLOAT_EQ(later->getLineHeight(), made->getLineHeight()) << what;

        made->setPosition(375, 667);
        scene->addChild(made);
        host.step(1);
        // A copy, since the next step draws a new frame that is to be compared with this one.
        const Image first = host.frameImage();
        // Each label is shown alone at the same place; with both in the scene the frames would
        // differ for that reason alone.
        made->removeFromParent();
        later->setPosition(375, 667);
        scene->addChild(later);
        host.step(1);
        const Image& second = host.frameImage();
        // Equal sizes must be certain before the comparison below, which reads as many pixels from
        // the second image as the first one has.
        ASSERT_EQ(second.width(), first.width());
        ASSERT_EQ(second.height(), first.height());
        const size_t pixels = static_cast<size_t>(first.width()) * static_cast<size_t>(first.height());
        EXPECT_TRUE(std::equal(first.data(), first.data() + pixels, second.data())) << what;
        later->removeFromParent();
    }
}

// A label that never had text still knows the line height of its font.
TEST_F(LabelTest, NewLabelHasItsFontsLineHeight) {
    auto label = Label::create();
    const std::string& font = FontResolver::instance().resolve("");
    // 12 is the size expected of a label that was never given a font configuration.
    EXPECT_FLOAT_EQ(label->getLineHeight(), static_cast<float>(GlyphCache::instance().lineHeight(font, 12)));
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    EXPECT_EQ(label->getLineCount(), 0u);
    label->setTTFConfig(TTFConfig("", 40));
    EXPECT_FLOAT_EQ(label->getLineHeight(), static_cast<float>(GlyphCache::instance().lineHeight(font, 40)));
}

} // namespace
