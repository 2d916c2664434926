// Loading layout files: every node kind with its properties, lookups by
// name, and the messages for broken files.

#include "LayoutFixture.h"

#include <cstdlib>

#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// One tree holding all nine node kinds, shared by the property test and the lookup test. The
// values differ from the defaults where possible, so that a property the loader drops shows up in
// a check.
const char* kEveryKind = R"({
  // comments and trailing commas are allowed
  "version": 1,
  "root": {
    "kind": "node", "name": "root", "size": [750, 1334],
    "children": [
      {"kind": "sprite", "name": "bg", "tag": 7, "texture": "red.png", "position": [375, 667],
       "scale": [2, 3], "opacity": 128, "color": "#ff8000", "z": -1, "flipX": true, "blend": "additive"},
      {"kind": "imageView", "name": "window_message", "texture": "green.png", "capInsets": [10, 10, 10, 10],
       "size": [300, 100], "anchor": [0, 0], "position": [10, 20], "visible": false},
      {"kind": "button", "name": "bt_skip", "normal": "red.png", "pressed": "green.png", "disabled": "blue.png",
       "position": [600, 1200], "enabled": false, "bright": false, "highlighted": true,
       "swallowTouches": false},
      {"kind": "text", "name": "label_chapter_name", "text": "Chapter %s", "fontSize": 30,
       "textColor": [10, 20, 30, 200], "align": "center", "verticalAlign": "bottom",
       "outline": {"color": "#000000", "width": 3}, "position": [375, 900]},
      {"kind": "layer", "name": "dim", "color": [0, 0, 0], "opacity": 192, "size": [750, 1334]},
      {"kind": "slider", "name": "slider_msgwnd", "bar": "red.png", "progress": "green.png", "ball": "blue.png",
       "percent": 40, "size": [200, 10]},
      {"kind": "scrollView", "name": "scroll_view", "size": [700, 500], "innerSize": [700, 1200],
       "direction": "vertical", "bounce": true,
       "children": [{"kind": "button", "name": "btn_chapter_12_3", "normal": "red.png", "position": [100, 1100]}]},
      {"kind": "pageView", "name": "pages", "size": [750, 600], "threshold": 0.33, "currentPage": 1,
       "pages": [
         {"kind": "node", "name": "page0", "tag": 3},
         {"kind": "node", "name": "page1", "tag": 1,
          "children": [{"kind": "sprite", "name": "coming_soon", "texture": "blue.png"}]},
         {"kind": "node", "name": "page2", "tag": 2},
       ]},
    ],
  },
})";

class LayoutLoaderTest : public LayoutFixture {};

// Compares the built nodes with the values in kEveryKind. Every lookup is asserted before the
// pointer is used, because a wrong kind or name would otherwise end in a null access.
TEST_F(LayoutLoaderTest, EveryNodeKindLoadsWithItsProperties) {
    auto layout = LayoutLoader::loadFromString(kEveryKind, "images/test/Every.csb");
    ASSERT_TRUE(layout) << layout.error.toString();
    // Stays empty because the three pictures the text names are the ones the fixture writes.
    EXPECT_TRUE(layout.missingTextures.empty());
    auto& root = *layout.root;
    EXPECT_EQ(root.getName(), "root");
    EXPECT_EQ(root.getContentSize(), Size(750, 1334));

    auto bg = root.getChildByName<Sprite>("bg");
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->getTag(), 7);
    EXPECT_EQ(bg->getPosition(), Vec2(375, 667));
    // The file gives no size, so it comes from the 20 x 10 picture. The scale of 2 and 3 does not
    // enter the content size.
    EXPECT_EQ(bg->getContentSize(), Size(20, 10));
    EXPECT_FLOAT_EQ(bg->getScaleX(), 2);
    EXPECT_FLOAT_EQ(bg->getScaleY(), 3);
    EXPECT_EQ(bg->getOpacity(), 128);
    // The hexadecimal pairs of "#ff8000" are ff = 255, 80 = 128 and 00 = 0.
    EXPECT_EQ(bg->getColor(), (Color3B{255, 128, 0}));
    EXPECT_EQ(bg->getLocalZOrder(), -1);
    EXPECT_TRUE(bg->isFlippedX());
    EXPECT_EQ(bg->getBlendFunc(), BlendFunc::ADDITIVE);

    auto window = root.getChildByName<ui::ImageView>("window_message");
    ASSERT_TRUE(window);
    // The declared size wins over the 30 x 30 of "green.png".
    EXPECT_EQ(window->getContentSize(), Size(300, 100));
    EXPECT_EQ(window->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(window->getCapInsets(), Rect(10, 10, 10, 10));
    EXPECT_FALSE(window->isVisible());

    auto skip = root.getChildByName<ui::Button>("bt_skip");
    ASSERT_TRUE(skip);
    // With no "size" the button takes that of its normal picture, "red.png", and with no "anchor"
    // it is centred.
    EXPECT_EQ(skip->getContentSize(), Size(20, 10));
    EXPECT_EQ(skip->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(skip->getTexturePressed());
    EXPECT_TRUE(skip->getTextureDisabled());
    EXPECT_FALSE(skip->isEnabled());
    EXPECT_FALSE(skip->isBright());
    EXPECT_TRUE(skip->isHighlighted());
    EXPECT_FALSE(skip->isSwallowTouches());
    // Touch is a switch of its own: "enabled": false and "swallowTouches": false leave it on.
    EXPECT_TRUE(skip->isTouchEnabled());

    auto text = root.getChildByName<ui::Text>("label_chapter_name");
    ASSERT_TRUE(text);
    // The loader keeps the placeholder as it stands; filling it is a separate step, done by
    // ui::Text::applyFormat.
    EXPECT_EQ(text->getString(), "Chapter %s");
    EXPECT_FLOAT_EQ(text->getFontSize(), 30);
    // A colour array may carry a fourth number for alpha, as here, or stop at three, as for "dim".
    EXPECT_EQ(text->getTextColor(), (Color4B{10, 20, 30, 200}));
    EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::Center);
    EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::Bottom);
    EXPECT_EQ(text->label().getTTFConfig().outlineSize, 3);

    auto dim = root.getChildByName<ColorLayer>("dim");
    ASSERT_TRUE(dim);
    // The layer's opacity comes from its own property, since the three-number colour has no alpha.
    EXPECT_EQ(dim->getOpacity(), 192);
    EXPECT_EQ(dim->getColor(), Color3B::BLACK);

    auto slider = root.getChildByName<ui::Slider>("slider_msgwnd");
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->getPercent(), 40);
    // The declared 200 x 10 replaces the 20 x 10 of the bar picture.
    EXPECT_EQ(slider->getContentSize(), Size(200, 10));

    auto scroll = root.getChildByName<ui::ScrollView>("scroll_view");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->getViewSize(), Size(700, 500));
    EXPECT_EQ(scroll->getInnerContainerSize(), Size(700, 1200));
    EXPECT_TRUE(scroll->isBounceable());
    EXPECT_EQ(scroll->getDirection(), ui::ScrollView::Direction::Vertical);
    // Children go into the inner container; the view opens at the top.
    EXPECT_TRUE(scroll->getContainer()->getChildByName("btn_chapter_12_3"));
    // The top of the content meets the top of the view when the offset is view height minus inner
    // height: 500 - 1200 = -700.
    EXPECT_EQ(scroll->getContentOffset(), Vec2(0, -700));

    auto pages = root.getChildByName<ui::PageView>("pages");
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->getPageCount(), 3u);
    // Pages count from 0, so "currentPage": 1 is the second of the three.
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_FLOAT_EQ(pages->getCustomScrollThreshold(), 0.33f);
    // The tags run 3, 1, 2 in the file, so a 3 on the first page shows that pages keep file order
    // and are not sorted by tag.
    EXPECT_EQ(pages->getPage(0)->getTag(), 3);
    // This page declares no size and is given that of the page view.
    EXPECT_EQ(pages->getPage(1)->getContentSize(), Size(750, 600));
}

TEST_F(LayoutLoaderTest, LookupByNameIsDirectOrRecursive) {
    auto layout = LayoutLoader::loadFromString(kEveryKind, "Every.csb");
    ASSERT_TRUE(layout) << layout.error.toString();
    // A grandchild is not a direct child but is found recursively.
    EXPECT_FALSE(layout.root->getChildByName("btn_chapter_12_3"));
    // The recursive search also goes through the inner containers of the scroll view and the page
    // view, where these two nodes sit.
    EXPECT_TRUE(layout.root->findChildByNameRecursive<ui::Button>("btn_chapter_12_3"));
    EXPECT_TRUE(layout.root->findChildByNameRecursive<Sprite>("coming_soon"));
    EXPECT_FALSE(layout.root->findChildByNameRecursive("bt_log"));
}

// A missing picture is not an error: the layout still loads, and the gap is listed for the caller
// to report.
TEST_F(LayoutLoaderTest, LoadsThroughTheSearchPathsAndReportsMissingPictures) {
    writeFile("images/adv/AdvScene2.csb", R"({"version": 1, "root": {"kind": "node", "children": [
        {"kind": "button", "name": "bt_log", "normal": "missing.png", "size": [40, 40]}]}})");
    auto layout = LayoutLoader::load("images/adv/AdvScene2.csb");
    ASSERT_TRUE(layout) << layout.error.toString();
    ASSERT_EQ(layout.missingTextures.size(), 1u);
    // Each entry joins the place in the file with the picture name: "children/0" is the first
    // child, and "normal" the property that named the picture.
    EXPECT_EQ(layout.missingTextures[0], "/root/children/0/normal: missing.png");
    auto button = layout.root->getChildByName<ui::Button>("bt_log");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->getTextureNormal());
    // The size comes from the file, so the button keeps its place even with no picture to measure.
    EXPECT_EQ(button->getContentSize(), Size(40, 40));

    // With placeholders a visible stand-in of the declared size takes its place.
    LayoutLoader::Options options;
    options.placeholders = true;
    auto preview = LayoutLoader::load("images/adv/AdvScene2.csb", options);
    ASSERT_TRUE(preview);
    auto previewButton = preview.root->getChildByName<ui::Button>("bt_log");
    ASSERT_TRUE(previewButton);
    const TexturePtr& stand = previewButton->getTextureNormal();
    ASSERT_TRUE(stand);
    EXPECT_EQ(stand->getContentSize(), Size(40, 40));
}

// Covers loading in two steps: parse reads the file once, and build makes a node tree from the
// result as often as wanted. What build gives must match what load gives for the same file, down
// to the list of missing pictures.
TEST_F(LayoutLoaderTest, OneParsedFileBuildsIndependentTreesLikeLoad) {
    writeFile("images/map/Page.csb",
              R"({"version": 1, "root": {"kind": "node", "size": [750, 900], "children": [
        {"kind": "button", "name": "bt_log", "normal": "missing.png", "size": [40, 40], "position": [5, 6]}]}})");
    auto parsed = LayoutLoader::parse("images/map/Page.csb");
    ASSERT_TRUE(parsed.layout) << parsed.error.toString();
    auto loaded = LayoutLoader::load("images/map/Page.csb");
    // Both builds use the same parsed layout, so build must not change or consume it. The name is
    // passed again because build receives only the parsed content.
    auto first = LayoutLoader::build(*parsed.layout, "images/map/Page.csb", {});
    auto second = LayoutLoader::build(*parsed.layout, "images/map/Page.csb", {});
    ASSERT_TRUE(first && second && loaded);
    // The root and the timeline must both be new, or playing one tree would move the nodes of the
    // other.
    EXPECT_NE(first.root, second.root);
    EXPECT_NE(first.timeline, second.timeline);
    for (const auto* built : {&first, &second}) {
        EXPECT_EQ(built->missingTextures, loaded.missingTextures);
        EXPECT_EQ(built->root->getContentSize(), loaded.root->getContentSize());
        auto button = built->root->getChildByName<ui::Button>("bt_log");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->getPosition(), Vec2(5, 6));
    }
    // A change to one build leaves the other alone.
    first.root->getChildByName("bt_log")->setPosition(50, 60);
    EXPECT_EQ(second.root->getChildByName("bt_log")->getPosition(), Vec2(5, 6));
}

// Takes one file that does not exist and one that is valid JSON with an unknown kind, so both the
// reading and the checking stage must word their errors the same way in parse and load.
TEST_F(LayoutLoaderTest, ParsingAFileGivesTheMessagesOfLoad) {
    writeFile("images/map/Broken.csb", R"({"version": 1, "root": {"kind": "wheel"}})");
    for (const char* file : {"images/map/Missing.csb", "images/map/Broken.csb"}) {
        SCOPED_TRACE(file);
        auto parsed = LayoutLoader::parse(file);
        EXPECT_FALSE(parsed.layout);
        EXPECT_FALSE(parsed.error.empty());
        EXPECT_EQ(parsed.error.toString(), LayoutLoader::load(file).error.toString());
    }
}

// The message begins with the name as the caller gave it, not with a resolved path, since none was
// found.
TEST_F(LayoutLoaderTest, MissingFileNamesTheFile) {
    auto layout = LayoutLoader::load("images/top/TopScene.csb");
    EXPECT_FALSE(layout);
    EXPECT_EQ(layout.error.toString(),
              "images/top/TopScene.csb: layout file not found (looked in every search path)");
}

// One faulty file and its message. The text is compared in full, so rewording an error in the
// loader means changing its row here.
struct BrokenCase {
    const char* json;
    const char* expected; // the whole message after the file name
};

// LayoutFixture is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class BrokenLayoutTest : public LayoutFixture, public ::testing::WithParamInterface<BrokenCase> {};

// A failed load must leave no half-built result: the layout tests false and has no timeline. The
// name given to loadFromString becomes the prefix of the message, although no such file exists.
TEST_P(BrokenLayoutTest, FailsWithThePlaceOfTheFault) {
    auto layout = LayoutLoader::loadFromString(GetParam().json, "images/x.csb");
    EXPECT_FALSE(layout);
    EXPECT_FALSE(layout.timeline);
    EXPECT_EQ(layout.error.toString(), std::string("images/x.csb: ") + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenLayoutTest,
    ::testing::Values(
        BrokenCase{"", "line 1, column 1: The document is empty."},
        BrokenCase{"{\"version\": 1,\n  \"root\": {\"kind\": \"node\"\n}",
                   "line 3, column 2: Missing a comma or '}' after an object member."},
        BrokenCase{"\x01\x02binary",
                   "line 1, column 1: Invalid value. (a layout file is JSON text beginning with '{')"},
        BrokenCase{"[]", "/: the file must be a JSON object"},
        BrokenCase{R"({"root": {"kind": "node"}})", "/: missing \"version\" (this format is version 1)"},
        BrokenCase{R"({"version": 2, "root": {"kind": "node"}})", "/version: number out of range (1 to 1)"},
        BrokenCase{R"({"version": 1})", "/: missing \"root\" (the node tree)"},
        BrokenCase{R"({"version": 1, "root": {"name": "a"}})", "/root: missing \"kind\" of the node"},
        BrokenCase{
            R"({"version": 1, "root": {"kind": "widget"}})",
            "/root/kind: unknown value \"widget\" (expected one of \"node\", \"sprite\", \"imageView\", "
            "\"button\", \"text\", \"scrollView\", \"pageView\", \"layer\", \"slider\")"},
        BrokenCase{
            R"({"version": 1, "root": {"kind": "node", "children": [{"kind": "sprite", "positon": [1, 2]}]}})",
            "/root/children/0/positon: unknown property \"positon\" for a sprite"},
        BrokenCase{R"({"version": 1, "root": {"kind": "node", "texture": "a.png"}})",
                   "/root/texture: unknown property \"texture\" for a node"},
        BrokenCase{R"({"version": 1, "root": {"kind": "node", "position": [1]}})",
                   "/root/position: expected an array of two numbers [x, y]"},
        BrokenCase{R"({"version": 1, "root": {"kind": "node", "opacity": 300}})",
                   "/root/opacity: number out of range (0 to 255)"},
        BrokenCase{R"({"version": 1, "root": {"kind": "node", "color": "#12345g"}})",
                   "/root/color: not a hexadecimal colour: \"#12345g\""},
        BrokenCase{R"({"version": 1, "root": {"kind": "node", "size": [-1, 5]}})",
                   "/root/size/0: number out of range (0.000000 to 1000000.000000)"},
        BrokenCase{R"({"version": 1, "root": {"kind": "sprite", "texture": ""}})",
                   "/root/texture: empty file name"},
        BrokenCase{R"({"version": 1, "root": {"kind": "node"}, "timeline": {"tracks": [
                      {"node": "nobody", "property": "position", "keyframes": [{"frame": 0, "value": [0, 0]}]}]}})",
                   "/timeline/tracks/0/node: no node named \"nobody\" in the layout"},
        BrokenCase{R"({"version": 1, "root": {"kind": "node", "name": "a"}, "timeline": {"tracks": [
                      {"node": "a", "property": "opacity", "keyframes": [
                        {"frame": 5, "value": 0}, {"frame": 5, "value": 255}]}]}})",
                   "/timeline/tracks/0/keyframes/1/frame: keyframes must be in increasing frame order"},
        BrokenCase{
            R"({"version": 1, "root": {"kind": "node", "name": "a"}, "timeline": {"endFrame": 10, "tracks": [
                      {"node": "a", "property": "visible", "keyframes": [{"frame": 20, "value": true}]}]}})",
            "/timeline/endFrame: a keyframe at frame 20 lies after endFrame 10"},
        BrokenCase{
            R"({"version": 1, "root": {"kind": "node", "name": "a"}, "timeline": {"tracks": [
                      {"node": "a", "property": "texture", "keyframes": [{"frame": 0, "value": "a.png"}]}]}})",
            "/timeline/tracks/0/property: node \"a\" is a node, which has no texture (sprite, imageView or "
            "button)"},
        BrokenCase{R"({"version": 1, "root": {"kind": "node"}, "extra": 1})",
                   "/extra: unknown property \"extra\" for the file"}));

// Nesting has to end in an ordinary error, because a reader that calls itself for every level
// could run out of stack on such a file.
TEST_F(LayoutLoaderTest, DeepNestingIsRefusedNotOverflowed) {
    std::string json = R"({"version": 1, "root": )";
    // Opens 200 nodes, each inside the children of the one before. The second loop closes them
    // again, so the text is valid JSON and depth is the one thing wrong with it.
    for (int i = 0; i < 200; ++i)
        json += R"({"kind": "node", "children": [)";
    json += R"({"kind": "node"})";
    for (int i = 0; i < 200; ++i)
        json += "]}";
    json += "}";
    auto layout = LayoutLoader::loadFromString(json, "deep.csb");
    EXPECT_FALSE(layout);
    // Looks for a part of the message, so the limit itself can change without touching this test,
    // as long as it stays below the depth built here.
    EXPECT_NE(layout.error.message.find("nested too deeply"), std::string::npos) << layout.error.toString();
}

// The complete example of docs/layout-format.md stays a valid layout.
TEST_F(LayoutLoaderTest, DocumentedExampleLoads) {
    // The variable must hold the root of the source tree; without it the test fails and is not
    // skipped.
    const char* source = std::getenv("VELMONT_SOURCE_DIR");
    ASSERT_TRUE(source);
    auto doc = FileUtils::instance().readString(std::string(source) + "/docs/layout-format.md");
    ASSERT_TRUE(doc);
    // Searches from the end, so the last JSON block of the document is the one tested. A new block
    // added after the complete example would take its place.
    size_t start = doc->rfind("```json\n");
    ASSERT_NE(start, std::string::npos);
    // Skips the opening fence itself: three backticks, "json" and the line break make 8
    // characters.
    start += 8;
    size_t end = doc->find("```", start);
    auto layout = LayoutLoader::loadFromString(doc->substr(start, end - start), "AdvScene2.csb");
    ASSERT_TRUE(layout) << layout.error.toString();
    for (const char* name :
         {"window_name", "window_message", "prompt", "bt_skip", "bt_stop", "bt_setting", "bt_log"})
        EXPECT_TRUE(layout.root->getChildByName(name)) << name;
    // Tied to the timeline in the document's example, so the two have to change together.
    EXPECT_EQ(layout.timeline->getDuration(), 59);
}

// Format strings come from layout files, so they must not be handled like printf. Only the first
// "%s" is filled, and "%%" becomes "%". Later placeholders and others such as "%d" and "%n" stay
// as plain text, as there is no argument for them.
TEST(TextFormatTest, FillsTheFirstPlaceholderOnly) {
    EXPECT_EQ(ui::Text::applyFormat("Chapter %s", "Spring"), "Chapter Spring");
    EXPECT_EQ(ui::Text::applyFormat("no placeholder", "x"), "no placeholder");
    EXPECT_EQ(ui::Text::applyFormat("%s and %s", "a"), "a and %s");
    EXPECT_EQ(ui::Text::applyFormat("100%% %s %d %n", "x"), "100% x %d %n");
}

} // namespace
