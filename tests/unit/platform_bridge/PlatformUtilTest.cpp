/*
 * Checks message boxes, the clipboard and the cache path against a fake host that records what it
 * is asked to show. A box goes to the host with its labels, the test answers by box and button
 * index, and the callback receives a flag bit. Answers given during the host call wait for
 * drain(), while later ones run at once.
 */
#include "src/platform/PlatformUtil.h"

#include "FakeHostServices.h"

#include <vector>

namespace {

class PlatformUtilTest : public HostFixture {};

// One flag value and the button labels it must produce, in order.
struct LabelCase {
    int flags;
    std::vector<std::string> buttons;
};

TEST_F(PlatformUtilTest, FlagsChooseWhichLabelsAreShown) {
    // Bit 2 shows the first label and bit 4 the second. In 7 the extra bit 1 changes nothing, and
    // 0 falls back to a single OK.
    const LabelCase cases[] = {
        {2, {"はい"}},           {4, {"いいえ"}}, {6, {"はい", "いいえ"}},
        {7, {"はい", "いいえ"}}, {0, {"OK"}}, // a box must be closable
    };
    for (const auto& c : cases) {
        // Keeps the box of this case at index 0.
        host.dialogs.clear();
        PlatformUtil::messageBox(nullptr, "題", "本文", c.flags, "はい", "いいえ");
        ASSERT_EQ(host.dialogs.size(), 1u) << c.flags;
        EXPECT_EQ(host.dialogs[0].title, "題");
        EXPECT_EQ(host.dialogs[0].message, "本文");
        EXPECT_EQ(host.dialogs[0].buttons, c.buttons) << "flags " << c.flags;
    }
}

TEST_F(PlatformUtilTest, ShortFormUsesOkAndCancel) {
    PlatformUtil::messageBox(nullptr, "アプリを終了します", "アプリを終了しますか？", 6);
    PlatformUtil::messageBox(nullptr, "t", "m", 2);
    ASSERT_EQ(host.dialogs.size(), 2u);
    EXPECT_EQ(host.dialogs[0].buttons, (std::vector<std::string>{"OK", "キャンセル"}));
    EXPECT_EQ(host.dialogs[1].buttons, (std::vector<std::string>{"OK"}));
}

struct ResultCase {
    int flags;
    int answer; // button index, -1 = dismissed
    int result;
};

TEST_F(PlatformUtilTest, CallbackGetsTheFlagBitOfThePressedButton) {
    // With both buttons, index 0 gives 2 and index 1 gives 4. An index that matches no button
    // counts as a dismissal, so 5 with flags 6 also gives 4.
    const ResultCase cases[] = {
        {6, 0, 2}, {6, 1, 4},  {6, -1, 4}, // closing the window cancels
        {2, 0, 2}, {2, -1, 2},             // the only way out of an OK box
        {4, 0, 4}, {6, 5, 4},              // a host answering out of range
    };
    for (const auto& c : cases) {
        host.dialogs.clear();
        std::vector<int> results;
        PlatformUtil::messageBox([&](int r) { results.push_back(r); }, "t", "m", c.flags);
        host.answer(0, c.answer);
        drain();
        // Comparing a list rather than a number also catches a callback that runs twice or not at
        // all.
        EXPECT_EQ(results, std::vector<int>{c.result}) << "flags " << c.flags << " answer " << c.answer;
    }
}

TEST_F(PlatformUtilTest, AnswerGivenInsideTheHostCallArrivesOnALaterFrame) {
    // The host now presses button 0 before its own call returns.
    host.answerAtOnce = 0;
    int result = 0;
    PlatformUtil::messageBox([&](int r) { result = r; }, "t", "m", 6);
    EXPECT_EQ(result, 0) << "callback ran before messageBox returned";
    EXPECT_EQ(drain(), 1u);
    EXPECT_EQ(result, 2);
}

TEST_F(PlatformUtilTest, AnswerGivenLaterRunsOnTheMainThreadDirectly) {
    int result = 0;
    PlatformUtil::messageBox([&](int r) { result = r; }, "t", "m", 2);
    EXPECT_EQ(result, 0);
    host.answer(0, 0);
    EXPECT_EQ(result, 2);
}

TEST_F(PlatformUtilTest, EachBoxAnswersItsOwnCallback) {
    std::vector<std::string> seen;
    PlatformUtil::messageBox([&](int r) { seen.push_back("first " + std::to_string(r)); }, "a", "a", 6);
    PlatformUtil::messageBox([&](int r) { seen.push_back("second " + std::to_string(r)); }, "b", "b", 6);
    // Answering in reverse order shows that an answer is matched to its box and not to the oldest
    // one waiting.
    host.answer(1, 0);
    host.answer(0, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"second 2", "first 4"}));
}

TEST_F(PlatformUtilTest, QuietHostStillAnswers) {
    engine::HostServices::install(nullptr);
    int result = 0;
    PlatformUtil::messageBox([&](int r) { result = r; }, "t", "m", 2);
    // Stops as soon as the answer arrives and gives up after three frames instead of hanging.
    for (int frame = 0; frame < 3 && result == 0; ++frame)
        drain();
    EXPECT_EQ(result, 2);
}

TEST_F(PlatformUtilTest, CopyTextGoesToTheClipboard) {
    PlatformUtil::copyText("引き継ぎコード AB12");
    EXPECT_EQ(host.clipboard, "引き継ぎコード AB12");
}

TEST_F(PlatformUtilTest, CachePathIsTheAssetsFolderOfTheWritableDirectory) {
    EXPECT_EQ(PlatformUtil::getCachePath(), dir_.string() + "/assets/");
}

} // namespace
