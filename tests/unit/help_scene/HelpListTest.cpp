// The help top and item lists: which entries they show and in what order,
// what touching each type of entry does, where back leads, and that the
// terms viewer holds the list until it has closed.
#include "tests/unit/help_scene/HelpFixture.h"

#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "src/net/Config.h"
#include "src/platform/NativeBridge.h"
#include "src/platform/ServiceSettings.h"
#include "src/scenes/AgreementLayer.h"
#include "src/scenes/HelpEntries.h"
#include "src/scenes/HelpItemScene.h"
#include "src/scenes/HelpTopScene.h"

namespace {

using helptest::Change;
using helptest::entry;

// Opens the top list or an item list on the headless host, touches a row or goes back, and
// compares the effects. Tests fill the map with setHelp() first, then runTop() or runItems() shows
// the list and rowY() tells where to tap. The outcome is read from the recorded scene changes,
// sounds and opened addresses, the global help id and return phase, and the list's own state and
// viewer. Tests with a table of cases clear the recordings each round, because one fixture serves
// them all. The last test needs no screen and checks only how the inquiry address is joined.
constexpr float kBackX = 80, kBackY = 1264;

// The centre of row `i` on screen while the list shows its top: the view
// fills the screen below the 260-point frame, 120 points a row.
float rowY(int i) {
    // The view's top is at 1334 - 260 = 1074 and half a row is 60, so row 0 is centred at 1014 and
    // row 1 at 894. Once the list has scrolled these values no longer hold.
    return 1074 - 60 - 120 * static_cast<float>(i);
}

std::vector<std::string> captionsOf(const std::vector<Help>& entries) {
    std::vector<std::string> captions;
    captions.reserve(entries.size());
    for (const auto& help : entries) {
        captions.push_back(help.caption);
    }
    return captions;
}

std::string rowText(const engine::Node& row) {
    auto text = row.findChildByNameRecursive<engine::ui::Text>("txt_caption");
    // A missing widget gives a marker that fails the comparison with a readable message, where
    // using the null pointer would crash the test.
    return text ? text->getString() : "<no text>";
}

class HelpList : public helptest::HelpFixture {
protected:
    void SetUp() override {
        HelpFixture::SetUp();
        std::string error;
        ASSERT_TRUE(Config::setAppUrl("http://127.0.0.1:8123/application", error)) << error;
    }

    std::shared_ptr<HelpTopScene> runTop() {
        auto top = HelpTopScene::create();
        auto scene = engine::Scene::create();
        scene->addChild(top);
        run(GlobalData::PHASE_HELP_TOP, scene);
        return top;
    }

    // Both globals are set before the scene is created: `helpId` names the parent whose children
    // are listed, `returnPhase` the phase that back must ask for.
    std::shared_ptr<HelpItemScene> runItems(int helpId, int returnPhase) {
        GlobalData::getGlobalData()->setHelpId(helpId);
        GlobalData::getGlobalData()->setHelpItemReturnPhase(returnPhase);
        auto items = HelpItemScene::create();
        auto scene = engine::Scene::create();
        scene->addChild(items);
        run(GlobalData::PHASE_HELP_ITEM, scene);
        return items;
    }

    // The setting and the device id are read from the running program, so the test does not fix
    // their values. Joining with a plain slash is right only while the setting is a relative path
    // without a leading slash.
    static std::string expectedInquiry() {
        return "http://127.0.0.1:8123/application/" + platform::ServiceSettings::instance().inquiryPageUrl +
               platform::NativeBridge::getEncodedUUID();
    }
};

TEST_F(HelpList, TheTopListsAppWideTopEntriesByNumberInRowsFromTheTop) {
    // Entry 4 has a parent and entry 5 belongs to a title, so both must be left out; their number
    // 0 would put them first if they got through. The others sort by number 1, 2, 3, which is the
    // id order 2, 3, 1.
    setHelp({entry(1, 0, 0, 3, 0, "third"), entry(2, 0, 0, 1, 0, "first"), entry(3, 0, 0, 2, 4, "second"),
             entry(4, 1, 0, 0, 0, "a child"), entry(5, 0, 1, 0, 0, "a title's own")});
    auto top = runTop();
    EXPECT_EQ(captionsOf(top->entries()), (std::vector<std::string>{"first", "second", "third"}));
    ASSERT_EQ(top->rows().size(), 3u);
    EXPECT_EQ(rowText(*top->rows()[0]), "first");
    EXPECT_EQ(rowText(*top->rows()[2]), "third");

    // The second row on screen is entry 3 (type 4): it opens that detail.
    tap(375, rowY(1));
    // The second value is the change type: these tests expect 3 for going deeper and 2 for going
    // back.
    EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_HELP_DETAIL, 3}}));
    EXPECT_EQ(GlobalData::getGlobalData()->helpId, 3);
}

TEST_F(HelpList, ManyRowsScrollAndStartAtTheTop) {
    std::vector<Help> entries;
    for (int id = 1; id <= 12; ++id) {
        entries.push_back(entry(id, 0, 0, static_cast<short>(id), 0, "entry " + std::to_string(id)));
    }
    setHelp(entries);
    auto top = runTop();
    ASSERT_NE(top->scrollView(), nullptr);
    // 12 * 120 = 1440 is 366 more than the view's 1074, so the starting offset decides which rows
    // are in sight.
    EXPECT_FLOAT_EQ(top->scrollView()->getInnerContainerSize().height, 12 * 120.0f);
    EXPECT_FLOAT_EQ(top->scrollView()->getViewSize().height, 1334 - 260.0f);
    // If the list started at its bottom, the content would sit 366 higher and this point would be
    // 426 below its top, in the row of entry 4.
    tap(375, rowY(0));
    EXPECT_EQ(GlobalData::getGlobalData()->helpId, 1) << "the first row is the one in sight at the top";
}

// What touching an entry does, by list and type.
TEST_F(HelpList, EachEntryTypeOpensWhatItNames) {
    struct Case {
        const char* name;
        bool fromTop;
        short type;
        std::vector<Change> changes;
        int helpId;         // the global help id afterwards
        int returnPhase;    // the help-item return phase afterwards
        const char* viewer; // the terms viewer's document, "" for none
        bool browser;
        int sounds;
    };
    const int top = GlobalData::PHASE_HELP_TOP;
    const int item = GlobalData::PHASE_HELP_ITEM;
    const int detail = GlobalData::PHASE_HELP_DETAIL;
    const int myPage = GlobalData::PHASE_MY_PAGE;
    // The touched entry is always 7. Where a scene change is expected, the global id becomes 7;
    // otherwise it keeps what the list was opened with, 0 for the top and 6 for the items. Leaving
    // the top list also stores the top as return phase, even for a legal page, while an item list
    // keeps the one it was given.
    const Case cases[] = {
        {"top, list", true, 0, {{item, 3}}, 7, top, "", false, 1},
        {"top, legal page", true, 4, {{detail, 3}}, 7, top, "", false, 1},
        {"top, terms", true, 1, {}, 0, 0, AgreementLayer::kKindAgreementAgain, false, 1},
        {"top, privacy", true, 3, {}, 0, 0, AgreementLayer::kKindPrivacy, false, 1},
        {"top, inquiry", true, 2, {}, 0, 0, "", true, 0},
        {"top, unknown type", true, 9, {}, 0, 0, "", false, 0},
        {"items, list", false, 0, {{detail, 3}}, 7, myPage, "", false, 1},
        {"items, legal page", false, 4, {{detail, 3}}, 7, myPage, "", false, 1},
        {"items, terms", false, 1, {}, 6, myPage, AgreementLayer::kKindAgreementAgain, false, 1},
        {"items, privacy", false, 3, {}, 6, myPage, AgreementLayer::kKindPrivacy, false, 1},
        {"items, inquiry", false, 2, {}, 6, myPage, "", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changes_.clear();
        audio_->clearCalls();
        *GlobalData::getGlobalData() = GlobalData();
        // The host's list of opened addresses is not cleared between cases, so each case counts
        // only what it adds.
        const int urlsBefore = static_cast<int>(openedUrls().size());
        // The parent carries title 1, which keeps it off the top list. Entry 7 is either a top
        // entry or the child of 6, so both lists show exactly one row and row 0 is the touched
        // one.
        setHelp({entry(6, 0, 1, 1, 0, "parent"), entry(7, c.fromTop ? 0 : 6, 0, 1, c.type, "touched")});
        std::shared_ptr<HelpListLayer> list;
        if (c.fromTop) {
            list = runTop();
        } else {
            list = runItems(6, myPage);
        }
        ASSERT_EQ(list->entries().size(), 1u);
        tap(375, rowY(0));
        EXPECT_EQ(changes_, c.changes);
        EXPECT_EQ(GlobalData::getGlobalData()->helpId, c.helpId);
        EXPECT_EQ(GlobalData::getGlobalData()->helpItemReturnPhase, c.returnPhase);
        EXPECT_EQ(buttonSounds(), c.sounds);
        // Tests the first character, so the empty string means that no viewer is expected.
        if (*c.viewer) {
            ASSERT_NE(list->viewer(), nullptr);
            EXPECT_EQ(list->viewer()->kind(), c.viewer);
            EXPECT_EQ(list->getState(), HelpListLayer::STATE_VIEWER);
        } else {
            EXPECT_EQ(list->viewer(), nullptr);
        }
        const int opened = static_cast<int>(openedUrls().size()) - urlsBefore;
        // Fatal on a mismatch, because back() below needs at least one address.
        ASSERT_EQ(opened, c.browser ? 1 : 0);
        if (c.browser) {
            EXPECT_EQ(openedUrls().back(), expectedInquiry());
            EXPECT_EQ(list->getState(), HelpListLayer::STATE_IDLE) << "the list stays usable";
        }
    }
}

TEST_F(HelpList, BackLeadsToTheMenuFromTheTopAndToTheReturnPhaseFromItems) {
    struct Case {
        const char* name;
        bool top;
        int returnPhase;
        bool key;
        Change expected;
    };
    const Case cases[] = {
        {"top, button", true, 0, false, {GlobalData::PHASE_MENU, 2}},
        {"top, back key", true, 0, true, {GlobalData::PHASE_MENU, 2}},
        {"items from the top, button",
         false,
         GlobalData::PHASE_HELP_TOP,
         false,
         {GlobalData::PHASE_HELP_TOP, 2}},
        {"items from the my page, key",
         false,
         GlobalData::PHASE_MY_PAGE,
         true,
         {GlobalData::PHASE_MY_PAGE, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changes_.clear();
        audio_->clearCalls();
        setHelp({entry(1, 0, 0, 1, 0, "parent"), entry(2, 1, 0, 1, 0, "child")});
        std::shared_ptr<HelpListLayer> list;
        if (c.top) {
            list = runTop();
        } else {
            // Entry 1 is the parent and entry 2 its only child, so the item list is not empty. The
            // global data is not reset between cases, but runItems() sets both values it needs.
            list = runItems(1, c.returnPhase);
        }
        if (c.key) {
            pressBack();
        } else {
            tap(kBackX, kBackY);
        }
        EXPECT_EQ(changes_, std::vector<Change>{c.expected});
        EXPECT_EQ(buttonSounds(), 1);
        // The hook keeps the list on screen after the request, so the state can still be read
        // here.
        EXPECT_EQ(list->getState(), HelpListLayer::STATE_LEAVING);
    }
}

TEST_F(HelpList, OneSceneChangeAtMost) {
    setHelp({entry(1, 0, 0, 1, 0, "list"), entry(2, 0, 0, 2, 2, "inquiry")});
    runTop();
    tap(375, rowY(0));
    // Entry 1 has already asked for a change. The back button, the back key and the inquiry row
    // are then tried in turn, as each could act by its own path.
    tap(kBackX, kBackY);
    pressBack();
    tap(375, rowY(1));
    EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_HELP_ITEM, 3}}));
    // Opening the inquiry page is not a scene change, so `changes_` alone would not show it.
    EXPECT_TRUE(openedUrls().empty()) << "nothing acts once the list is leaving";
}

TEST_F(HelpList, TheBackKeyWaitsWhileTheTermsViewerIsOpen) {
    setHelp({entry(1, 0, 0, 1, 1, "terms")});
    auto top = runTop();
    tap(375, rowY(0));
    ASSERT_NE(top->viewer(), nullptr);
    host_->step(20); // the viewer has grown
    tap(375, rowY(0));
    // The one sound is from the tap that opened the viewer; a second would mean that the tap went
    // through to the row beneath.
    EXPECT_EQ(buttonSounds(), 1) << "rows under the viewer do nothing";

    pressBack(); // closes the viewer, not the list
    // Closing takes several frames, and the list becomes idle only when the viewer is gone, so the
    // checks wait for that.
    host_->step(30);
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(top->viewer(), nullptr);
    EXPECT_EQ(top->getState(), HelpListLayer::STATE_IDLE);

    // The same key now leaves the list, which shows that the earlier press was used up by the
    // viewer.
    pressBack();
    EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_MENU, 2}}));
}

TEST_F(HelpList, TheItemListIsHeadedByItsParentAndListsItsChildren) {
    // Only 52 and 53 have 51 as their direct parent, and number 1 puts 53 before 52. Entry 54 is
    // one level too deep and 55 has no parent. Unlike on the top list, belonging to title 1 does
    // not leave an entry out.
    setHelp({entry(51, 0, 1, 1, 0, "the title's help"), entry(52, 51, 1, 2, 0, "later"),
             entry(53, 51, 1, 1, 0, "sooner"), entry(54, 52, 1, 1, 0, "a grandchild"),
             entry(55, 0, 0, 1, 0, "app-wide")});
    auto items = runItems(51, GlobalData::PHASE_MY_PAGE);
    EXPECT_EQ(captionsOf(items->entries()), (std::vector<std::string>{"sooner", "later"}));
    auto caption = items->rootLayout()->findChildByNameRecursive<engine::ui::Text>("txt_selected_caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), "the title's help");
    auto base = items->rootLayout()->findChildByNameRecursive("img_selected_caption_base");
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->isVisible());
}

TEST_F(HelpList, AParentTheMapLacksGivesAnEmptyListAndAddsNothing) {
    setHelp({entry(1, 0, 0, 1, 0, "top"), entry(2, 9, 0, 1, 0, "orphan of 9")});
    // Three ways to have no parent: 9 is named by entry 2 but is not in the map, 0 is what top
    // entries carry as parent and must not bring up entry 1, and -3 is below any valid id.
    for (int missing : {9, 0, -3}) {
        SCOPED_TRACE(missing);
        auto items = runItems(missing, GlobalData::PHASE_HELP_TOP);
        EXPECT_TRUE(items->entries().empty());
        EXPECT_FALSE(items->parent().has_value());
        // The map must still hold the two entries from setHelp(); a lookup through operator[]
        // would have added one.
        EXPECT_EQ(GlobalData::getGlobalData()->helpMap.size(), 2u);
        auto base = items->rootLayout()->findChildByNameRecursive("img_selected_caption_base");
        ASSERT_NE(base, nullptr);
        // Without a parent there is no caption to show, so its background is hidden too.
        EXPECT_FALSE(base->isVisible());
        changes_.clear();
        pressBack();
        EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_HELP_TOP, 2}})) << "back still leads out";
    }
}

TEST(HelpInquiry, TheAddressIsTheSettingBelowTheServerWithTheDeviceAppended) {
    // A local object, so the shared settings that the other tests read stay as they are.
    platform::ServiceSettings settings;
    settings.inquiryPageUrl = "index/inquiry?device=";
    // A relative setting is joined to the server address with one slash.
    EXPECT_EQ(settings.inquiryPageAddress("http://127.0.0.1:9/application"),
              "http://127.0.0.1:9/application/index/inquiry?device=");
    settings.inquiryPageUrl = "/index/inquiry?device=";
    // A leading slash in the setting is not doubled, and the path of the server address is kept.
    EXPECT_EQ(settings.inquiryPageAddress("http://h/app"), "http://h/app/index/inquiry?device=");
    settings.inquiryPageUrl = "https://support.example/form?id=";
    // A setting that is a full address of its own is used as it is, and the server address is
    // ignored.
    EXPECT_EQ(settings.inquiryPageAddress("http://h/app"), "https://support.example/form?id=");
}

} // namespace
