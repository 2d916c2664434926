// The chapter dialog: which kind the story scene picks, which buttons each
// demo layout has and what each reports, how the labels are filled, and the
// rules that keep a result from being lost or doubled.
#include "SceneFixture.h"

#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "src/scenes/ChapterDialogLayer.h"

namespace {

using Dialog = ChapterDialogLayer;

class ChapterDialogTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        if (HasFatalFailure()) return;
        GlobalData& global = *GlobalData::getGlobalData();
        Character ren;
        ren.character_id = 1;
        ren.name = "アレン";
        global.characterMap[0] = ren;
        global.setCharacterId(1);
        finished_.chapter_id = 2;
        finished_.name[0] = "第1話 出会い";
        next_.chapter_id = 3;
        next_.name[0] = "第2話 約束";
    }

    std::shared_ptr<Dialog> open(const std::string& kind, bool withNext = true) {
        auto dialog = Dialog::create();
        scene_->addChild(dialog, 100);
        dialog->disp([this](int result) { results_.push_back(result); }, kind, &finished_, 0,
                     withNext ? &next_ : nullptr, 0);
        return dialog;
    }
    std::string text(const Dialog& dialog, const char* name) const {
        auto* node =
            dynamic_cast<engine::ui::Text*>(dialog.layoutRoot()->findChildByNameRecursive(name).get());
        return node ? node->getString() : "<missing>";
    }
    void press(const Dialog& dialog, const char* name) {
        auto node = dialog.layoutRoot()->findChildByNameRecursive(name);
        ASSERT_NE(node, nullptr) << name;
        touchAt(centreOf(*node));
    }

    Chapter finished_;
    Chapter next_;
    std::vector<int> results_;
};

TEST(ChapterDialogKind, FollowsTheRulesWithThePrologueWinning) {
    struct Case {
        int finished, prologueEnd, next;
        bool nextHasProgress;
        const char* kind;
    };
    const Case cases[] = {
        {2, 1, 3, true, Dialog::kKindNextOpen},     {2, 1, 3, false, Dialog::kKindNextLocked},
        {2, 1, 0, false, Dialog::kKindLast},        {1, 1, 2, true, Dialog::kKindPrologueEnd},
        {1, 1, 0, false, Dialog::kKindPrologueEnd}, {2, 0, 0, false, Dialog::kKindLast},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Dialog::kindFor(c.finished, c.prologueEnd, c.next, c.nextHasProgress), c.kind)
            << c.finished << " " << c.prologueEnd << " " << c.next << " " << c.nextHasProgress;
    }
}

TEST(ChapterDialogFormat, ReplacesOnlyTheFirstStringPlaceholderLiterally) {
    struct Case {
        const char* format;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"「%s」読了", "第1話", "「第1話」読了"},
        {"%d話", "x", "%d話"},             // not a printf format: %d stays
        {"%s%s", "a", "a%s"},              // one value, one placeholder filled
        {"次のお話", "第2話", "次のお話"}, // no placeholder: unchanged
        {"%s", "100%s%d", "100%s%d"},      // the value is never read as a format
        {"%%s", "v", "%v"},
        {"", "v", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dialog::fillFormat(c.format, c.value), c.expected) << c.format;
}

TEST_F(ChapterDialogTest, EachLayoutHasItsButtonsAndReportsTheBitOfThePressedOne) {
    struct Case {
        const char* kind;
        int flags;
        const char* button;
        int result;
    };
    const Case cases[] = {
        {Dialog::kKindNextOpen, Dialog::kNext | Dialog::kCancel, "bt_next", Dialog::kNext},
        {Dialog::kKindNextLocked, Dialog::kStoryMap | Dialog::kOk, "bt_story_map", Dialog::kStoryMap},
        {Dialog::kKindNextLocked, Dialog::kStoryMap | Dialog::kOk, "bt_ok", Dialog::kOk},
        {Dialog::kKindLast, Dialog::kStoryMap | Dialog::kOk, "bt_ok", Dialog::kOk},
        {Dialog::kKindPrologueEnd, Dialog::kStoryMap | Dialog::kOk, "bt_story_map", Dialog::kStoryMap},
    };
    for (const auto& c : cases) {
        results_.clear();
        auto dialog = open(c.kind);
        EXPECT_EQ(dialog->buttonFlags(), c.flags) << c.kind;
        EXPECT_EQ(dialog->getState(), Dialog::STATE_OPENING);
        press(*dialog, c.button); // while opening: nothing
        frame(16);
        ASSERT_EQ(dialog->getState(), Dialog::STATE_IDLE) << c.kind;
        EXPECT_TRUE(results_.empty());
        press(*dialog, c.button);
        EXPECT_EQ(dialog->getState(), Dialog::STATE_CLOSING);
        frame(16);
        EXPECT_TRUE(results_.empty()) << "reported before the closing ended";
        frame(1);
        EXPECT_EQ(results_, std::vector<int>{c.result}) << c.kind << " " << c.button;
        EXPECT_EQ(dialog->getParent(), nullptr);
    }
}

TEST_F(ChapterDialogTest, LabelsGetTheCharacterAndChapterNames) {
    auto dialog = open(Dialog::kKindNextOpen);
    EXPECT_EQ(text(*dialog, "label_character_name"), "アレンのストーリー");
    EXPECT_EQ(text(*dialog, "label_chapter_name"), "「第1話 出会い」読了");
    EXPECT_EQ(text(*dialog, "label_next_chapter_name"), "次は「第2話 約束」");
}

TEST_F(ChapterDialogTest, AMissingNextChapterOrCharacterEmptiesItsLabelsAndLeavesTheMapsAsTheyWere) {
    GlobalData::getGlobalData()->setCharacterId(5); // not in the master data
    auto dialog = open(Dialog::kKindNextOpen, false);
    EXPECT_EQ(text(*dialog, "label_character_name"), "");
    EXPECT_EQ(text(*dialog, "label_next_chapter_name"), "");
    EXPECT_EQ(text(*dialog, "label_chapter_name"), "「第1話 出会い」読了");
    EXPECT_EQ(GlobalData::getGlobalData()->characterMap.size(), 1u);
}

// A layout with every label the dialog fills.
constexpr const char* kKindAllNames = "AllNamesDialog";
constexpr const char* kAllNamesLayout = R"({"version": 1, "root": {"kind": "node", "name": "AllNamesDialog",
  "size": [750, 1334], "children": [
  {"kind": "text", "name": "label_character_name", "text": "%sのストーリー", "position": [375, 900]},
  {"kind": "text", "name": "label_next_character_name", "text": "%sのストーリー", "position": [375, 800]},
  {"kind": "text", "name": "label_chapter_name", "text": "「%s」読了", "position": [375, 700]},
  {"kind": "text", "name": "label_next_chapter_name", "text": "次は「%s」", "position": [375, 600]}]}})";

// After an event chapter no character is chosen; the chapter names its own.
TEST_F(ChapterDialogTest, AfterAnEventChapterTheCharacterLabelNamesTheChaptersCharacter) {
    writeCache(std::string("images/common/") + kKindAllNames + ".csb", kAllNamesLayout);
    GlobalData& global = *GlobalData::getGlobalData();
    Character mia;
    mia.character_id = 2;
    mia.name = "ミア";
    global.characterMap[1] = mia;
    struct Case {
        int chosen, finishedCharacter, nextCharacter;
        bool withNext;
        const char* label;
        const char* nextLabel;
    };
    const Case cases[] = {
        {0, 2, 2, true, "ミアのストーリー", "ミアのストーリー"},
        {0, 2, 1, true, "ミアのストーリー", "アレンのストーリー"},
        {0, 2, 0, false, "ミアのストーリー", "ミアのストーリー"},    // no next: the finished one's
        {1, 2, 2, true, "アレンのストーリー", "アレンのストーリー"}, // a chosen character wins
        {0, 0, 0, true, "", ""},                                     // nobody to name
        {0, 9, 9, true, "", ""},                                     // not in the master data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " " << c.finishedCharacter << " " << c.nextCharacter);
        global.setCharacterId(c.chosen);
        finished_.character_id = c.finishedCharacter;
        next_.character_id = c.nextCharacter;
        auto dialog = open(kKindAllNames, c.withNext);
        EXPECT_EQ(text(*dialog, "label_character_name"), c.label);
        EXPECT_EQ(text(*dialog, "label_next_character_name"), c.nextLabel);
        dialog->removeFromParent();
        auto demo = open(Dialog::kKindNextOpen, c.withNext);
        EXPECT_EQ(text(*demo, "label_character_name"), c.label) << "demo layout";
        demo->removeFromParent();
    }
}

TEST(ChapterDialogLabelText, NoNameEmptiesAFormatButKeepsAPlainText) {
    EXPECT_EQ(Dialog::fillLabelText("%sのストーリー", std::nullopt), "");
    EXPECT_EQ(Dialog::fillLabelText("ストーリー", std::nullopt), "ストーリー");
    EXPECT_EQ(Dialog::fillLabelText("%sのストーリー", std::string()), "のストーリー");
    EXPECT_EQ(Dialog::fillLabelText("「%s」読了", std::string("序章")), "「序章」読了");
}

TEST_F(ChapterDialogTest, ASecondPressDuringClosingIsIgnoredAndTheFirstResultKept) {
    auto dialog = open(Dialog::kKindNextLocked);
    frame(16);
    press(*dialog, "bt_ok");
    frame(3);
    press(*dialog, "bt_story_map");
    dialog->close(Dialog::kStoryMap);
    frame(17);
    EXPECT_EQ(results_, std::vector<int>{Dialog::kOk});
}

TEST_F(ChapterDialogTest, CancelAndTheBackKeyActOnlyWhileIdle) {
    auto dialog = open(Dialog::kKindNextOpen);
    pressBack(); // opening
    frame(16);
    EXPECT_EQ(dialog->kind(), Dialog::kKindNextOpen);
    press(*dialog, "bt_next");
    frame(2);
    pressBack(); // closing: the back key must not swallow the result
    press(*dialog, "bt_cancel");
    frame(15);
    EXPECT_EQ(results_, std::vector<int>{Dialog::kNext});
}

TEST_F(ChapterDialogTest, CancelShowsTheLaterLayoutAndItsButtonsWork) {
    auto dialog = open(Dialog::kKindNextOpen);
    frame(16);
    pressBack();
    EXPECT_EQ(dialog->kind(), Dialog::kKindNextLocked);
    EXPECT_EQ(dialog->buttonFlags(), Dialog::kStoryMap | Dialog::kOk);
    EXPECT_EQ(text(*dialog, "label_chapter_name"), "「第1話 出会い」読了");
    frame(16);
    pressBack(); // this layout has no cancel button: the back key does nothing
    frame(20);
    EXPECT_TRUE(results_.empty());
    EXPECT_EQ(dialog->getState(), Dialog::STATE_IDLE);
    press(*dialog, "bt_story_map");
    frame(17);
    EXPECT_EQ(results_, std::vector<int>{Dialog::kStoryMap});
}

TEST_F(ChapterDialogTest, ACloseOfZeroOrBeforeIdleChangesNothing) {
    auto dialog = open(Dialog::kKindLast);
    dialog->close(Dialog::kOk);
    EXPECT_EQ(dialog->getState(), Dialog::STATE_OPENING);
    frame(16);
    dialog->close(0);
    EXPECT_EQ(dialog->getState(), Dialog::STATE_IDLE);
}

} // namespace
