/*
 * Checks the functions that build, compare and shorten page addresses and read numbers from page
 * commands, and the stepwise move of the web view. All of it is plain computation, so no host,
 * scene or server is needed. The address tests start from one set of fields and change only what
 * they examine; the motion tests call start() and then advance() once for each frame.
 */
#include "src/scenes/WebPageAddress.h"
#include "src/scenes/WebViewMotion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The ids and the device name contain characters with a meaning in a query, and several sizes have
// fractions, so both encoding and rounding show in the result.
WebPageAddress::Fields newsFields() {
    WebPageAddress::Fields f;
    f.base = "http://127.0.0.1:8080/application";
    f.appVersion = 1020;
    f.dataVersion = 37;
    f.uid = "u+1/2";
    f.sessionId = "s=3#4";
    f.x = 0.9f;
    f.y = 12.5f;
    f.width = 750;
    f.height = 1334;
    f.deviceWidth = 1000.5f;
    f.deviceName = "My Phone & Co";
    return f;
}

// Fractions are cut off, not rounded: 0.9 becomes 0, 12.5 becomes 12 and 1000.5 becomes 1000. The
// last argument is appended as it stands, so its own & and = keep their meaning.
TEST(WebPageAddress, NewsDetailCarriesEveryFieldEncoded) {
    EXPECT_EQ(WebPageAddress::build(newsFields(), "news", "detail", "&screen=0&news_id=7"),
              "http://127.0.0.1:8080/application/news/detail?app_version=1020&data_version=37"
              "&uid=u%2B1%2F2&session_id=s%3D3%234&x=0&y=12&w=750&h=1334&dw=1000"
              "&device=My%20Phone%20%26%20Co&screen=0&news_id=7");
}

TEST(WebPageAddress, DeviceNameCannotAddQueryFields) {
    auto f = newsFields();
    f.deviceName = "a&news_id=1";
    const std::string url = WebPageAddress::build(f, "news", "detail", "&news_id=7");
    // The & and = of the name must arrive as %26 and %3D; left bare, they would add a second
    // news_id to the query.
    EXPECT_EQ(url.find("&news_id=1"), std::string::npos) << url;
    EXPECT_NE(url.find("device=a%26news_id%3D1&news_id=7"), std::string::npos) << url;
}

TEST(WebPageAddress, NonAsciiDeviceNameIsEncodedByteForByte) {
    auto f = newsFields();
    f.deviceName = "端末";
    const std::string url = WebPageAddress::build(f, "index", "maintenance", "");
    EXPECT_NE(url.find("device=%E7%AB%AF%E6%9C%AB"), std::string::npos) << url;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(url.rfind("http://127.0.0.1:8080/application/index/maintenance?", 0), 0u) << url;
}

TEST(WebPageAddress, ComparisonTakesTheBrowsersSpelling) {
    const std::string own = "http://127.0.0.1:8080/application/news/detail?uid=a%2Fb&device=x~y";
    struct Case {
        const char* reported;
        bool same;
    };
    // The case of the scheme and of hex digits, %7E for ~ and a fragment make no difference. The
    // case of the path, the port and an encoded slash against a bare one do.
    const Case cases[] = {
        {"http://127.0.0.1:8080/application/news/detail?uid=a%2Fb&device=x~y", true},
        {"HTTP://127.0.0.1:8080/application/news/detail?uid=a%2fb&device=x%7Ey", true},
        {"http://127.0.0.1:8080/application/news/detail?uid=a%2Fb&device=x~y#top", true},
        {"http://127.0.0.1:8080/application/News/detail?uid=a%2Fb&device=x~y", false},
        {"http://127.0.0.1:8080/application/news/detail?uid=a/b&device=x~y", false},
        {"http://127.0.0.1:8080/application/news/detail?uid=a%2Fb&device=x~z", false},
        {"http://127.0.0.1:8080/application/index/maintenance", false},
        {"http://127.0.0.1:8081/application/news/detail?uid=a%2Fb&device=x~y", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebPageAddress::same(c.reported, own), c.same) << c.reported;
    }
}

TEST(WebPageAddress, CommandNumbers) {
    struct Case {
        const char* command;
        std::optional<int> number;
    };
    // No digits after the prefix gives 0, and reading stops at the first other character. Up to
    // nine digits are accepted, which fits an int; ten are refused even where the value would fit,
    // as 1234567890 would. A different or incomplete prefix gives no number.
    const Case cases[] = {
        {"flwk:play_bgm_512", 512},
        {"flwk:play_bgm_12", 12},
        {"flwk:play_bgm_", 0},
        {"flwk:play_bgm_x", 0},
        {"flwk:play_bgm_503abc", 503},
        {"flwk:play_bgm_999999999", 999999999},
        {"flwk:play_bgm_1234567890", std::nullopt},
        {"flwk:play_bgm_99999999999999999999", std::nullopt},
        {"flwk:play_se_3", std::nullopt},
        {"flwk:play_bg", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebPageAddress::commandNumber(c.command, "flwk:play_bgm_"), c.number) << c.command;
    }
}

TEST(WebPageAddress, LogFormKeepsNoQuery) {
    // The fragment goes with the query, and an address with neither comes back unchanged.
    EXPECT_EQ(WebPageAddress::withoutQuery("http://h/a/b?session_id=secret#x"), "http://h/a/b");
    EXPECT_EQ(WebPageAddress::withoutQuery("flwk:return"), "flwk:return");
}

TEST(WebViewMotion, HalfASecondTakesThirtyFrames) {
    WebViewMotion motion;
    // 0.5 s at 60 frames a second is 30 steps. The thirtieth advance() still returns true, since
    // it moves the view to its exact end; the one after it returns false.
    motion.start(0.5f, {375, 667}, {750, 1334}, {375, 300}, {750, 600});
    for (int frame = 1; frame <= 29; ++frame) {
        ASSERT_TRUE(motion.advance());
        ASSERT_TRUE(motion.moving()) << "ended at frame " << frame;
    }
    EXPECT_GT(motion.position().y, 300.0f);
    ASSERT_TRUE(motion.advance());
    EXPECT_FALSE(motion.moving());
    EXPECT_FLOAT_EQ(motion.position().y, 300.0f);
    EXPECT_FLOAT_EQ(motion.size().height, 600.0f);
    EXPECT_FALSE(motion.advance());
}

TEST(WebViewMotion, MovesInEvenSteps) {
    WebViewMotion motion;
    motion.start(0.5f, {0, 0}, {100, 100}, {300, 0}, {400, 100});
    for (int frame = 0; frame < 15; ++frame) {
        motion.advance();
    }
    // 15 of 30 steps is half way: x from 0 to 300 gives 150, and the width from 100 to 400 gives
    // 250.
    EXPECT_NEAR(motion.position().x, 150.0f, 0.01f);
    EXPECT_NEAR(motion.size().width, 250.0f, 0.01f);
}

TEST(WebViewMotion, NoDurationJumpsAndEndsAMove) {
    WebViewMotion motion;
    motion.start(2.0f, {0, 0}, {100, 100}, {300, 0}, {400, 100});
    motion.advance();
    // A duration of zero puts the end values in place at once, without an advance(), and drops the
    // two-second move that was under way.
    motion.start(0, {10, 0}, {100, 100}, {50, 60}, {70, 80});
    EXPECT_FALSE(motion.moving());
    EXPECT_FLOAT_EQ(motion.position().x, 50.0f);
    EXPECT_FLOAT_EQ(motion.size().height, 80.0f);
}

} // namespace
