// The question choice of SELECT3: the card list (QuestionLayer) and the
// controller around it (Select3).

#include "ChoiceFixture.h"

#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/TableView.h"
#include "src/story/QuestionLayer.h"
#include "src/story/Select3.h"
#include "src/story/SelectConfirmDialogLayer.h"

#include <optional>

namespace {

using Dialog = SelectConfirmDialogLayer;

// Drives the question list in two ways: directly through open(), which stores the answer of the
// layer's callback in `chosen`, or through a Select3 that builds the question itself. The helpers
// for cells and cards read `question`, so a test that goes through `select` has to assign that
// pointer before it calls cardCentre(). Stepping the host alone advances the engine, while frame()
// also lets the controller update afterwards.
class QuestionTest : public ChoiceFixture {
protected:
    // Clears the controller before the base fixture goes, because it was handed a raw pointer to
    // the fixture's layer and may still have a question hanging there.
    void TearDown() override {
        select.clear();
        ChoiceFixture::TearDown();
    }

    // The fixture keeps shared ownership, so the returned reference stays usable after the layer
    // has removed itself from its parent.
    QuestionLayer& open(const std::vector<std::vector<std::string>>& items) {
        question = QuestionLayer::create();
        layer->addChild(question, 41);
        question->disp([this](int k) { chosen = k; }, items);
        return *question;
    }

    // cardCentre() and cardPicture() dereference this result directly, so their index must have a
    // live cell.
    engine::ui::TableViewCell* cell(int k) const { return question->tableView()->cellAtIndex(k); }
    // (343, 90) is the middle of a slot: the content of 686 x 720 holds four slots of 180, and
    // half of 686 x 180 is 343 x 90.
    engine::Vec2 cardCentre(int k) const { return cell(k)->convertToWorldSpace({343, 90}); }
    // A cell without a "bg" sprite gives an empty string, so a path comparison fails instead of
    // dereferencing null.
    std::string cardPicture(int k) const {
        auto card = cell(k)->getChildByName<engine::Sprite>("bg");
        return card ? card->getTexture()->getPath() : std::string();
    }

    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            host.step(1);
            select.update(1.0f / 60);
        }
    }

    std::shared_ptr<QuestionLayer> question;
    std::optional<int> chosen;
    int flags[256] = {};
    Select3 select;
};

// The empty third entry is not counted as an item, yet the table still fills four slots.
TEST_F(QuestionTest, TwoItemsStillShowFourSlotsAndTheEmptyOnesDoNotReact) {
    auto& q = open({{"a"}, {"b"}, {}});
    EXPECT_EQ(q.itemCount(), 2);
    EXPECT_EQ(q.numberOfCellsInTableView(q.tableView()), 4);
    EXPECT_EQ(q.tableView()->getContentSize(), engine::Size(686, 720));
    EXPECT_EQ(q.tableView()->getPosition(), engine::Vec2(32, 40 + 307));
    host.step(17);
    ASSERT_EQ(q.state, QuestionLayer::STATE_IDLE);
    // The empty slots do have cells, which differ from cards in having no children. This check
    // also has to come before cell(3) is dereferenced for the tap.
    for (int k = 0; k < 4; ++k)
        ASSERT_NE(cell(k), nullptr) << k;
    EXPECT_EQ(cell(2)->getChildrenCount(), 0u);
    EXPECT_EQ(cell(3)->getChildrenCount(), 0u);
    tap(cell(3)->convertToWorldSpace({343, 90}));
    EXPECT_EQ(q.openDialog(), nullptr);
    EXPECT_EQ(pressSounds(), 0u);
}

// The first line sits 8 below the card's centre (90 - 8 = 82), and the next ones follow at 82 - 27
// = 55 and 55 - 27 = 28.
TEST_F(QuestionTest, LinesAre27PointsApartFromJustBelowTheCardsCentre) {
    open({{"one", "two", "three"}});
    host.step(17);
    auto* c = cell(0);
    ASSERT_NE(c, nullptr);
    auto card = c->getChildByName("bg");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->getPosition(), engine::Vec2(343, 90));
    std::vector<engine::Vec2> at;
    // The cast skips the card's sprite and keeps the labels in child order, so the comparison also
    // fixes the order of the lines.
    for (const auto& child : c->getChildren())
        if (auto* label = dynamic_cast<engine::Label*>(child.get())) at.push_back(label->getPosition());
    EXPECT_EQ(at, (std::vector<engine::Vec2>{{343, 82}, {343, 55}, {343, 28}}));
}

TEST_F(QuestionTest, CardsReactOnlyAfterThe17FrameOpening) {
    auto& q = open({{"a"}, {"b"}});
    EXPECT_FLOAT_EQ(q.tableView()->getScale(), 0);
    host.step(15);
    EXPECT_FLOAT_EQ(q.tableView()->getScale(), 1);
    // The list has reached full size by now, so the touch does land on the card and it is the
    // opening state that turns it away.
    tap(cardCentre(1));
    EXPECT_EQ(q.openDialog(), nullptr);
    host.step(1);
    EXPECT_EQ(q.state, QuestionLayer::STATE_OPENING);
    host.step(1);
    EXPECT_EQ(q.state, QuestionLayer::STATE_IDLE);
    tap(cardCentre(1));
    EXPECT_NE(q.openDialog(), nullptr);
}

TEST_F(QuestionTest, ACardLightsUpWhileTheFingerIsOnIt) {
    open({{"a"}, {"b"}});
    host.touchBegan(cardCentre(0)); // still opening: no light
    EXPECT_TRUE(cardPicture(0).ends_with("images/adv/btn_psycho_select.png"));
    host.touchEnded(cardCentre(0));
    host.step(17);
    host.touchBegan(cardCentre(0));
    EXPECT_TRUE(cardPicture(0).ends_with("images/adv/btn_psycho_select_on.png"));
    EXPECT_TRUE(cardPicture(1).ends_with("images/adv/btn_psycho_select.png"));
    host.touchEnded({375, 100}); // lifted off the list: no choice
    EXPECT_TRUE(cardPicture(0).ends_with("images/adv/btn_psycho_select.png"));
    EXPECT_EQ(question->openDialog(), nullptr);
}

// Goes through two rounds: Cancel leaves the question idle and able to take another tap, while OK
// costs 17 frames for the dialog and 17 more for the question before the callback runs.
TEST_F(QuestionTest, CancelKeepsTheQuestionAndOkClosesItWithTheCard) {
    auto& q = open({{"a"}, {"b", "c"}});
    host.step(17);
    tap(cardCentre(1));
    auto* dialog = q.openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), &q);
    EXPECT_EQ(dialog->itemLabel->getString(), "b\nc");
    EXPECT_EQ(pressSounds(), 1u);
    // The dialog ignores its buttons until it has been open for 16 frames.
    host.step(16);
    tap(dialog->cancelButton());
    host.step(17);
    EXPECT_EQ(q.openDialog(), nullptr);
    EXPECT_EQ(q.state, QuestionLayer::STATE_IDLE);
    EXPECT_FALSE(chosen.has_value());

    tap(cardCentre(0));
    ASSERT_NE(q.openDialog(), nullptr);
    host.step(16);
    tap(q.openDialog()->okButton());
    host.step(17); // the dialog closes, then the question starts closing
    EXPECT_EQ(q.state, QuestionLayer::STATE_CLOSING);
    EXPECT_EQ(pressSounds(), 5u); // card, cancel, card, OK, and the question's own on closing
    host.step(16);
    EXPECT_FALSE(chosen.has_value());
    host.step(1);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(question->getParent(), nullptr);
    EXPECT_FALSE(q.tableView()->isVisible());
}

TEST_F(QuestionTest, Select3ShowsCaptionsOnTheQuestionAndReportsTheItem) {
    select.prepare(flags, 56, 313, 41, layer.get(), "FOT-SeuratProN-L.ttf", 34);
    select.setCaption(0, "which?");
    select.setItem(700, {"a"});
    select.setItem(800, {"b1", "b2", "b3", "b4", "b5"});
    select.start();
    EXPECT_EQ(select.state, Select3::STATE_WAITING);
    auto* q = select.question();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->getParent(), layer.get());
    EXPECT_EQ(q->getLocalZOrder(), 41);
    EXPECT_EQ(select.captionLabels[0]->getParent(), q);
    EXPECT_EQ(select.captionLabels[0]->getString(), "which?");
    // Five lines were given for this item, and the fifth is dropped.
    EXPECT_EQ(q->items[1].size(), 4u); // a card holds four lines
    // Hands the layer to the fixture's helpers and keeps it alive for the parent check after the
    // controller has let go of it.
    question = std::static_pointer_cast<QuestionLayer>(q->sharedFromThis());
    frame(17);
    tap(cardCentre(1));
    frame(16);
    tap(q->openDialog()->okButton());
    // 17 frames close the dialog and 16 of the question's own 17 pass, so the choice is still
    // open. The 34th frame delivers the answer, and the controller picks it up in that same frame.
    frame(17 + 16);
    EXPECT_EQ(select.state, Select3::STATE_WAITING);
    frame();
    EXPECT_EQ(select.state, Select3::STATE_IDLE);
    EXPECT_EQ(select.selectIndex, 1);
    EXPECT_EQ(select.chosenValue(), 800);
    EXPECT_EQ(select.question(), nullptr);
    EXPECT_EQ(question->getParent(), nullptr);
}

TEST_F(QuestionTest, AnItemWithoutLinesHasNoCardAndDoesNotShiftTheOthers) {
    select.prepare(flags, 56, 313, 41, layer.get(), "FOT-SeuratProN-L.ttf", 34);
    select.setItem(700, {});
    select.setItem(800, {"b"});
    select.start();
    EXPECT_EQ(select.question()->itemCount(), 1);
    // The index counts cards, not items: the item with value 700 has no card, so card 0 stands for
    // the value 800. This call finishes the choice at once, without a dialog or a frame.
    EXPECT_TRUE(select.choose(0));
    EXPECT_EQ(select.state, Select3::STATE_IDLE);
    EXPECT_EQ(select.chosenValue(), 800);
}

TEST_F(QuestionTest, ClearRemovesAnOpenQuestion) {
    select.prepare(flags, 56, 313, 41, layer.get(), "FOT-SeuratProN-L.ttf", 34);
    select.setItem(1, {"a"});
    select.start();
    // Holds the layer so that its parent can still be asked for after clear().
    auto q = select.question()->sharedFromThis();
    select.clear();
    EXPECT_EQ(q->getParent(), nullptr);
    EXPECT_EQ(select.state, Select3::STATE_IDLE);
    EXPECT_EQ(select.itemCount, 0);
    EXPECT_FALSE(select.choose(0));
}

} // namespace
