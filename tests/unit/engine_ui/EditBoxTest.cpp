// Edit boxes: a tap starts editing and the host's text input; typed text
// arrives through the dispatcher, kept to the maximum length; every change
// and the end of editing are reported.

#include "UiFixture.h"

#include <string>
#include <vector>

#include "engine/backends/headless/InputScript.h"
#include "engine/ui/EditBox.h"

using namespace engine;

namespace {

// Records what an edit box reports to its delegate as a list of short strings, so that tests can
// compare calls and their order in one step. The fixture places one box with a limit of five
// characters in the scene and attaches the recorder. A test usually taps the box to begin editing,
// then sends text or keys through the host and looks at the box, the log and the host's text input
// state.
class Recorder : public ui::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(ui::EditBox*) override { log.push_back("begin"); }
    // The log keeps the whole text after the change, not the piece just typed: "ab" followed by
    // "猫" gives "change ab" and "change ab猫".
    void editBoxTextChanged(ui::EditBox*, const std::string& text) override {
        log.push_back("change " + text);
    }
    void editBoxEditingDidEnd(ui::EditBox*) override { log.push_back("end"); }
    void editBoxReturn(ui::EditBox*) override { log.push_back("return"); }
    std::vector<std::string> log;
};

class EditBoxTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        box = ui::EditBox::create({400, 60});
        box->setPosition(375, 667);
        box->setMaxLength(5);
        box->setPlaceHolder("ここに入力");
        box->setDelegate(&recorder);
        scene->addChild(box);
    }
    // The delegate is a plain pointer to a member of the fixture, and the scene holds the box too.
    // Detaching it here keeps the box from calling a recorder that is gone.
    void TearDown() override { box->setDelegate(nullptr); }
    Recorder recorder;
    std::shared_ptr<ui::EditBox> box;
};

TEST_F(EditBoxTest, TapStartsEditingAndTypedTextArrives) {
    host.typeText("ignored"); // not editing yet
    EXPECT_EQ(box->getText(), "");
    // The placeholder is only displayed; getText() stays empty.
    EXPECT_EQ(box->getDisplayedText(), "ここに入力");
    tap({375, 667});
    EXPECT_TRUE(box->isEditing());
    EXPECT_TRUE(host.services().isTextInputActive());
    host.typeText("ab");
    host.typeText("猫");
    EXPECT_EQ(box->getText(), "ab猫");
    EXPECT_EQ(box->getDisplayedText(), "ab猫");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"begin", "change ab", "change ab猫"}));
}

TEST_F(EditBoxTest, ScriptedInputOfTheHeadlessHostReachesTheBox) {
    std::string error;
    auto script = InputScript::parse("2 tap 375 667\n5 text ねこだ\n6 key backspace\n7 key enter\n", &error);
    // The script is dereferenced next, so a parse failure has to stop the test here and print its
    // message.
    ASSERT_TRUE(script) << error;
    host.addEvents(*script);
    // Ten steps reach past the last entry, numbered 7. Backspace turns three characters into two
    // before enter ends the editing.
    host.step(10);
    EXPECT_EQ(box->getText(), "ねこ");
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"begin", "change ねこだ", "change ねこ", "end", "return"}));
}

TEST_F(EditBoxTest, MaximumLengthCountsCharactersNotBytes) {
    tap({375, 667});
    // Six characters arrive in one call and the first five are kept. In UTF-8 these take 15 bytes,
    // so a limit in bytes would cut far earlier.
    host.typeText("あいうえおか");
    EXPECT_EQ(box->getText(), "あいうえお");
    host.typeText("x"); // full: nothing changes, nothing reported
    // The two entries are "begin" and one "change" for the whole first call.
    EXPECT_EQ(recorder.log.size(), 2u);
}

TEST_F(EditBoxTest, BackspaceDeletesOneCharacter) {
    // Text set by code is not reported, which is why the log below starts with "begin".
    box->setText("aい");
    tap({375, 667});
    host.pressKey(KeyCode::Backspace);
    EXPECT_EQ(box->getText(), "a");
    host.pressKey(KeyCode::Backspace);
    // The box is already empty at this third press, so it adds no entry; "change " comes from the
    // second.
    host.pressKey(KeyCode::Backspace);
    EXPECT_EQ(box->getText(), "");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"begin", "change a", "change "}));
}

TEST_F(EditBoxTest, EnterEndsEditingAndReturns) {
    tap({375, 667});
    host.pressKey(KeyCode::Enter);
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(host.services().isTextInputActive());
    // The end of editing is reported before the return.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"begin", "end", "return"}));
}

TEST_F(EditBoxTest, TouchElsewhereEndsEditing) {
    tap({375, 667});
    // Editing ends as soon as the touch begins, before the finger lifts, and without a "return".
    host.touchBegan({50, 50});
    EXPECT_FALSE(box->isEditing());
    host.touchEnded({50, 50});
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(EditBoxTest, SingleLineDropsLineBreaksAndNumericKeepsDigits) {
    tap({375, 667});
    host.typeText("a\nb");
    EXPECT_EQ(box->getText(), "ab");
    // Setting the text leaves editing on, so the digits below arrive without another tap.
    box->setText("");
    box->setInputMode(ui::EditBox::InputMode::Numeric);
    host.typeText("1a2");
    EXPECT_EQ(box->getText(), "12");
}

TEST_F(EditBoxTest, PasswordShowsDots) {
    box->setInputFlag(ui::EditBox::InputFlag::Password);
    box->setText("abc");
    // One dot stands for each character of "abc".
    EXPECT_EQ(box->getDisplayedText(), "\u25CF\u25CF\u25CF");
}

TEST_F(EditBoxTest, RemovingTheBoxWhileEditingStopsTextInput) {
    tap({375, 667});
    // The fixture's own pointer keeps the box alive, so its text can still be read after the
    // removal.
    box->removeFromParent();
    EXPECT_FALSE(host.services().isTextInputActive());
    host.typeText("x");
    EXPECT_EQ(box->getText(), "");
}

} // namespace
