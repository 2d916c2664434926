/*
 * Checks the two address rules of the web view with fixed inputs and no network: which addresses
 * may load, and which may serve as the base of a page given as text.
 */
#include <gtest/gtest.h>

#include "engine/webview/NavigationRules.h"

TEST(WebViewNavigationRules, OnlyHttpHttpsAndTheEmptyPageLoad) {
    struct Case {
        const char* url;
        bool loadable;
    };
    // The scheme is matched without regard to case, but about:blank must match exactly, so
    // "about:blank#x" fails. A scheme alone is not enough: "http:relative" has no host part.
    const Case cases[] = {
        {"http://127.0.0.1:8080/index/dummy", true},
        {"https://example.org/", true},
        {"HTTPS://example.org/a?b=c", true},
        {"about:blank", true},
        {"about:blank#x", false},
        {"about:srcdoc", false},
        {"flwk:play_bgm_512", false},
        {"flwk:return", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<b>x</b>", false},
        {"javascript:alert(1)", false},
        {"http:", false},
        {"http:relative", false},
        {"", false},
        {"//example.org/", false},
        {"ftp://example.org/", false},
    };
    for (const auto& c : cases) {
        // Adds the address to a failure message, which would otherwise show only the two truth
        // values.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(engine::isLoadableAddress(c.url), c.loadable);
    }
}

TEST(WebViewNavigationRules, BaseAddressesOfGivenPages) {
    // The empty string is allowed as a base although it cannot be loaded; about:blank is the
    // reverse.
    EXPECT_TRUE(engine::isAllowedBaseAddress(""));
    EXPECT_TRUE(engine::isAllowedBaseAddress("http://127.0.0.1:1234/"));
    EXPECT_TRUE(engine::isAllowedBaseAddress("https://example.org/news/"));
    EXPECT_FALSE(engine::isAllowedBaseAddress("file:///home/"));
    EXPECT_FALSE(engine::isAllowedBaseAddress("about:blank"));
    EXPECT_FALSE(engine::isAllowedBaseAddress("flwk:return"));
}
