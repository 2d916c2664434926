// The app's own terms viewer: which buttons each kind has, what they and
// the back key do, the result reported after closing, and the scrolling
// text read from the downloaded content.
#include "TitleFixture.h"

#include "engine/core/KeyCode.h"
#include "engine/render/Label.h"
#include "engine/ui/ScrollView.h"
#include "src/scenes/AgreementLayer.h"

#include <fstream>

namespace titletest {
namespace {

// Drives the viewer on an otherwise empty scene, so touches and the back key reach it without a
// title scene around it. open() adds a viewer and collects what it reports in results_, press()
// taps a button by name, and the tests then step frames and compare results_, the state and the
// parent. Input counts once the opening has run, so the tests step this many frames after open(),
// and again after the viewer switches kind, before they expect a button to work. The mapping from
// kind to buttons and text file is checked without a scene.
constexpr int kOpenFrames = 17;

class AgreementViewer : public TitleFixture {
protected:
    void SetUp() override {
        TitleFixture::SetUp();
        scene_ = engine::Scene::create();
        host_->director().runWithScene(scene_);
        host_->step(1);
    }

    // viewer_ is set after disp(), so a report made later finds the viewer just opened. The
    // callback fails the test if that viewer has already lost its parent: the result must arrive
    // before the viewer removes itself. While disp() runs, viewer_ still holds the previous viewer
    // or null.
    std::shared_ptr<AgreementLayer> open(const std::string& kind) {
        auto viewer = AgreementLayer::create();
        scene_->addChild(viewer, 100);
        viewer->disp(
            [this](int result) {
                results_.push_back(result);
                EXPECT_FALSE(viewer_ && viewer_->getParent() == nullptr) << "reported before it goes";
            },
            kind);
        viewer_ = viewer;
        return viewer;
    }

    // A missing button ends just this helper, and the calling test runs on after the failure. No
    // frame is stepped here, so what a test checks right after press() has happened during the
    // touch itself.
    void press(AgreementLayer& viewer, const char* name) {
        auto button = viewer.content()->findChildByNameRecursive<engine::ui::Widget>(name);
        ASSERT_TRUE(button) << name;
        tap(*button);
    }

    // Takes the direct children of the scrolled container in child order and skips those that are
    // not labels, so a comparison with the file checks the order as well as the text.
    std::vector<std::string> labels(engine::ui::ScrollView& view) {
        std::vector<std::string> texts;
        for (const auto& child : view.getContainer()->getChildren()) {
            if (auto label = std::dynamic_pointer_cast<engine::Label>(child))
                texts.push_back(label->getString());
        }
        return texts;
    }

    // Blank lines are left out because the viewer makes no label for them: "a", "", "b" gives
    // {"a", "b"}. A file that cannot be opened gives an empty list.
    static std::vector<std::string> nonEmptyLines(const fs::path& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }

    std::shared_ptr<engine::Scene> scene_;
    std::shared_ptr<AgreementLayer> viewer_;
    std::vector<int> results_;
};

TEST(AgreementLayerKinds, ButtonsAndTextOfEachKind) {
    using L = AgreementLayer;
    EXPECT_EQ(L::buttonMaskOf("agreement"), L::kButtonOk | L::kButtonCancel);
    // Shares its text with "agreement" but asks for no decision, so it has a close button instead
    // of OK and cancel.
    EXPECT_EQ(L::buttonMaskOf("agreement2"), L::kButtonClose);
    EXPECT_EQ(L::buttonMaskOf("privacy"), L::kButtonClose);
    EXPECT_EQ(L::buttonMaskOf("agreement_cancel"), L::kButtonOk);
    // An unknown kind falls back to the OK button alone, the same mask as the cancel question.
    EXPECT_EQ(L::buttonMaskOf("anything"), L::kButtonOk);
    EXPECT_EQ(L::textFileOf("agreement"), "text/agreement_a.txt");
    EXPECT_EQ(L::textFileOf("agreement2"), "text/agreement_a.txt");
    EXPECT_EQ(L::textFileOf("privacy"), "text/privacy.txt");
    EXPECT_EQ(L::textFileOf("agreement_cancel"), "");
}

TEST_F(AgreementViewer, TheTermsScrollInTheirViewLineByLine) {
    auto viewer = open(AgreementLayer::kKindAgreement);
    host_->step(kOpenFrames);
    ASSERT_EQ(viewer->getState(), AgreementLayer::STATE_IDLE);
    auto* view = viewer->textView();
    ASSERT_NE(view, nullptr);

    const auto expected = nonEmptyLines(dir_ / "data/assets/text/agreement_a.txt");
    ASSERT_GT(expected.size(), 30u) << "the demo terms are long enough to scroll";
    EXPECT_EQ(labels(*view), expected);
    std::ifstream in(dir_ / "data/assets/text/agreement_a.txt");
    // Blank lines count here although they have no label, since each takes 23 units of height.
    // With 40 lines read, the content is (40 + 1) * 23 = 943 high.
    int lineCount = 0;
    for (std::string line; std::getline(in, line);)
        ++lineCount;
    const float contentHeight = view->getInnerContainerSize().height;
    EXPECT_NEAR(contentHeight, (lineCount + 1) * 23.0f, 0.01) << "the final line end leaves one empty line";
    ASSERT_GT(contentHeight, view->getViewSize().height);
    EXPECT_TRUE(view->isBounceable());
    // It opens at the top of the text, and the finger moves it.
    EXPECT_NEAR(view->getContentOffset().y, view->getViewSize().height - contentHeight, 0.01);
    const engine::Vec2 centre =
        view->convertToWorldSpace({view->getViewSize().width / 2, view->getViewSize().height / 2});
    host_->touchBegan(centre);
    // The finger goes up 100 units in ten moves with a frame after each, so the view gets a
    // gradual drag, and it lifts where the last move ended.
    for (int i = 1; i <= 10; ++i) {
        host_->touchMoved({centre.x, centre.y + static_cast<float>(i) * 10});
        host_->step(1);
    }
    host_->touchEnded({centre.x, centre.y + 100});
    host_->step(60);
    // The starting offset is negative, and dragging up raises it. With a view 400 high and content
    // of 943 it starts at -543 and must end above -493; half the dragged distance is enough, so
    // the exact resting place does not matter.
    EXPECT_GT(view->getContentOffset().y, view->getViewSize().height - contentHeight + 50);
}

TEST_F(AgreementViewer, ThePrivacyPolicyShowsItsOwnText) {
    auto viewer = open(AgreementLayer::kKindPrivacy);
    ASSERT_NE(viewer->textView(), nullptr);
    // No frame has been stepped yet: the labels are already there when disp() returns.
    EXPECT_EQ(labels(*viewer->textView()), nonEmptyLines(dir_ / "data/assets/text/privacy.txt"));
}

TEST_F(AgreementViewer, AMissingTextLeavesTheViewEmpty) {
    // The demo content in the search paths still has this text, so an empty view also shows that
    // the viewer does not fall back to it.
    fs::remove(dir_ / "data/assets/text/privacy.txt");
    auto viewer = open(AgreementLayer::kKindPrivacy);
    ASSERT_NE(viewer->textView(), nullptr);
    EXPECT_TRUE(labels(*viewer->textView()).empty());
    host_->step(kOpenFrames);
    press(*viewer, "close");
    host_->step(20);
    EXPECT_EQ(results_, (std::vector<int>{AgreementLayer::kResultClosed}));
}

TEST_F(AgreementViewer, CancelAsksAgainAndOkThereReturnsToTheTerms) {
    auto viewer = open(AgreementLayer::kKindAgreement);
    host_->step(kOpenFrames);
    press(*viewer, "cancel");
    // The same viewer changes kind during the press. The cancel question has no text file, hence
    // no text view.
    EXPECT_EQ(viewer->kind(), AgreementLayer::kKindCancel);
    EXPECT_EQ(viewer->textView(), nullptr);
    EXPECT_EQ(effectsPlayed(), 1);
    // The question goes through an opening of its own, and so do the terms when OK brings them
    // back; each needs its frames before the next press.
    host_->step(kOpenFrames);
    press(*viewer, "ok");
    EXPECT_EQ(viewer->kind(), AgreementLayer::kKindAgreement);
    host_->step(kOpenFrames);
    press(*viewer, "ok");
    host_->step(20);
    // One entry in all: neither the cancel nor the OK of the question was reported, just the final
    // agreement.
    EXPECT_EQ(results_, (std::vector<int>{AgreementLayer::kResultAgreed}));
    EXPECT_EQ(viewer->getState(), AgreementLayer::STATE_CLOSED);
    EXPECT_EQ(viewer->getParent(), nullptr) << "it removes itself";
}

TEST_F(AgreementViewer, BackKeyClosesOnlyWhatIsThereToReadAgain) {
    const struct {
        const char* kind;
        bool closes;
    } cases[] = {{"agreement", false}, {"agreement_cancel", false}, {"agreement2", true}, {"privacy", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The four cases share one fixture, so results of the case before must not count here.
        results_.clear();
        auto viewer = open(c.kind);
        host_->step(kOpenFrames);
        host_->pressKey(engine::KeyCode::Back);
        host_->step(20);
        if (c.closes) {
            EXPECT_EQ(results_, (std::vector<int>{AgreementLayer::kResultClosed}));
        } else {
            EXPECT_TRUE(results_.empty());
            EXPECT_EQ(viewer->getState(), AgreementLayer::STATE_IDLE);
            // A viewer that ignored the key is still on the scene; it is taken off so that the
            // next case has the back key to itself.
            viewer->removeFromParent();
        }
    }
}

TEST_F(AgreementViewer, TermsWithoutTheirLayoutStillCloseOnTheBackKey) {
    // Only the copy in the data folder is searched, and its terms layout is gone.
    fs::remove(dir_ / "data/assets/images/top/agreement.csb");
    engine::FileUtils::instance().setSearchPaths({(dir_ / "data/assets").string() + "/"});
    auto viewer = open(AgreementLayer::kKindAgreement);
    host_->step(kOpenFrames);
    ASSERT_EQ(viewer->getState(), AgreementLayer::STATE_IDLE);
    // With its buttons this kind ignores the back key. Without them the key closes it, and the
    // result is closed, not agreed.
    host_->pressKey(engine::KeyCode::Back);
    host_->step(20);
    EXPECT_EQ(results_, (std::vector<int>{AgreementLayer::kResultClosed})) << "no button to wait for";
    EXPECT_EQ(viewer->getParent(), nullptr);
}

TEST_F(AgreementViewer, ButtonsWaitUntilTheViewerHasOpened) {
    auto viewer = open(AgreementLayer::kKindAgreementAgain);
    // Three frames here and one after the input stay well short of the opening's length, so both
    // the button and the key arrive too early.
    host_->step(3);
    press(*viewer, "close");
    host_->pressKey(engine::KeyCode::Back);
    host_->step(1);
    EXPECT_EQ(viewer->getState(), AgreementLayer::STATE_OPENING);
    EXPECT_EQ(effectsPlayed(), 0);
    // Had the early input been queued rather than dropped, the viewer would close during these
    // frames and the counts below would differ.
    host_->step(kOpenFrames);
    press(*viewer, "close");
    press(*viewer, "close"); // a second press while closing changes nothing
    host_->step(20);
    EXPECT_EQ(results_, (std::vector<int>{AgreementLayer::kResultClosed}));
    EXPECT_EQ(effectsPlayed(), 1);
}

} // namespace
} // namespace titletest
