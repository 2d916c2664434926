/*
 * Follows script text from the instruction to the message window, the speaker's name plate and the
 * text log. Typing and auto-play advance with the updates, so many checks count frames: at speed
 * 128 a character takes two updates. A tap takes effect in the update after it. The log is a ring
 * of pages holding Shift-JIS text, while the speaker's name and the labels are UTF-8, which is why
 * expected strings appear in both forms.
 */
#include "StoryTestSupport.h"

#include "engine/render/Label.h"
#include "src/platform/CommonUtil.h"

namespace {

// Builds expected log strings. ASCII has the same bytes in both encodings here, so plain literals
// such as "hi" are compared without it.
std::string sjis(const std::string& utf8) {
    return CommonUtil::utf8ToSjis(utf8);
}

TEST_F(StoryTest, PageFeedWaitsForATapAfterTheText) {
    load("TEXT \"abcdefgh\"\nPF\nPUSH 1\nSET 0, 0\nEND");
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_PAGE_FEED);
    EXPECT_TRUE(game.isTyping());
    tap(); // completes the text only
    step();
    EXPECT_FALSE(game.isTyping());
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_PAGE_FEED);
    EXPECT_EQ(game.msgCtrl.visibleText(0), "abcdefgh");
    // The text is complete, yet without auto-play no amount of frames here passes the page.
    step(20);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_PAGE_FEED);
    tap(); // a second tap passes the page
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_RUN);
    EXPECT_EQ(game.msgCtrl.getLineCount(), 0);
    // Passing the page only returns to PHASE_RUN; the instructions behind PF run in the next
    // update.
    step();
    EXPECT_EQ(game.uFlag[0], 1);
}

TEST_F(StoryTest, PageFeedShowsThePromptUntilPassed) {
    load("TEXT \"a\"\nPF\nEND");
    auto prompt = game.uiRoot->getChildByName("prompt");
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(prompt->isVisible());
    step();
    EXPECT_TRUE(prompt->isVisible());
    // Long enough for the single character to finish typing, so that the tap passes the page and
    // is not spent on completing the text.
    step(3);
    tap();
    step();
    EXPECT_FALSE(prompt->isVisible());
}

TEST_F(StoryTest, AutoPlayAdvancesThirtyFourFramesAfterTheTextAtSpeed128) {
    load("TEXT \"abc\"\nPF\nEND");
    // Set after load, which takes auto-play from the stored settings.
    game.autoPlay = true;
    ASSERT_EQ(game.textSpeed, 128);
    step();
    ASSERT_EQ(game.autoCount, 34);
    int typed = 0;
    while (game.isTyping()) {
        step();
        ++typed;
    }
    // "abc" at 2 frames a character: the last one shows in the 6th update.
    EXPECT_EQ(typed, 5);
    // The full 34 are still left after typing, so the countdown stands still while characters
    // appear.
    int waited = stepUntilPhase(AdvGame::PHASE_RUN);
    EXPECT_EQ(waited, 34);
    EXPECT_FALSE(game.uiRoot->getChildByName("prompt")->isVisible());
}

TEST_F(StoryTest, AutoPlayCountdownFollowsTheSpeed) {
    // The three results fit a straight line from 60 down to 10: for speed 128, 60 - 128 * 50 / 255
    // = 34.9, cut to 34.
    for (auto [speed, expected] : {std::pair{255, 10}, {0, 60}, {128, 34}}) {
        load("PF\nEND");
        game.autoPlay = true;
        game.textSpeed = speed;
        step();
        EXPECT_EQ(game.autoCount, expected) << speed;
    }
}

TEST_F(StoryTest, TextSpeed255ShowsTheWholeLineAtOnce) {
    load("TEXT \"abcdef\"\nPF\nEND");
    game.textSpeed = 255;
    step();
    EXPECT_FALSE(game.isTyping());
    EXPECT_EQ(game.msgCtrl.visibleText(0), "abcdef");
}

TEST_F(StoryTest, TextShowsTheWindowAndOutlinesOnAFaintWindow) {
    load("TEXT \"a\"\nPF\nEND");
    auto window = game.uiRoot->getChildByName("window_message");
    window->setOpacity(40);
    EXPECT_FALSE(window->isVisible());
    step();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(game.msgCtrl.outline);
    load("TEXT \"a\"\nPF\nEND");
    game.uiRoot->getChildByName("window_message")->setOpacity(50);
    step();
    EXPECT_FALSE(game.msgCtrl.outline);
}

TEST_F(StoryTest, MsgWinShowsAndHidesTheWindow) {
    // -1 shows the window and is recorded as mode 1, a positive number is recorded as it is, and
    // -2 hides the window and records 0.
    load("MSGWIN -1\nWAIT 1, 0\nMSGWIN 7\nWAIT 1, 0\nMSGWIN -2\nEND");
    auto window = game.uiRoot->getChildByName("window_message");
    step();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(game.msgWinMode, 1);
    step(3); // the two-frame wait, then the next instructions
    EXPECT_EQ(game.msgWinMode, 7);
    EXPECT_TRUE(window->isVisible());
    step(3);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(game.msgWinMode, 0);
}

TEST_F(StoryTest, TextLogKeepsLinesByColumnAndAdvancesOnPageFeed) {
    load("TEXT \"one\"\nTEXT \"two\"\nPF\nTEXT2 \"not logged\"\nPF\nTEXT \"three\"\nPF\nEND");
    // Auto-play passes the pages without taps, and speed 255 leaves no typing to wait for.
    game.autoPlay = true;
    game.textSpeed = 255;
    step();
    EXPECT_EQ(game.textLogEntry(0)[0], "one");
    EXPECT_EQ(game.textLogEntry(0)[1], "two");
    stepUntilPhase(AdvGame::PHASE_END);
    EXPECT_EQ(game.textLogCounter, 2); // the TEXT2 page did not advance the log
    EXPECT_EQ(game.textLogEntry(0)[0], "one");
    EXPECT_EQ(game.textLogEntry(1)[0], "three");
    // The counter names the entry being filled, which is still empty after the last page feed.
    EXPECT_EQ(game.textLogEntry(2)[0], "");
}

TEST_F(StoryTest, TextLogIsARingOf28Pages) {
    std::string source;
    // PF2 clears a page without waiting for a tap, so one step gets through the 30 pages.
    for (int i = 0; i < 30; ++i)
        source += "TEXT \"page " + std::to_string(i) + "\"\nPF2\n";
    load(source + "END");
    step();
    EXPECT_EQ(game.textLogCounter, 30);
    EXPECT_EQ(game.textLogEntry(29)[0], "page 29");
    EXPECT_EQ(game.textLogEntry(28)[0], "page 28");
    EXPECT_EQ(game.textLogEntry(3)[0], "page 3");
    // The page number is taken modulo 28, so pages 28 and 29 replaced pages 0 and 1, and page 3 is
    // still there.
    EXPECT_EQ(&game.textLogEntry(0), &game.textLogEntry(28)); // page 0 was overwritten
    EXPECT_EQ(game.textLogEntry(30)[0], "");                  // the current entry (page 2's slot) is empty
}

TEST_F(StoryTest, PageClearAdvancesTheLogOnlyWithLinesAndPending) {
    // The first PF2 finds no lines and the second finds a TEXT2 line, which is not logged. The
    // third alone moves the log on.
    load("PF2\nTEXT2 \"a\"\nPF2\nTEXT \"b\"\nPF2\nEND");
    step();
    EXPECT_EQ(game.textLogCounter, 1);
    EXPECT_EQ(game.textLogEntry(0)[0], "b");
    EXPECT_EQ(game.msgCtrl.getLineCount(), 0);
}

TEST_F(StoryTest, SpeakerNameIsItsOwnLogEntry) {
    load("NP \"ユウ\"\nTEXT \"hi\"\nPF2\nNP \"\"\nEND");
    step();
    // One entry for the name and one for the spoken line. The empty name adds no entry; it just
    // hides the plate.
    EXPECT_EQ(game.textLogCounter, 2);
    // Column 0 of a name entry is a full-width space, and the name in brackets follows in column
    // 1.
    EXPECT_EQ(game.textLogEntry(0)[0], sjis("　"));
    EXPECT_EQ(game.textLogEntry(0)[1], sjis("【ユウ】"));
    EXPECT_EQ(game.textLogEntry(1)[0], "hi");
    EXPECT_EQ(game.speakerName, "");
    EXPECT_FALSE(game.uiRoot->getChildByName("window_name")->isVisible());
}

// Names are written into the ring's entries in place: an entry used again
// holds only its new name.
TEST_F(StoryTest, ASpeakerNameInAReusedLogEntryHoldsOnlyTheNewName) {
    std::string source;
    // 28 long names fill the ring once, so the short name that follows lands in entry 0 on top of
    // a longer one. Remains of the old text would show behind it.
    for (int i = 0; i < 28; ++i)
        source += "NP \"とても長い名前のひと" + std::to_string(i) + "\"\n";
    load(source + "NP \"ユウ\"\nEND");
    step();
    EXPECT_EQ(game.textLogCounter, 29);
    EXPECT_EQ(&game.textLogEntry(28), &game.textLogEntry(0));
    EXPECT_EQ(game.textLogEntry(28)[0], sjis("　"));
    EXPECT_EQ(game.textLogEntry(28)[1], sjis("【ユウ】"));
    // The entry before it keeps its own name.
    EXPECT_EQ(game.textLogEntry(27)[1], sjis("【とても長い名前のひと27】"));
}

TEST_F(StoryTest, SpeakerNameShowsThePlate) {
    load("NP \"ユウ\"\nEND");
    step();
    EXPECT_EQ(game.speakerName, "ユウ");
    EXPECT_TRUE(game.uiRoot->getChildByName("window_name")->isVisible());
}

TEST_F(StoryTest, NicknameMarkerIsReplacedEveryTime) {
    auto& g = *GlobalData::getGlobalData();
    // The title id is the key under which the nickname is looked up.
    g.titleId = 4;
    g.userInfo.nicknames[4] = "ハル";
    std::vector<std::string> strings;
    game.setInstructionTrace([&](int, int, const std::vector<AdvGame::TraceOperand>& ops) {
        for (const auto& op : ops)
            if (op.isString) strings.push_back(op.text);
    });
    load("TEXT \"%%NM%%と%%NM%%\"\nEND");
    step();
    // The trace and the log both see the string after the replacement, in Shift-JIS.
    EXPECT_EQ(game.textLogEntry(0)[0], sjis("ハルとハル"));
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0], sjis("ハルとハル"));
}

TEST_F(StoryTest, NicknameHoldingTheMarkerIsNotExpandedAgain) {
    auto& g = *GlobalData::getGlobalData();
    g.titleId = 1;
    // The name contains the marker itself, so a replacement that searched its own result again
    // would not come to an end. The search has to go on behind the inserted name.
    g.userInfo.nicknames[1] = "%%NM%%x";
    load("TEXT \"<%%NM%%>\"\nEND");
    step();
    EXPECT_EQ(game.textLogEntry(0)[0], "<%%NM%%x>");
}

TEST_F(StoryTest, MissingNicknameIsEmptyAndAdded) {
    auto& g = *GlobalData::getGlobalData();
    g.titleId = 9;
    load("TEXT \"[%%NM%%]\"\nEND");
    step();
    EXPECT_EQ(game.textLogEntry(0)[0], "[]");
    // The lookup itself creates the empty entry for title 9.
    EXPECT_EQ(g.userInfo.nicknames.count(9), 1u);
}

TEST_F(StoryTest, BpKeepsItsTextAsUtf8) {
    load("BP \"メモ\"\nEND");
    step();
    EXPECT_EQ(game.bpText, "メモ");
}

TEST_F(StoryTest, TouchIsClaimedExceptOnTheMenuButtons) {
    load("END");
    auto skip = game.uiRoot->getChildByName("bt_skip");
    // Gives the button a known area: x from 600 to 700 and y from 1200 to 1250, with the anchor at
    // the lower left. (650, 1220) lies inside it and (300, 600) outside.
    skip->setContentSize({100, 50});
    skip->setAnchorPoint({0, 0});
    skip->setPosition(600, 1200);
    skip->setVisible(true);
    // False leaves the touch to the button, and touched stays 0, so the script does not take it
    // for a tap.
    EXPECT_FALSE(game.onTouchBegan({650, 1220}));
    EXPECT_EQ(game.touched, 0);
    EXPECT_TRUE(game.onTouchBegan({300, 600}));
    EXPECT_EQ(game.touched, 1);
    skip->setVisible(false); // a hidden button takes no touches
    EXPECT_TRUE(game.onTouchBegan({650, 1220}));
}

} // namespace

namespace {

TEST_F(StoryTest, LongSpeakerNameWidensThePlate) {
    auto layer = engine::Node::create();
    // Calls prepare directly to have a stage with a name label, and sizes the plate before the
    // first NP runs.
    game.prepare(layer.get(), AdvGame::KIND_CHAPTER);
    game.loadScriptBuffer(
        assembleOrFail("NP \"ユウ\"\nWAIT 1, 0\nNP \"とても長い名前のひと\"\nWAIT 1, 0\nNP \"\"\nEND"));
    auto plate = game.uiRoot->getChildByName("window_name");
    plate->setContentSize({200, 60});
    plate->setPositionX(40);
    step();
    ASSERT_TRUE(game.nameLabel);
    EXPECT_EQ(game.nameLabel->getString(), "ユウ");
    const float shortWidth = game.nameLabel->getContentSize().width;
    // The plate has to be 38 wider than the name. While that is below its own width of 200, it
    // keeps its scale.
    ASSERT_LT(shortWidth + 38, 200);
    EXPECT_FLOAT_EQ(plate->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(game.nameLabel->getPositionX(), 40 + 100);
    EXPECT_FLOAT_EQ(game.nameLabel->getPositionY(), 353);
    step(3);
    const float longWidth = game.nameLabel->getContentSize().width;
    ASSERT_GT(longWidth + 38, 200);
    // The plate is stretched by its scale, and the label stays at its middle. A name 262 wide
    // needs 300: scale 300 / 200 = 1.5, label at 40 + 150 = 190.
    EXPECT_FLOAT_EQ(plate->getScaleX(), (longWidth + 38) / 200);
    EXPECT_FLOAT_EQ(game.nameLabel->getPositionX(), 40 + (longWidth + 38) / 2);
    step(3);
    EXPECT_EQ(game.nameLabel->getString(), "");
    EXPECT_FALSE(plate->isVisible());
}

TEST_F(StoryTest, NameOnAFaintPlateIsOutlined) {
    auto layer = engine::Node::create();
    // Stored before prepare, which applies the opacity to the windows; 40 is faint enough for the
    // outline.
    engine::SettingsStore::instance().setInt("text_window", 40);
    game.prepare(layer.get(), AdvGame::KIND_CHAPTER);
    game.loadScriptBuffer(assembleOrFail("NP \"ユウ\"\nEND"));
    step();
    EXPECT_EQ(game.nameLabel->getTTFConfig().outlineSize, 3);
    EXPECT_FLOAT_EQ(game.nameLabel->getTTFConfig().fontSize, 30);
    EXPECT_EQ(game.uiRoot->getChildByName("window_message")->getOpacity(), 40);
}

} // namespace
