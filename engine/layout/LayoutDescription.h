#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/render/TextAlignment.h"

namespace engine {

// A layout file as read, before any node exists: what the parser checked and
// the builder turns into nodes. `pointer` fields hold the JSON pointer of the
// part they came from, for messages. The format is in docs/layout-format.md.
struct LayoutDescription {
    enum class Kind { Node, Sprite, ImageView, Button, Text, ScrollView, PageView, Layer, Slider };
    enum class Direction { Vertical, Horizontal, Both };
    enum class Property { Position, Scale, Opacity, Visible, Texture };

    struct NodeDesc {
        Kind kind = Kind::Node;
        std::string pointer;
        std::string name;
        int tag = -1;
        Vec2 position;
        std::optional<Vec2> anchor;
        std::optional<Size> size;
        float scaleX = 1;
        float scaleY = 1;
        uint8_t opacity = 255;
        Color3B color = Color3B::WHITE;
        bool visible = true;
        int z = 0;
        bool cascadeOpacity = true;

        // Pictures: sprite and image view ("texture"), button ("normal",
        // "pressed", "disabled"), slider ("bar", "progress", "ball").
        std::string texture;
        std::string pressed;
        std::string disabled;
        std::string ball;
        std::string progress;
        std::optional<Rect> textureRect;
        std::optional<Rect> capInsets;
        bool flipX = false;
        bool flipY = false;
        bool additive = false;

        // Widgets.
        std::optional<bool> touchEnabled;
        bool enabled = true;
        bool bright = true;
        bool highlighted = false;
        std::optional<bool> swallowTouches;

        // Text.
        std::string text;
        std::string font;
        float fontSize = 24;
        Color4B textColor = Color4B::WHITE;
        TextHAlignment align = TextHAlignment::Left;
        TextVAlignment verticalAlign = TextVAlignment::Top;
        std::optional<Color4B> outlineColor;
        int outlineWidth = 0;

        // Scroll view.
        std::optional<Size> innerSize;
        Direction direction = Direction::Vertical;
        bool bounce = false;
        bool clip = true;

        // Page view.
        std::vector<NodeDesc> pages;
        float threshold = 0.5f;
        bool dragEnabled = true;
        int currentPage = 0;

        // Slider.
        int percent = 0;

        std::vector<NodeDesc> children;
    };

    struct Keyframe {
        int frame = 0;
        Vec2 vec;        // position, scale
        int opacity = 0; // opacity
        bool visible = true;
        std::string texture;
        bool tween = true; // false: hold the value until the next keyframe
    };

    struct Track {
        std::string pointer;
        std::string node;
        Property property = Property::Position;
        std::vector<Keyframe> keyframes;
    };

    struct Animation {
        std::string name;
        int from = 0;
        int to = 0;
    };

    struct TimelineDesc {
        int endFrame = 0;
        std::vector<Track> tracks;
        std::vector<Animation> animations;
    };

    int version = 1;
    NodeDesc root;
    TimelineDesc timeline;
};

} // namespace engine
