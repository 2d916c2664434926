/*
 * Turns JSON text into a LayoutDescription and refuses whatever is malformed, misplaced or out of
 * range. parse() has rapidjson build a document, then a Reader walks it recursively, handing each
 * value on together with its JSON pointer, so that a failed check can throw a Fault that says
 * where it happened. The node tree has to be read before the timeline, because tracks are checked
 * against the names and kinds gathered from the nodes. Limits on depth, nodes and keyframes bound
 * the work a single file can cause.
 */
#include "engine/layout/LayoutParser.h"

#include "engine/io/FileUtils.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace engine {

namespace {

using Value = rapidjson::Value;
using Desc = LayoutDescription;

// Raised inside the parser only; parse() turns it into a LayoutError.
struct Fault {
    std::string pointer;
    std::string message;
};

// Marked noreturn so that a function with a result, such as choice(), may end in a call to this
// without a return statement after it.
[[noreturn]] void fail(const std::string& pointer, const std::string& message) {
    throw Fault{pointer, message};
}

// JSON pointers reserve '~' and '/', so the key "a/b~c" becomes "a~1b~0c". Working in one pass
// over the input keeps the '~' that was just written for a '/' from being escaped again.
std::string escapePointerToken(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

std::string at(const std::string& pointer, std::string_view key) {
    return pointer + "/" + escapePointerToken(key);
}

// Items count from 0, so the third child of the root is "/root/children/2".
std::string at(const std::string& pointer, size_t index) {
    return pointer + "/" + std::to_string(index);
}

// Quoted for messages, cut short and with control characters shown safely.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size() && i < 60; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The byte is compared as unsigned because a plain char may be signed: UTF-8 bytes from
        // 0x80 up would then be negative and count as control characters. They pass through
        // unchanged here, while a tab comes out as \x09.
        if (c < 0x20 || c == 0x7F) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > 60) out += "...";
    return out + "\"";
}

// Gives a kind in the spelling that the "kind" property uses, for messages. The names must agree
// with the choices listed in node(). The return after the switch covers a value outside the
// enumerators.
const char* kindName(Desc::Kind kind) {
    switch (kind) {
    case Desc::Kind::Node: return "node";
    case Desc::Kind::Sprite: return "sprite";
    case Desc::Kind::ImageView: return "imageView";
    case Desc::Kind::Button: return "button";
    case Desc::Kind::Text: return "text";
    case Desc::Kind::ScrollView: return "scrollView";
    case Desc::Kind::PageView: return "pageView";
    case Desc::Kind::Layer: return "layer";
    case Desc::Kind::Slider: return "slider";
    }
    return "node";
}

// Decides which kinds accept the widget keys in node(), such as "enabled". Plain nodes, sprites
// and layers refuse them as unknown properties.
bool isWidget(Desc::Kind kind) {
    switch (kind) {
    case Desc::Kind::ImageView:
    case Desc::Kind::Button:
    case Desc::Kind::Text:
    case Desc::Kind::ScrollView:
    case Desc::Kind::PageView:
    case Desc::Kind::Slider: return true;
    default: return false;
    }
}

// The kinds whose picture a timeline track may change. A slider also keeps its bar picture in the
// texture field but is left out, so track() refuses a texture track for it.
bool hasTexture(Desc::Kind kind) {
    return kind == Desc::Kind::Sprite || kind == Desc::Kind::ImageView || kind == Desc::Kind::Button;
}

// The keys a kind accepts beyond the common and the widget ones. They let node() read each
// property by its presence alone, since a key that belongs to another kind has been refused by
// then. A new property must be added here, or to the shared lists in node(), as well as being read
// there. The views point at string literals, so returning them leaves nothing dangling.
std::vector<std::string_view> ownKeys(Desc::Kind kind) {
    switch (kind) {
    case Desc::Kind::Node:
    case Desc::Kind::Layer: return {};
    case Desc::Kind::Sprite: return {"texture", "rect", "flipX", "flipY", "blend"};
    case Desc::Kind::ImageView: return {"texture", "capInsets"};
    case Desc::Kind::Button: return {"normal", "pressed", "disabled", "capInsets"};
    case Desc::Kind::Text:
        return {"text", "font", "fontSize", "textColor", "align", "verticalAlign", "outline"};
    case Desc::Kind::ScrollView: return {"innerSize", "direction", "bounce", "clip"};
    case Desc::Kind::PageView: return {"pages", "threshold", "dragEnabled", "currentPage"};
    case Desc::Kind::Slider: return {"bar", "progress", "ball", "percent"};
    }
    return {};
}

// Builds the description of one document and stops at the first fault. The node count and the name
// table run through the whole recursion and are not reset, so an instance serves a single read();
// a second one would go on counting and would still know the names of the first document.
class Reader {
public:
    Desc read(const Value& doc) {
        const std::string top;
        requireObject(doc, top, "the file");
        checkKeys(doc, top, {"version", "root", "timeline"}, "the file");
        Desc out;
        if (!doc.HasMember("version")) fail(top, "missing \"version\" (this format is version 1)");
        // Both bounds are 1, so any other version is refused before the node tree is looked at.
        out.version = integer(doc["version"], at(top, "version"), 1, 1);
        if (!doc.HasMember("root")) fail(top, "missing \"root\" (the node tree)");
        out.root = node(doc["root"], at(top, "root"), 0);
        if (doc.HasMember("timeline")) out.timeline = timeline(doc["timeline"], at(top, "timeline"));
        return out;
    }

private:
    static void requireObject(const Value& v, const std::string& p, const char* what) {
        if (!v.IsObject()) fail(p, std::string(what) + " must be a JSON object");
    }

    // Refuses keys outside the two lists, so that a misspelt optional property is an error instead
    // of quietly leaving its default in place. The fault points at the key itself. Callers must
    // run requireObject() first, because rapidjson allows member iteration on objects only.
    static void checkKeys(const Value& obj, const std::string& p, std::initializer_list<const char*> allowed,
                          const std::string& what, std::initializer_list<const char*> more = {}) {
        for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it) {
            std::string_view key(it->name.GetString(), it->name.GetStringLength());
            bool known = false;
            for (const char* a : allowed)
                known = known || key == a;
            for (const char* a : more)
                known = known || key == a;
            if (!known) fail(at(p, key), "unknown property " + quoted(key) + " for " + what);
        }
    }

    static double number(const Value& v, const std::string& p, double lo, double hi) {
        if (!v.IsNumber()) fail(p, "expected a number");
        double d = v.GetDouble();
        // Both ends of the range are allowed. The finite test is needed for NaN, which compares
        // false with either bound and would slip past the range tests.
        if (!std::isfinite(d) || d < lo || d > hi)
            fail(p, "number out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
        return d;
    }

    static int integer(const Value& v, const std::string& p, int lo, int hi) {
        // IsInt() goes by how the number is written and by its size: 3 passes, while 3.0 is held
        // as a double and 3000000000 does not fit an int, so both are refused.
        if (!v.IsInt()) fail(p, "expected a whole number");
        int i = v.GetInt();
        if (i < lo || i > hi)
            fail(p, "number out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
        return i;
    }

    static bool boolean(const Value& v, const std::string& p) {
        if (!v.IsBool()) fail(p, "expected true or false");
        return v.GetBool();
    }

    static std::string string(const Value& v, const std::string& p) {
        if (!v.IsString()) fail(p, "expected a string");
        std::string s(v.GetString(), v.GetStringLength());
        if (s.find('\0') != std::string::npos) fail(p, "string holds a NUL character");
        return s;
    }

    // A file name of a picture or font: relative to the search paths.
    static std::string fileName(const Value& v, const std::string& p) {
        std::string s = string(v, p);
        // As empty names are refused, an empty picture or font field in a description means that
        // its key was absent.
        if (s.empty()) fail(p, "empty file name");
        if (s.size() > 1024) fail(p, "file name too long");
        // Content names stay inside the content folders.
        if (!isSafeRelativePath(s))
            fail(p, "file name " + quoted(s) +
                        " must be relative to the content folders (no \"..\", no leading \"/\")");
        return s;
    }

    static std::vector<double> numbers(const Value& v, const std::string& p, size_t count, double lo,
                                       double hi, const char* what) {
        // A wrong type or count is reported at the array, a bad item at its own index. The
        // caller's text completes the sentence "expected ...", so it must describe the whole
        // shape.
        if (!v.IsArray() || v.Size() != count) fail(p, std::string("expected ") + what);
        std::vector<double> out;
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
            out.push_back(number(v[i], at(p, i), lo, hi));
        return out;
    }

    // The largest coordinate or extent, 1000000 in either direction. A float still holds whole
    // numbers of this size exactly, so the casts below do not shift them.
    static constexpr double kCoord = 1e6;

    static Vec2 vec2(const Value& v, const std::string& p) {
        auto n = numbers(v, p, 2, -kCoord, kCoord, "an array of two numbers [x, y]");
        return {static_cast<float>(n[0]), static_cast<float>(n[1])};
    }

    static Size size(const Value& v, const std::string& p) {
        auto n = numbers(v, p, 2, 0, kCoord, "an array of two numbers [width, height] (not negative)");
        return {static_cast<float>(n[0]), static_cast<float>(n[1])};
    }

    static Rect rect(const Value& v, const std::string& p) {
        auto n = numbers(v, p, 4, -kCoord, kCoord, "an array of four numbers [x, y, width, height]");
        // The range shared by all four numbers admits negatives for x and y, so width and height
        // need a check of their own.
        if (n[2] < 0 || n[3] < 0) fail(p, "width and height must not be negative");
        return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                static_cast<float>(n[3])};
    }

    // A single number applies to both axes: 2 gives {2, 2}, while [2, -1] sets them apart. Zero
    // and negative factors are accepted. Nodes and scale keyframes both read their values through
    // this.
    static Vec2 scale(const Value& v, const std::string& p) {
        if (v.IsNumber()) {
            float s = static_cast<float>(number(v, p, -1000, 1000));
            return {s, s};
        }
        auto n = numbers(v, p, 2, -1000, 1000, "a number or an array of two numbers [x, y]");
        return {static_cast<float>(n[0]), static_cast<float>(n[1])};
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // "#rrggbb", "#rrggbbaa" (with alpha allowed) or [r, g, b] / [r, g, b, a].
    static Color4B color(const Value& v, const std::string& p, bool withAlpha) {
        const char* expected = withAlpha ? "a colour: \"#rrggbb\", \"#rrggbbaa\", [r, g, b] or [r, g, b, a]"
                                         : "a colour: \"#rrggbb\" or [r, g, b]";
        // Alpha starts at 255, so the forms without it give an opaque colour.
        std::array<int, 4> c{0, 0, 0, 255};
        size_t count = 0;
        if (v.IsString()) {
            std::string s(v.GetString(), v.GetStringLength());
            // The length is settled before any character is looked at: it makes s[0] valid, leaves
            // an even number of digits after the '#', and limits the pairs to three or four, which
            // is what c can hold.
            if (s.size() != 7 && !(withAlpha && s.size() == 9)) fail(p, std::string("expected ") + expected);
            if (s[0] != '#') fail(p, std::string("expected ") + expected);
            // Takes two digits at a time: "#ff8000" is read at i = 1, 3 and 5 and gives 255, 8 *
            // 16 + 0 = 128, and 0.
            for (size_t i = 1; i + 1 < s.size(); i += 2) {
                int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
                if (hi < 0 || lo < 0) fail(p, "not a hexadecimal colour: " + quoted(s));
                c[count++] = hi * 16 + lo;
            }
        } else if (v.IsArray() && (v.Size() == 3 || (withAlpha && v.Size() == 4))) {
            for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
                c[count++] = integer(v[i], at(p, i), 0, 255);
        } else {
            fail(p, std::string("expected ") + expected);
        }
        return {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]),
                static_cast<uint8_t>(c[3])};
    }

    // Maps a string to the value paired with it, comparing with case. Names passed over are
    // collected on the way, so when nothing has matched the list in the message is complete.
    template <class E>
    static E choice(const Value& v, const std::string& p,
                    std::initializer_list<std::pair<const char*, E>> options) {
        std::string s = string(v, p);
        std::string list;
        for (const auto& [name, value] : options) {
            if (s == name) return value;
            list += std::string(list.empty() ? "" : ", ") + "\"" + name + "\"";
        }
        fail(p, "unknown value " + quoted(s) + " (expected one of " + list + ")");
    }

    // Reads one node and all beneath it. The kind comes first because it decides which keys are
    // allowed; then every key is checked, and only after that do the properties present replace
    // the defaults of NodeDesc. Pages are read before children, whatever their order in the file.
    Desc::NodeDesc node(const Value& v, const std::string& p, int depth) {
        // The root has depth 0, and pages and children are one deeper than their owner, so a node
        // at depth kMaxDepth is still accepted. The limit also bounds the recursion of this method
        // on the call stack.
        if (depth > LayoutParser::kMaxDepth)
            fail(p, "nodes nested too deeply (more than " + std::to_string(LayoutParser::kMaxDepth) +
                        " levels)");
        // One count covers the whole tree, pages included. It rises before the node is read, so an
        // overlong file stops at the first node past the limit.
        if (++nodeCount_ > LayoutParser::kMaxNodes)
            fail(p, "too many nodes (more than " + std::to_string(LayoutParser::kMaxNodes) + ")");
        requireObject(v, p, "a node");
        if (!v.HasMember("kind")) fail(p, "missing \"kind\" of the node");
        Desc::NodeDesc n;
        n.pointer = p;
        n.kind = choice<Desc::Kind>(v["kind"], at(p, "kind"),
                                    {{"node", Desc::Kind::Node},
                                     {"sprite", Desc::Kind::Sprite},
                                     {"imageView", Desc::Kind::ImageView},
                                     {"button", Desc::Kind::Button},
                                     {"text", Desc::Kind::Text},
                                     {"scrollView", Desc::Kind::ScrollView},
                                     {"pageView", Desc::Kind::PageView},
                                     {"layer", Desc::Kind::Layer},
                                     {"slider", Desc::Kind::Slider}});
        const std::string what = std::string("a ") + kindName(n.kind);
        std::initializer_list<const char*> common = {
            "kind",    "name",  "tag",     "position", "anchor",   "size",          "scale",
            "opacity", "color", "visible", "z",        "children", "cascadeOpacity"};
        std::initializer_list<const char*> widget = {"touchEnabled", "enabled", "bright", "highlighted",
                                                     "swallowTouches"};
        const std::vector<std::string_view> own = ownKeys(n.kind);
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
            std::string_view key(it->name.GetString(), it->name.GetStringLength());
            // Taking each entry as a string_view lets one lambda search the lists of C strings and
            // the vector of views alike, and makes the comparison go by content, not by address.
            auto in = [&](const auto& list) {
                for (std::string_view a : list)
                    if (key == a) return true;
                return false;
            };
            if (in(common) || in(own) || (isWidget(n.kind) && in(widget))) continue;
            fail(at(p, key), "unknown property " + quoted(key) + " for " + what);
        }

        auto has = [&](const char* key) { return v.HasMember(key); };
        auto get = [&](const char* key) -> const Value& { return v[key]; };
        auto ptr = [&](const char* key) { return at(p, key); };

        if (has("name")) {
            n.name = string(get("name"), ptr("name"));
            if (n.name.size() > 256) fail(ptr("name"), "name too long");
            // emplace() leaves an existing entry alone, so with two nodes named "icon" the first
            // one read decides which tracks are valid for that name. A parent is entered before
            // its pages and children, which are read further down.
            kinds_.emplace(n.name, n.kind);
        }
        if (has("tag")) n.tag = integer(get("tag"), ptr("tag"), INT32_MIN, INT32_MAX);
        if (has("position")) n.position = vec2(get("position"), ptr("position"));
        if (has("anchor")) n.anchor = vec2(get("anchor"), ptr("anchor"));
        if (has("size")) n.size = size(get("size"), ptr("size"));
        if (has("scale")) {
            Vec2 s = scale(get("scale"), ptr("scale"));
            n.scaleX = s.x;
            n.scaleY = s.y;
        }
        if (has("opacity")) n.opacity = static_cast<uint8_t>(integer(get("opacity"), ptr("opacity"), 0, 255));
        if (has("color")) n.color = color(get("color"), ptr("color"), false).rgb();
        if (has("visible")) n.visible = boolean(get("visible"), ptr("visible"));
        if (has("z")) n.z = integer(get("z"), ptr("z"), -1000000, 1000000);
        if (has("cascadeOpacity")) n.cascadeOpacity = boolean(get("cascadeOpacity"), ptr("cascadeOpacity"));

        // The main picture has a different key for each kind, "texture", "normal" for a button and
        // "bar" for a slider, but one field. The key check above lets no node carry two of these,
        // so none overwrites another.
        if (has("texture")) n.texture = fileName(get("texture"), ptr("texture"));
        if (has("normal")) n.texture = fileName(get("normal"), ptr("normal"));
        if (has("pressed")) n.pressed = fileName(get("pressed"), ptr("pressed"));
        if (has("disabled")) n.disabled = fileName(get("disabled"), ptr("disabled"));
        if (has("bar")) n.texture = fileName(get("bar"), ptr("bar"));
        if (has("progress")) n.progress = fileName(get("progress"), ptr("progress"));
        if (has("ball")) n.ball = fileName(get("ball"), ptr("ball"));
        if (has("rect")) n.textureRect = rect(get("rect"), ptr("rect"));
        if (has("capInsets")) n.capInsets = rect(get("capInsets"), ptr("capInsets"));
        if (has("flipX")) n.flipX = boolean(get("flipX"), ptr("flipX"));
        if (has("flipY")) n.flipY = boolean(get("flipY"), ptr("flipY"));
        if (has("blend"))
            n.additive = choice<bool>(get("blend"), ptr("blend"), {{"normal", false}, {"additive", true}});

        // This one and "swallowTouches" stay unset when absent, which keeps "not given" apart from
        // an explicit false. The other widget properties simply have defaults.
        if (has("touchEnabled")) n.touchEnabled = boolean(get("touchEnabled"), ptr("touchEnabled"));
        if (has("enabled")) n.enabled = boolean(get("enabled"), ptr("enabled"));
        if (has("bright")) n.bright = boolean(get("bright"), ptr("bright"));
        if (has("highlighted")) n.highlighted = boolean(get("highlighted"), ptr("highlighted"));
        if (has("swallowTouches")) n.swallowTouches = boolean(get("swallowTouches"), ptr("swallowTouches"));

        if (has("text")) {
            n.text = string(get("text"), ptr("text"));
            if (n.text.size() > 65536) fail(ptr("text"), "text too long");
        }
        if (has("font")) n.font = fileName(get("font"), ptr("font"));
        if (has("fontSize"))
            n.fontSize = static_cast<float>(number(get("fontSize"), ptr("fontSize"), 1, 1000));
        if (has("textColor")) n.textColor = color(get("textColor"), ptr("textColor"), true);
        if (has("align"))
            n.align = choice<TextHAlignment>(get("align"), ptr("align"),
                                             {{"left", TextHAlignment::Left},
                                              {"center", TextHAlignment::Center},
                                              {"right", TextHAlignment::Right}});
        if (has("verticalAlign"))
            n.verticalAlign = choice<TextVAlignment>(get("verticalAlign"), ptr("verticalAlign"),
                                                     {{"top", TextVAlignment::Top},
                                                      {"center", TextVAlignment::Center},
                                                      {"bottom", TextVAlignment::Bottom}});
        if (has("outline")) {
            const Value& o = get("outline");
            std::string op = ptr("outline");
            requireObject(o, op, "an outline");
            checkKeys(o, op, {"color", "width"}, "an outline");
            // The colour may be left out and is then opaque or not as Color4B::BLACK defines it,
            // but the width is required. The colour is set whenever the outline object is present,
            // even with a width of 0.
            n.outlineColor = o.HasMember("color") ? color(o["color"], at(op, "color"), true) : Color4B::BLACK;
            if (!o.HasMember("width")) fail(op, "missing \"width\" of the outline");
            n.outlineWidth = integer(o["width"], at(op, "width"), 0, 64);
        }

        if (has("innerSize")) n.innerSize = size(get("innerSize"), ptr("innerSize"));
        if (has("direction"))
            n.direction = choice<Desc::Direction>(get("direction"), ptr("direction"),
                                                  {{"vertical", Desc::Direction::Vertical},
                                                   {"horizontal", Desc::Direction::Horizontal},
                                                   {"both", Desc::Direction::Both}});
        if (has("bounce")) n.bounce = boolean(get("bounce"), ptr("bounce"));
        if (has("clip")) n.clip = boolean(get("clip"), ptr("clip"));

        if (has("threshold"))
            n.threshold = static_cast<float>(number(get("threshold"), ptr("threshold"), 0, 1));
        if (has("dragEnabled")) n.dragEnabled = boolean(get("dragEnabled"), ptr("dragEnabled"));
        if (has("pages")) {
            const Value& pages = get("pages");
            if (!pages.IsArray()) fail(ptr("pages"), "expected an array of nodes");
            for (rapidjson::SizeType i = 0; i < pages.Size(); ++i)
                n.pages.push_back(node(pages[i], at(ptr("pages"), i), depth + 1));
        }
        if (has("currentPage")) {
            // The highest index allowed: three pages give 0 to 2. The size becomes an int before 1
            // is taken off, so that no pages give -1, raised to 0, where the unsigned size would
            // wrap round. This relies on the pages having been read just above.
            int last = std::max(0, static_cast<int>(n.pages.size()) - 1);
            n.currentPage = integer(get("currentPage"), ptr("currentPage"), 0, last);
        }
        if (has("percent")) n.percent = integer(get("percent"), ptr("percent"), 0, 100);

        if (has("children")) {
            const Value& children = get("children");
            if (!children.IsArray()) fail(ptr("children"), "expected an array of nodes");
            for (rapidjson::SizeType i = 0; i < children.Size(); ++i)
                n.children.push_back(node(children[i], at(ptr("children"), i), depth + 1));
        }
        return n;
    }

    // Works in a fixed order: tracks, then the end frame, then animations. The end may have to
    // come from the tracks, and animation ranges are checked against it. The names that tracks
    // refer to must already be known from node().
    Desc::TimelineDesc timeline(const Value& v, const std::string& p) {
        requireObject(v, p, "the timeline");
        checkKeys(v, p, {"endFrame", "tracks", "animations"}, "the timeline");
        Desc::TimelineDesc t;
        bool explicitEnd = v.HasMember("endFrame");
        if (explicitEnd) t.endFrame = integer(v["endFrame"], at(p, "endFrame"), 0, LayoutParser::kMaxFrame);
        int lastKey = 0;
        size_t keyCount = 0;
        if (v.HasMember("tracks")) {
            const Value& tracks = v["tracks"];
            std::string tp = at(p, "tracks");
            if (!tracks.IsArray()) fail(tp, "expected an array of tracks");
            // Node name and property together identify a track: "icon" may have one track for
            // position and one for scale, but not two for position.
            std::set<std::pair<std::string, int>> seen;
            for (rapidjson::SizeType i = 0; i < tracks.Size(); ++i) {
                Desc::Track track = this->track(tracks[i], at(tp, i));
                keyCount += track.keyframes.size();
                // The total runs over all tracks and is tested after each, so reading stops with
                // the track that goes past the limit.
                if (keyCount > static_cast<size_t>(LayoutParser::kMaxKeyframes))
                    fail(at(tp, i), "too many keyframes in the timeline");
                if (!seen.emplace(track.node, static_cast<int>(track.property)).second)
                    fail(at(tp, i), "a second track for the same node and property");
                // back() is valid because track() refuses an empty keyframe list, and it is the
                // latest frame because track() also insists on rising order.
                lastKey = std::max(lastKey, track.keyframes.back().frame);
                t.tracks.push_back(std::move(track));
            }
        }
        // Without "endFrame" the latest keyframe sets the end: tracks that finish at 30 and 45
        // give 45, and no tracks give 0. Only an explicit end can therefore fail the next check.
        if (!explicitEnd) t.endFrame = lastKey;
        if (lastKey > t.endFrame)
            fail(at(p, "endFrame"), "a keyframe at frame " + std::to_string(lastKey) +
                                        " lies after endFrame " + std::to_string(t.endFrame));
        if (v.HasMember("animations")) {
            const Value& list = v["animations"];
            std::string ap = at(p, "animations");
            if (!list.IsArray()) fail(ap, "expected an array of animations");
            std::unordered_set<std::string> names;
            for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
                const Value& a = list[i];
                std::string ip = at(ap, i);
                requireObject(a, ip, "an animation");
                checkKeys(a, ip, {"name", "from", "to"}, "an animation");
                for (const char* key : {"name", "from", "to"})
                    if (!a.HasMember(key)) fail(ip, std::string("missing \"") + key + "\" of the animation");
                Desc::Animation anim;
                anim.name = string(a["name"], at(ip, "name"));
                if (anim.name.empty()) fail(at(ip, "name"), "empty animation name");
                anim.from = integer(a["from"], at(ip, "from"), 0, t.endFrame);
                // The lower bound is the start just read, so a range cannot run backwards. With an
                // end frame of 60 and "from" 20, "to" may be 20 to 60; equal ends are accepted.
                anim.to = integer(a["to"], at(ip, "to"), anim.from, t.endFrame);
                if (!names.insert(anim.name).second)
                    fail(at(ip, "name"), "a second animation named " + quoted(anim.name));
                t.animations.push_back(std::move(anim));
            }
        }
        return t;
    }

    // Reads one track. Node and property are settled before the keyframes, because the property
    // decides what type each "value" must have and which field of Keyframe receives it. The other
    // fields keep their defaults, so a reader of the track must go by its property.
    Desc::Track track(const Value& v, const std::string& p) {
        requireObject(v, p, "a track");
        checkKeys(v, p, {"node", "property", "keyframes"}, "a track");
        for (const char* key : {"node", "property", "keyframes"})
            if (!v.HasMember(key)) fail(p, std::string("missing \"") + key + "\" of the track");
        Desc::Track t;
        t.pointer = p;
        t.node = string(v["node"], at(p, "node"));
        // The table holds pages and their descendants too, so a track can refer to a named node at
        // any depth. Only the name is looked up here; the node itself does not exist yet.
        auto kind = kinds_.find(t.node);
        if (kind == kinds_.end()) fail(at(p, "node"), "no node named " + quoted(t.node) + " in the layout");
        t.property = choice<Desc::Property>(v["property"], at(p, "property"),
                                            {{"position", Desc::Property::Position},
                                             {"scale", Desc::Property::Scale},
                                             {"opacity", Desc::Property::Opacity},
                                             {"visible", Desc::Property::Visible},
                                             {"texture", Desc::Property::Texture}});
        if (t.property == Desc::Property::Texture && !hasTexture(kind->second))
            fail(at(p, "property"), "node " + quoted(t.node) + " is a " + kindName(kind->second) +
                                        ", which has no texture (sprite, imageView or button)");
        const Value& keys = v["keyframes"];
        std::string kp = at(p, "keyframes");
        if (!keys.IsArray() || keys.Empty()) fail(kp, "expected a non-empty array of keyframes");
        for (rapidjson::SizeType i = 0; i < keys.Size(); ++i) {
            const Value& k = keys[i];
            std::string ip = at(kp, i);
            requireObject(k, ip, "a keyframe");
            checkKeys(k, ip, {"frame", "value", "tween"}, "a keyframe");
            if (!k.HasMember("frame")) fail(ip, "missing \"frame\" of the keyframe");
            if (!k.HasMember("value")) fail(ip, "missing \"value\" of the keyframe");
            Desc::Keyframe key;
            key.frame = integer(k["frame"], at(ip, "frame"), 0, LayoutParser::kMaxFrame);
            // Frames must rise strictly, so 0, 10, 10 fails at the third keyframe. This gives each
            // frame at most one value per track.
            if (!t.keyframes.empty() && key.frame <= t.keyframes.back().frame)
                fail(at(ip, "frame"), "keyframes must be in increasing frame order");
            if (k.HasMember("tween")) key.tween = boolean(k["tween"], at(ip, "tween"));
            const Value& value = k["value"];
            std::string vp = at(ip, "value");
            switch (t.property) {
            case Desc::Property::Position: key.vec = vec2(value, vp); break;
            case Desc::Property::Scale: key.vec = scale(value, vp); break;
            case Desc::Property::Opacity: key.opacity = integer(value, vp, 0, 255); break;
            case Desc::Property::Visible: key.visible = boolean(value, vp); break;
            case Desc::Property::Texture: key.texture = fileName(value, vp); break;
            }
            t.keyframes.push_back(std::move(key));
        }
        return t;
    }

    int nodeCount_ = 0;
    // First node of each name, in document order (what tracks refer to).
    std::unordered_map<std::string, Desc::Kind> kinds_;
};

// Line and column (1-based, in bytes) of a byte offset.
std::pair<int, int> lineAndColumn(std::string_view text, size_t offset) {
    int line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

} // namespace

// Reports every fault of the text or its content through the result. The file name is set at the
// start, so each error carries it, whichever stage fails.
LayoutParser::Result LayoutParser::parse(std::string_view json, const std::string& fileName) {
    Result result;
    result.error.file = fileName;
    rapidjson::Document doc;
    // Iterative parsing keeps deeply nested text from using up the call stack, which matters
    // because the depth limit in node() applies only once the document exists. Comments and
    // trailing commas are accepted beyond strict JSON, and the encoding of strings is checked.
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag |
                                rapidjson::kParseTrailingCommasFlag | rapidjson::kParseValidateEncodingFlag;
    doc.Parse<kFlags>(json.data(), json.size());
    if (doc.HasParseError()) {
        auto [line, column] = lineAndColumn(json, doc.GetErrorOffset());
        result.error.line = line;
        result.error.column = column;
        result.error.message = rapidjson::GetParseError_En(doc.GetParseError());
        // Adds a hint for text that is evidently something else, such as XML starting with '<'. A
        // leading '/' gets none, as it may open a comment.
        if (!json.empty() && json[0] != '{' && json[0] != ' ' && json[0] != '\n' && json[0] != '/')
            result.error.message += " (a layout file is JSON text beginning with '{')";
        return result;
    }
    try {
        Reader reader;
        // The assignment happens only after read() has returned, so a fault leaves the layout
        // empty, and that is what callers test.
        result.layout = reader.read(doc);
    } catch (const Fault& fault) {
        // An empty pointer means the document as a whole. It is replaced by "/" because
        // LayoutError::toString() leaves out an empty pointer, and the message would then name no
        // place.
        result.error.pointer = fault.pointer.empty() ? "/" : fault.pointer;
        result.error.message = fault.message;
    }
    return result;
}

} // namespace engine
