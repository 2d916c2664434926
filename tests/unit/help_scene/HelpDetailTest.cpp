// A help entry's page: its text in lines, the legal page with the inquiry
// button, and where back leads (the entry's siblings, or the top list for an
// entry without a parent).
#include "tests/unit/help_scene/HelpFixture.h"

#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "src/net/Config.h"
#include "src/scenes/HelpDetailScene.h"
#include "src/scenes/HelpEntries.h"

namespace {

using helptest::Change;
using helptest::entry;

// Opens a help entry's page by its id and checks what it shows and where it leads. Each test fills
// the help map, then runDetail() sets the global id, creates the page and runs it for a frame.
// From there the tests read the page's widgets, or tap and press back and compare the scene
// changes, sounds and opened addresses that the base fixture recorded.
class HelpDetail : public helptest::HelpFixture {
protected:
    std::shared_ptr<HelpDetailScene> runDetail(int helpId) {
        // The id goes in before create(), as the page takes no argument and learns from the global
        // data which entry to show.
        GlobalData::getGlobalData()->setHelpId(helpId);
        auto detail = HelpDetailScene::create();
        auto scene = engine::Scene::create();
        scene->addChild(detail);
        run(GlobalData::PHASE_HELP_DETAIL, scene);
        return detail;
    }

    static std::string captionOf(const HelpDetailScene& detail) {
        auto text = detail.rootLayout()->findChildByNameRecursive<engine::ui::Text>("txt_selected_caption");
        // The marker keeps a missing widget apart from a caption that is present but empty, which
        // the test of the unknown id expects.
        return text ? text->getString() : "<no caption>";
    }
};

TEST_F(HelpDetail, ATextPageShowsOneLineForEachBreak) {
    setHelp({entry(10, 0, 0, 1, 0, "list"), entry(11, 10, 0, 1, 0, "reading", "one<br />two<br />three")});
    auto detail = runDetail(11);
    EXPECT_EQ(captionOf(*detail), "reading");
    ASSERT_EQ(detail->lines().size(), 3u);
    const std::vector<std::string> expected{"one", "two", "three"};
    for (size_t i = 0; i < 3; ++i) {
        auto text = detail->lines()[i]->findChildByNameRecursive<engine::ui::Text>("txt_detail");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getString(), expected[i]);
    }
    // The y axis points up, so an earlier line has the larger y; neighbours are one line height of
    // 45 apart.
    EXPECT_FLOAT_EQ(detail->lines()[0]->getPositionY() - detail->lines()[1]->getPositionY(), 45);
    EXPECT_FLOAT_EQ(detail->lines()[1]->getPositionY() - detail->lines()[2]->getPositionY(), 45);
    // The first line sits at the top of what the view shows.
    ASSERT_NE(detail->scrollView(), nullptr);
    // A line's position is its lower edge, so adding its height of 45 must give the top of the
    // content.
    EXPECT_FLOAT_EQ(detail->lines()[0]->getPositionY() + 45,
                    detail->scrollView()->getInnerContainerSize().height);
    EXPECT_EQ(detail->legalPage(), nullptr);
}

TEST_F(HelpDetail, ALongTextScrolls) {
    std::string text = "line";
    for (int i = 0; i < 39; ++i) {
        text += "<br />line";
    }
    setHelp({entry(11, 10, 0, 1, 0, "long", text)});
    auto detail = runDetail(11);
    ASSERT_EQ(detail->lines().size(), 40u);
    // One line plus 39 breaks make 40 lines, 40 * 45 = 1800 high. The view is 1334 - 260 = 1074
    // high, so the text has to scroll.
    EXPECT_FLOAT_EQ(detail->scrollView()->getInnerContainerSize().height, 40 * 45.0f);
    EXPECT_FLOAT_EQ(detail->scrollView()->getViewSize().height, 1334 - 260.0f);
}

TEST_F(HelpDetail, BackListsTheSiblingsOrReturnsToTheTopList) {
    struct Case {
        const char* name;
        int open;
        bool key;
        int helpIdAfter;
        Change expected;
    };
    const Case cases[] = {
        {"an item's detail, button", 11, false, 10, {GlobalData::PHASE_HELP_ITEM, 2}},
        {"an item's detail, back key", 11, true, 10, {GlobalData::PHASE_HELP_ITEM, 2}},
        {"a legal page from the top list", 23, false, 0, {GlobalData::PHASE_HELP_TOP, 2}},
        {"a legal page from the top list, back key", 23, true, 0, {GlobalData::PHASE_HELP_TOP, 2}},
        {"an id the map lacks", 77, true, 0, {GlobalData::PHASE_HELP_TOP, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the recordings of the previous round are dropped before
        // the next page opens.
        changes_.clear();
        audio_->clearCalls();
        setHelp({entry(10, 0, 0, 1, 0, "list"), entry(11, 10, 0, 1, 0, "text", "a"),
                 entry(23, 0, 0, 5, 4, "legal")});
        auto detail = runDetail(c.open);
        // This holds before back is pressed: opening the page already moves the global id to the
        // entry's parent. Entry 11 gives 10; entry 23, which has no parent, and the unknown 77
        // both give 0.
        EXPECT_EQ(GlobalData::getGlobalData()->helpId, c.helpIdAfter);
        if (c.key) {
            pressBack();
        } else {
            tap(80, 1264);
        }
        EXPECT_EQ(changes_, std::vector<Change>{c.expected});
        EXPECT_EQ(buttonSounds(), 1);
        // The hook leaves the page on screen, so this tap and the key press still reach it and
        // must not ask for a second change.
        tap(80, 1264);
        pressBack();
        EXPECT_EQ(changes_.size(), 1u) << "one scene change at most";
        // Looking up 77 with the map's operator[] would insert an empty entry and make this 4.
        EXPECT_EQ(GlobalData::getGlobalData()->helpMap.size(), 3u) << "no entry is added";
    }
}

TEST_F(HelpDetail, AnIdTheMapLacksShowsAnEmptyPage) {
    setHelp({entry(11, 10, 0, 1, 0, "text", "a")});
    auto detail = runDetail(12);
    EXPECT_FALSE(detail->entry().has_value());
    EXPECT_EQ(captionOf(*detail), "");
    EXPECT_TRUE(detail->lines().empty());
    EXPECT_EQ(detail->scrollView(), nullptr);
}

TEST_F(HelpDetail, TheLegalPageScrollsAndItsButtonOpensTheInquiryPage) {
    std::string error;
    // The inquiry address is built below the application address, so that has to be set before the
    // button is used.
    ASSERT_TRUE(Config::setAppUrl("http://127.0.0.1:8123/application", error)) << error;
    setHelp({entry(23, 0, 0, 5, 4, "legal")});
    auto detail = runDetail(23);
    ASSERT_NE(detail->legalPage(), nullptr);
    ASSERT_NE(detail->scrollView(), nullptr);
    EXPECT_FLOAT_EQ(detail->scrollView()->getViewSize().height, 1334 - 180.0f);
    // 1334 - 180 = 1154 is 4 more than the page needs, so the container takes the view's height
    // instead of the page's.
    EXPECT_FLOAT_EQ(detail->scrollView()->getInnerContainerSize().height, 1334 - 180.0f)
        << "the view is taller than the 1150-point page";
    EXPECT_TRUE(detail->lines().empty());
    ASSERT_NE(detail->legalPage()->findChildByNameRecursive("bt_otoiawase"), nullptr);

    tap(375, 90); // the demo page's inquiry button, at its foot
    ASSERT_EQ(openedUrls().size(), 1u);
    EXPECT_EQ(openedUrls()[0], HelpEntries::inquiryAddress());
    // rfind() with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(openedUrls()[0].rfind("http://127.0.0.1:8123/application/", 0), 0u);
    EXPECT_TRUE(changes_.empty());

    pressBack();
    tap(375, 90);
    EXPECT_EQ(openedUrls().size(), 1u) << "nothing acts once the page is leaving";
}

TEST_F(HelpDetail, OtherTypesShowOnlyTheCaption) {
    // The entry has a description on purpose: type 2 must leave it out, so no lines appear.
    setHelp({entry(20, 0, 0, 2, 1, "terms", "not shown")});
    auto detail = runDetail(20);
    EXPECT_EQ(captionOf(*detail), "terms");
    EXPECT_TRUE(detail->lines().empty());
    EXPECT_EQ(detail->legalPage(), nullptr);
}

} // namespace
