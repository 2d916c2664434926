/*
 * Checks the content manifest: writing and reading it back, refusing bad documents, comparing
 * versions and building asset addresses. Everything works on strings in memory, with no server or
 * files. Parsing gives an empty result for a refused document and fills in the error text, so the
 * refusal tests check both.
 */
#include "engine/net/Manifest.h"

#include "engine/net/Sha256.h"

#include <gtest/gtest.h>

using engine::Manifest;

namespace {

// A well-formed digest for entries that must fail, or pass, for some other reason.
const std::string kSha = engine::Sha256::hexOf("x");

std::string manifestWithAsset(const std::string& pathJson) {
    return R"({"version":"2","assets":{)" + pathJson + R"(:{"size":1,"sha256":")" + kSha + R"("}}})";
}

TEST(Manifest, ReadsWhatItWrites) {
    Manifest m;
    m.setVersion("1.2");
    m.setPackageUrl("http://127.0.0.1:1/content/");
    m.setRemoteManifestUrl("http://127.0.0.1:1/content/manifest.json");
    m.setRemoteVersionUrl("http://127.0.0.1:1/content/version.json");
    // The digest is given in upper case on purpose; the check below expects it back in lower case.
    ASSERT_TRUE(m.addAsset("images/bg/bg_001.png", {1234, std::string(64, 'A')}));
    ASSERT_TRUE(m.addAsset("text/agreement2.zip", {0, kSha}));

    std::string error;
    auto back = Manifest::parse(m.toJson(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->version(), "1.2");
    EXPECT_EQ(back->packageUrl(), m.packageUrl());
    EXPECT_EQ(back->remoteManifestUrl(), m.remoteManifestUrl());
    EXPECT_EQ(back->remoteVersionUrl(), m.remoteVersionUrl());
    EXPECT_EQ(back->assets(), m.assets());
    EXPECT_EQ(back->assets().at("images/bg/bg_001.png").sha256, std::string(64, 'a')); // stored lower case

    // The version document leaves the assets out, and the last argument allows that. Without it
    // the same text is refused.
    auto version = Manifest::parse(m.toVersionJson(), &error, true);
    ASSERT_TRUE(version) << error;
    EXPECT_EQ(version->version(), "1.2");
    EXPECT_TRUE(version->assets().empty());
    EXPECT_FALSE(Manifest::parse(m.toVersionJson())) << "a manifest needs its assets";

    // A manifest with no assets is still valid, as long as the assets object itself is written.
    Manifest empty;
    empty.setVersion("0");
    EXPECT_TRUE(Manifest::parse(empty.toJson(), &error)) << error;
}

TEST(Manifest, RefusesPathsThatLeaveTheStorage) {
    // Raw strings keep the JSON escapes: "a\\..\\evil" reaches the parser as a\..\evil with single
    // backslashes. Paths that stay inside but are not in plain form, such as "a//b" or "a/", are
    // refused too.
    const char* hostile[] = {
        R"("../evil.txt")", R"("/etc/passwd")", R"("a/../../evil")", R"("a/./b")",
        R"("a//b")",        R"("a/")",          R"("a\\..\\evil")",  R"("")",
        R"(".")",           R"("@version")",    R"("a\u0000b")",     R"("line\nbreak")",
    };
    for (const char* path : hostile) {
        std::string error;
        EXPECT_FALSE(Manifest::parse(manifestWithAsset(path), &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    // Dots are refused only as a whole path part; within a name they are allowed.
    EXPECT_TRUE(Manifest::parse(manifestWithAsset(R"("c001/images/bg/..hidden..png")")));
}

TEST(Manifest, RefusesMalformedEntries) {
    // Each text breaks one rule, so the rest of it is kept valid where it can be. Among them are a
    // path listed twice, and "a" beside "a/b", where "a" would have to be both a file and a
    // folder.
    const std::string bad[] = {
        "",
        "[]",
        "{}",
        R"({"version":2,"assets":{}})",
        R"({"version":"","assets":{}})",
        R"({"version":"1","format":2,"assets":{}})",
        R"({"version":"1","assets":[]})",
        R"({"version":"1","assets":{"a":{"size":-1,"sha256":")" + kSha + R"("}}})",
        R"({"version":"1","assets":{"a":{"size":"1","sha256":")" + kSha + R"("}}})",
        R"({"version":"1","assets":{"a":{"size":1,"sha256":"abc"}}})",
        R"({"version":"1","assets":{"a":{"size":1}}})",
        R"({"version":"1","assets":{"a":1}})",
        R"({"version":"1","assets":{"a":{"size":1,"sha256":")" + kSha + R"("},"a":{"size":1,"sha256":")" +
            kSha + R"("}}})",
        R"({"version":"1","assets":{"a":{"size":1,"sha256":")" + kSha + R"("},"a/b":{"size":1,"sha256":")" +
            kSha + R"("}}})",
        R"({"version":"1","packageUrl":5,"assets":{}})",
    };
    for (const auto& text : bad) {
        std::string error;
        EXPECT_FALSE(Manifest::parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Manifest, DeeplyNestedDocumentsAreRefusedWithoutExhaustingTheStack) {
    // A parser that recursed once per bracket would run out of stack on a million of them. The
    // brackets are never closed, so the text is invalid anyway; what counts is that parse returns
    // with an error.
    const std::string nested = R"({"version":"1","assets":)" + std::string(1000000, '[') + "}";
    std::string error;
    EXPECT_FALSE(Manifest::parse(nested, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Manifest, AssetAddressesAreEscaped) {
    Manifest m;
    m.setPackageUrl("http://host/content");
    // Slashes between path parts are kept and the rest is escaped: '#' and '?' would otherwise
    // start a fragment or a query. The joining slash is added only if the package address lacks
    // one.
    EXPECT_EQ(m.assetUrl("images/bg 1/#a?.png"), "http://host/content/images/bg%201/%23a%3F.png");
    m.setPackageUrl("http://host/content/");
    EXPECT_EQ(m.assetUrl("c001/\xE6\x97\xA5.png"), "http://host/content/c001/%E6%97%A5.png");
}

// Parts compare as numbers, so 1.9 comes before 1.10. A version that runs out of parts first is
// the lower one, and parts that are not numbers still have an order.
TEST(Manifest, VersionsCompareByNumberedParts) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1", "1", 0},     {"1.9", "1.10", -1}, {"2", "10", -1}, {"1.2", "1.2.1", -1},
        {"1.b", "1.a", 1}, {"", "", 0},         {"3", "", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Manifest::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the two sides must flip the sign, or ordering would depend on which one is
        // asked about.
        EXPECT_EQ(Manifest::compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

} // namespace

TEST(Manifest, RelativeAddressesAreReadAgainstTheContentBase) {
    struct Case {
        const char* base;
        const char* address;
        const char* expected;
    };
    // A leading "./" is dropped, a leading '/' replaces the whole path of the base, a full address
    // is taken as it is, and an empty base changes nothing.
    const Case cases[] = {
        {"http://127.0.0.1:4711/content", "c001/manifest_a_001.json",
         "http://127.0.0.1:4711/content/c001/manifest_a_001.json"},
        {"http://127.0.0.1:4711/content/", "./manifest_a.json",
         "http://127.0.0.1:4711/content/manifest_a.json"},
        {"http://127.0.0.1:4711/content", "./", "http://127.0.0.1:4711/content/"},
        {"http://127.0.0.1:4711/content", ".", "http://127.0.0.1:4711/content/"},
        {"http://127.0.0.1:4711/content", "/other/version.json", "http://127.0.0.1:4711/other/version.json"},
        {"http://127.0.0.1:4711/content", "https://cdn.example.net/a.json", "https://cdn.example.net/a.json"},
        // "://" after the first '/' is part of a path, not a scheme.
        {"http://h/content", "c001/x://y", "http://h/content/c001/x://y"},
        {"", "c001/manifest_a_001.json", "c001/manifest_a_001.json"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Manifest::resolveUrl(c.base, c.address), c.expected) << c.base << " + " << c.address;

    Manifest m;
    m.setPackageUrl("./");
    // The space was already escaped by assetUrl, so resolving must not escape it again into %2520.
    EXPECT_EQ(Manifest::resolveUrl("http://h:1/content", m.assetUrl("images/a b.png")),
              "http://h:1/content/images/a%20b.png");
}
