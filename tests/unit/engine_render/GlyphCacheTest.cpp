#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/io/FileUtils.h"

#include "engine/render/FontResolver.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/ImageFromSurface.h"
#include "tests/support/SamePixels.h"

using namespace engine;

namespace {

void expectSamePixels(const TexturePtr& got, const Image& want, const std::string& what) {
    ASSERT_EQ(got != nullptr, !want.empty()) << what;
    if (!got) return;
    testsupport::expectSamePixels(got->image(), want, what);
}

// The cache keeps a font per file, size and outline: whatever was drawn
// before, a run comes out as from a font opened at that size and outline
// alone, and the fill and border of an outlined run come from two fonts.
TEST(GlyphCache, RunsDrawAsAFontOpenedAtTheirSizeAndOutlineAlone) {
    auto& glyphs = GlyphCache::instance();
    const std::string path = FontResolver::instance().fallbackFont();
    if (path.empty()) GTEST_SKIP() << "no font with Japanese glyphs on this machine";
    struct Case {
        int size;
        int outline;
        const char* text;
    };
    const Case cases[] = {{30, 0, "あa"},  {30, 3, "あa"}, {12, 0, "Hello"},
                          {34, 0, "漢字"}, {27, 2, "x y"}, {30, 0, "Wide"}};
    for (int round = 0; round < 2; ++round) {
        glyphs.clear(); // the runs are drawn again, the font stays open
        for (const auto& c : cases) {
            const std::string what = std::to_string(c.size) + "/" + std::to_string(c.outline) + " " + c.text;
            TTF_Font* alone = TTF_OpenFont(path.c_str(), c.size);
            ASSERT_TRUE(alone) << TTF_GetError();
            TTF_SetFontHinting(alone, TTF_HINTING_LIGHT);
            const Image fill = imageFromSurface(TTF_RenderUTF8_Blended(alone, c.text, {255, 255, 255, 255}));
            int width = 0, height = 0;
            ASSERT_EQ(TTF_SizeUTF8(alone, c.text, &width, &height), 0);
            const int lineSkip = TTF_FontLineSkip(alone);
            const int ascent = TTF_FontAscent(alone);
            Image border;
            if (c.outline > 0) {
                TTF_SetFontOutline(alone, c.outline);
                border = imageFromSurface(TTF_RenderUTF8_Blended(alone, c.text, {255, 255, 255, 255}));
            }
            TTF_CloseFont(alone);

            const GlyphCache::Run& run = glyphs.run(path, c.size, c.outline, c.text);
            expectSamePixels(run.fill, fill, what + " fill");
            expectSamePixels(run.outline, border, what + " outline");
            EXPECT_EQ(run.width, width) << what;
            EXPECT_EQ(glyphs.measure(path, c.size, c.text), width) << what;
            EXPECT_EQ(glyphs.lineHeight(path, c.size), lineSkip) << what;
            EXPECT_EQ(glyphs.ascent(path, c.size), ascent) << what;
        }
    }
}

// The pictures of a run as a font opened at its size and outline alone
// draws them.
struct AloneRun {
    Image fill;
    Image border;
};

AloneRun drawnAlone(const std::string& path, int size, int outline, const char* text) {
    AloneRun drawn;
    TTF_Font* alone = TTF_OpenFont(path.c_str(), size);
    if (!alone) return drawn;
    TTF_SetFontHinting(alone, TTF_HINTING_LIGHT);
    drawn.fill = imageFromSurface(TTF_RenderUTF8_Blended(alone, text, {255, 255, 255, 255}));
    if (outline > 0) {
        TTF_SetFontOutline(alone, outline);
        drawn.border = imageFromSurface(TTF_RenderUTF8_Blended(alone, text, {255, 255, 255, 255}));
    }
    TTF_CloseFont(alone);
    return drawn;
}

// More styles of one file than stay open: the least recently used are
// closed, and a style used again after its font was closed draws as before.
TEST(GlyphCache, StylesPastTheLimitCloseTheOldestAndDrawTheSame) {
    auto& glyphs = GlyphCache::instance();
    const std::string path = FontResolver::instance().fallbackFont();
    if (path.empty()) GTEST_SKIP() << "no font with Japanese glyphs on this machine";
    glyphs.clear();
    const int styles = static_cast<int>(GlyphCache::kMaxOpenStylesPerFile) + 4;
    // The file at its limit first (other tests leave styles open), so that
    // no style below may open one more.
    for (int i = 0; i < static_cast<int>(GlyphCache::kMaxOpenStylesPerFile); ++i)
        glyphs.run(path, 80 + i, 0, "Aa");
    const size_t openBefore = glyphs.openFonts();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < styles; ++i) {
            const int size = 14 + 2 * i;
            const int outline = i % 3;
            const std::string what = "round " + std::to_string(round) + " size " + std::to_string(size) +
                                     " outline " + std::to_string(outline);
            const AloneRun want = drawnAlone(path, size, outline, "漢字かなAa");
            const GlyphCache::Run& run = glyphs.run(path, size, outline, "漢字かなAa");
            expectSamePixels(run.fill, want.fill, what + " fill");
            expectSamePixels(run.outline, want.border, what + " outline");
            EXPECT_LE(glyphs.openFonts(), openBefore) << what;
        }
        glyphs.clear(); // the second round renders every run again
    }
}

// A run found in the cache renders nothing; a new text, size or outline
// of the same file renders once.
TEST(GlyphCache, RunsAreRenderedOncePerTextSizeAndOutline) {
    auto& glyphs = GlyphCache::instance();
    const std::string path = FontResolver::instance().fallbackFont();
    if (path.empty()) GTEST_SKIP() << "no font with Japanese glyphs on this machine";
    glyphs.clear();
    struct Case {
        int size;
        int outline;
        const char* text;
        bool renders;
    };
    const Case cases[] = {{26, 0, "あ", true}, {26, 0, "あ", false}, {26, 3, "あ", true}, {22, 3, "あ", true},
                          {26, 0, "い", true}, {26, 3, "あ", false}, {22, 3, "あ", false}};
    for (const auto& c : cases) {
        const size_t before = glyphs.renderedRuns();
        glyphs.run(path, c.size, c.outline, c.text);
        EXPECT_EQ(glyphs.renderedRuns() - before, c.renders ? 1u : 0u)
            << c.size << "/" << c.outline << " " << c.text;
    }
}

// A font name resolved before a folder holding that font joined the search
// paths is looked up again after it joined, and after it left.
TEST(FontResolver, ChangedSearchPathsResolveAgain) {
    auto& resolver = FontResolver::instance();
    auto& files = FileUtils::instance();
    const std::string fallback = resolver.fallbackFont();
    if (fallback.empty()) GTEST_SKIP() << "no font with Japanese glyphs on this machine";
    const auto folder =
        std::filesystem::temp_directory_path() / ("velmont-font-resolver-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "fonts");
    std::filesystem::copy_file(fallback, folder / "fonts/ContentFont.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string added = (folder / "fonts/ContentFont.ttf").lexically_normal().string();
    const auto before = files.searchPaths();
    const std::string root = files.resourceRoot();

    EXPECT_EQ(resolver.resolve("fonts/ContentFont.ttf"), fallback) << "not in any folder yet";
    files.addSearchPath(folder.string());
    EXPECT_EQ(resolver.resolve("fonts/ContentFont.ttf"), added) << "its folder joined";
    files.setSearchPaths(before);
    EXPECT_EQ(resolver.resolve("fonts/ContentFont.ttf"), fallback) << "its folder left";
    files.setResourceRoot(folder.string());
    EXPECT_EQ(resolver.resolve("fonts/ContentFont.ttf"), added) << "the resource root holds it";
    files.setResourceRoot(root);
    EXPECT_EQ(resolver.resolve("fonts/ContentFont.ttf"), fallback) << "the resource root changed back";

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

struct FontMetrics {
    int lineSkip = 0;
    int ascent = 0;
};

FontMetrics metricsOfFontOpenedAlone(const std::string& path, int size) {
    TTF_Font* alone = TTF_OpenFont(path.c_str(), size);
    if (!alone) return {};
    const FontMetrics metrics{TTF_FontLineSkip(alone), TTF_FontAscent(alone)};
    TTF_CloseFont(alone);
    return metrics;
}

// Line heights and ascents are read once per font and size; a font file
// that does not open is not remembered with them, so it follows the
// fallback of the time.
TEST(GlyphCache, MetricsOfAFontThatDoesNotOpenFollowTheFallback) {
    auto& resolver = FontResolver::instance();
    auto& glyphs = GlyphCache::instance();
    const std::string japanese = resolver.fallbackFont();
    resolver.setFallbackPattern("DejaVu Sans");
    const std::string latin = resolver.fallbackFont();
    if (japanese.empty() || latin.empty() || latin == japanese) {
        resolver.setFallbackPattern("IPAGothic:lang=ja");
        GTEST_SKIP() << "needs two different fonts";
    }
    const std::string missing = "/no/such/folder/font.ttf";
    struct Case {
        const std::string* fallback;
        int size;
    };
    const Case cases[] = {{&latin, 30}, {&latin, 18}, {&japanese, 30}, {&latin, 30}, {&japanese, 18}};
    for (const auto& c : cases) {
        resolver.setFallbackPattern(c.fallback == &latin ? "DejaVu Sans" : "IPAGothic:lang=ja");
        ASSERT_EQ(resolver.fallbackFont(), *c.fallback);
        const std::string what = *c.fallback + " " + std::to_string(c.size);
        const FontMetrics want = metricsOfFontOpenedAlone(*c.fallback, c.size);
        ASSERT_GT(want.lineSkip, 0) << what;
        for (int ask = 0; ask < 2; ++ask) { // read, then kept
            EXPECT_EQ(glyphs.lineHeight(missing, c.size), want.lineSkip) << what;
            EXPECT_EQ(glyphs.ascent(missing, c.size), want.ascent) << what;
            EXPECT_EQ(glyphs.lineHeight(*c.fallback, c.size), want.lineSkip) << what;
        }
    }
    // The two fonts differ where it shows, or the cases above prove nothing.
    EXPECT_NE(metricsOfFontOpenedAlone(latin, 30).lineSkip, metricsOfFontOpenedAlone(japanese, 30).lineSkip);
    resolver.setFallbackPattern("IPAGothic:lang=ja");
}

} // namespace
