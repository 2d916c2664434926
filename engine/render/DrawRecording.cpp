/*
 * Records a frame's drawing calls as commands, to be replayed on a Renderer later, in whole or for
 * one area. start empties the recording; each drawing call then stores its arguments with the
 * pixels it may touch (bounds) and, where known, those it surely hides (covers). The clip stack
 * kept while recording limits both. replay uses them to leave out commands, and damageSince
 * compares two recordings to find the boxes that need redrawing.
 */
#include "engine/render/DrawRecording.h"

#include <algorithm>
#include <cmath>

#include "engine/render/PixelOps.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
using pixel::finite;
using pixel::pixelEdge;
using pixel::toInt;

// Sorting the corners first gives a mirrored shape, whose corners come in swapped, a proper box
// too.
PixelBox pixelsOf(Vec2 a, Vec2 b) {
    return {pixelEdge(std::min(a.x, b.x)), pixelEdge(std::min(a.y, b.y)), pixelEdge(std::max(a.x, b.x)),
            pixelEdge(std::max(a.y, b.y))};
}

// A negative amount shrinks: (10, 10, 20, 20) by -1 is (11, 11, 19, 19).
PixelBox grown(PixelBox box, int by) {
    return {box.x0 - by, box.y0 - by, box.x1 + by, box.y1 + by};
}

bool onWholePixels(Vec2 a, Vec2 b) {
    return a.x == std::floor(a.x) && a.y == std::floor(a.y) && b.x == std::floor(b.x) &&
           b.y == std::floor(b.y);
}

// What a shape surely covers: its pixels when its corners sit on pixel
// edges, else a pixel less on every side (a picture at its own size snaps
// its position to whole pixels).
PixelBox surelyCovered(Vec2 a, Vec2 b, PixelBox shape) {
    return onWholePixels(a, b) ? shape : grown(shape, -1);
}

// Blends whose result is the source wherever the source is opaque.
bool replacesWhenOpaque(BlendFunc blend) {
    // At full source alpha these three weigh the source by 1 and the target by 0. ADDITIVE still
    // adds the target, so it hides nothing.
    return blend == BlendFunc::ALPHA_NON_PREMULTIPLIED || blend == BlendFunc::ALPHA_PREMULTIPLIED ||
           blend == BlendFunc::DISABLE;
}
} // namespace

PixelBox PixelBox::intersect(const PixelBox& o) const {
    PixelBox r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    // Boxes that do not overlap would give inverted edges; the default box stands for all such
    // results.
    return r.empty() ? PixelBox{} : r;
}

PixelBox PixelBox::unite(const PixelBox& o) const {
    // Empty boxes are left out, as their coordinates would otherwise stretch the result.
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// The texture is compared by id and version, so the same object with changed content counts as a
// different drawing. Comparing bounds also catches an equal call whose visible part was changed by
// another clip.
bool DrawRecording::Command::sameDrawing(const Command& o) const {
    return kind == o.kind && linear == o.linear && blend == o.blend && color == o.color &&
           textureId == o.textureId && textureVersion == o.textureVersion && source == o.source && a == o.a &&
           b == o.b && bounds == o.bounds && clipDepth == o.clipDepth;
}

void DrawRecording::start(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    commands_.clear();
    clips_.clear();
}

// Sets what the shapes have in common; the caller fills in the rest, and covers when the shape is
// opaque.
DrawRecording::Command& DrawRecording::add(Command::Kind kind, PixelBox shape) {
    Command& c = commands_.emplace_back();
    c.kind = kind;
    c.clipDepth = static_cast<int>(clips_.size());
    // One pixel of slack: a picture at its own size snaps to whole pixels
    // and a filtered edge may touch the pixel next to it.
    c.bounds = grown(shape, 1).intersect(clipBox());
    return c;
}

void DrawRecording::clear(Color4B color) {
    Command& c = commands_.emplace_back();
    c.kind = Command::Kind::Clear;
    c.color = color;
    // A clear reaches the whole target, whatever clips are open.
    c.bounds = whole();
    if (color.a == 255) c.covers = whole();
}

void DrawRecording::drawTexture(const Texture& texture, const Rect& source, Vec2 topLeft, Vec2 bottomRight,
                                Color4B modulate, BlendFunc blend, bool linearFilter) {
    // What the software renderer skips draws nothing anywhere.
    if (texture.empty() || modulate.a == 0 || !finite(topLeft) || !finite(bottomRight)) return;
    if (std::abs(bottomRight.x - topLeft.x) < 1e-6f || std::abs(bottomRight.y - topLeft.y) < 1e-6f) return;
    PixelBox shape = pixelsOf(topLeft, bottomRight);
    // The same slack as in add, so a picture just outside the clip that may still touch it is
    // kept.
    if (grown(shape, 1).intersect(clipBox()).empty()) return;
    Command& c = add(Command::Kind::Texture, shape);
    // Only the address is kept, so the texture must stay alive until the last replay of this
    // recording.
    c.texture = &texture;
    c.textureId = texture.id();
    c.textureVersion = texture.version();
    c.source = source;
    c.a = topLeft;
    c.b = bottomRight;
    c.color = modulate;
    c.blend = blend;
    c.linear = linearFilter;
    if (modulate.a == 255 && replacesWhenOpaque(blend) && texture.isOpaque())
        c.covers = surelyCovered(topLeft, bottomRight, shape).intersect(clipBox());
}

void DrawRecording::fillRect(Vec2 cornerA, Vec2 cornerB, Color4B color, BlendFunc blend) {
    if (!finite(cornerA) || !finite(cornerB)) return;
    if (color.a == 0 && blend == BlendFunc::ALPHA_NON_PREMULTIPLIED) return;
    PixelBox shape = pixelsOf(cornerA, cornerB);
    if (shape.empty() || shape.intersect(clipBox()).empty()) return;
    Command& c = add(Command::Kind::Rect, shape);
    c.a = cornerA;
    c.b = cornerB;
    c.color = color;
    c.blend = blend;
    if (color.a == 255 && replacesWhenOpaque(blend))
        c.covers = surelyCovered(cornerA, cornerB, shape).intersect(clipBox());
}

void DrawRecording::fillEllipse(Vec2 center, float radiusX, float radiusY, Color4B color, BlendFunc blend) {
    // Written as a negation so that a NaN radius is refused along with zero and negative ones.
    if (!(radiusX > 0) || !(radiusY > 0) || !finite(center) || !std::isfinite(radiusX) ||
        !std::isfinite(radiusY))
        return;
    if (color.a == 0 && blend == BlendFunc::ALPHA_NON_PREMULTIPLIED) return;
    // One more pixel each way leaves room for the soft edge. No covers is set for an ellipse,
    // since the corners of its box stay open.
    PixelBox shape = pixelsOf({center.x - radiusX - 1, center.y - radiusY - 1},
                              {center.x + radiusX + 1, center.y + radiusY + 1});
    if (grown(shape, 1).intersect(clipBox()).empty()) return;
    Command& c = add(Command::Kind::Ellipse, shape);
    c.a = center;
    c.b = {radiusX, radiusY};
    c.color = color;
    c.blend = blend;
}

void DrawRecording::pushClip(Vec2 cornerA, Vec2 cornerB) {
    // Corners that are not finite give an empty clip, but the push is still recorded so that its
    // pop has a partner.
    PixelBox box =
        finite(cornerA) && finite(cornerB) ? pixelsOf(cornerA, cornerB).intersect(clipBox()) : PixelBox{};
    Command& c = commands_.emplace_back();
    c.kind = Command::Kind::PushClip;
    // Taken before the push here and after the removal in popClip, so both commands of a pair
    // carry the same depth; the outermost pair has 0.
    c.clipDepth = static_cast<int>(clips_.size());
    c.a = cornerA;
    c.b = cornerB;
    c.bounds = box;
    clips_.push_back(box);
}

void DrawRecording::popClip() {
    // A pop without an open clip is dropped and not recorded.
    if (clips_.empty()) return;
    clips_.pop_back();
    Command& c = commands_.emplace_back();
    c.kind = Command::Kind::PopClip;
    c.clipDepth = static_cast<int>(clips_.size());
}

void DrawRecording::replay(Renderer& target, const PixelBox* area) const {
    const PixelBox region = area ? area->intersect(whole()) : whole();
    if (region.empty()) return;
    // Whatever lies under the last opaque cover of the region is never seen.
    size_t first = 0;
    for (size_t i = commands_.size(); i-- > 0;) {
        const Command& c = commands_[i];
        // Only a command outside all clips may be the starting point. Starting inside one would
        // skip its PushClip and leave the later PopClip unmatched.
        if (c.clipDepth == 0 && c.covers.contains(region) && !c.covers.empty()) {
            first = i;
            break;
        }
    }
    auto corner = [](int x, int y) { return Vec2{static_cast<float>(x), static_cast<float>(y)}; };
    // Confines the target to the region, because a command that merely intersects it would also
    // draw outside.
    if (area) target.pushClip(corner(region.x0, region.y0), corner(region.x1, region.y1));
    int unbalanced = 0;
    for (size_t i = first; i < commands_.size(); ++i) {
        const Command& c = commands_[i];
        using Kind = Command::Kind;
        // Clips are replayed even when they miss the region, as dropping a push would make its pop
        // close some other clip.
        if (c.kind != Kind::PushClip && c.kind != Kind::PopClip && c.kind != Kind::Clear &&
            !c.bounds.intersects(region))
            continue;
        switch (c.kind) {
        case Kind::Clear:
            if (!area)
                target.clear(c.color);
            else // the clear fills the whole target; here only the region
                target.fillRect(corner(region.x0, region.y0), corner(region.x1, region.y1), c.color,
                                BlendFunc::DISABLE);
            break;
        case Kind::Texture:
            target.drawTexture(*c.texture, c.source, c.a, c.b, c.color, c.blend, c.linear);
            break;
        case Kind::Rect: target.fillRect(c.a, c.b, c.color, c.blend); break;
        case Kind::Ellipse: target.fillEllipse(c.a, c.b.x, c.b.y, c.color, c.blend); break;
        case Kind::PushClip:
            target.pushClip(c.a, c.b);
            ++unbalanced;
            break;
        case Kind::PopClip:
            target.popClip();
            --unbalanced;
            break;
        }
    }
    // Closes clips the recording left open. This has to come before the area's own clip is popped,
    // which lies beneath them.
    for (; unbalanced > 0; --unbalanced)
        target.popClip();
    if (area) target.popClip();
    target.finish();
}

std::vector<PixelBox> DrawRecording::damageSince(const DrawRecording& previous) const {
    // After a change of size the old picture is of no use, so everything is redrawn.
    if (width_ != previous.width_ || height_ != previous.height_) return {whole()};
    const auto& was = previous.commands_;
    const auto& now = commands_;
    size_t prefix = 0;
    while (prefix < was.size() && prefix < now.size() && was[prefix].sameDrawing(now[prefix]))
        ++prefix;
    if (prefix == was.size() && prefix == now.size()) return {};
    size_t suffix = 0;
    // Stopping at the prefix keeps a command from being counted at both ends. From A B to A X B
    // the prefix is 1 and the suffix 1, which leaves only X.
    while (suffix < was.size() - prefix && suffix < now.size() - prefix &&
           was[was.size() - 1 - suffix].sameDrawing(now[now.size() - 1 - suffix]))
        ++suffix;
    std::vector<PixelBox> boxes;
    bool everything = false;
    auto touched = [&](const Command& c) {
        // A clear that is not opaque cannot be redrawn in a part alone.
        if (c.kind == Command::Kind::Clear && c.color.a != 255) everything = true;
        if (!c.bounds.empty()) boxes.push_back(c.bounds);
    };
    const size_t wasEnd = was.size() - suffix, nowEnd = now.size() - suffix;
    // Equal middle lengths mean equal totals, so index i names the same position in both lists.
    // From A B C D to A X C D only B and X are touched.
    if (wasEnd - prefix == nowEnd - prefix) {
        // The same calls in the same order but some: a pixel that none of
        // the differing calls reaches sees the same calls in both frames.
        for (size_t i = prefix; i < wasEnd; ++i) {
            if (was[i].sameDrawing(now[i])) continue;
            // The old bounds matter as much as the new: something that moved must also be erased
            // where it was.
            touched(was[i]);
            touched(now[i]);
        }
    } else {
        // With different counts the positions no longer pair up, so every command in either middle
        // part counts as changed.
        for (size_t i = prefix; i < wasEnd; ++i)
            touched(was[i]);
        for (size_t i = prefix; i < nowEnd; ++i)
            touched(now[i]);
    }
    // Decided after the loops, since a single translucent clear on either side overrides all the
    // boxes.
    if (everything) return {whole()};
    for (auto& box : boxes)
        box = box.intersect(whole());
    std::erase_if(boxes, [](const PixelBox& b) { return b.empty(); });
    return mergeBoxes(std::move(boxes));
}

std::vector<PixelBox> mergeBoxes(std::vector<PixelBox> boxes, size_t maxBoxes) {
    std::erase_if(boxes, [](const PixelBox& b) { return b.empty(); });
    // Two boxes become one when that costs little more than drawing both.
    bool merged = true;
    // Starts over after each merge, because the larger box may now reach one already passed over.
    // Every merge removes a box, so the loop ends.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < boxes.size() && !merged; ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                PixelBox u = boxes[i].unite(boxes[j]);
                // Merges boxes that are nearly touching or whose union wastes at most 1024 pixels.
                // Two 20 by 20 boxes 20 pixels apart have a union of 60 by 20, or 1200, within 400
                // + 400 + 1024. Two 100 by 100 boxes 100 apart would need 30000 against 21024 and
                // stay separate.
                if (grown(boxes[i], 8).intersects(boxes[j]) ||
                    u.area() <= boxes[i].area() + boxes[j].area() + 1024) {
                    boxes[i] = u;
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    // Zero means no limit. Above the limit a single box around everything replaces the list.
    if (maxBoxes > 0 && boxes.size() > maxBoxes) {
        PixelBox all;
        for (const auto& b : boxes)
            all = all.unite(b);
        return {all};
    }
    return boxes;
}

} // namespace engine
