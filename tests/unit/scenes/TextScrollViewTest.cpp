// A text file read into a scroll view: one label per non-empty line, 23
// units a line, from a plain file or the first file of a zip archive.
#include "SceneFixture.h"

#include "engine/render/Label.h"
#include "engine/ui/ScrollView.h"
#include "tests/unit/engine_io/ZipFixture.h"

#include <fstream>
#include <vector>

namespace {

struct Line {
    std::string text;
    float top; // the label's top edge, from the container's top
};

class TextScrollViewTest : public scenetest::SceneFixture {
protected:
    // At 40 units the view is lower than two lines (46), so even a short text makes the inner
    // container grow.
    std::shared_ptr<engine::ui::ScrollView> view_ = engine::ui::ScrollView::create({600, 40});

    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir_ / name).string();
        // Binary mode keeps "\r\n" as written. The stream is a temporary that closes at the end of
        // this statement, so the file is complete when its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string zip(const std::string& name, const std::vector<zipfixture::Entry>& entries) {
        std::string path = (dir_ / name).string();
        EXPECT_TRUE(zipfixture::writeZip(path, entries));
        return path;
    }
    // Positions are label centres counted upwards from the container's bottom, so the top edge is
    // height - (y + half the label's height). In a container of 69, a label 20 high centred at y =
    // 13 has its top at 69 - 23 = 46, which is slot 2. Children other than labels are skipped.
    std::vector<Line> lines() const {
        std::vector<Line> out;
        float height = view_->getInnerContainerSize().height;
        for (const auto& child : view_->getContainer()->getChildren()) {
            if (auto label = std::dynamic_pointer_cast<engine::Label>(child)) {
                auto size = label->getContentSize();
                EXPECT_FLOAT_EQ(label->getPosition().x, size.width / 2) << "left edge at 0";
                out.push_back({label->getString(), height - (label->getPosition().y + size.height / 2)});
            }
        }
        return out;
    }
};

// The empty line draws nothing but keeps its slot: the third line starts at 2 * 23 = 46, and the
// height counts all three lines, 69.
TEST_F(TextScrollViewTest, ThreeLinesWithAnEmptyMiddleOneGiveTwoLabelsInSlotsZeroAndTwo) {
    AppUtil::setTextScrollView(view_.get(), write("terms.txt", "第1条\n\n第2条"), false);
    auto shown = lines();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "第1条");
    EXPECT_NEAR(shown[0].top, 0, 0.01);
    EXPECT_EQ(shown[1].text, "第2条");
    EXPECT_NEAR(shown[1].top, 2 * 23, 0.01);
    EXPECT_FLOAT_EQ(view_->getInnerContainerSize().height, 3 * 23);
    EXPECT_FLOAT_EQ(view_->getInnerContainerSize().width, 600) << "the width stays";
    EXPECT_TRUE(view_->isBounceable());
}

// The middle line holds only a carriage return. It has to be stripped before the test for
// emptiness, or a third label would appear.
TEST_F(TextScrollViewTest, WindowsLineEndsLeaveNoCarriageReturnBehind) {
    AppUtil::setTextScrollView(view_.get(), write("crlf.txt", "one\r\n\r\ntwo\r\n"), false);
    auto shown = lines();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "one");
    EXPECT_EQ(shown[1].text, "two");
}

TEST_F(TextScrollViewTest, AShortTextKeepsTheLargerInnerHeight) {
    // Two lines need only 46, so the 500 set here stays. The lines still hang from the top of that
    // larger container, the second one at 23.
    view_->setInnerContainerSize({600, 500});
    AppUtil::setTextScrollView(view_.get(), write("short.txt", "a\nb"), false);
    EXPECT_FLOAT_EQ(view_->getInnerContainerSize().height, 500);
    auto shown = lines();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NEAR(shown[1].top, 23, 0.01);
}

TEST_F(TextScrollViewTest, AZipWhoseFirstEntryIsAFolderUsesTheFirstFile) {
    // The folder entry is passed over and reading stops after the first file: the "3" of the last
    // entry must not show up as a label.
    AppUtil::setTextScrollView(
        view_.get(),
        zip("terms.zip",
            {{"text/", ""}, {"text/agreement.txt", "規約\n本文"}, {"text/agreement_version_a.txt", "3"}}),
        true);
    auto shown = lines();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "規約");
    EXPECT_EQ(shown[1].text, "本文");
}

TEST_F(TextScrollViewTest, UnreadableInputLeavesTheViewEmpty) {
    struct Case {
        const char* name;
        std::string path;
        bool zipped;
    };
    // The last case is 5 MiB in a single entry (5 << 20 = 5242880 bytes), which is refused as a
    // whole and not cut short.
    const Case cases[] = {
        {"no such file", (dir_ / "none.txt").string(), false},
        {"not a zip", write("junk.zip", "plain text, not an archive"), true},
        {"folders only", zip("folders.zip", {{"a/", ""}, {"a/b/", ""}}), true},
        {"an entry too large for a text", zip("huge.zip", {{"big.txt", std::string(5u << 20, 'x')}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new view, so labels left by one case cannot be blamed on the next.
        auto view = engine::ui::ScrollView::create({600, 40});
        AppUtil::setTextScrollView(view.get(), c.path, c.zipped);
        EXPECT_EQ(view->getContainer()->getChildrenCount(), 0u);
        EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, 40);
    }
    AppUtil::setTextScrollView(nullptr, write("x.txt", "x"), false); // no view: nothing happens
}

} // namespace
