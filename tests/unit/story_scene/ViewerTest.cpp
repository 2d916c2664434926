// The still, letter and summary viewers: the lines and their geometry, the
// scroll bar, the name marker, closing, refused items, and the still
// picture's download and cache key.
#include "SceneFixture.h"

#include "engine/io/SettingsStore.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "src/data/LocalSettings.h"
#include "src/scenes/LetterLayer.h"
#include "src/scenes/StillLayer.h"
#include "src/scenes/SummaryLayer.h"
#include "src/ui/ScrollBarView.h"

#include <fstream>
#include <sstream>

namespace {

// Reads in binary mode, so the bytes are served exactly as they are on disk. A file that can't be
// opened gives an empty string, which the caller has to check.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Puts the text in quotes and escapes the quotes inside: say "hi" becomes "say \"hi\"". Nothing
// else is escaped, so the text must hold no backslashes or control characters. UTF-8 passes
// unchanged, as no byte of a longer character equals a quote.
std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// Opens the text viewers on the fixture's scene. The callback given to each viewer raises closed_,
// so a test can tell not only that the opener was told but also how often.
class ViewerTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        if (HasFatalFailure()) return;
        GlobalData& global = *GlobalData::getGlobalData();
        global.setTitleId(1);
        global.userInfo.nicknames[1] = "ユイ";
    }

    void answerSummary(const std::string& description, int errorCode = 0) {
        server_.answer(
            "masterData/summary",
            StoryServer::ok(R"({"summary_id":1,"description":)" + jsonText(description) + "}", errorCode));
    }
    // Returns before the reply has arrived, so the caller has to wait, usually until scrollView()
    // is no longer null.
    std::shared_ptr<SummaryLayer> openSummary() {
        auto viewer = SummaryLayer::create();
        scene_->addChild(viewer, 10);
        viewer->disp([this] { ++closed_; }, 1);
        return viewer;
    }
    static std::string lineText(const engine::Node& line) {
        // The cast gives null both for a missing node and for one of another type; the marker text
        // then shows up in the comparison instead of a crash.
        auto* text = dynamic_cast<engine::ui::Text*>(line.findChildByNameRecursive("txt_detail").get());
        return text ? text->getString() : "<missing>";
    }
    // The brackets make empty lines visible: a, nothing and b come out as [a][][b].
    static std::string lines(const TextViewerLayer& viewer) {
        std::string out;
        for (const auto& line : viewer.lines())
            out += "[" + lineText(*line) + "]";
        return out;
    }
    static std::string repeatLines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? "<br />" : "") + std::string("line ") + std::to_string(i + 1);
        return text;
    }

    int closed_ = 0;
};

TEST(ViewerReplaceString, ReplacesEveryOccurrenceAndLeavesAnEmptyPatternAlone) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"%NAME%と%NAME%", "%NAME%", "ユイ", "ユイとユイ"},
        {"aaa", "a", "aa", "aaaaaa"}, // scanning on after each replacement: no endless loop
        {"abc", "", "x", "abc"},
        {"abc", "d", "x", "abc"},
        {"", "a", "x", ""},
        {"%NAME%", "%NAME%", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextViewerLayer::replaceString(c.text, c.pattern, c.replacement), c.expected) << c.text;
}

TEST_F(ViewerTest, ALetterShowsItsLinesSixtyApartWithTheSignatureRightAligned) {
    server_.answer("user/letter",
                   StoryServer::ok(R"({"letter_id":1,"title_id":1,"subject":"アレンからの手紙",)"
                                   R"("description":"%NAME%へ<br />ありがとう。<br />またね。",)"
                                   R"("signature":"アレン"})"));
    auto viewer = LetterLayer::create();
    scene_->addChild(viewer, 10);
    viewer->disp([this] { ++closed_; }, 1);
    // The scroll view is built from the reply, so until then it is null.
    ASSERT_TRUE(frameUntil([&] { return viewer->scrollView() != nullptr; }, 100));
    // The first three lines are the description, split at its breaks and with the name filled in;
    // an empty line and the signature are added after it.
    EXPECT_EQ(lines(*viewer), "[ユイへ][ありがとう。][またね。][][アレン]");
    auto* title =
        dynamic_cast<engine::ui::Text*>(viewer->layoutRoot()->findChildByNameRecursive("txt_title").get());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "アレンからの手紙");
    const auto& all = viewer->lines();
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_FLOAT_EQ(all[i]->getPositionX(), -90);
        // The view is 500 high and a line takes 60, so the first line is at 440 and the fifth at
        // 200.
        EXPECT_FLOAT_EQ(all[i]->getPositionY(), 500 - 60 - 60 * static_cast<float>(i)) << i;
    }
    const auto signature = all.back()->findChildByNameRecursive("txt_detail");
    // An anchor of 1 puts the right end of the text at its position, 0 the left end. Only the
    // signature is turned.
    EXPECT_FLOAT_EQ(signature->getAnchorPoint().x, 1);
    EXPECT_FLOAT_EQ(all.front()->findChildByNameRecursive("txt_detail")->getAnchorPoint().x, 0);
    EXPECT_EQ(viewer->scrollView()->getViewSize().width, 570);
    EXPECT_EQ(viewer->scrollBar(), nullptr) << "300 points of text fit the 500-point view";
}

TEST_F(ViewerTest, ASummaryGetsAScrollBarOnlyWhenItsTextIsLongerThanTheView) {
    struct Case {
        int lines;
        float content;
        bool bar;
    };
    // The view is 600 high. 8 lines need 480, but the content is never lower than the view; 10
    // lines fill it exactly and still get no bar; 11 lines make 660 and are the first to need one.
    for (const Case& c :
         {Case{8, 600, false}, Case{10, 600, false}, Case{11, 660, true}, Case{30, 1800, true}}) {
        answerSummary(repeatLines(c.lines));
        auto viewer = openSummary();
        ASSERT_TRUE(frameUntil([&] { return viewer->scrollView() != nullptr; }, 100));
        auto* view = viewer->scrollView();
        EXPECT_EQ(viewer->lines().size(), static_cast<size_t>(c.lines));
        EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, c.content) << c.lines;
        EXPECT_EQ(viewer->scrollBar() != nullptr, c.bar) << c.lines;
        // It opens showing the top: the first line at the view's top edge.
        EXPECT_FLOAT_EQ(view->getContentOffset().y, -(c.content - 600)) << c.lines;
        EXPECT_FLOAT_EQ(viewer->lines().front()->getPositionY(), c.content - 60);
        EXPECT_FLOAT_EQ(viewer->lines().front()->getPositionX(), -65);
        // Takes the viewer away before the next row opens its own on the same scene.
        viewer->removeFromParent();
    }
}

TEST_F(ViewerTest, TheNameMarkerIsReplacedEveryTimeAndByNothingWithoutANickname) {
    answerSummary("%NAME%と%NAME%<br />%NAME%");
    auto viewer = openSummary();
    ASSERT_TRUE(frameUntil([&] { return viewer->scrollView() != nullptr; }, 100));
    EXPECT_EQ(lines(*viewer), "[ユイとユイ][ユイ]");
    viewer->removeFromParent();

    // Without a nickname the marker becomes empty text. The second line, which was only the
    // marker, stays as an empty line and doesn't disappear.
    GlobalData::getGlobalData()->userInfo.nicknames.clear();
    viewer = openSummary();
    ASSERT_TRUE(frameUntil([&] { return viewer->scrollView() != nullptr; }, 100));
    EXPECT_EQ(lines(*viewer), "[と][]");
}

TEST_F(ViewerTest, ClosingWaitsForTheOpeningThenShrinksAndReportsOnce) {
    answerSummary("a<br />b");
    auto viewer = openSummary();
    ASSERT_TRUE(frameUntil([&] { return viewer->getState() == TextViewerLayer::STATE_OPENING; }, 100));
    // Both ways of closing are tried during the opening, by the back key and by a direct call, and
    // neither may be kept for later: the viewer still reaches idle below.
    pressBack();
    viewer->close();
    EXPECT_EQ(viewer->getState(), TextViewerLayer::STATE_OPENING) << "no closing while opening";
    frame(16);
    ASSERT_EQ(viewer->getState(), TextViewerLayer::STATE_IDLE);
    auto close = viewer->layoutRoot()->findChildByNameRecursive("bt_close");
    ASSERT_NE(close, nullptr);
    // The tap goes to the button's place on the screen, so its position and touch handling are
    // tested along with the closing.
    touchAt(centreOf(*close));
    EXPECT_EQ(viewer->getState(), TextViewerLayer::STATE_CLOSING);
    // A back key during the closing must not start it again; a restart would push the callback
    // past the frame expected below.
    pressBack();
    // Sixteen frames shrink the window and the next one reports, so the opener is told only after
    // the animation is over.
    frame(16);
    EXPECT_EQ(closed_, 0);
    frame(1);
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(viewer->getParent(), nullptr);
    // Frames beyond the end show that the callback is not repeated.
    frame(20);
    EXPECT_EQ(closed_, 1);
}

TEST_F(ViewerTest, ARefusedItemClosesTheViewerAtOnceAndTellsTheOpener) {
    // The error code refuses the item although the envelope arrives with status 200.
    answerSummary("", 8);
    auto summary = openSummary();
    ASSERT_TRUE(frameUntil([&] { return closed_ == 1; }, 100));
    // The test's own reference keeps the viewer alive after it has left the scene, so its state
    // can still be read.
    EXPECT_TRUE(summary->failed());
    EXPECT_EQ(summary->getParent(), nullptr);

    // The still viewer keeps to the same rule; the shared counter goes from 1 to 2.
    server_.answer("user/still", StoryServer::ok("{}", 8));
    auto still = StillLayer::create();
    scene_->addChild(still, 10);
    still->disp([this] { ++closed_; }, 9);
    ASSERT_TRUE(frameUntil([&] { return closed_ == 2; }, 100));
    EXPECT_TRUE(still->failed());
    EXPECT_EQ(still->getParent(), nullptr);
}

// Serves a real picture from the demo content under the path the still viewer asks for, with a
// record whose name and time a test can change.
class StillViewerTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        if (HasFatalFailure()) return;
        picture_ = readFile(std::string(VELMONT_DEMO_CONTENT) + "/server/images/bg/still_002.png");
        // Stops here when the demo picture is missing, as an empty file would only fail later and
        // less clearly.
        ASSERT_FALSE(picture_.empty());
        server_.serve("images/bg/still_002.png", picture_);
        answerStill("still_002", "2026-12-01 00:00:00");
    }
    // The time is pasted in without escaping, so it must be plain text; the name goes through
    // jsonText and may hold quotes.
    void answerStill(const std::string& name, const std::string& updated) {
        server_.answer("user/still",
                       StoryServer::ok(R"({"still_id":2,"title_id":1,"bg":2,"bg_name":)" + jsonText(name) +
                                       R"(,"description":"約束の丘","updated":")" + updated + "\"}"));
    }
    std::shared_ptr<StillLayer> open() {
        auto viewer = StillLayer::create();
        scene_->addChild(viewer, 10);
        viewer->disp([this] { ++closed_; }, 2);
        // EXPECT and not ASSERT, because a function that returns a value can't use the fatal form.
        // The opening state comes only after the record and, if needed, the picture have arrived.
        EXPECT_TRUE(frameUntil([&] { return viewer->getState() == StillLayer::STATE_OPENING; }, 200));
        return viewer;
    }
    // Counts requests for this one picture, so other content would not disturb the result.
    size_t downloads() {
        size_t n = 0;
        for (const auto& path : server_.contentRequests())
            n += path == "/content/images/bg/still_002.png";
        return n;
    }

    std::string picture_;
};

TEST_F(StillViewerTest, AStillMissingFromTheCacheIsDownloadedAndItsTimeKept) {
    auto viewer = open();
    EXPECT_EQ(downloads(), 1u);
    EXPECT_TRUE(cached("c001/images/bg/still_002.png"));
    // The time of the record is stored under the still's id, and the next opening compares against
    // it.
    EXPECT_EQ(LocalSettings().cacheStillUpdated(2), "2026-12-01 00:00:00");
    ASSERT_NE(viewer->picture(), nullptr);
    // 750 x 1000 on a 750-wide screen: full width, the bands on its edges.
    EXPECT_FLOAT_EQ(viewer->picture()->getScale(), 1);
    ASSERT_NE(viewer->footer(), nullptr);
    ASSERT_NE(viewer->header(), nullptr);
    // The screen is 1334 high and the picture 1000, which leaves 167 above and below.
    const float band = (1334 - 1000) / 2.0f;
    // Half the height is added to the footer's middle to get its upper edge, 167; the header's
    // lower edge is at 1334 - 167 = 1167.
    EXPECT_FLOAT_EQ(viewer->footer()->getPositionY() + viewer->footer()->getContentSize().height / 2, band);
    EXPECT_FLOAT_EQ(viewer->header()->getPositionY() - viewer->header()->getContentSize().height / 2,
                    1334 - band);
    EXPECT_EQ(viewer->label()->getString(), "約束の丘");
    viewer->removeFromParent();

    // The copy at hand is as new as the record: no second download.
    viewer = open();
    // The count is still 1 from the first opening.
    EXPECT_EQ(downloads(), 1u);
    ASSERT_NE(viewer->picture(), nullptr);
    viewer->removeFromParent();

    // A later record brings the picture again.
    answerStill("still_002", "2027-01-05 12:00:00");
    viewer = open();
    // The file is in the cache, but the stored time is older than the record's, so it is fetched
    // once more and the new time kept.
    EXPECT_EQ(downloads(), 2u);
    EXPECT_EQ(LocalSettings().cacheStillUpdated(2), "2027-01-05 12:00:00");
}

TEST_F(StillViewerTest, APictureNameWithOtherCharactersIsNeverUsedAsAFileName) {
    // Slashes, dots, spaces, the empty name and characters outside ASCII are refused. The name
    // becomes part of a path, so ".." or "/" could point outside the picture folder.
    for (const char* name : {"../../settings", "a/b", "still 2", "", "still.png", "スチル"}) {
        EXPECT_FALSE(StillLayer::isSafePictureName(name)) << name;
    }
    // Letters, digits, underscore and hyphen are accepted.
    EXPECT_TRUE(StillLayer::isSafePictureName("still_002-b"));
    answerStill("../still_002", "2026-12-01 00:00:00");
    auto viewer = open();
    EXPECT_EQ(viewer->picture(), nullptr);
    // The name must not even reach the server as part of a request.
    EXPECT_TRUE(server_.contentRequests().empty());
    frame(16);
    EXPECT_EQ(viewer->getState(), StillLayer::STATE_SHOWN) << "the description can still be read";
}

TEST_F(StillViewerTest, TapShowsTheDescriptionBackHidesItAndASecondBackCloses) {
    auto viewer = open();
    touchAt({375, 667}); // opening: nothing
    EXPECT_EQ(viewer->descriptionMode(), 0);
    // The opening takes 16 frames, after which taps count.
    frame(16);
    ASSERT_EQ(viewer->getState(), StillLayer::STATE_SHOWN);
    // The middle of the 750 x 1334 screen.
    touchAt({375, 667});
    EXPECT_EQ(viewer->descriptionMode(), 1);
    EXPECT_EQ(viewer->label()->getOpacity(), 255);
    EXPECT_TRUE(viewer->window()->isVisible());
    pressBack();
    // The first back only leaves the description; the viewer itself stays open.
    EXPECT_EQ(viewer->descriptionMode(), 0);
    EXPECT_FALSE(viewer->label()->isVisible());
    pressBack();
    EXPECT_EQ(viewer->getState(), StillLayer::STATE_CLOSING);
    // As with the text viewers, 16 frames of closing pass before the next one tells the opener.
    frame(16);
    EXPECT_EQ(closed_, 0);
    frame(1);
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(viewer->getParent(), nullptr);
}

TEST_F(StillViewerTest, ASecondTapClosesWithTheDescription) {
    auto viewer = open();
    frame(16);
    touchAt({375, 667});
    // A second tap closes the viewer even though the description is still showing, where the back
    // key would have hidden that first.
    touchAt({375, 667});
    EXPECT_EQ(viewer->getState(), StillLayer::STATE_CLOSING);
    frame(17);
    EXPECT_EQ(closed_, 1);
}

} // namespace
