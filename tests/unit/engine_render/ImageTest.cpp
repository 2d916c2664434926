/*
 * Compares the engine's picture decoding and surface conversion with what SDL makes of the same
 * input. The PNGs are written in memory with libpng, read once by Image::decode and once by SDL,
 * and then compared pixel by pixel, along with the alpha spans the decoder reports. Damaged files
 * must give an error and no picture. The remaining tests check that pixels survive early page
 * mapping, copies and moves at sizes from a few bytes to several megabytes.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/ImageFromSurface.h"
#include "engine/render/ImageSpans.h"
#include "tests/support/SamePixels.h"

using namespace engine;

namespace {

// What SDL's own decoder and conversion make of the bytes: the pictures'
// pixels as they were before they were read straight into their buffers.
std::optional<Image> decodedBySdl(const std::vector<uint8_t>& bytes) {
    // SDL reads the caller's bytes in place, so they must stay alive until the load is done. The 1
    // passed to the loader makes it close this stream, also when loading fails.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return std::nullopt;
    // The conversion makes a new surface, so the loaded one can be freed before the result is
    // checked. RGBA32 means the bytes R, G, B, A in memory order on any platform, which the copy
    // below relies on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return std::nullopt;
    Image image(rgba->w, rgba->h);
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x) {
            // Rows are pitch bytes apart, which may be more than the width times 4.
            const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
            image.setPixel(x, y, {p[0], p[1], p[2], p[3]});
        }
    SDL_FreeSurface(rgba);
    return image;
}

// libpng calls this for successive pieces of output; the io pointer is the vector given to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// What distinguishes one generated PNG from another. The colour type and bit depth are passed to
// libpng unchanged, so they must be a pair that PNG allows.
struct PngKind {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    bool transparency; // a tRNS chunk
};

// A picture of the kind with varied colours and alpha in every channel.
std::vector<uint8_t> pngOf(const PngKind& kind, int width, int height) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point. The writer is then released and the
    // empty result tells the caller that no PNG was made.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), kind.bitDepth,
                 kind.colorType, kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        // Palette pixels below use (x + y) % 16 as their index, so these 16 entries cover them
        // all.
        for (int i = 0; i < 16; ++i)
            palette.push_back({static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 9),
                               static_cast<png_byte>(i * 5)});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    // Alphas for the first four palette entries; the format treats the other twelve as opaque.
    std::vector<png_byte> alphas{0, 60, 128, 200};
    png_color_16 key{};
    // At x 0, y 0 the three channels come out as 0, 71 and 142, so the transparent colour does
    // occur in the picture. Red keeps the 0 of the initialiser.
    key.green = 71; // the first pixel's colour
    key.blue = 142;
    if (kind.transparency)
        png_set_tRNS(png, info, alphas.data(), kind.colorType == PNG_COLOR_TYPE_PALETTE ? 4 : 0, &key);
    // Writes the header along with the palette and transparency, so those have to be set before
    // this call.
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const int bytesPerSample = kind.bitDepth == 16 ? 2 : 1;
    std::vector<png_byte> row(static_cast<size_t>(width * channels * bytesPerSample));
    // Gives 7 passes for an interlaced picture and 1 otherwise. All rows are handed over again in
    // each pass and libpng picks the pixels that belong to it, so a row's content may depend only
    // on its position.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c) {
                    // For x 2, y 1 and channel 1 this is 74 + 11 + 71 = 156. With 16 bits the
                    // second byte is 3 higher, here 159, so taking the wrong half of a sample
                    // would change the pixel.
                    const int value = kind.colorType == PNG_COLOR_TYPE_PALETTE
                                          ? (x + y) % 16
                                          : (x * 37 + y * 11 + c * 71) % 256;
                    for (int b = 0; b < bytesPerSample; ++b)
                        row.at(static_cast<size_t>(x * channels + c) * static_cast<size_t>(bytesPerSample) +
                               static_cast<size_t>(b)) = static_cast<png_byte>(value + b * 3);
                }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

using testsupport::expectSamePixels;

TEST(ImageDecode, EveryKindOfPngGivesThePixelsSdlsDecoderGives) {
    Image::readyDecoders();
    const PngKind kinds[] = {
        {"RGBA", PNG_COLOR_TYPE_RGBA, 8, false, false},
        {"RGB", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"RGBA interlaced", PNG_COLOR_TYPE_RGBA, 8, true, false},
        {"RGB interlaced", PNG_COLOR_TYPE_RGB, 8, true, false},
        {"RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"RGBA 16 bits", PNG_COLOR_TYPE_RGBA, 16, false, false},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, false, false},
        {"palette with alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
    };
    for (const auto& kind : kinds) {
        // Neither side is a multiple of 8, so the interlaced kinds end in incomplete blocks at the
        // right and bottom edges.
        const auto bytes = pngOf(kind, 37, 23);
        ASSERT_FALSE(bytes.empty()) << kind.name;
        std::string error;
        AlphaSpans spans;
        const auto image = Image::decode(bytes, &error, &spans);
        ASSERT_TRUE(image) << kind.name << ": " << error;
        const auto reference = decodedBySdl(bytes);
        ASSERT_TRUE(reference) << kind.name;
        expectSamePixels(*image, *reference, kind.name);
        // Whichever decoder read it found the spans a texture finds.
        AlphaSpans found;
        found.analyse(*image);
        // Spans must also be complete for this size, or a texture would not take them over.
        EXPECT_TRUE(spans.fits(image->width(), image->height())) << kind.name;
        EXPECT_EQ(spans, found) << kind.name;
    }
}

TEST(ImageDecode, BrokenPngGivesAnErrorNotAPicture) {
    const auto whole = pngOf({"RGBA", PNG_COLOR_TYPE_RGBA, 8, false, false}, 40, 40);
    // Makes sure the cuts and offsets below lie inside the file.
    ASSERT_GT(whole.size(), 100u);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The signature takes 8 bytes and the header chunk 25, so 30 bytes end inside the header's
    // checksum.
    cases.push_back({"cut in the header", std::vector<uint8_t>(whole.begin(), whole.begin() + 30)});
    cases.push_back({"cut in the pixels", std::vector<uint8_t>(whole.begin(), whole.end() - 40)});
    auto badCrc = whole;
    // The checksum follows 8 bytes of signature, 4 of length, 4 of type and 13 of header data, so
    // it starts at 29.
    badCrc.at(29) ^= 0xFF; // the header chunk's checksum
    cases.push_back({"header checksum wrong", badCrc});
    auto badData = whole;
    // The header chunk ends at 33, and the next chunk's length and type take 8 bytes, so its data
    // starts at 41.
    for (size_t i = 41; i < 60 && i < badData.size(); ++i)
        badData.at(i) ^= 0x5A; // inside the compressed pixels
    cases.push_back({"pixels scrambled", badData});
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Image::decode(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Surfaces of the kinds the font renderer and the JPEG decoder make.
TEST(ImageFromSurface, ConvertsAsSdlConvertsEveryFormat) {
    const int w = 19, h = 7;
    auto filled = [&](Uint32 format) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        SDL_LockSurface(s);
        auto* bytes = static_cast<uint8_t*>(s->pixels);
        // Fills whole rows up to the pitch, padding included. An RGB24 row of 19 pixels uses 57
        // bytes, so a conversion that ignored the pitch would drift out of step where rows are
        // padded.
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < s->pitch; ++i)
                bytes[y * s->pitch + i] = static_cast<uint8_t>(y * 29 + i * 13);
        SDL_UnlockSurface(s);
        return s;
    };
    struct Case {
        const char* what;
        // A plain function pointer cannot carry captures, so the surface maker is handed in as an
        // argument.
        SDL_Surface* (*make)(decltype(filled)&);
    };
    const Case cases[] = {
        {"ARGB8888", [](decltype(filled)& f) { return f(SDL_PIXELFORMAT_ARGB8888); }},
        {"RGBA32", [](decltype(filled)& f) { return f(SDL_PIXELFORMAT_RGBA32); }},
        {"RGB24", [](decltype(filled)& f) { return f(SDL_PIXELFORMAT_RGB24); }},
        {"RGB888 with a colour key",
         [](decltype(filled)& f) {
             SDL_Surface* s = f(SDL_PIXELFORMAT_RGB888);
             // The key is the value of the surface's own fourth pixel, so the picture does contain
             // it.
             SDL_SetColorKey(s, SDL_TRUE, static_cast<const Uint32*>(s->pixels)[3]);
             return s;
         }},
        {"palette",
         [](decltype(filled)& f) {
             SDL_Surface* s = f(SDL_PIXELFORMAT_INDEX8);
             // Components wrap at 256, which keeps the four channels different: entry 100 is 100,
             // 155, 44 with alpha 188.
             SDL_Color colors[256];
             for (int i = 0; i < 256; ++i)
                 colors[i] = {static_cast<Uint8>(i), static_cast<Uint8>(255 - i), static_cast<Uint8>(i * 3),
                              static_cast<Uint8>(i * 7)};
             SDL_SetPaletteColors(s->format->palette, colors, 0, 256);
             SDL_SetColorKey(s, SDL_TRUE, 5);
             return s;
         }},
    };
    for (const auto& c : cases) {
        SDL_Surface* source = c.make(filled);
        ASSERT_TRUE(source) << c.what << ": " << SDL_GetError();
        // The reference has to be made first, because imageFromSurface frees the source.
        SDL_Surface* want = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
        ASSERT_TRUE(want) << c.what;
        Image reference(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto* p = static_cast<const uint8_t*>(want->pixels) + y * want->pitch + x * 4;
                reference.setPixel(x, y, {p[0], p[1], p[2], p[3]});
            }
        SDL_FreeSurface(want);
        const Image got = imageFromSurface(source); // frees the surface
        expectSamePixels(got, reference, c.what);
    }
    // A null surface, as SDL returns on failure, becomes an empty picture.
    EXPECT_TRUE(imageFromSurface(nullptr).empty());
}

// A picture the size of a background is decoded into pages mapped before the
// decoder writes them; decoded again right after, it may take over the pages
// the first one gave back, which held its pixels. Both read as SDL reads
// them, with their spans.
TEST(ImageDecode, LargePicturesReadIntoFreshAndReusedPagesAsSdlReadsThem) {
    Image::readyDecoders();
    const PngKind kinds[] = {
        {"RGBA", PNG_COLOR_TYPE_RGBA, 8, false, false},
        {"RGB", PNG_COLOR_TYPE_RGB, 8, false, false},
    };
    for (const auto& kind : kinds) {
        const auto bytes = pngOf(kind, 1100, 1000);
        ASSERT_FALSE(bytes.empty()) << kind.name;
        const auto reference = decodedBySdl(bytes);
        ASSERT_TRUE(reference) << kind.name;
        for (const char* pages : {"fresh pages", "pages given back"}) {
            std::string error;
            AlphaSpans spans;
            // The picture of the first turn is destroyed at the end of the loop body, so its
            // memory is free again when the second decoding starts.
            const auto image = Image::decode(bytes, &error, &spans);
            ASSERT_TRUE(image) << kind.name << ", " << pages << ": " << error;
            expectSamePixels(*image, *reference, std::string(kind.name) + ", " + pages);
            AlphaSpans found;
            found.analyse(*image);
            EXPECT_EQ(spans, found) << kind.name << ", " << pages;
        }
    }
}

// Pages asked for at once change no pixel: a new picture stays transparent,
// one filled keeps its colour, on the heap or in pages of its own.
TEST(ImagePixels, PagesMappedAtOnceKeepThePixels) {
    // The pixels take 1 KiB, 256 KiB and 4 MiB.
    const int sides[] = {16, 256, 1024};
    for (const int side : sides) {
        Image blank(side, side);
        blank.mapPagesNow();
        Image filled(side, side, {10, 20, 30, 40});
        filled.mapPagesNow();
        // Reads both ends and the middle, along one diagonal for the blank picture and along the
        // other for the filled one.
        for (const int at : {0, side / 2, side - 1}) {
            EXPECT_EQ(blank.pixel(at, at), Color4B(0, 0, 0, 0)) << side;
            EXPECT_EQ(filled.pixel(at, side - 1 - at), Color4B(10, 20, 30, 40)) << side;
        }
    }
}

// Large pictures keep their pixels in pages of their own, small ones on the
// heap: copies and moves of either hold the same pixels, apart.
TEST(ImagePixels, LargeAndSmallPicturesCopyAndMoveWhole) {
    // Sides 255 and 256 lie just below and exactly at 256 KiB of pixels: 260100 and 262144 bytes.
    const int sides[] = {4, 255, 256, 1024};
    for (const int side : sides) {
        Image image(side, side, {1, 2, 3, 4});
        image.setPixel(side - 1, side - 1, {9, 8, 7, 6});
        Image copy = image;
        // Changes the copy only; the original must still show its own colour at this corner, and
        // the copy must have brought the opposite corner along.
        copy.setPixel(0, 0, {5, 5, 5, 5});
        EXPECT_EQ(image.pixel(0, 0), Color4B(1, 2, 3, 4)) << side;
        EXPECT_EQ(copy.pixel(side - 1, side - 1), Color4B(9, 8, 7, 6)) << side;
        Image moved = std::move(copy);
        EXPECT_EQ(moved.pixel(0, 0), Color4B(5, 5, 5, 5)) << side;
        // Assigns over a picture that already holds pixels of the same size, unlike the copy
        // above, which makes a new one.
        image = moved;
        EXPECT_EQ(image.pixel(0, 0), Color4B(5, 5, 5, 5)) << side;
        image.fill({0, 0, 0, 0});
        EXPECT_EQ(image.pixel(side / 2, side / 2), Color4B(0, 0, 0, 0)) << side;
        // Clearing image must not reach moved, which would happen if the assignment had shared the
        // pixels. The middle was never set singly, so it still has the first fill colour.
        EXPECT_EQ(moved.pixel(side / 2, side / 2), Color4B(1, 2, 3, 4)) << side;
    }
}

} // namespace
