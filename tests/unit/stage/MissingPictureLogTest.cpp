// A script that shows a missing picture again and again (a loop, a page
// shown twice) reports it once; the report comes back once the data folder
// may hold other files.
#include "StageTestSupport.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "src/story/ChrCtrl.h"
#include "src/story/CutIn.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

class MissingPictureLogTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        list_ = {"", "ren01", "gone01"};
        writePicture("c001/images/chara/ren01.png", 750, 600, kRed);
        writeImage("images/common/bg_trans01.png", engine::Image(8, 8)); // the clear base face
        chr_.prepare(0, 0, 35, scene_.get(), 750);
        chr_.setChList(&list_);
        cutIn_.prepare(0, 784, 45, scene_.get());
        engine::setLogHook([this](engine::LogLevel, std::string_view line) { lines_.emplace_back(line); });
    }
    void TearDown() override {
        engine::setLogHook(nullptr);
        StageTest::TearDown();
    }

    std::vector<std::string> list_;
    ChrCtrl chr_;
    CutIn cutIn_;
    std::vector<std::string> lines_;
};

TEST_F(MissingPictureLogTest, EachMissingPictureIsReportedOnceUntilTheDataFolderMayHaveChanged) {
    struct Case {
        const char* name;
        std::function<void()> show;
        std::string error;
    };
    const std::vector<Case> cases = {{"a character without its body picture",
                                      [this] { chr_.setImage(2, 1, 0); }, "character 2: no body picture"},
                                     {"a face that is not there",
                                      [this] {
                                          chr_.setImage(1, 1, 0);
                                          chr_.setExpression(4);
                                      },
                                      "character 1: no picture for expression 4"},
                                     {"a cut-in that is not there", [this] { cutIn_.start(7); },
                                      "cut-in images/cutin/0007.png cannot be shown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines_.clear();
        for (int i = 0; i < 3; ++i)
            c.show();
        EXPECT_EQ(std::count(lines_.begin(), lines_.end(), c.error), 1);
        engine::FileUtils::instance().forgetWritableFolder(); // as the cache clear does
        c.show();
        EXPECT_EQ(std::count(lines_.begin(), lines_.end(), c.error), 2);
    }
}

TEST_F(MissingPictureLogTest, APictureThatArrivesAfterItsReportIsShown) {
    chr_.setImage(2, 1, 0);
    ticksUntilIdle(chr_);
    EXPECT_FALSE(closeTo(pixel(375, 300), kBlue));
    writePicture("c001/images/chara/gone01.png", 750, 600, kBlue);
    chr_.setImage(2, 1, 0);
    ticksUntilIdle(chr_);
    EXPECT_TRUE(closeTo(pixel(375, 300), kBlue));
    cutIn_.start(7);
    EXPECT_EQ(cutIn_.picture(), nullptr);
    writePicture("images/cutin/0007.png", 750, 240, kBlue);
    cutIn_.start(7);
    EXPECT_NE(cutIn_.picture(), nullptr);
}

// The picture cache looks a missing name up at every try (it is not
// remembered as missing), so the picture is found as soon as it is there,
// whatever brought it; only the report is kept to once.
TEST_F(MissingPictureLogTest, ThePictureCacheReportsAMissingNameOnceAndFindsItWhenItArrives) {
    auto& cache = engine::TextureCache::instance();
    const std::string error = "image not found: images/cutin/0009.png";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache.addImage("images/cutin/0009.png"), nullptr) << i;
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), error), 1);
    writePicture("images/cutin/0009.png", 750, 240, kBlue);
    const engine::TexturePtr arrived = cache.addImage("images/cutin/0009.png");
    ASSERT_NE(arrived, nullptr) << "found without a folder change";
    EXPECT_EQ(arrived->getPixelsWide(), 750);
    engine::FileUtils::instance().removeFile(
        engine::FileUtils::instance().fullPathForFilename("images/cutin/0009.png"));
    cache.removeAllTextures();
    EXPECT_EQ(cache.addImage("images/cutin/0009.png"), nullptr);
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), error), 2) << "reported again after the removal";
    engine::FileUtils::instance().forgetWritableFolder(); // as the cache clear does
    EXPECT_EQ(cache.addImage("images/cutin/0009.png"), nullptr);
    EXPECT_EQ(std::count(lines_.begin(), lines_.end(), error), 3);
}

} // namespace
