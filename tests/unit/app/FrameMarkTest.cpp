/*
 * Checks the text form of a frame mark, either a plain frame number or a scene name with an
 * offset. A table drives parsing in both directions: accepted texts must print back unchanged, and
 * refused ones must leave a one-line error.
 */
#include "app/FrameMark.h"

#include <gtest/gtest.h>

namespace {

// For a refused text, scene and frame are placeholders that the loop does not compare.
struct Case {
    const char* text;
    bool ok;
    const char* scene;
    uint64_t frame;
};

TEST(FrameMark, ParsesAbsoluteAndSceneRelativeFrames) {
    // A plain frame starts at 1 and ends at 1000000000, but an offset from a scene may be 0.
    const Case cases[] = {
        {"1", true, "", 1},
        {"120", true, "", 120},
        {"1000000000", true, "", 1000000000},
        {"TitleScene+30", true, "TitleScene", 30},
        {"LoadingScene+0", true, "LoadingScene", 0},
        {"My_Scene2+7", true, "My_Scene2", 7},
        {"0", false, "", 0},
        {"1000000001", false, "", 0},
        {"", false, "", 0},
        {"-3", false, "", 0},
        {"12a", false, "", 0},
        {" 12", false, "", 0},
        {"+5", false, "", 0},
        {"TitleScene+", false, "", 0},
        {"TitleScene+-1", false, "", 0},
        {"2Scene+1", false, "", 0},
        {"Title Scene+1", false, "", 0},
        {"TitleScene+1+2", false, "", 0},
        {"99999999999999999999", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string error;
        auto mark = FrameMark::parse(c.text, error);
        EXPECT_EQ(mark.has_value(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            EXPECT_EQ(error.find('\n'), std::string::npos) << c.text;
            // A refused mark is an empty optional, so it must not be dereferenced below.
            continue;
        }
        EXPECT_EQ(mark->scene, c.scene) << c.text;
        EXPECT_EQ(mark->frame, c.frame) << c.text;
        EXPECT_EQ(mark->relative(), !std::string(c.scene).empty()) << c.text;
        EXPECT_EQ(mark->toString(), c.text);
    }
}

TEST(FrameMark, PlusKeepsTheScene) {
    std::string error;
    auto mark = FrameMark::parse("MenuScene+4", error);
    ASSERT_TRUE(mark);
    // Only the offset grows: 4 + 3 = 7.
    EXPECT_EQ(mark->plus(3).toString(), "MenuScene+7");
    EXPECT_EQ(FrameMark::parse("10", error)->plus(1).toString(), "11");
}

} // namespace
