/*
 * Runs MyPageScene against the loopback server and checks its whole visit: naming and login on
 * entry, the prologue countdown, the character carousel, the events tab, the dialogs and the
 * buttons that leave. SetUp() fills GlobalData with chapters and characters; a test adds play
 * records and stored values, starts the scene, and drives it with press(), taps or drags.
 * startScene() returns before the first frame, for tests of the entry itself, while startIdle()
 * waits until the player may act. Results are read from the scene's state, GlobalData, changes_
 * and the requests the server saw.
 */
#include "MyPageFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "src/data/LocalSettings.h"
#include "src/scenes/CharacterDetailLayer.h"
#include "src/scenes/MyPageScene.h"
#include "src/story/ConfigLayer.h"
#include "src/ui/InputBlockLayer.h"

#include <cstdio>

namespace {

class MyPageSceneTest : public MyPageFixture {
protected:
    // Title 1 as the demo has it: the prologue (chapter 1), Allen's chapters
    // 2, 3 and his event chapter 5 (event 1), Luca's chapter 4; characters 1 to 4.
    void SetUp() override {
        // The base sets up the server and GlobalData that the two lines below write to, so it has
        // to come first.
        MyPageFixture::SetUp();
        SetUpMaster();
        server_.reply(200, loginReply("みさき"));
    }
    // Separate from SetUp() because a test that replaces GlobalData in a loop has to fill in the
    // chapters and characters again.
    static void SetUpMaster() {
        addChapter(1, 0, 0, "プロローグ", 1);
        addChapter(2, 1, 0, "第1話 出会い", 1);
        addChapter(3, 1, 0, "第2話 約束", 3);
        addChapter(4, 2, 0, "第1話 再会", 1);
        addChapter(5, 1, 1, "冬の特別編", 1);
        addCharacter(1, "アレン", 2);
        addCharacter(2, "ルカ", 4);
        addCharacter(3, "カイ", 0);
        addCharacter(4, "ミナト", 0);
    }
    // Adds a chapter of title 1 with a name and tab for route 0 only. Other routes stay unnamed,
    // which the test of a missing route relies on. Character 0 marks a prologue chapter and event
    // 0 an ordinary one.
    static void addChapter(int id, int character, int event, const char* name, int tab) {
        Chapter chapter;
        chapter.chapter_id = id;
        chapter.title_id = 1;
        chapter.character_id = character;
        chapter.event_id = event;
        chapter.name[0] = name;
        chapter.tab_no[0] = static_cast<short>(tab);
        GlobalData::getGlobalData()->chapterMap[id - 1] = chapter;
    }
    // `start` is the chapter offered by "continue" when the character has nothing to resume; 0
    // means there is none.
    static void addCharacter(int id, const char* name, int start) {
        Character character;
        character.character_id = id;
        character.title_id = 1;
        character.name = name;
        character.start_chapter_id = start;
        GlobalData::getGlobalData()->characterMap[id - 1] = character;
    }
    static void played(int chapter, int times, const char* updated, int status = 0) {
        // Route is fixed at 0 here, so tests of another route call addChapterInfo() themselves. It
        // appends the record, which is why back() on the next line is the one to date.
        addChapterInfo(chapter, 0, status, times);
        strptime(updated, "%Y-%m-%d %H:%M:%S", &GlobalData::getGlobalData()->chapterInfoList.back().updated);
    }
    // A login reply that also reads as a nickname reply (whose body is the
    // user itself), for the runs that send both.
    static std::string loginReply(const std::string& nickname) {
        return okReply(R"({"session_id":"s-2","login":0,"user_info":{"user_id":7,"nickname1":")" + nickname +
                       R"("},"user_id":7,"nickname1":")" + nickname + R"("})");
    }
    // A player who has read the prologue and has a name.
    void regular() {
        setNickname("みさき");
        // Played once with status 0 counts as read through, so the entry goes past the prologue
        // countdown.
        played(1, 1, "2026-01-01 10:00:00");
    }
    std::shared_ptr<MyPageScene> startScene() {
        auto scene = MyPageScene::create();
        scene_ = scene;
        host_->director().runWithScene(scene);
        return scene;
    }
    // Until the entry has run and the scene waits for the player.
    std::shared_ptr<MyPageScene> startIdle() {
        auto scene = startScene();
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void. A timeout therefore lets the test go on, with the state in the message.
        EXPECT_TRUE(frameUntil([&] { return scene->getState() == MyPageScene::STATE_IDLE; }))
            << "state " << scene->getState();
        return scene;
    }
    // Gives null both for an unknown name and for a node of another type. The pointer does not own
    // the node, so it is good only while the scene keeps it.
    template <class T> static T* node(const MyPageScene& scene, const std::string& name) {
        return dynamic_cast<T*>(scene.findNode(name).get());
    }
    static std::string textOf(const MyPageScene& scene, const std::string& name) {
        auto* text = node<engine::ui::Text>(scene, name);
        // Tells a missing label apart from an empty one, since some tests expect "".
        return text ? text->getString() : "(missing)";
    }
    // Looks through direct children only and takes the first match; dialogs are added straight to
    // the scene.
    template <class T> T* child(const MyPageScene& scene) const {
        for (const auto& c : scene.getChildren())
            if (auto* found = dynamic_cast<T*>(c.get())) return found;
        return nullptr;
    }
    void turnTo(MyPageScene& scene, int page) {
        scene.getPageView()->scrollToPage(page);
        // Leaves time for the scroll to end and for a copy page to be swapped for the real one.
        frames(30);
    }
    static int currentPage(const MyPageScene& scene) {
        return static_cast<int>(scene.getPageView()->getCurrentPageIndex());
    }
};

TEST_F(MyPageSceneTest, APlayerWithoutANameIsAskedForOneBeforeTheLogin) {
    // With the prologue read and no nickname set, the missing name is the one thing that holds up
    // the entry.
    played(1, 1, "2026-01-01 10:00:00");
    auto scene = startScene();
    frames(2);
    auto* dialog = child<NameChangeLayer>(*scene);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMode(), NameChangeLayer::kModeFirstNaming);
    EXPECT_EQ(scene->getState(), MyPageScene::STATE_WAITING);
    EXPECT_FALSE(scene->getInputBlock()->isBlocking()) << "the dialog takes the player's input";
    EXPECT_EQ(requestsTo("user/login"), 0u);

    // The dialog takes no input until it has opened.
    frames(NameChangeLayer::kOpenFrames);
    typeName(*dialog, "みさき");
    dialog->pressOk();
    ASSERT_TRUE(frameUntil([&] { return scene->getState() == MyPageScene::STATE_IDLE; }));
    EXPECT_EQ(requestsTo("user/updateNickname"), 1u);
    EXPECT_EQ(requestsTo("user/login"), 1u);
    EXPECT_GT(server_.seen().size(), 1u);
    // The name must be stored on the server before the login is sent; the counts above would not
    // show the order.
    EXPECT_EQ(server_.seen().front().path, "/application/user/updateNickname");
    // This value comes from the login reply, which proves that the reply was taken in and not
    // merely received.
    EXPECT_EQ(GlobalData::getGlobalData()->sessionId, "s-2");
    EXPECT_TRUE(changes_.empty());
}

TEST_F(MyPageSceneTest, ARefusedFirstNameAsksAgainAndNothingGoesOn) {
    played(1, 1, "2026-01-01 10:00:00");
    // Replaces the reply from SetUp(), so the name update is answered with an error code.
    server_.reply(200, errorReply(7));
    auto scene = startScene();
    // Two frames until the dialog appears, then its opening, after which it accepts typing.
    frames(2 + NameChangeLayer::kOpenFrames);
    auto* dialog = child<NameChangeLayer>(*scene);
    ASSERT_NE(dialog, nullptr);
    typeName(*dialog, "みさき");
    dialog->pressOk();
    ASSERT_TRUE(frameUntil([&] { return host_->services().openDialogs() == 1; }));
    host_->services().answerDialog(0);
    // Looks the dialog up anew in each frame, as the refused one is replaced by another object and
    // `dialog` must not be used after that.
    ASSERT_TRUE(frameUntil([&] {
        auto* again = child<NameChangeLayer>(*scene);
        // The refused one waits in its closing until the box is answered.
        return again && again->getState() != NameChangeLayer::STATE_CLOSING;
    }));
    EXPECT_EQ(child<NameChangeLayer>(*scene)->getMode(), NameChangeLayer::kModeFirstNaming);
    EXPECT_EQ(scene->getStep(), MyPageScene::STEP_NAME_INPUT);
    EXPECT_EQ(requestsTo("user/login"), 0u);
}

TEST_F(MyPageSceneTest, AnUnreadProloguesStartsByItselfAfterFortyFiveFrames) {
    setNickname("みさき");
    // Zero times means the chapter is open but was never started, so the prologue counts as
    // unfinished.
    played(1, 0, "2001-01-01 00:00:00");
    GlobalData& data = *GlobalData::getGlobalData();
    // This tab and the event below are leftovers of an earlier visit; the checks further down show
    // that the prologue start sets both to 0.
    data.setMyPageTabNo(1);
    data.setEventId(5);
    auto scene = startScene();
    ASSERT_TRUE(frameUntil([&] { return scene->getState() == MyPageScene::STATE_COUNTDOWN; }));
    // The player cannot get in between while the countdown runs.
    EXPECT_TRUE(scene->getInputBlock()->isBlocking());
    EXPECT_EQ(data.chapterId, 1);
    EXPECT_EQ(data.branchNo, 1);
    // Chapter 1 itself has character 0, yet character 1 is stored.
    EXPECT_EQ(data.characterId, 1);
    EXPECT_EQ(data.myPageTabNo, 0);
    EXPECT_EQ(data.storyMapTabNo, 1);
    EXPECT_EQ(data.eventId, 0);
    // Stops one frame short of the end, so that the single frame after it has to be the one that
    // makes the change.
    frames(MyPageScene::kPrologueCountdown - 1);
    EXPECT_TRUE(changes_.empty());
    frames(1);
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_STORY_PLAY});
    frames(60);
    EXPECT_EQ(changes_.size(), 1u) << "once";
}

TEST_F(MyPageSceneTest, AnAccountTakenOverGoesBackToTheTitleForgettingTheUserOnlyOnOk) {
    for (int button : {0, 1}) {
        SCOPED_TRACE(button == 0 ? "OK" : "cancel");
        changes_.clear();
        regular();
        // The uid is kept in two places, the local settings and GlobalData; OK has to clear both
        // and cancel neither.
        LocalSettings().setUid("u-1");
        GlobalData::getGlobalData()->setUid("u-1");
        server_.reply(200, errorReply(MyPageScene::kErrorTakenOver));
        // The host keeps the boxes of the first pass in its list, so the new one is recognised by
        // the count going up.
        const size_t boxes = host_->services().dialogs().size();
        auto scene = startScene();
        ASSERT_TRUE(frameUntil([&] { return host_->services().dialogs().size() == boxes + 1; }));
        const auto& box = host_->services().dialogs().back();
        EXPECT_EQ(box.title, "データは他端末に引き継がれました");
        EXPECT_EQ(box.message, "データを初期化しますか？");
        EXPECT_EQ(box.buttons, (std::vector<std::string>{"OK", "キャンセル"}));
        host_->services().answerDialog(button);
        ASSERT_TRUE(frameUntil([&] { return !changes_.empty(); }));
        EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_TITLE});
        EXPECT_EQ(scene->getState(), MyPageScene::STATE_LEFT);
        // Button 0 is OK and 1 is cancel. Both lead to the title, and the stored uid is the only
        // difference.
        const std::string kept = button == 0 ? "" : "u-1";
        EXPECT_EQ(LocalSettings().uid(), kept);
        EXPECT_EQ(GlobalData::getGlobalData()->uid, kept);
    }
}

TEST_F(MyPageSceneTest, EachButtonLeavesForItsPhaseWithTheValuesItWrites) {
    // A button, the phase it must lead to, and a check of what it left in GlobalData for the next
    // scene.
    struct Case {
        const char* button;
        int phase;
        std::function<void(const GlobalData&)> check;
    };
    const Case cases[] = {
        {"bt_title", GlobalData::PHASE_TITLE, [](const GlobalData&) {}},
        {"bt_storymap", GlobalData::PHASE_STORY_MAP,
         [](const GlobalData& d) {
             EXPECT_EQ(d.characterId, 2);
             EXPECT_EQ(d.myPageTabNo, 0);
             EXPECT_EQ(d.storyMapTabNo, 2);
             EXPECT_EQ(d.eventId, 0);
         }},
        {"bt_continue", GlobalData::PHASE_STORY_PLAY,
         [](const GlobalData& d) {
             // Luca has played nothing: his start chapter.
             EXPECT_EQ(d.chapterId, 4);
             // The branch is the route plus 1, so route 0 gives 1.
             EXPECT_EQ(d.branchNo, 1);
             EXPECT_EQ(d.characterId, 2);
             // Taken from the tab of chapter 4, which is 1; the stored 3 is overwritten.
             EXPECT_EQ(d.storyMapTabNo, 1);
             EXPECT_EQ(d.eventId, 0);
         }},
        {"bt_help", GlobalData::PHASE_HELP_ITEM,
         [](const GlobalData& d) {
             EXPECT_EQ(d.characterId, 2);
             EXPECT_EQ(d.myPageTabNo, 0);
             EXPECT_EQ(d.helpItemReturnPhase, GlobalData::PHASE_MY_PAGE);
             EXPECT_EQ(d.helpId, 51);
         }},
        {"btn_event_1", GlobalData::PHASE_EVENT_STORY_MAP,
         [](const GlobalData& d) {
             // An event belongs to no selected character, so the id of the carousel is cleared.
             EXPECT_EQ(d.characterId, 0);
             EXPECT_EQ(d.eventId, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        *GlobalData::getGlobalData() = GlobalData();
        // Assigning a fresh GlobalData also emptied the chapter and character maps, and SetUp()
        // does not run again between passes.
        SetUpMaster();
        regular();
        // Opens Luca's chapter without a play, so "continue" has to fall back to his start
        // chapter.
        addChapterInfo(4, 0, 0, 0);
        addEvent(1, false);
        GlobalData::getGlobalData()->setCharacterId(2);
        // Tab 3 and event 7 differ from what the checks above expect, so a button that forgets to
        // write its values is noticed.
        GlobalData::getGlobalData()->setStoryMapTabNo(3);
        GlobalData::getGlobalData()->setEventId(7);
        changes_.clear();
        auto scene = startIdle();
        ASSERT_EQ(scene->getCurrentCharacterId(), 2);
        // Sounds add up over the passes, so the press is measured against the count just before
        // it.
        const size_t sounds = buttonSounds();
        scene->press(c.button);
        EXPECT_EQ(buttonSounds(), sounds + 1);
        EXPECT_EQ(scene->getState(), MyPageScene::STATE_LEFT);
        EXPECT_EQ(changes_, std::vector<int>{c.phase});
        c.check(*GlobalData::getGlobalData());
        // The scene is in STATE_LEFT now and must ignore a second button.
        scene->press("bt_title");
        EXPECT_EQ(changes_.size(), 1u) << "no second change";
    }
}

TEST_F(MyPageSceneTest, DialogButtonsHoldTheSceneUntilTheyClose) {
    regular();
    auto scene = startIdle();
    for (const char* button : {"bt_character", "bt_name_change", "bt_setting"}) {
        SCOPED_TRACE(button);
        scene->press(button);
        EXPECT_EQ(scene->getState(), MyPageScene::STATE_DIALOG);
        scene->press("bt_title");
        EXPECT_TRUE(changes_.empty()) << "buttons are dead while a dialog is open";
        // Time for the dialog to open, since Back is ignored during the opening.
        frames(20);
        host_->pressKey(engine::KeyCode::Back);
        // No frame has run since the key press, so the settings panel is still a child and its
        // depth can be read.
        if (std::string(button) == "bt_setting") {
            auto* panel = child<ConfigLayer>(*scene);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->getLocalZOrder(), MyPageScene::kSettingsDepth);
        }
        EXPECT_TRUE(frameUntil([&] { return scene->getState() == MyPageScene::STATE_IDLE; }));
    }
    EXPECT_TRUE(changes_.empty());
}

TEST_F(MyPageSceneTest, ContinueResumesTheCharactersLatestChapter) {
    regular();
    // Chapters 3 and 5 share the latest time, so the status decides: 1 for chapter 3 beats 0 for
    // chapter 5. Chapter 2 is a day older.
    played(2, 1, "2026-01-02 10:00:00");
    played(3, 1, "2026-01-03 10:00:00", 1);
    played(5, 1, "2026-01-03 10:00:00", 0);
    GlobalData::getGlobalData()->setCharacterId(1);
    auto scene = startIdle();
    EXPECT_EQ(scene->getContinueChapterId(), 3);
    EXPECT_EQ(textOf(*scene, "label_last_chapter0"), "アレン");
    EXPECT_EQ(textOf(*scene, "label_last_chapter1"), "第2話 約束");
    auto* button = node<engine::ui::Widget>(*scene, "bt_continue");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    scene->press("bt_continue");
    const GlobalData& data = *GlobalData::getGlobalData();
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_STORY_PLAY});
    EXPECT_EQ(data.chapterId, 3);
    EXPECT_EQ(data.branchNo, 1);
    // The tab of chapter 3, which SetUpMaster() sets to 3.
    EXPECT_EQ(data.storyMapTabNo, 3);
    EXPECT_EQ(data.characterId, 1);
}

TEST_F(MyPageSceneTest, ARecordOfARouteTheChapterLacksResumesOnTheFirstTab) {
    regular();
    // Route 5 is one the chapter has neither a name nor a tab for. It is the character's only
    // record, so it is still the one to resume.
    addChapterInfo(3, 5, 0, 1);
    GlobalData::getGlobalData()->setCharacterId(1);
    auto scene = startIdle();
    EXPECT_EQ(scene->getContinueChapterId(), 3);
    EXPECT_EQ(scene->getContinueRoute(), 5);
    EXPECT_EQ(textOf(*scene, "label_last_chapter1"), "") << "the route has no name";
    scene->press("bt_continue");
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_STORY_PLAY});
    // Route 5 plus 1. The recorded route is kept even though the chapter has no data for it.
    EXPECT_EQ(GlobalData::getGlobalData()->branchNo, 6);
    // Without a tab for the route the first one is used, not the 3 that chapter 3 has on route 0.
    EXPECT_EQ(GlobalData::getGlobalData()->storyMapTabNo, 1);
}

TEST_F(MyPageSceneTest, ACharacterWithoutAStartChapterOffersNoContinue) {
    regular();
    // Kai has a record of a chapter the master data lacks, and start chapter 0.
    addChapterInfo(40, 0, 0, 0);
    // Gives character 3 an open chapter that was never played. There is then nothing to resume,
    // and the fallback, start chapter 0, names no chapter.
    GlobalData::getGlobalData()->chapterMap[39] = [] {
        Chapter unknown;
        unknown.chapter_id = 40;
        unknown.character_id = 3;
        return unknown;
    }();
    GlobalData::getGlobalData()->setCharacterId(3);
    auto scene = startIdle();
    // Taken after the entry, so it measures what the press below does to the map.
    const size_t chapters = GlobalData::getGlobalData()->chapterMap.size();
    auto* button = node<engine::ui::Widget>(*scene, "bt_continue");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled()) << "open chapters, but nothing to start";
    scene->press("bt_continue");
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(scene->getState(), MyPageScene::STATE_IDLE);
    EXPECT_EQ(GlobalData::getGlobalData()->chapterMap.size(), chapters) << "nothing inserted";
}

TEST_F(MyPageSceneTest, TheDemoCarouselWrapsAndItsComingSoonPageOffersNothing) {
    regular();
    addChapterInfo(2, 0, 0, 0);
    addEvent(1, true);
    GlobalData::getGlobalData()->setCharacterId(1);
    auto scene = startIdle();
    ASSERT_NE(scene->getPageView(), nullptr);
    // Four characters plus a copy at either end.
    EXPECT_EQ(scene->getCarousel().pageCount, 6);
    EXPECT_EQ(currentPage(*scene), 1);
    // The same button and badge serve each character, so these pointers are used again after the
    // pages have turned.
    auto* storyMap = node<engine::ui::Widget>(*scene, "bt_storymap");
    auto* badge = scene->findNode("badge_storymap").get();
    ASSERT_TRUE(storyMap && badge);
    EXPECT_TRUE(storyMap->isEnabled());
    EXPECT_TRUE(badge->isVisible()) << "Allen's event is new";
    EXPECT_TRUE(node<engine::ui::Widget>(*scene, "bt_continue")->isEnabled()) << "chapter 2 is open";

    // Before the first: the copy of Minato gives way to his real page.
    turnTo(*scene, 0);
    // Page 0 is the copy of the last character and settles on page 4.
    EXPECT_EQ(currentPage(*scene), 4);
    EXPECT_EQ(scene->getCurrentCharacterId(), 4);
    // Minato has neither chapters nor a start chapter, so there is no story map to open and
    // nothing to continue.
    EXPECT_FALSE(storyMap->isEnabled());
    EXPECT_FALSE(storyMap->isBright());
    EXPECT_FALSE(node<engine::ui::Widget>(*scene, "bt_continue")->isEnabled());
    EXPECT_FALSE(badge->isVisible());
    EXPECT_EQ(textOf(*scene, "label_last_chapter1"), "");
    // The indicator buttons follow the real page: page 4 lights button04 and puts out button01.
    EXPECT_TRUE(node<engine::ui::Widget>(*scene, "button04")->isBright());
    EXPECT_FALSE(node<engine::ui::Widget>(*scene, "button01")->isBright());

    // Past the last: the copy of Allen gives way to page 1.
    turnTo(*scene, 5);
    // Page 5 is the copy of the first character and settles on page 1.
    EXPECT_EQ(currentPage(*scene), 1);
    EXPECT_EQ(scene->getCurrentCharacterId(), 1);
    EXPECT_TRUE(storyMap->isEnabled());
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->getNumberOfRunningActions(), 1u) << "shown again, the badge still blinks once";

    // A swipe of more than a third of the width turns to Luca.
    const auto* view = scene->getPageView();
    // drag() works in world coordinates, so a point inside the page view is converted first.
    const engine::Vec2 at = view->convertToWorldSpace({375, 350});
    // A third of a 750 wide view is 250, so 300 to the left is enough to turn the page.
    drag(at, {-300, 0});
    frames(30);
    EXPECT_EQ(currentPage(*scene), 2);
    EXPECT_EQ(scene->getCurrentCharacterId(), 2);
}

TEST_F(MyPageSceneTest, ThePrevAndNextButtonsTurnOnePageAndWrap) {
    regular();
    GlobalData::getGlobalData()->setCharacterId(4);
    auto scene = startIdle();
    ASSERT_EQ(currentPage(*scene), 4);
    auto next = scene->findNode("bt_next");
    auto prev = scene->findNode("bt_prev");
    ASSERT_TRUE(next && prev);
    tap(*next);
    frames(30);
    // From page 4 the button goes to the copy on page 5, which settles on page 1.
    EXPECT_EQ(currentPage(*scene), 1) << "past Minato: Allen";
    tap(*prev);
    frames(30);
    // From page 1 it goes to the copy on page 0, which settles on page 4.
    EXPECT_EQ(currentPage(*scene), 4) << "before Allen: Minato";
    tap(*prev);
    frames(30);
    // An ordinary step with no copy involved, to show that the wrap has left the carousel in
    // working order.
    EXPECT_EQ(scene->getCurrentCharacterId(), 3);
}

TEST_F(MyPageSceneTest, CarouselsOfTwoThreeAndFiveCharactersWrapAround) {
    regular();
    for (int characters : {2, 3, 5}) {
        SCOPED_TRACE(std::to_string(characters) + " characters");
        std::string pages;
        // The tag of a page is its character id. For 2 characters the pages carry 2, 1, 2, 1.
        std::vector<int> tags{characters};
        for (int id = 1; id <= characters; ++id)
            tags.push_back(id);
        tags.push_back(1);
        for (size_t i = 0; i < tags.size(); ++i) {
            if (i) pages += ",";
            pages += R"({"kind":"node","name":"p","tag":)" + std::to_string(tags[i]) + "}";
        }
        // Replaces the demo's characters layout, so it has to be written before the scene is
        // started and loads it.
        writeCache("c001/images/mypage/CharactersScene.csb",
                   R"({"version":1,"root":{"kind":"node","name":"c","size":[750,1166],"children":[)"
                   R"({"kind":"pageView","name":"pages","position":[0,440],"size":[750,700],"pages":[)" +
                       pages + "]}]}}");
        GlobalData::getGlobalData()->setCharacterId(characters);
        auto scene = startIdle();
        EXPECT_EQ(scene->getCarousel().pageCount, characters + 2);
        // The id is also on page 0 as a copy, so a plain search from the front would stop at the
        // wrong page.
        EXPECT_EQ(currentPage(*scene), characters) << "the real page of the stored character";
        turnTo(*scene, characters + 1);
        EXPECT_EQ(currentPage(*scene), 1);
        EXPECT_EQ(scene->getCurrentCharacterId(), 1);
        turnTo(*scene, 0);
        EXPECT_EQ(currentPage(*scene), characters);
        // With 5 characters this is an id SetUpMaster() does not add, so the carousel goes by the
        // page tags and not by the character data.
        EXPECT_EQ(scene->getCurrentCharacterId(), characters);
    }
}

TEST_F(MyPageSceneTest, TheEventsTabReportsItsNewEventsOnceAndAStoredTabOutOfRangeIsTheCharacters) {
    regular();
    addEvent(1, true);
    // Only tabs 0 and 1 exist; 5 must open the characters tab, and so report no events yet.
    GlobalData::getGlobalData()->setMyPageTabNo(5);
    auto scene = startIdle();
    EXPECT_EQ(scene->getTab(), MyPageScene::TAB_CHARACTERS);
    EXPECT_TRUE(scene->getCharactersView()->isVisible());
    EXPECT_FALSE(scene->getEventsView()->isVisible());
    EXPECT_TRUE(scene->findNode("badge_event_story")->isVisible());
    EXPECT_EQ(requestsTo("user/updateEvent"), 0u);

    // Set before the press, because opening the tab sends the request. The reply marks event 1 as
    // no longer new.
    server_.reply(200, okReply(R"({"event_info_list":[{"event_id":1,"is_new":0}]})"));
    scene->press("tab_event_story");
    EXPECT_EQ(GlobalData::getGlobalData()->myPageTabNo, 1);
    EXPECT_TRUE(scene->getEventsView()->isVisible());
    // The player still sees the badge on the event while its update is on the way.
    EXPECT_TRUE(scene->findNode("badge_event_1")->isVisible());
    EXPECT_EQ(scene->getEventIdList(), "1");
    // The scene counts as busy until the reply is in, so its buttons are dead during the request.
    EXPECT_EQ(scene->getState(), MyPageScene::STATE_DIALOG);
    ASSERT_TRUE(frameUntil([&] { return scene->getState() == MyPageScene::STATE_IDLE; }));
    ASSERT_EQ(bodiesOf("user/updateEvent").size(), 1u);
    EXPECT_NE(bodiesOf("user/updateEvent")[0].find(R"("event_ids":"1")"), std::string::npos);
    EXPECT_FALSE(GlobalData::getGlobalData()->isEventInfoNew(1));

    scene->press("tab_ch_select");
    EXPECT_FALSE(scene->findNode("badge_event_story")->isVisible());
    scene->press("tab_event_story");
    // Gives a wrongly sent second request time to reach the server before they are counted.
    frames(5);
    EXPECT_EQ(requestsTo("user/updateEvent"), 1u) << "nothing is new any more";
}

TEST_F(MyPageSceneTest, OnTheEventsTabTheEntryReportsTheShownEventsBeforeGoingIdle) {
    regular();
    addEvent(1, true);
    // Opens the scene straight on the events tab, where the update belongs to the entry and not to
    // a press.
    GlobalData::getGlobalData()->setMyPageTabNo(1);
    server_.reply(200, loginReply("みさき"));
    auto scene = startScene();
    ASSERT_TRUE(frameUntil([&] { return requestsTo("user/updateEvent") == 1; }));
    ASSERT_TRUE(frameUntil([&] { return scene->getState() == MyPageScene::STATE_IDLE; }));
    const auto seen = server_.seen();
    // Guards the two index accesses below, and stops the test here if a request is missing.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/application/user/login");
    // The login comes first, and the update follows within the same entry.
    EXPECT_EQ(seen[1].path, "/application/user/updateEvent");
}

} // namespace
