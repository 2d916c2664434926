/*
 * Rasterizes fills, ellipses and textures into an Image on the CPU. Clears and some opaque fills
 * are not drawn at once but wait in a single pending slot. A later draw then paints them, paints
 * only the part around itself, or drops them where it replaces every pixel, and this has to be
 * settled before the draw writes its own pixels. Shapes and pictures are cut to the current clip
 * and go row by row through the row functions of the pixel namespace. Scaled pictures are
 * resampled into a shared scratch row, and large ones that recur come from a cache of finished
 * pictures.
 */
#include "engine/render/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "engine/render/PixelOps.h"
#include "engine/render/Texture.h"

namespace engine {

using pixel::BlendKind;
using pixel::finite;
using pixel::pixelEdge;
using pixel::toInt;

namespace {

// DstColor needs no mention here: in pixel::factor it yields the value of the channel being
// blended, which is the index of the ConstantBlend tables. Destination alpha would be a second
// input that the tables have no dimension for.
bool readsDestinationAlpha(BlendFactor f) {
    return f == BlendFactor::DstAlpha || f == BlendFactor::OneMinusDstAlpha;
}

// What pixel::blendGeneric gives for one colour over every value of a
// destination channel, when no factor reads the destination's alpha: each
// channel of the result then depends on that channel alone (a disc that
// brightens what is under it costs four look-ups a pixel instead of six
// multiplies and divides).
struct ConstantBlend {
    uint32_t color = 0;
    BlendFunc blend{};
    // Tells an unbuilt table from one built for colour 0 with the default blend, which would
    // otherwise compare equal in constantBlend().
    bool ready = false;
    // Indexed by colour channel, lowest byte first, then by the destination's value in that
    // channel.
    uint8_t channel[3][256];
    uint8_t alpha[256];

    // Tabulates both terms of the blend for one source colour. With factors One and One, a source
    // channel of 100 over a destination of 200 gives 100 + 200 = 300, stored as 255.
    void build(uint32_t c, BlendFunc f) {
        color = c;
        blend = f;
        ready = true;
        const uint32_t sa = c >> 24;
        for (int shift = 0, i = 0; shift < 24; shift += 8, ++i) {
            const uint32_t sc = (c >> shift) & 0xFF;
            for (uint32_t dc = 0; dc < 256; ++dc) {
                // da is not read by either factor.
                const uint32_t v = pixel::div255(sc * pixel::factor(f.src, sc, sa, dc, 0)) +
                                   pixel::div255(dc * pixel::factor(f.dst, sc, sa, dc, 0));
                channel[i][dc] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
        }
        // Alpha ignores the blend factors, as in blendGeneric. The sum needs no clamp: the second
        // term is at most 255 - sa.
        for (uint32_t da = 0; da < 256; ++da)
            alpha[da] = static_cast<uint8_t>(sa + pixel::div255(da * (255 - sa)));
    }

    uint32_t over(uint32_t d) const {
        return channel[0][d & 0xFF] | (uint32_t{channel[1][(d >> 8) & 0xFF]} << 8) |
               (uint32_t{channel[2][(d >> 16) & 0xFF]} << 16) | (uint32_t{alpha[d >> 24]} << 24);
    }
};

// Built again only when the colour or the blend changes (an ellipse's rows
// and edge pixels share one).
const ConstantBlend& constantBlend(uint32_t color, BlendFunc blend) {
    // One table per thread, so the returned reference holds the wanted blend only until the same
    // thread asks for another colour or blend.
    thread_local ConstantBlend table;
    if (!table.ready || table.color != color || !(table.blend == blend)) table.build(color, blend);
    return table;
}

} // namespace

// Keeps a pointer to the target, not a copy, so the image has to outlive the renderer.
SoftwareRenderer::SoftwareRenderer(Image& target) : target_(&target) {}

// Only notes the fill. A fill already waiting can be overwritten undrawn, because the new one
// covers the whole target whatever the clip is.
void SoftwareRenderer::clear(Color4B color) {
    pending_ = {{0, 0, targetWidth(), targetHeight()}, packColor(color)};
}

// Paints the waiting fill in full. Needed before any draw that reads the target or covers the fill
// only in part; otherwise the fill would later land on top of that draw.
void SoftwareRenderer::flushClear() {
    if (!pending_) return;
    const PendingFill fill = *pending_;
    pending_.reset();
    // Relies on the image's rows following each other without gaps: rows 2 to 4 of a target 100
    // pixels wide become one run of 300 pixels.
    if (fill.box.x0 == 0 && fill.box.x1 == targetWidth()) { // whole rows: one run
        pixel::setRow(target_->row(fill.box.y0), (fill.box.y1 - fill.box.y0) * targetWidth(), fill.color);
        return;
    }
    for (int y = fill.box.y0; y < fill.box.y1; ++y)
        pixel::setRow(target_->row(y) + fill.box.x0, fill.box.x1 - fill.box.x0, fill.color);
}

// Lets a draw that lies inside the waiting fill avoid painting the pixels under it in a separate
// pass. The fill is painted outside `box` only, and its colour is returned; the caller then has to
// lay that colour under every row of `box` itself. With no colour returned, the target is already
// up to date.
std::optional<uint32_t> SoftwareRenderer::fillAround(Box box) {
    if (!pending_ || box.empty() || !pending_->box.contains(box)) {
        flushClear();
        return std::nullopt;
    }
    const PendingFill fill = *pending_;
    pending_.reset();
    const Box& f = fill.box;
    auto set = [&](int y, int x0, int x1) {
        if (x0 < x1) pixel::setRow(target_->row(y) + x0, x1 - x0, fill.color);
    };
    for (int y = f.y0; y < f.y1; ++y) {
        // For a fill of 10 x 10 and a box from (2, 3) to (8, 7), rows 0 to 2 and 7 to 9 are
        // painted whole, rows 3 to 6 only in columns 0, 1, 8 and 9.
        if (y < box.y0 || y >= box.y1) {
            set(y, f.x0, f.x1);
        } else {
            set(y, f.x0, box.x0);
            set(y, box.x1, f.x1);
        }
    }
    return fill.color;
}

// For callers that go on to write every pixel of `box` without reading it. A fill that sticks out
// of the box is painted whole, as its outer part would be lost otherwise.
void SoftwareRenderer::replacePixels(Box box) {
    if (pending_ && box.contains(pending_->box))
        pending_.reset(); // every pixel of the fill is about to be replaced
    else
        flushClear();
}

// Pixels whose centre lies between the corners, the lower edge included and the upper one not, so
// rectangles sharing an edge share no pixel. From 0.5 to 2.5 gives pixels 0 and 1. The result is
// cut to the clip, or to the whole target when `clipped` is false; without overlap it comes back
// empty, possibly with its ends reversed.
SoftwareRenderer::Box SoftwareRenderer::coveredPixels(Vec2 a, Vec2 b, bool clipped) const {
    Box box{pixelEdge(std::min(a.x, b.x)), pixelEdge(std::min(a.y, b.y)), pixelEdge(std::max(a.x, b.x)),
            pixelEdge(std::max(a.y, b.y))};
    Box clip = clipped ? clipBox() : Box{0, 0, targetWidth(), targetHeight()};
    return {std::max(box.x0, clip.x0), std::max(box.y0, clip.y0), std::min(box.x1, clip.x1),
            std::min(box.y1, clip.y1)};
}

// The stored box is already intersected with the clip in force, so the newest entry alone
// describes the nesting. An empty result is still pushed, which keeps each popClip() paired with
// its pushClip().
void SoftwareRenderer::pushClip(Vec2 cornerA, Vec2 cornerB) {
    Box box = coveredPixels(cornerA, cornerB);
    if (box.empty()) box = {0, 0, 0, 0};
    clips_.push_back(box);
}

void SoftwareRenderer::popClip() {
    if (!clips_.empty()) clips_.pop_back();
}

// Chooses the blend once for the row instead of once per pixel. `src` is not modulated here;
// callers do that beforehand.
void SoftwareRenderer::blendRow(uint32_t* dst, const uint32_t* src, int count, BlendFunc blend) {
    switch (pixel::classify(blend)) {
    case BlendKind::Over: pixel::overRow(dst, src, count); break;
    case BlendKind::OverPremultiplied: pixel::overPremultipliedRow(dst, src, count); break;
    case BlendKind::Generic:
        for (int i = 0; i < count; ++i)
            dst[i] = pixel::blendGeneric(src[i], dst[i], blend);
        break;
    }
}

// Blends one colour over a run, weakened by `coverage` (0 to 255) for soft edges. How coverage is
// applied depends on what the blend lets it be folded into.
void SoftwareRenderer::fillRow(uint32_t* dst, int count, uint32_t color, BlendFunc blend, uint32_t coverage) {
    if (count <= 0 || coverage == 0) return;
    switch (pixel::classify(blend)) {
    case BlendKind::Over: {
        // With straight alpha, scaling the alpha alone is enough: alpha 200 at coverage 128
        // becomes 100. The colour channels must stay as they are, since the blend multiplies them
        // by alpha.
        uint32_t a = pixel::div255((color >> 24) * coverage);
        pixel::fillOverRow(dst, count, (color & 0x00FFFFFFu) | (a << 24));
        return;
    }
    case BlendKind::OverPremultiplied: {
        // Premultiplied colour already contains its alpha, so all four channels shrink together;
        // scaling alpha alone would leave the edge too bright.
        uint32_t c = coverage >= 255 ? color
                                     : pixel::scaleLanes(color & pixel::kLanes, coverage) |
                                           (pixel::scaleLanes((color >> 8) & pixel::kLanes, coverage) << 8);
        for (int i = 0; i < count; ++i)
            dst[i] = pixel::overPremultiplied(c, dst[i]);
        return;
    }
    case BlendKind::Generic:
        // An opaque colour without blending (a clear redrawn in a part of
        // the frame) replaces every pixel.
        if (blend == BlendFunc::DISABLE && (color >> 24) == 255 && coverage >= 255) {
            pixel::setRow(dst, count, color);
            return;
        }
        // Coverage cannot be folded into a source colour for arbitrary factors, so the blend is
        // worked out at full strength and the old pixel is moved towards it by `coverage`.
        if (!readsDestinationAlpha(blend.src) && !readsDestinationAlpha(blend.dst)) {
            const ConstantBlend& table = constantBlend(color, blend);
            for (int i = 0; i < count; ++i)
                dst[i] = pixel::lerp(dst[i], table.over(dst[i]), coverage);
            return;
        }
        for (int i = 0; i < count; ++i)
            dst[i] = pixel::lerp(dst[i], pixel::blendGeneric(color, dst[i], blend), coverage);
        return;
    }
}

// The corners are cut to the clip here, so a fill that is put off keeps the clip of this call even
// if the clip changes before it is painted.
void SoftwareRenderer::fillRect(Vec2 cornerA, Vec2 cornerB, Color4B color, BlendFunc blend) {
    if (!finite(cornerA) || !finite(cornerB)) return;
    Box box = coveredPixels(cornerA, cornerB);
    if (box.empty()) return;
    uint32_t packed = packColor(color);
    // An opaque fill over all of the waiting clear takes its place (it gives
    // its colour to every pixel), and waits as the clear did: a backdrop
    // under a full-screen background is never drawn. Deferred, any opaque
    // fill waits so (the clear of a changed box under the picture that
    // covers it, a black screen under a picture fading in).
    if (color.a == 255 && (pixel::classify(blend) != BlendKind::Generic || blend == BlendFunc::DISABLE)) {
        // There is only one waiting slot. When the new fill does not cover the old one, the old
        // one has to be painted first or its uncovered part would vanish.
        const bool replacesWaiting = pending_ && box.contains(pending_->box);
        if (replacesWaiting || deferFills_) {
            if (!replacesWaiting) flushClear();
            pending_ = {box, packed};
            return;
        }
    }
    flushClear();
    for (int y = box.y0; y < box.y1; ++y)
        fillRow(target_->row(y) + box.x0, box.x1 - box.x0, packed, blend, 255);
}

void SoftwareRenderer::fillEllipse(Vec2 center, float radiusX, float radiusY, Color4B color,
                                   BlendFunc blend) {
    // Edge pixels mix with what is already there, so the waiting fill has to be in the target
    // first.
    flushClear();
    if (!(radiusX > 0) || !(radiusY > 0) || !finite(center) || !std::isfinite(radiusX) ||
        !std::isfinite(radiusY))
        return;
    Box box = coveredPixels({center.x - radiusX - 1, center.y - radiusY - 1},
                            {center.x + radiusX + 1, center.y + radiusY + 1});
    if (box.empty()) return;
    uint32_t packed = packColor(color);
    // Distance to the edge in pixels, measured along the smaller radius.
    float r = std::min(radiusX, radiusY);
    // Bounds of the soft edge in units of the radius, half a pixel to either side: a radius of 10
    // gives 1.05 and 0.95. At a radius of half a pixel or less `inner` is 0 and no row has a solid
    // part.
    float outer = 1 + 0.5f / r, inner = std::max(0.0f, 1 - 0.5f / r);
    for (int y = box.y0; y < box.y1; ++y) {
        float ny = (static_cast<float>(y) + 0.5f - center.y) / radiusY;
        float ny2 = ny * ny;
        // Beyond the soft edge, and the square root below would get a negative argument.
        if (ny2 >= outer * outer) continue;
        float outerHalf = std::sqrt(outer * outer - ny2) * radiusX;
        // -1 marks a row without fully covered pixels; i0 and i1 then both become x1, and the
        // whole row goes through edgePixel.
        float innerHalf = ny2 < inner * inner ? std::sqrt(inner * inner - ny2) * radiusX : -1;
        int x0 = std::max(box.x0, pixelEdge(center.x - outerHalf));
        int x1 = std::min(box.x1, pixelEdge(center.x + outerHalf));
        int i0 = innerHalf >= 0 ? std::clamp(pixelEdge(center.x - innerHalf), x0, x1) : x1;
        int i1 = innerHalf >= 0 ? std::clamp(pixelEdge(center.x + innerHalf), i0, x1) : x1;
        uint32_t* row = target_->row(y);
        auto edgePixel = [&](int x) {
            float nx = (static_cast<float>(x) + 0.5f - center.x) / radiusX;
            // A pixel centre exactly on the outline gets half coverage, 128 of 255. With a radius
            // of 10, a centre at 1.01 radii is 0.1 pixel outside and gets 0.4, that is 102.
            float distance = (std::sqrt(nx * nx + ny2) - 1) * r;
            float cover = std::clamp(0.5f - distance, 0.0f, 1.0f);
            fillRow(row + x, 1, packed, blend, static_cast<uint32_t>(std::lround(cover * 255)));
        };
        for (int x = x0; x < i0; ++x)
            edgePixel(x);
        // Fully covered pixels go as one run, with no square root per pixel.
        fillRow(row + i0, i1 - i0, packed, blend, 255);
        for (int x = std::max(i1, i0); x < x1; ++x)
            edgePixel(x);
    }
}

// Takes one of three routes: unscaled pictures are copied or blended texel for texel, large scaled
// ones come from the cache and re-enter through the first route, and the rest are resampled
// directly. Calls that turn out to draw nothing return before the waiting fill is touched.
void SoftwareRenderer::drawTexture(const Texture& texture, const Rect& source, Vec2 topLeft, Vec2 bottomRight,
                                   Color4B modulate, BlendFunc blend, bool linearFilter) {
    const Image& image = texture.image();
    if (image.empty() || modulate.a == 0 || !finite(topLeft) || !finite(bottomRight)) return;
    // A picture without a visible pixel, weighted by its alpha, leaves the
    // target as it is (a transparent overlay scaled to the screen would
    // otherwise be resampled and blended pixel by pixel).
    if (blend.src == BlendFactor::SrcAlpha &&
        (blend.dst == BlendFactor::OneMinusSrcAlpha || blend.dst == BlendFactor::One) &&
        texture.isFullyTransparent())
        return;
    float dw = bottomRight.x - topLeft.x, dh = bottomRight.y - topLeft.y;
    // Also keeps the divisions for `du` and `dv` away from zero.
    if (std::abs(dw) < 1e-6f || std::abs(dh) < 1e-6f) return;
    // Texels that the source rectangle may use.
    int sL = std::clamp(toInt(std::floor(source.minX())), 0, image.width());
    int sR = std::clamp(toInt(std::ceil(source.maxX())), 0, image.width());
    int sT = std::clamp(toInt(std::floor(source.minY())), 0, image.height());
    int sB = std::clamp(toInt(std::ceil(source.maxY())), 0, image.height());
    if (sL >= sR || sT >= sB) return;
    BlendKind kind = pixel::classify(blend);
    // Texels with alpha 0 can be skipped only if they leave the target unchanged. Under the
    // premultiplied blend that needs a premultiplied texture, because a texel with colour but no
    // alpha would still add its colour.
    bool skipTransparent =
        kind == BlendKind::Over || (kind == BlendKind::OverPremultiplied && texture.hasPremultipliedAlpha());
    uint32_t mod = packColor(modulate);
    bool plain = mod == 0xFFFFFFFFu;
    // Texels per output pixel, negative for a mirrored picture, which therefore does not count as
    // exact below.
    float du = source.size.width / dw, dv = source.size.height / dh;
    // Texel coordinate of the centre of pixel 0.
    float u0 = source.minX() + (0.5f - topLeft.x) * du;
    float v0 = source.minY() + (0.5f - topLeft.y) * dv;

    // Pictures drawn at their own size land on whole pixels (the position is
    // rounded), so they are copied texel for texel, never resampled.
    float iuF = std::round(u0 - 0.5f), ivF = std::round(v0 - 0.5f);
    bool exact = std::abs(du - 1) < 1e-5f && std::abs(dv - 1) < 1e-5f;
    if (exact) {
        int iu = static_cast<int>(iuF), iv = static_cast<int>(ivF);
        Box clip = clipBox();
        // The texel range shifted into pixels and cut to the clip; pixel x then reads texel x +
        // iu, inside the image.
        int x0 = std::max(clip.x0, sL - iu), x1 = std::min(clip.x1, sR - iu);
        int y0 = std::max(clip.y0, sT - iv), y1 = std::min(clip.y1, sB - iv);
        if (x0 >= x1 || y0 >= y1) return;
        bool copy = plain && kind == BlendKind::Over && texture.isOpaque();
        std::optional<uint32_t> under;
        if (copy)
            replacePixels({x0, y0, x1, y1});
        else
            under = fillAround({x0, y0, x1, y1});
        // Opaque runs are copied when blending would give the source anyway.
        bool copyOpaqueRuns = plain && (kind == BlendKind::Over || kind == BlendKind::OverPremultiplied);
        const auto* spans = skipTransparent ? &texture.rowSpans() : nullptr;
        for (int y = y0; y < y1; ++y) {
            // Has to come before the span test: a row without visible texels is skipped below but
            // still needs the colour of the waiting fill.
            if (under) pixel::setRow(target_->row(y) + x0, x1 - x0, *under);
            int ty = y + iv;
            int a = x0, b = x1;
            if (spans) {
                const auto& span = (*spans)[static_cast<size_t>(ty)];
                a = std::max(a, span.first - iu);
                b = std::min(b, span.last - iu);
                if (a >= b) continue;
            }
            const uint32_t* src = image.row(ty) + (a + iu);
            uint32_t* dst = target_->row(y) + a;
            int n = b - a;
            if (copy) {
                std::memcpy(dst, src, static_cast<size_t>(n) * 4);
            } else if (copyOpaqueRuns && spans) {
                const auto& span = (*spans)[static_cast<size_t>(ty)];
                // Splits the row into a blended start, a copied middle and a blended end. With
                // pixels 10 to 29, iu = -10 and opaque texels 5 to 14, these are 5, 10 and 5
                // pixels. The clamps make the middle empty when no opaque texel is in view.
                int o0 = std::clamp(span.opaqueFirst - iu, a, b),
                    o1 = std::clamp(span.opaqueLast - iu, o0, b);
                blendRow(dst, src, o0 - a, blend);
                std::memcpy(dst + (o0 - a), src + (o0 - a), static_cast<size_t>(o1 - o0) * 4);
                blendRow(dst + (o1 - a), src + (o1 - a), b - o1, blend);
            } else if (plain) {
                blendRow(dst, src, n, blend);
            } else {
                // Modulated in a scratch row, since the texture's own pixels must stay unchanged.
                line_.resize(static_cast<size_t>(n));
                pixel::modulateRow(line_.data(), src, n, mod);
                blendRow(dst, line_.data(), n, blend);
            }
        }
        return;
    }

    Sampling sampling{sL, sR, sT, sB, u0, du, v0, dv, linearFilter};
    // A large picture drawn the same way frame after frame (a scaled
    // background) is resampled once and then copied.
    Box whole = coveredPixels(topLeft, bottomRight, false);
    // Measured without the clip, so the cached picture does not depend on it; the clip is applied
    // when the picture is copied. The 64-bit cast keeps the product from overflowing.
    if (!whole.empty() &&
        static_cast<int64_t>(whole.x1 - whole.x0) * (whole.y1 - whole.y0) >= kResampleCacheMinPixels) {
        if (const Texture* cached = resampled(texture, source, topLeft, bottomRight, sampling, whole)) {
            // The cached picture is drawn at its own size on whole pixels, so this call takes the
            // exact route and does not recurse further. Tint and blend are applied here, which is
            // why the cache key leaves them out.
            drawTexture(
                *cached,
                Rect(0, 0, static_cast<float>(whole.x1 - whole.x0), static_cast<float>(whole.y1 - whole.y0)),
                {static_cast<float>(whole.x0), static_cast<float>(whole.y0)},
                {static_cast<float>(whole.x1), static_cast<float>(whole.y1)}, modulate, blend, false);
            return;
        }
    }
    Box box = coveredPixels(topLeft, bottomRight);
    if (box.empty()) return;
    // Filtered opaque texels are opaque: every pixel of the box is replaced.
    std::optional<uint32_t> under;
    if (plain && kind == BlendKind::Over && texture.isOpaque())
        replacePixels(box);
    else
        under = fillAround(box);
    resampleRows(image, sampling, box, [&](int y, const uint32_t* row) {
        const uint32_t* src = row;
        int n = box.x1 - box.x0;
        if (under) pixel::setRow(target_->row(y) + box.x0, n, *under);
        if (!plain) {
            // A second buffer is needed because `row` points into line_, which resampleRows is
            // still using.
            modulated_.resize(static_cast<size_t>(n));
            pixel::modulateRow(modulated_.data(), row, n, mod);
            src = modulated_.data();
        }
        blendRow(target_->row(y) + box.x0, src, n, blend);
    });
}

// Hands the rows of `box` to `sink` from top to bottom. `box` must not be empty. The row passed on
// is line_ itself, overwritten for the next row, so the sink has to use it at once and must not
// resize line_.
void SoftwareRenderer::resampleRows(const Image& image, const Sampling& s, Box box,
                                    const std::function<void(int, const uint32_t*)>& sink) {
    int n = box.x1 - box.x0;
    line_.resize(static_cast<size_t>(n));
    if (!s.linear) {
        std::vector<int> columns(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Counted from pixel 0 of the target rather than from the box, so a clip that cuts the
            // box does not shift which texels are picked.
            float u = s.u0 + static_cast<float>(box.x0 + i) * s.du;
            columns[static_cast<size_t>(i)] = std::clamp(toInt(std::floor(u)), s.sL, s.sR - 1);
        }
        for (int y = box.y0; y < box.y1; ++y) {
            float v = s.v0 + static_cast<float>(y) * s.dv;
            const uint32_t* src = image.row(std::clamp(toInt(std::floor(v)), s.sT, s.sB - 1));
            for (int i = 0; i < n; ++i)
                line_[static_cast<size_t>(i)] = src[columns[static_cast<size_t>(i)]];
            sink(y, line_.data());
        }
        return;
    }
    std::vector<pixel::BilinearTap> columns(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Texel centres lie at half coordinates, hence the 0.5. At two texels per pixel, a
        // coordinate of 1.0 becomes 0.5: texels 0 and 1 with weight 128 each.
        float u = s.u0 + static_cast<float>(box.x0 + i) * s.du - 0.5f;
        float fl = std::floor(u);
        int c = toInt(fl);
        // Clamped to the source rectangle, not the image, so filtering does not pull in
        // neighbouring texels; at the border both taps may name the same texel.
        columns[static_cast<size_t>(i)] = {std::clamp(c, s.sL, s.sR - 1), std::clamp(c + 1, s.sL, s.sR - 1),
                                           static_cast<uint32_t>((u - fl) * 256)};
    }
    // Stretches of output pixels that halve the picture with one weight (a
    // picture at the design size in a window of half that size) take the
    // faster row function; the rest, and the clamped edges, the general one.
    struct Stretch {
        int first, last; // output pixels [first, last)
        bool halving;
    };
    std::vector<Stretch> stretches;
    // True if pixels i and i + 1 both read two adjacent texels, two texels apart and with equal
    // weight, as in (0, 1) then (2, 3). Reads the tap after i, so the caller checks that there is
    // one.
    auto halves = [&](int i) {
        const auto& t = columns[static_cast<size_t>(i)];
        const auto& next = columns[static_cast<size_t>(i) + 1];
        return t.b == t.a + 1 && next.b == next.a + 1 && next.a == t.a + 2 && next.f == t.f;
    };
    for (int i = 0; i < n;) {
        int end = i;
        while (end + 1 < n && halves(end))
            ++end;
        // A shorter run gives only its first pixel to the general function, and the search resumes
        // at the next one.
        if (end + 1 - i >= kMinHalvingRun) {
            stretches.push_back({i, end + 1, true});
            i = end + 1;
            continue;
        }
        // Neighbouring general pixels grow one stretch. Together the stretches cover the row
        // without gaps, which matters because line_ still holds the previous row.
        if (!stretches.empty() && !stretches.back().halving && stretches.back().last == i)
            stretches.back().last = i + 1;
        else
            stretches.push_back({i, i + 1, false});
        ++i;
    }
    for (int y = box.y0; y < box.y1; ++y) {
        float v = s.v0 + static_cast<float>(y) * s.dv - 0.5f;
        float fl = std::floor(v);
        int r = toInt(fl);
        const uint32_t* top = image.row(std::clamp(r, s.sT, s.sB - 1));
        const uint32_t* bottom = image.row(std::clamp(r + 1, s.sT, s.sB - 1));
        auto fy = static_cast<uint32_t>((v - fl) * 256);
        for (const auto& stretch : stretches) {
            // The first tap stands for the whole stretch: the halving function derives the others
            // by steps of two texels, the general one reads on through the array.
            const auto& tap = columns[static_cast<size_t>(stretch.first)];
            if (stretch.halving)
                pixel::bilinearHalfRow(line_.data() + stretch.first, top, bottom, tap.a, tap.f,
                                       stretch.last - stretch.first, fy);
            else
                pixel::bilinearRow(line_.data() + stretch.first, top, bottom, &tap,
                                   stretch.last - stretch.first, fy);
        }
        sink(y, line_.data());
    }
}

// Returns the finished picture for this draw, or null if it should be resampled directly this
// time. The cache owns the picture, and a later call may evict it, so the pointer is for immediate
// use.
const Texture* SoftwareRenderer::resampled(const Texture& texture, const Rect& source, Vec2 topLeft,
                                           Vec2 bottomRight, const Sampling& sampling, Box whole) {
    // The version makes a changed texture miss. The target size belongs to the key because `whole`
    // is cut to the target.
    ResampleKey key{texture.id(), texture.version(), source,        topLeft,
                    bottomRight,  sampling.linear,   targetWidth(), targetHeight()};
    ++useClock_;
    for (auto& entry : resampleCache_) {
        if (entry.key == key) {
            entry.lastUse = useClock_;
            return entry.pixels.get();
        }
    }
    // Only a draw seen twice in a row is worth keeping (a moving picture
    // would fill the cache with frames never drawn again).
    auto seen = std::find(recentMisses_.begin(), recentMisses_.end(), key);
    if (seen == recentMisses_.end()) {
        recentMisses_.push_back(key);
        // The oldest miss goes first, so a draw counts as repeated while its key is still among
        // the latest misses, even with other draws in between.
        if (recentMisses_.size() > kResampleCacheEntries * 2) recentMisses_.erase(recentMisses_.begin());
        return nullptr;
    }
    recentMisses_.erase(seen);
    Image pixels(whole.x1 - whole.x0, whole.y1 - whole.y0);
    // The picture starts at the top-left of `whole`, hence the shift in y.
    resampleRows(texture.image(), sampling, whole, [&](int y, const uint32_t* row) {
        std::memcpy(pixels.row(y - whole.y0), row, static_cast<size_t>(whole.x1 - whole.x0) * 4);
    });
    auto made = Texture::create(std::move(pixels));
    // Without this flag the copy could be blended differently from the original, as drawTexture
    // decides by it whether transparent texels may be skipped.
    made->setPremultipliedAlpha(texture.hasPremultipliedAlpha());
    const int64_t size = static_cast<int64_t>(whole.x1 - whole.x0) * (whole.y1 - whole.y0);
    // At most as many pixels as four whole frames, the least recently used
    // going first.
    const int64_t budget = kResampleCacheFrames * targetWidth() * static_cast<int64_t>(targetHeight());
    // Evicts until both the entry count and the pixel total leave room. The loop also stops at an
    // empty cache, so the new picture is kept in any case.
    while (!resampleCache_.empty() &&
           (resampleCache_.size() >= kResampleCacheEntries || resampledPixels_ + size > budget)) {
        auto oldest = std::min_element(resampleCache_.begin(), resampleCache_.end(),
                                       [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; });
        // resampledPixels_ has to stay the sum of the entries' sizes, and the size must be read
        // before the entry is erased.
        resampledPixels_ -= oldest->size;
        resampleCache_.erase(oldest);
    }
    resampleCache_.push_back({key, made, useClock_, size});
    resampledPixels_ += size;
    // Stays valid after `made` goes out of scope because the cache entry shares ownership.
    return made.get();
}

} // namespace engine
