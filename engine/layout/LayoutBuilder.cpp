/*
 * Turns a layout description into a tree of live nodes and a timeline that animates them. build
 * creates the nodes recursively from the root, each by its kind and then with the properties
 * common to all, and files named ones in byName_. The timeline comes second because its tracks
 * find their nodes there. Both steps load pictures through texture, which gathers the missing ones
 * with their place in the description and may supply a placeholder.
 */
#include "engine/layout/LayoutBuilder.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {

using Desc = LayoutDescription;

LayoutBuilder::LayoutBuilder(std::string fileName, PlaceholderMaker placeholder)
    : fileName_(std::move(fileName)), placeholder_(std::move(placeholder)) {}

// An empty file name means that no picture was asked for, so it gives null without a report. A
// file that exists but cannot be loaded is reported like a missing one. The hint is only passed on
// to the placeholder maker.
TexturePtr LayoutBuilder::texture(const std::string& file, const std::string& pointer, Size hint) {
    if (file.empty()) return nullptr;
    // Looked up first so that a missing picture is reported once, here, with its place.
    if (!FileUtils::instance().fullPathForFilename(file).empty())
        if (auto t = TextureCache::instance().addImage(file)) return t;
    missing_.push_back(pointer + ": " + file);
    logWarning(fileName_ + ": " + pointer + ": picture \"" + file + "\" not found");
    return placeholder_ ? placeholder_(hint) : nullptr;
}

// Applies what is particular to the kind; node() then sets the common properties, so those
// override anything set here.
std::shared_ptr<Node> LayoutBuilder::create(const Desc::NodeDesc& d) {
    Size hint = d.size.value_or(Size());
    switch (d.kind) {
    case Desc::Kind::Node: return Node::create();
    case Desc::Kind::Layer: {
        // A layer without a size covers the design resolution.
        Size s = d.size.value_or(Director::instance().getDesignResolutionSize());
        auto layer = ColorLayer::create(Color4B(d.color, d.opacity), s.width, s.height);
        // Only a default: an anchor in the description is applied later by node().
        layer->setAnchorPoint({0, 0});
        return layer;
    }
    case Desc::Kind::Sprite: {
        auto sprite = Sprite::create();
        if (auto t = texture(d.texture, d.pointer + "/texture", hint)) sprite->setTexture(t);
        // A texture rectangle needs a texture, which may also be the placeholder.
        if (d.textureRect && sprite->getTexture()) sprite->setTextureRect(*d.textureRect);
        // The described size is used only when there is no texture at all; otherwise it has served
        // just as the placeholder's hint.
        if (!sprite->getTexture() && d.size) sprite->setContentSize(*d.size);
        sprite->setFlippedX(d.flipX);
        sprite->setFlippedY(d.flipY);
        if (d.additive) sprite->setBlendFunc(BlendFunc::ADDITIVE);
        return sprite;
    }
    case Desc::Kind::ImageView: {
        auto view = ui::ImageView::create();
        if (d.capInsets) view->setCapInsets(*d.capInsets);
        view->setTexture(texture(d.texture, d.pointer + "/texture", hint));
        return view;
    }
    case Desc::Kind::Button: {
        auto button = ui::Button::create();
        if (d.capInsets) button->setCapInsets(*d.capInsets);
        button->setTextureNormal(texture(d.texture, d.pointer + "/normal", hint));
        // Pressed and disabled pictures are optional: an empty name passes null and reports
        // nothing.
        button->setTexturePressed(texture(d.pressed, d.pointer + "/pressed", hint));
        button->setTextureDisabled(texture(d.disabled, d.pointer + "/disabled", hint));
        return button;
    }
    case Desc::Kind::Text: {
        auto text = ui::Text::create();
        text->setFontName(d.font);
        text->setFontSize(d.fontSize);
        text->setTextColor(d.textColor);
        text->setTextHorizontalAlignment(d.align);
        text->setTextVerticalAlignment(d.verticalAlign);
        if (d.outlineColor) text->enableOutline(*d.outlineColor, d.outlineWidth);
        if (d.size) text->setTextAreaSize(*d.size);
        text->setString(d.text);
        return text;
    }
    case Desc::Kind::ScrollView: {
        auto view = ui::ScrollView::create();
        // Anything but vertical or horizontal scrolls both ways.
        view->setDirection(d.direction == Desc::Direction::Vertical ? ui::ScrollView::Direction::Vertical
                           : d.direction == Desc::Direction::Horizontal
                               ? ui::ScrollView::Direction::Horizontal
                               : ui::ScrollView::Direction::Both);
        view->setBounceable(d.bounce);
        view->setClippingEnabled(d.clip);
        return view;
    }
    case Desc::Kind::PageView: {
        auto view = ui::PageView::create();
        view->setCustomScrollThreshold(d.threshold);
        view->setDragEnabled(d.dragEnabled);
        return view;
    }
    case Desc::Kind::Slider: {
        auto slider = ui::Slider::create();
        slider->setBarTexture(texture(d.texture, d.pointer + "/bar", hint));
        slider->setProgressBarTexture(texture(d.progress, d.pointer + "/progress", hint));
        // The described size is that of the whole slider, so it is not used as a hint for the
        // ball.
        slider->setBallTexture(texture(d.ball, d.pointer + "/ball", {}));
        slider->setPercent(d.percent);
        return slider;
    }
    }
    // Reached only by a kind that has no case above, which becomes a plain node.
    return Node::create();
}

// Builds one node and, by recursion, everything below it. The order matters: size comes before the
// scroll content that may depend on it, and pages come before the page index.
std::shared_ptr<Node> LayoutBuilder::node(const Desc::NodeDesc& d) {
    auto n = create(d);
    n->setName(d.name);
    n->setTag(d.tag);
    if (d.anchor) n->setAnchorPoint(*d.anchor);
    bool sizedByKind =
        d.kind == Desc::Kind::Sprite || d.kind == Desc::Kind::Layer || d.kind == Desc::Kind::Text;
    if (d.size && !sizedByKind) n->setContentSize(*d.size);
    n->setPosition(d.position);
    n->setScale(d.scaleX, d.scaleY);
    // A layer got its colour and opacity together when it was created.
    if (d.kind != Desc::Kind::Layer) {
        n->setOpacity(d.opacity);
        n->setColor(d.color);
    }
    n->setVisible(d.visible);
    n->setCascadeOpacityEnabled(d.cascadeOpacity);
    if (auto* w = dynamic_cast<ui::Widget*>(n.get())) {
        // Optional settings are applied only when given, so the widget otherwise keeps the default
        // of its kind.
        if (d.touchEnabled) w->setTouchEnabled(*d.touchEnabled);
        w->setEnabled(d.enabled);
        w->setBright(d.bright);
        w->setHighlighted(d.highlighted);
        if (d.swallowTouches) w->setSwallowTouches(*d.swallowTouches);
    }
    // emplace keeps the first node of a name. Parents are entered before their pages and children,
    // so with duplicates the outer or earlier node is the one that tracks animate.
    if (!d.name.empty()) byName_.emplace(d.name, n);

    if (auto* pages = dynamic_cast<ui::PageView*>(n.get())) {
        for (const auto& page : d.pages)
            pages->addPage(node(page));
        pages->setCurrentPageIndex(d.currentPage);
    }
    auto* scroll = dynamic_cast<ui::ScrollView*>(n.get());
    // Without an inner size the content is as large as the view.
    if (scroll) scroll->setInnerContainerSize(d.innerSize.value_or(scroll->getViewSize()));
    // Children of a scroll view go into its container, so that they move with the content.
    Node* parent = scroll ? scroll->getContainer() : n.get();
    for (const auto& child : d.children)
        parent->addChild(node(child), child.z);
    // A designed scroll view opens at the top of its content.
    if (scroll) scroll->setContentOffset({0, scroll->minContainerOffset().y});
    return n;
}

std::shared_ptr<Timeline> LayoutBuilder::timeline(const Desc::TimelineDesc& desc,
                                                  const std::shared_ptr<Node>& root) {
    std::vector<Timeline::Track> tracks;
    for (const auto& t : desc.tracks) {
        Timeline::Track track;
        auto found = byName_.find(t.node);
        // A track whose name matches no node is still kept, with its node left unset.
        if (found != byName_.end()) track.node = found->second;
        // The cast relies on both Property enums giving the same values to the same properties; a
        // change to one must be made in the other.
        track.property = static_cast<Timeline::Property>(t.property);
        for (size_t i = 0; i < t.keyframes.size(); ++i) {
            const auto& k = t.keyframes[i];
            Timeline::Keyframe key;
            key.frame = k.frame;
            key.vec = k.vec;
            key.opacity = k.opacity;
            key.visible = k.visible;
            key.tween = k.tween;
            if (t.property == Desc::Property::Texture) {
                // A placeholder for a keyframe takes the current size of the node it will be shown
                // on.
                Size hint = found != byName_.end() ? found->second->getContentSize() : Size();
                // The place names the keyframe by its index from 0, so the third one of a track
                // ends in "/keyframes/2/value".
                key.texture =
                    texture(k.texture, t.pointer + "/keyframes/" + std::to_string(i) + "/value", hint);
            }
            track.keyframes.push_back(std::move(key));
        }
        tracks.push_back(std::move(track));
    }
    std::vector<Timeline::Animation> animations;
    for (const auto& a : desc.animations)
        animations.push_back({a.name, a.from, a.to});
    return std::make_shared<Timeline>(root, desc.endFrame, std::move(tracks), std::move(animations));
}

LoadedLayout LayoutBuilder::build(const LayoutDescription& layout) {
    // Cleared so that a builder used again does not find nodes or report pictures of the previous
    // layout.
    byName_.clear();
    missing_.clear();
    LoadedLayout out;
    out.root = node(layout.root);
    out.timeline = timeline(layout.timeline, out.root);
    // Taken only after the timeline is built, since its keyframes can add missing pictures too.
    out.missingTextures = std::move(missing_);
    out.error.file = fileName_;
    return out;
}

} // namespace engine
