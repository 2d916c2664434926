// The CommonUtil helpers that fill layout nodes: digit rows, count badges,
// exclamation badges, edge-keeping labels and the touch test.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "src/platform/CommonUtil.h"
#include "tests/support/TestName.h"

using namespace engine;

namespace {

// Digit picture d is (d + 1) x 4 pixels, so a node's width tells which
// digit it shows.
class LayoutNodeHelpersTest : public ::testing::Test {
protected:
    // Writes the ten digit pictures and builds a tree with every node name that the tests look up,
    // so a test only has to pass names and read the nodes back.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("velmont-digits-" + testsupport::currentTestName());
        std::filesystem::create_directories(dir);
        // Saved before the change so that TearDown can restore the exact list, which the whole
        // process shares.
        saved = FileUtils::instance().searchPaths();
        FileUtils::instance().addSearchPath(dir.string() + "/", true);
        for (int d = 0; d < 10; ++d) {
            std::string name = "num_" + std::to_string(d) + ".png";
            Image(d + 1, 4, {255, 255, 255, 255}).writePng((dir / name).string());
            images.push_back(name);
        }
        root = Node::create();
        for (const char* name :
             {"digit0", "digit1", "digit2", "over", "over_base", "base1", "base2", "ex_a"}) {
            auto s = Sprite::create();
            s->setName(name);
            root->addChild(s);
        }
        // One node sits deeper: lookups also find grandchildren.
        auto group = Node::create();
        auto deep = ui::ImageView::create();
        deep->setName("ex_b");
        group->addChild(deep);
        root->addChild(group);
    }
    // Cached textures are dropped together with the files they came from, since every test uses
    // the same ten picture names. The error code overload keeps a failed removal from throwing.
    void TearDown() override {
        FileUtils::instance().setSearchPaths(saved);
        TextureCache::instance().removeAllTextures();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The pointer stays valid because the tree owns the node. The name must exist, as the callers
    // use the result without a null check.
    Node* node(const std::string& name) { return root->findChildByNameRecursive(name).get(); }
    // The digit a sprite shows (its width - 1), or -1 when hidden.
    int shown(const std::string& name) {
        auto* n = node(name);
        if (!n->isVisible()) return -1;
        return static_cast<int>(n->getContentSize().width) - 1;
    }

    std::filesystem::path dir;
    std::vector<std::string> saved;
    CommonUtil::StringList images;
    std::shared_ptr<Node> root;
};

// One call of setNumber with the length it must return and the digits it must leave showing.
struct NumberCase {
    int value;
    bool zeroPad;
    bool leftAlign;
    int length;
    std::vector<int> digits; // per digit node, -1 hidden
};

class SetNumberTest : public LayoutNodeHelpersTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(SetNumberTest, FillsTheDigitRowLikePrintf) {
    const auto& c = GetParam();
    // The row has three nodes, so the number is laid out in a field of three characters, one per
    // node from the left.
    int length = CommonUtil::setNumber(root.get(), images, {"digit0", "digit1", "digit2"}, c.value, c.zeroPad,
                                       c.leftAlign);
    // This is the length of the formatted text, not the number of nodes: 12345 returns 5 although
    // only 1, 2 and 3 find a place.
    EXPECT_EQ(length, c.length);
    EXPECT_EQ((std::vector<int>{shown("digit0"), shown("digit1"), shown("digit2")}), c.digits);
}

// Characters without a digit picture hide their node. That covers the blanks in "  7" and also the
// minus sign, so -5 shows as a plain 5.
INSTANTIATE_TEST_SUITE_P(Cases, SetNumberTest,
                         ::testing::Values(NumberCase{7, false, false, 3, {-1, -1, 7}}, // "  7"
                                           NumberCase{7, true, false, 3, {0, 0, 7}},    // "007"
                                           NumberCase{42, false, true, 3, {4, 2, -1}},  // "42 "
                                           NumberCase{42, true, true, 3, {4, 2, -1}},   // "-" wins over "0"
                                           NumberCase{908, false, false, 3, {9, 0, 8}}, // "908"
                                           NumberCase{
                                               12345, false, false, 5, {1, 2, 3}}, // wider than the row
                                           NumberCase{-5, false, false, 3, {-1, -1, 5}})); // " -5"

TEST_F(LayoutNodeHelpersTest, BadgeWithTwoDigitsCapsAt99AndShowsTheOverMarks) {
    CommonUtil::StringList digits{"digit0", "digit1"};
    // 150 is below the maximum of 999, but two digit nodes can show no more than 99, so the
    // smaller limit applies and the badge counts as over.
    CommonUtil::setBadgeNumber(root.get(), images, digits, 150, 999, false, false, "over", "over_base",
                               "base1", "base2");
    EXPECT_EQ(shown("digit0"), 9);
    EXPECT_EQ(shown("digit1"), 9);
    EXPECT_TRUE(node("over")->isVisible());
    EXPECT_TRUE(node("over_base")->isVisible());
    EXPECT_FALSE(node("base1")->isVisible());
    EXPECT_FALSE(node("base2")->isVisible());
}

// A count and its maximum, the digits expected, and which of the four marks must be visible.
struct BadgeCase {
    int value;
    int maximum;
    std::vector<int> digits;
    bool over, overBase, base1, base2;
};

class BadgeTest : public LayoutNodeHelpersTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(BadgeTest, ShowsTheRightBaseForTheCount) {
    const auto& c = GetParam();
    CommonUtil::setBadgeNumber(root.get(), images, {"digit0", "digit1"}, c.value, c.maximum, false, false,
                               "over", "over_base", "base1", "base2");
    EXPECT_EQ((std::vector<int>{shown("digit0"), shown("digit1")}), c.digits);
    EXPECT_EQ(node("over")->isVisible(), c.over);
    EXPECT_EQ(node("over_base")->isVisible(), c.overBase);
    EXPECT_EQ(node("base1")->isVisible(), c.base1);
    EXPECT_EQ(node("base2")->isVisible(), c.base2);
}

// One digit shows base1 and two digits base2, with the change at 10. A count equal to the maximum
// is not over it, as 99 of 99 shows. 12 with a maximum of 9 shows 9 and swaps the base for the two
// over marks, and 0 hides everything.
INSTANTIATE_TEST_SUITE_P(Cases, BadgeTest,
                         ::testing::Values(BadgeCase{0, 99, {-1, -1}, false, false, false, false},
                                           BadgeCase{3, 99, {-1, 3}, false, false, true, false},
                                           BadgeCase{10, 99, {1, 0}, false, false, false, true},
                                           BadgeCase{99, 99, {9, 9}, false, false, false, true},
                                           BadgeCase{12, 9, {-1, 9}, true, true, false, false}));

TEST_F(LayoutNodeHelpersTest, OneDigitBadgeCapsAtNine) {
    // The single digit node limits the count to 9 even though the maximum allows 50.
    CommonUtil::setBadgeNumber(root.get(), images, {"digit0"}, 12, 50, false, false, "over", "", "base1", "");
    EXPECT_EQ(shown("digit0"), 9);
    EXPECT_TRUE(node("over")->isVisible());
    EXPECT_FALSE(node("base1")->isVisible());
}

TEST_F(LayoutNodeHelpersTest, ExclamationFollowsTheCount) {
    // ex_b is an image view one level deeper than the sprite ex_a, so neither the node type nor
    // its depth may matter.
    CommonUtil::setBadgeExclamation(root.get(), 2, "ex_a", "ex_b");
    EXPECT_TRUE(node("ex_a")->isVisible());
    EXPECT_TRUE(node("ex_b")->isVisible());
    // The same nodes are used again, so the marks must be switched off as well as on.
    CommonUtil::setBadgeExclamation(root.get(), 0, "ex_a", "ex_b");
    EXPECT_FALSE(node("ex_a")->isVisible());
    EXPECT_FALSE(node("ex_b")->isVisible());
    CommonUtil::setBadgeExclamation(root.get(), 1, "absent", ""); // missing names are skipped
}

TEST_F(LayoutNodeHelpersTest, AlignedStringsKeepTheirEdge) {
    auto left = ui::Text::create("ab", "", 20);
    left->setPosition(100, 50);
    // The position is the middle of the label, so the edge lies half a width away. If the text
    // grew from 20 to 120 wide, x would have to move from 100 to 150 to keep the left edge at 90.
    float leftEdge = 100 - left->getContentSize().width / 2;
    CommonUtil::setStringAlignLeft(left.get(), "a much longer text");
    EXPECT_NEAR(left->getPositionX() - left->getContentSize().width / 2, leftEdge, 1e-3);
    EXPECT_FLOAT_EQ(left->getPositionY(), 50);
    EXPECT_EQ(left->getString(), "a much longer text");

    auto right = ui::Text::create("a much longer text", "", 20);
    right->setPosition(300, 50);
    float rightEdge = 300 + right->getContentSize().width / 2;
    // The text gets shorter this time, so the middle has to move to the right.
    CommonUtil::setStringAlignRight(right.get(), "ab");
    EXPECT_NEAR(right->getPositionX() + right->getContentSize().width / 2, rightEdge, 1e-3);

    // A null label is ignored; the cast only gives the null pointer the label type.
    CommonUtil::setStringAlignLeft(static_cast<ui::Text*>(nullptr), "ignored");
}

TEST_F(LayoutNodeHelpersTest, CheckTouchUsesTheContentBoxInNodeSpace) {
    auto scene = Scene::create();
    auto box = Node::create();
    box->setContentSize({100, 50});
    box->setAnchorPoint({0.5f, 0.5f});
    box->setPosition(200, 200); // covers 150..250 x 175..225
    box->setScale(2);           // now 100..300 x 150..250
    scene->addChild(box);
    // In node space the point is (290 - 100) / 2 = 95 and (240 - 150) / 2 = 45, inside the 100 x
    // 50 box. The next one has x = 102.5 and the third y = -5, both outside.
    EXPECT_TRUE(CommonUtil::checkTouch(box.get(), std::make_unique<Touch>(0, Vec2{290, 240}).get()));
    EXPECT_FALSE(CommonUtil::checkTouch(box.get(), std::make_unique<Touch>(0, Vec2{305, 240}).get()));
    EXPECT_FALSE(CommonUtil::checkTouch(box.get(), std::make_unique<Touch>(0, Vec2{200, 140}).get()));
    Touch t(0, {200, 200});
    EXPECT_FALSE(CommonUtil::checkTouch(nullptr, &t));
    box->setScale(0); // shrunk to nothing: no point lies on it
    // The point is the very middle of the box, yet it is refused: a scale of 0 cannot be undone to
    // get back to node space.
    EXPECT_FALSE(CommonUtil::checkTouch(box.get(), &t));
}

} // namespace
