#include "src/story/MsgCtrl.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "src/platform/CommonUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::string sjis(const std::string& utf8) {
    return CommonUtil::utf8ToSjis(utf8);
}

struct Cell {
    std::string bytes; // one or two bytes of Shift_JIS
    int color;
    int delay; // of the first byte; the second byte of a pair has 0
};

struct ParseCase {
    std::string text; // Shift_JIS
    std::vector<Cell> cells;
    bool small = false;
};

class MsgCtrlParse : public testing::TestWithParam<ParseCase> {};

TEST_P(MsgCtrlParse, GivesCellsColoursAndDelays) {
    int flags[256] = {};
    flags[12] = -45;
    flags[3] = 7;
    MsgCtrl msg;
    msg.prepare(flags, 38, 4, 56, 313, 50, nullptr, "font.ttf", 34, 1.0f, 128); // default delay 2
    const auto& c = GetParam();
    const int n = msg.parseString(0, c.text);
    std::vector<Cell> got;
    for (int i = 0; i < n;) {
        const bool pair = (msg.cellBytes[0][i] >= 0x81 && msg.cellBytes[0][i] <= 0x9F) ||
                          (msg.cellBytes[0][i] >= 0xE0 && msg.cellBytes[0][i] <= 0xFC);
        Cell cell{std::string(1, static_cast<char>(msg.cellBytes[0][i])), msg.cellColor[0][i],
                  msg.cellDelay[0][i]};
        if (pair && i + 1 < n) {
            cell.bytes += static_cast<char>(msg.cellBytes[0][i + 1]);
            EXPECT_EQ(msg.cellDelay[0][i + 1], 0);
            EXPECT_EQ(msg.cellColor[0][i + 1], cell.color);
            i += 2;
        } else {
            ++i;
        }
        got.push_back(cell);
    }
    ASSERT_EQ(got.size(), c.cells.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].bytes, c.cells[i].bytes) << "cell " << i << " of " << c.text;
        EXPECT_EQ(got[i].color, c.cells[i].color) << "cell " << i << " of " << c.text;
        EXPECT_EQ(got[i].delay, c.cells[i].delay) << "cell " << i << " of " << c.text;
    }
    EXPECT_EQ(msg.smallLine[0] != 0, c.small);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, MsgCtrlParse,
    testing::Values(
        ParseCase{"ab", {{"a", 0, 2}, {"b", 0, 2}}},
        ParseCase{sjis("あい"), {{sjis("あ"), 0, 2}, {sjis("い"), 0, 2}}},
        ParseCase{"100%%", {{"1", 0, 2}, {"0", 0, 2}, {"0", 0, 2}, {"%", 0, 2}}},
        ParseCase{"a%C3b" + sjis("赤") + "%C0c", {{"a", 0, 2}, {"b", 3, 2}, {sjis("赤"), 3, 2}, {"c", 0, 2}}},
        ParseCase{"%C5a%Cxb", {{"a", 5, 2}, {"x", 0, 2}, {"b", 0, 2}}}, // %Cx: colour 0, x shown
        ParseCase{"%c9z", {{"z", 9, 2}}}, ParseCase{"a%w0bc", {{"a", 0, 2}, {"b", 0, 0}, {"c", 0, 0}}},
        ParseCase{"a%W10b%Wc%w3d", {{"a", 0, 2}, {"b", 0, 10}, {"c", 0, 0}, {"d", 0, 3}}},
        ParseCase{"%F12", {{"\x81\x7C", 0, 2}, {"\x82\x53", 0, 2}, {"\x82\x54", 0, 2}}},
        ParseCase{"%f12", {{"-", 0, 2}, {"4", 0, 2}, {"5", 0, 2}}},
        ParseCase{"[%f3]", {{"[", 0, 2}, {"7", 0, 2}, {"]", 0, 2}}},
        ParseCase{"%f999", {{"0", 0, 2}}}, // outside the flags: 0
        ParseCase{"%+small", {{"s", 0, 2}, {"m", 0, 2}, {"a", 0, 2}, {"l", 0, 2}, {"l", 0, 2}}, true},
        ParseCase{"a%Qb", {{"a", 0, 2}, {"b", 0, 2}}},                     // unknown code: both dropped
        ParseCase{"a%", {{"a", 0, 2}}}, ParseCase{"a\x82", {{"a", 0, 2}}}, // trailing lone lead byte dropped
        ParseCase{std::string("a\0b", 3), {{"a", 0, 2}}},                  // stops at a zero byte
        ParseCase{"\xB1", {{"\xB1", 0, 2}}}));                             // half-width kana: one cell

TEST(MsgCtrl, DefaultDelayFollowsTheSpeed) {
    MsgCtrl msg;
    for (auto [speed, delay] : {std::pair{255, 1}, {171, 1}, {170, 2}, {86, 2}, {85, 3}, {1, 3}, {0, 4}}) {
        msg.setSpeed(speed);
        EXPECT_EQ(msg.defaultDelay(), delay) << speed;
    }
}

TEST(MsgCtrl, LongLinesAreCutAtTheCellCapacity) {
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 0, 0, 0, nullptr, "f", 34, 1, 128);
    EXPECT_EQ(msg.parseString(0, std::string(60, 'x')), MsgCtrl::kMaxCells);
    // 39 single cells then a pair: the pair does not fit and is dropped whole.
    EXPECT_EQ(msg.parseString(1, std::string(39, 'x') + sjis("あ")), 40);
    EXPECT_EQ(msg.cellBytes[1][39], 0);
    for (int i = 0; i < 7; ++i)
        msg.regist("line"); // more than five lines: the rest is dropped
    EXPECT_EQ(msg.getLineCount(), MsgCtrl::kMaxLines);
}

// The update (1-based) in which each cell of the first line appears.
std::vector<int> revealFrames(MsgCtrl& msg, int cells, int limit = 200) {
    std::vector<int> frames(static_cast<size_t>(cells), 0);
    for (int f = 1; f <= limit && std::find(frames.begin(), frames.end(), 0) != frames.end(); ++f) {
        msg.update(1.0f / 60);
        for (int c = 0; c < msg.visibleCells(0); ++c)
            if (frames[static_cast<size_t>(c)] == 0) frames[static_cast<size_t>(c)] = f;
    }
    return frames;
}

TEST(MsgCtrl, TypewriterRevealsEachCellItsDelayAfterThePrevious) {
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 0, 0, 0, nullptr, "f", 34, 1, 128);
    msg.regist("ab%W5c%w0" + sjis("で") + "e");
    EXPECT_TRUE(msg.isTyping());
    // a: 2 frames; b: 2 more; c: 5 more; the pair and e come with c.
    EXPECT_EQ(revealFrames(msg, 6), (std::vector<int>{2, 4, 9, 9, 9, 9}));
    EXPECT_FALSE(msg.isTyping());
}

TEST(MsgCtrl, LinesTypeOneAfterAnother) {
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 0, 0, 0, nullptr, "f", 34, 1, 255); // 1 frame a character
    msg.regist("ab");
    msg.regist("cd");
    msg.update(0);
    EXPECT_EQ(msg.visibleCells(0), 1);
    EXPECT_EQ(msg.visibleCells(1), 0);
    msg.update(0);
    msg.update(0);
    EXPECT_EQ(msg.visibleText(0), "ab");
    EXPECT_EQ(msg.visibleCells(1), 1);
    msg.update(0);
    EXPECT_FALSE(msg.isTyping());
    EXPECT_EQ(msg.visibleText(1), "cd");
}

TEST(MsgCtrl, LineWithoutDelaysIsShownCompleteAtOnce) {
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 0, 0, 0, nullptr, "f", 34, 1, 128);
    msg.regist("%W0instant");
    EXPECT_FALSE(msg.isTyping());
    EXPECT_EQ(msg.visibleText(0), "instant");
    msg.regist("");
    EXPECT_FALSE(msg.isTyping());
    EXPECT_EQ(msg.getLineCount(), 2);
}

TEST(MsgCtrl, CancelCompletesEveryRegisteredLine) {
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 0, 0, 0, nullptr, "f", 34, 1, 0);
    msg.regist("first");
    msg.regist("second");
    msg.update(0);
    msg.cancel();
    EXPECT_FALSE(msg.isTyping());
    EXPECT_EQ(msg.visibleText(0), "first");
    EXPECT_EQ(msg.visibleText(1), "second");
    msg.clear();
    EXPECT_EQ(msg.getLineCount(), 0);
    EXPECT_EQ(msg.visibleCells(0), 0);
}

TEST(MsgCtrl, SpeedInForceWhenALineIsRegisteredApplies) {
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 0, 0, 0, nullptr, "f", 34, 1, 0);
    msg.regist("ab"); // 4 frames a character
    msg.setSpeed(255);
    EXPECT_EQ(revealFrames(msg, 2), (std::vector<int>{4, 8}));
}

} // namespace

namespace {

TEST(MsgCtrlDrawing, OneLabelPerCellDrawnLeftToRight) {
    auto parent = engine::Node::create();
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 56, 313, 50, parent.get(), "FOT-SeuratProN-L.ttf", 34, 1.0f, 255);
    EXPECT_EQ(parent->getChildrenCount(), 0u); // made as text reaches the cells
    msg.regist("a%C1b" + sjis("あ"));
    msg.cancel();
    msg.update(0);
    EXPECT_EQ(parent->getChildrenCount(), 3u);
    EXPECT_EQ(msg.labelCount(), 3);
    auto* a = msg.label(0, 0);
    auto* b = msg.label(0, 1);
    auto* kana = msg.label(0, 2);
    ASSERT_TRUE(a && b && kana);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->getString(), "a");
    EXPECT_EQ(b->getString(), "b");
    EXPECT_EQ(kana->getString(), "あ");
    EXPECT_EQ(msg.label(0, 3), nullptr); // the second byte of the pair has no label of its own
    EXPECT_EQ(b->getTextColor().r, 255);
    EXPECT_EQ(b->getTextColor().g, 0);
    EXPECT_LT(a->getPositionX(), b->getPositionX());
    EXPECT_LT(b->getPositionX(), kana->getPositionX());
    EXPECT_FLOAT_EQ(a->getPositionX(), 56 + a->getContentSize().width / 2);
    EXPECT_FLOAT_EQ(a->getPositionY(), 313 - a->getContentSize().height / 2);
    EXPECT_EQ(a->getTTFConfig().outlineSize, 0);

    msg.setOutline(true);
    msg.refresh();
    EXPECT_EQ(a->getTTFConfig().outlineSize, 3);
    EXPECT_FLOAT_EQ(a->getTTFConfig().fontSize, 30.0f);

    msg.clear();
    for (auto* label : {a, b, kana})
        EXPECT_FALSE(label->isVisible());
}

TEST(MsgCtrlDrawing, LinesStackDownwardByTheirHeight) {
    auto parent = engine::Node::create();
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 56, 313, 50, parent.get(), "f.ttf", 34, 0.5f, 255);
    msg.regist("a");
    msg.regist("%+b");
    msg.cancel();
    msg.update(0);
    // Line height is scale x size: 34 for the first line, then the gap of 1.
    EXPECT_EQ(msg.drawText(0, 56, 313, 1), 34);
    EXPECT_EQ(msg.drawText(1, 56, 313 - 35, 1), 17);
    EXPECT_FLOAT_EQ(msg.label(1, 0)->getScale(), 0.5f);
    EXPECT_LT(msg.label(1, 0)->getPositionY(), msg.label(0, 0)->getPositionY());
}

TEST(MsgCtrlDrawing, ASpaceIsAsWideAsADashAndShowsNothing) {
    auto parent = engine::Node::create();
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 56, 313, 50, parent.get(), "FOT-SeuratProN-L.ttf", 34, 1.0f, 255);
    msg.regist("- a");
    msg.cancel();
    for (int frame = 0; frame < 2; ++frame) { // drawn again every frame, with the same result
        msg.update(0);
        const auto* dash = msg.label(0, 0);
        const auto* space = msg.label(0, 1);
        const auto* a = msg.label(0, 2);
        ASSERT_TRUE(dash && space && a);
        const float dashWidth = dash->getContentSize().width;
        ASSERT_GT(dashWidth, 0);
        EXPECT_EQ(space->getString(), " ");
        EXPECT_NEAR(space->getPositionX(), 56 + dashWidth * 1.5f, 1.0f) << frame;
        EXPECT_NEAR(a->getPositionX() - a->getContentSize().width / 2, 56 + 2 * dashWidth, 2.0f) << frame;
    }
}

TEST(MsgCtrlDrawing, SetParentMovesTheLabels) {
    auto first = engine::Node::create();
    auto second = engine::Node::create();
    MsgCtrl msg;
    msg.prepare(nullptr, 3, 1, 0, 0, 7, first.get(), "f.ttf", 20, 1, 128);
    msg.regist("ab");
    msg.cancel();
    msg.update(0);
    msg.setParent(second.get());
    EXPECT_EQ(first->getChildrenCount(), 0u);
    EXPECT_EQ(second->getChildrenCount(), 2u);
    EXPECT_EQ(msg.label(0, 1)->getLocalZOrder(), 7);
    // Labels made afterwards go to the new parent too.
    msg.clear();
    msg.regist("abc");
    msg.cancel();
    msg.update(0);
    EXPECT_EQ(first->getChildrenCount(), 0u);
    EXPECT_EQ(second->getChildrenCount(), 3u);
}

} // namespace

namespace {

// A message window of 4 lines of 38 cells on the scene of a headless host.
struct HostedWindow {
    explicit HostedWindow(float smallScale) {
        host.director().runWithScene(scene);
        host.step(1);
        msg.prepare(nullptr, 38, 4, 56, 313, 50, scene.get(), "FOT-SeuratProN-L.ttf", 34, smallScale, 255);
    }
    ~HostedWindow() { host.director().reset(); }
    HostedWindow(const HostedWindow&) = delete;
    HostedWindow& operator=(const HostedWindow&) = delete;

    engine::HeadlessHost host;
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    MsgCtrl msg;
};

TEST(MsgCtrlDrawing, TypedTextIsOnScreenInTheHeadlessHost) {
    HostedWindow window(1.0f);
    auto& host = window.host;
    auto& msg = window.msg;
    msg.regist(sjis("■■■%C1■"));
    msg.cancel();
    msg.update(0);
    host.render();
    // The middle of the first block is white, of the fourth red; between the lines nothing is drawn.
    const auto* first = msg.label(0, 0);
    const auto* fourth = msg.label(0, 6);
    const auto white = host.pixelAtDesign(first->getPosition());
    const auto red = host.pixelAtDesign(fourth->getPosition());
    EXPECT_GT(white.r, 200);
    EXPECT_GT(white.g, 200);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 60);
    const auto empty = host.pixelAtDesign({first->getPositionX(), 313 - 34 * 2.5f});
    EXPECT_LT(empty.r + empty.g + empty.b, 30);
}

} // namespace

namespace {

// Shows the pages one after the other, each typed out completely.
void showPages(MsgCtrl& msg, const std::vector<std::vector<std::string>>& pages) {
    for (const auto& page : pages) {
        msg.clear();
        for (const auto& line : page)
            msg.regist(line);
        msg.cancel();
        msg.update(0);
    }
}

// The window's labels in the order the parent draws them, as line * 10 + cell.
std::vector<int> drawOrder(engine::Node& parent, const MsgCtrl& msg) {
    std::vector<int> order;
    parent.forEachInDrawOrder([&](engine::Node* node) {
        for (int l = 0; l < msg.lines; ++l)
            for (int c = 0; c < msg.cellsPerLine; ++c)
                if (node == msg.label(l, c)) order.push_back(l * 10 + c);
    });
    return order;
}

TEST(MsgCtrlDrawing, LabelsAreMadeOnlyForCellsTextReaches) {
    auto parent = engine::Node::create();
    MsgCtrl msg;
    msg.prepare(nullptr, 10, 3, 0, 0, 5, parent.get(), "f.ttf", 20, 1.0f, 255);
    showPages(msg, {{"ab", sjis("あい")}});
    // Two for "ab", one for each two-byte character; none on the third line.
    EXPECT_EQ(msg.labelCount(), 4);
    EXPECT_EQ(parent->getChildrenCount(), 4u);
    // A shorter page reuses them, a longer one adds what it reaches.
    showPages(msg, {{"a"}});
    EXPECT_EQ(msg.labelCount(), 4);
    showPages(msg, {{"abc", "", "d"}});
    EXPECT_EQ(msg.labelCount(), 6);
    // Typing makes a label when its character comes up, not before.
    msg.clear();
    msg.setSpeed(0);
    msg.regist("abcdefg");
    msg.update(0);
    EXPECT_EQ(msg.labelCount(), 6);
    for (int frame = 0; frame < 40 && msg.isTyping(); ++frame)
        msg.update(0);
    EXPECT_EQ(msg.labelCount(), 10);
    // A new set-up lets go of all of them.
    msg.prepare(nullptr, 10, 3, 0, 0, 5, parent.get(), "f.ttf", 20, 1.0f, 255);
    EXPECT_EQ(msg.labelCount(), 0);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST(MsgCtrlDrawing, LabelsDrawInCellOrderWhateverOrderTheyWereMadeIn) {
    auto parent = engine::Node::create();
    auto other = engine::Node::create();
    parent->addChild(other, 5); // a sibling of the same depth, added first
    MsgCtrl msg;
    msg.prepare(nullptr, 10, 2, 0, 0, 5, parent.get(), "f.ttf", 20, 1.0f, 255);
    showPages(msg, {{"a", "bbbb"}});
    EXPECT_EQ(drawOrder(*parent, msg), (std::vector<int>{0, 10, 11, 12, 13}));
    // Cell 2 of the first line is made after the second line's labels.
    showPages(msg, {{sjis("あい"), "b"}});
    EXPECT_EQ(drawOrder(*parent, msg), (std::vector<int>{0, 2, 10, 11, 12, 13}));
    // Cells 1 and 3 between labels made before them.
    showPages(msg, {{"abcd"}});
    EXPECT_EQ(drawOrder(*parent, msg), (std::vector<int>{0, 1, 2, 3, 10, 11, 12, 13}));
}

// Labels reused from earlier pages (other text, colours, sizes, outline) draw
// a page exactly as the labels of a window that shows only that page.
TEST(MsgCtrlDrawing, AWindowThatShowedOtherPagesDrawsAPageAsANewOneDoes) {
    const std::vector<std::vector<std::string>> earlier = {
        {"%+" + sjis("小さい行"), "%C2ab" + sjis("ゆっくり"), "x"},
        {sjis("■■"), "", sjis("一二三四五六七八九十")},
    };
    const std::vector<std::string> last = {"a%C1" + sjis("赤い■") + "b", sjis("いろは") + " -", "%+tiny"};
    const auto drawPage = [&](bool afterEarlier, bool outline) {
        HostedWindow window(0.5f);
        if (afterEarlier) {
            window.msg.setOutline(!outline);
            showPages(window.msg, earlier);
        }
        window.msg.setOutline(outline);
        showPages(window.msg, {last});
        window.host.render();
        return window.host.frameImage();
    };
    for (const bool outline : {false, true}) {
        const engine::Image fresh = drawPage(false, outline);
        const engine::Image reused = drawPage(true, outline);
        ASSERT_EQ(fresh.width(), reused.width());
        ASSERT_EQ(fresh.height(), reused.height());
        const size_t pixels = static_cast<size_t>(fresh.width()) * static_cast<size_t>(fresh.height());
        EXPECT_TRUE(std::equal(fresh.data(), fresh.data() + pixels, reused.data())) << outline;
        // And something was drawn.
        EXPECT_FALSE(std::all_of(fresh.data(), fresh.data() + pixels,
                                 [&](uint32_t p) { return p == fresh.data()[0]; }));
    }
}

} // namespace

namespace {

// What every shown cell label of the window shows, compared field by field.
struct CellState {
    int line, cell;
    std::string text;
    bool visible;
    float x, y, scale, width;
    engine::Color4B color;
    engine::TTFConfig config;
    bool operator==(const CellState& other) const {
        return line == other.line && cell == other.cell && text == other.text && visible == other.visible &&
               x == other.x && y == other.y && scale == other.scale && width == other.width &&
               color.r == other.color.r && color.g == other.color.g && color.b == other.color.b &&
               color.a == other.color.a && config == other.config;
    }
};

std::vector<CellState> cellStates(const MsgCtrl& msg) {
    std::vector<CellState> states;
    for (int l = 0; l < msg.lines; ++l)
        for (int c = 0; c < msg.cellsPerLine; ++c)
            if (const auto* label = msg.label(l, c); label && label->isVisible())
                states.push_back({l, c, label->getString(), label->isVisible(), label->getPositionX(),
                                  label->getPositionY(), label->getScale(), label->getContentSize().width,
                                  label->getTextColor(), label->getTTFConfig()});
    return states;
}

struct RedrawCase {
    const char* name;
    void (*change)(MsgCtrl&);
};

class MsgCtrlRedraw : public testing::TestWithParam<RedrawCase> {};

// A window drawn, changed and drawn again shows what a window given the
// changed state before its first drawing shows: a frame that leaves a line
// alone must not miss a change that reaches it.
TEST_P(MsgCtrlRedraw, AChangeAfterAFrameShowsAsOnAFreshWindow) {
    const auto draw = [](bool frameBeforeChange) {
        auto parent = engine::Node::create();
        MsgCtrl msg;
        msg.prepare(nullptr, 12, 3, 56, 313, 50, parent.get(), "FOT-SeuratProN-L.ttf", 34, 0.5f, 255);
        msg.regist("a%C1b" + sjis("あ") + " c");
        msg.regist("de%C2f");
        msg.cancel();
        if (frameBeforeChange) {
            msg.update(0);
            msg.update(0);
        }
        GetParam().change(msg);
        msg.update(0);
        msg.update(0);
        return cellStates(msg);
    };
    const auto fresh = draw(false);
    const auto redrawn = draw(true);
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(fresh == redrawn) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MsgCtrlRedraw,
    testing::Values(RedrawCase{"nothing", [](MsgCtrl&) {}},
                    RedrawCase{"colour table",
                               [](MsgCtrl& m) {
                                   m.setColor(1, {0, 0, 255, 255});
                               }},
                    RedrawCase{"outline", [](MsgCtrl& m) { m.setOutline(true); }},
                    RedrawCase{"font size", [](MsgCtrl& m) { m.fontSize = 28; }},
                    RedrawCase{"font file", [](MsgCtrl& m) { m.fontFile = "missing.ttf"; }},
                    RedrawCase{"origin", [](MsgCtrl& m) { m.originX += 10, m.originY -= 5; }},
                    RedrawCase{"line gap", [](MsgCtrl& m) { m.lineGap = 9; }},
                    RedrawCase{"small line", [](MsgCtrl& m) { m.smallLine[1] = 1; }},
                    RedrawCase{"cell text", [](MsgCtrl& m) { m.cellBytes[0][1] = 'z'; }},
                    RedrawCase{"cell colour", [](MsgCtrl& m) { m.cellColor[1][0] = 3; }},
                    RedrawCase{"cell made a space", [](MsgCtrl& m) { m.cellBytes[1][1] = ' '; }},
                    RedrawCase{"another line", [](MsgCtrl& m) { m.regist("%C4gh"); }},
                    RedrawCase{"same page again",
                               [](MsgCtrl& m) {
                                   m.clear(); // hides the labels, which the same text must show again
                                   m.regist("a%C1b" + sjis("あ") + " c");
                                   m.regist("de%C2f");
                                   m.cancel();
                               }},
                    RedrawCase{"page cleared",
                               [](MsgCtrl& m) {
                                   m.clear();
                                   m.regist("ij");
                                   m.cancel();
                               }}),
    [](const testing::TestParamInfo<RedrawCase>& param) {
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Text that types in draws each frame as a window that shows the same cells at once.
TEST(MsgCtrlRedraw, TypingFrameByFrameMatchesEachStepDrawnAnew) {
    auto parent = engine::Node::create();
    MsgCtrl msg;
    msg.prepare(nullptr, 12, 3, 56, 313, 50, parent.get(), "FOT-SeuratProN-L.ttf", 34, 0.5f, 0);
    msg.regist("ab%C1" + sjis("いろ") + " d");
    for (int frame = 0; frame < 60 && msg.isTyping(); ++frame) {
        msg.update(0);
        const int shown = msg.visibleCells(0);
        auto freshParent = engine::Node::create();
        MsgCtrl fresh;
        fresh.prepare(nullptr, 12, 3, 56, 313, 50, freshParent.get(), "FOT-SeuratProN-L.ttf", 34, 0.5f, 255);
        fresh.regist("ab%C1" + sjis("いろ") + " d");
        fresh.cancel();
        fresh.drawText(0, 56, 313, shown);
        EXPECT_TRUE(cellStates(msg) == cellStates(fresh)) << "frame " << frame << ", " << shown << " cells";
    }
    EXPECT_FALSE(msg.isTyping());
}

} // namespace
