#include "src/story/PicturePrefetch.h"

#include "engine/io/FileUtils.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/layout/LayoutParser.h"
#include "engine/render/TextureCache.h"
#include "src/story/OpcodeMap.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t kOpDrawBackground = 32;
constexpr uint8_t kOpDrawCharacter = 34;
constexpr uint8_t kOpEraseCharacter = 35;
constexpr uint8_t kOpAnimation = 36;
constexpr uint8_t kOpExpression = 38;
constexpr uint8_t kOpIf = 64;
constexpr uint8_t kOpGoto = 65;
constexpr uint8_t kOpCall = 66;
constexpr uint8_t kOpReturn = 67;
constexpr uint8_t kOpCutIn = 90;
constexpr uint8_t kOpSelect = 112;
constexpr uint8_t kOpSelect2 = 115;
constexpr uint8_t kOpMapsel = 118;
constexpr uint8_t kOpSelect3 = 125;
// Calls followed inside one way; deeper ones end it.
constexpr size_t kMaxCallDepth = 8;

int16_t readShort(std::span<const uint8_t> code, size_t at) {
    return static_cast<int16_t>(code[at] | code[at + 1] << 8);
}

int32_t readInt(std::span<const uint8_t> code, size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(code[at]) | static_cast<uint32_t>(code[at + 1]) << 8 |
                                static_cast<uint32_t>(code[at + 2]) << 16 |
                                static_cast<uint32_t>(code[at + 3]) << 24);
}

// A signed byte operand (a slot of -1 is every slot).
int readByte(std::span<const uint8_t> code, size_t at) {
    const int v = code[at];
    return v >= 128 ? v - 256 : v;
}

// Instructions after which nothing more is read: the next page (its own
// wait reads ahead for it), the end, a save or a choice's start (its items
// were read as branches).
bool endsWay(const OpcodeInfo& info) {
    const std::string_view name = info.name;
    return name == "END" || name == "PF" || name == "PF2" || name == "ENDING" || name == "SAVE" ||
           name.ends_with("_EXEC");
}

bool isChoiceItem(const OpcodeInfo& info) {
    return info.layout == OperandLayout::SelectSet || info.layout == OperandLayout::MapselSet ||
           info.layout == OperandLayout::Select3Set;
}

// Bytes of the operands at `at`; 0 when they do not fit in the code.
size_t operandBytes(const OpcodeInfo& info, std::span<const uint8_t> code, size_t at) {
    size_t size = 0;
    for (const char letter : info.operands) {
        size_t n = 0;
        switch (letter) {
        case 'b':
        case 'u': n = 1; break;
        case 's': n = 2; break;
        case 'i':
        case 't': n = 4; break;
        case 'S':
            if (at + size >= code.size()) return 0;
            n = 1 + code[at + size];
            break;
        default: return 0;
        }
        if (at + size + n > code.size()) return 0;
        size += n;
    }
    return info.operands.empty() ? 0 : size;
}

// One way through the code: where it is, who stands in the slots there and
// where its calls return to.
struct Way {
    size_t pc = 0;
    std::array<int, 3> characters{};
    std::vector<size_t> returns;
};

class Reader {
public:
    Reader(std::span<const uint8_t> code, std::vector<PicturePrefetch::Wanted>& wanted)
        : code_(code), wanted_(wanted), read_(code.size()), branchedTo_(code.size()) {}

    // Reads one instruction of `way` and moves it on; false when the way ends.
    bool step(Way& way, std::vector<Way>& branches) {
        if (way.pc >= code_.size()) return false;
        read_[way.pc] = true;
        const OpcodeInfo* info = OpcodeMap::find(code_[way.pc]);
        if (!info || endsWay(*info)) return false;
        const size_t at = way.pc + 1;
        if (isChoiceItem(*info)) return choiceItem(*info, way, at, branches);
        if (info->layout == OperandLayout::Event) return event(way, at);
        const size_t size = operandBytes(*info, code_, at);
        if (size == 0 && !info->operands.empty()) return false;
        using Kind = PicturePrefetch::Wanted::Kind;
        switch (info->code) {
        case kOpDrawBackground: wanted_.push_back({Kind::Background, readShort(code_, at), 0}); break;
        case kOpDrawCharacter: {
            const int character = readShort(code_, at);
            const int slot = readByte(code_, at + 2);
            if (!validSlot(slot)) break;
            way.characters[static_cast<size_t>(slot)] = character;
            wanted_.push_back({Kind::Character, character, character});
            break;
        }
        case kOpEraseCharacter: {
            const int slot = readByte(code_, at);
            if (slot < 0) way.characters.fill(0);
            if (validSlot(slot)) way.characters[static_cast<size_t>(slot)] = 0;
            break;
        }
        case kOpExpression: {
            const int expression = readShort(code_, at);
            const int slot = readByte(code_, at + 2);
            if (!validSlot(slot) || way.characters[static_cast<size_t>(slot)] <= 0) break;
            wanted_.push_back({Kind::Expression, expression, way.characters[static_cast<size_t>(slot)]});
            break;
        }
        // Modes 0 and 2 start an animation (1 ends one).
        case kOpAnimation:
            if (const int mode = readByte(code_, at); mode == 0 || mode == 2)
                wanted_.push_back({Kind::Animation, readShort(code_, at + 1), 0});
            break;
        case kOpCutIn:
            if (const int number = readShort(code_, at); number > 0)
                wanted_.push_back({Kind::CutIn, number, 0});
            break;
        case kOpSelect:
        case kOpMapsel: wanted_.push_back({Kind::Choice, 0, 0}); break;
        case kOpSelect2: wanted_.push_back({Kind::ConfirmedChoice, 0, 0}); break;
        case kOpSelect3: wanted_.push_back({Kind::Question, 0, 0}); break;
        case kOpGoto: return jump(way, readInt(code_, at));
        case kOpIf: {
            // Both ways: on at the target, and on after the jump.
            branch(way, readInt(code_, at), branches);
            break;
        }
        case kOpCall:
            if (way.returns.size() >= kMaxCallDepth) return false;
            way.returns.push_back(at + size);
            return jump(way, readInt(code_, at));
        case kOpReturn:
            if (way.returns.empty()) return false; // a return from outside what was read
            way.pc = way.returns.back();
            way.returns.pop_back();
            return true;
        default: break;
        }
        way.pc = at + size;
        return true;
    }

private:
    static bool validSlot(int slot) { return slot >= 0 && slot < 3; }

    bool inside(int32_t target) const { return target >= 0 && static_cast<size_t>(target) < code_.size(); }

    // The interpreter runs on at the target; outside the code, it ends.
    bool jump(Way& way, int32_t target) const {
        if (!inside(target)) return false;
        way.pc = static_cast<size_t>(target);
        return true;
    }

    // A new way from `target` with what `from` knows, unless a way read
    // the instruction there already or starts there.
    void branch(const Way& from, int32_t target, std::vector<Way>& branches) {
        if (!inside(target)) return;
        const auto place = static_cast<size_t>(target);
        if (read_[place] || branchedTo_[place]) return;
        branchedTo_[place] = true;
        Way way = from;
        way.pc = place;
        branches.push_back(std::move(way));
    }

    // byte k; when k is 1, byte and four ints more.
    bool event(Way& way, size_t at) const {
        if (at >= code_.size()) return false;
        const size_t size = code_[at] == 1 ? 1 + 1 + 4 * 4 : 1;
        if (at + size > code_.size()) return false;
        way.pc = at + size;
        return true;
    }

    // int next; int target (read whether the item's condition holds or
    // not: it is known only when the script runs); for map choices, byte
    // clue. The item's target is a branch; the way goes on at `next`.
    bool choiceItem(const OpcodeInfo& info, Way& way, size_t at, std::vector<Way>& branches) {
        if (at + 8 > code_.size()) return false;
        branch(way, readInt(code_, at + 4), branches);
        if (info.layout == OperandLayout::MapselSet && at + 8 < code_.size())
            if (const int clue = readByte(code_, at + 8); clue > 0)
                wanted_.push_back({PicturePrefetch::Wanted::Kind::Clue, clue, 0});
        return jump(way, readInt(code_, at));
    }

    std::span<const uint8_t> code_;
    std::vector<PicturePrefetch::Wanted>& wanted_;
    std::vector<bool> read_;       // instructions some way read
    std::vector<bool> branchedTo_; // where a branch starts
};

} // namespace

std::vector<PicturePrefetch::Wanted> PicturePrefetch::scan(std::span<const uint8_t> code, size_t pc,
                                                           std::span<const int> slots,
                                                           size_t maxInstructions) {
    std::vector<Wanted> wanted;
    Reader reader(code, wanted);
    std::vector<Way> ways(1);
    ways[0].pc = pc;
    for (size_t i = 0; i < ways[0].characters.size() && i < slots.size(); ++i)
        ways[0].characters[i] = slots[i];
    // One instruction of every way in turn, so that what is fewer
    // instructions away comes first whichever way it is on.
    size_t count = 0;
    std::vector<Way> branches;
    while (!ways.empty() && count < maxInstructions) {
        for (size_t i = 0; i < ways.size() && count < maxInstructions;) {
            ++count;
            if (reader.step(ways[i], branches)) {
                ++i;
            } else {
                ways.erase(ways.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        for (Way& way : branches)
            ways.push_back(std::move(way));
        branches.clear();
    }
    return wanted;
}

void PicturePrefetch::start(std::vector<std::string> paths) {
    paths_ = std::move(paths);
    next_ = 0;
}

bool PicturePrefetch::step() {
    auto& textures = engine::TextureCache::instance();
    const size_t decoding = textures.decodingCount();
    textures.adoptDecoded();
    // Something of the list joined the cache or was found there.
    bool changed = textures.decodingCount() < decoding;
    auto done = [&](bool more) {
        if (changed) keepNearestLast();
        return more;
    };
    // One decode at a time: side by side, each would hold its file and its
    // decoder's buffers at once, for no gain on a single core.
    if (textures.decodingCount() > 0) return done(next_ < paths_.size());
    auto& files = engine::FileUtils::instance();
    while (next_ < paths_.size()) {
        const std::string& path = paths_[next_];
        // A missing picture is the showing's business (a download, an error).
        if (path.empty() || !files.isFileExist(path)) {
            ++next_;
            continue;
        }
        if (textures.getTextureForKey(path)) {
            ++next_;
            changed = true;
            continue;
        }
        if (!roomForAnother()) return done(true);
        ++next_;
        textures.preloadInBackground(path);
        return done(next_ < paths_.size());
    }
    return done(false);
}

void PicturePrefetch::keepNearestLast() {
    auto& textures = engine::TextureCache::instance();
    for (size_t i = next_; i-- > 0;)
        if (textures.getTextureForKey(paths_[i])) textures.addImage(paths_[i]);
}

bool PicturePrefetch::roomForAnother() const {
    const auto& textures = engine::TextureCache::instance();
    const size_t room = textures.unusedRoom();
    size_t held = 0;
    size_t largest = 0;
    for (size_t i = 0; i < next_; ++i) {
        if (std::find(paths_.begin(), paths_.begin() + static_cast<std::ptrdiff_t>(i), paths_[i]) !=
            paths_.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        const auto texture = textures.getTextureForKey(paths_[i]);
        // Held by the cache and this copy alone: kept only while it fits.
        if (!texture || texture.use_count() > 2) continue;
        const size_t bytes = engine::TextureCache::bytesOf(*texture);
        held += bytes;
        largest = std::max(largest, bytes);
    }
    return held + largest <= room;
}

namespace {

void addName(const std::string& name, std::vector<std::string>& names) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

void addNodePictures(const engine::LayoutDescription::NodeDesc& node, std::vector<std::string>& names) {
    for (const std::string* name : {&node.texture, &node.pressed, &node.disabled, &node.ball, &node.progress})
        addName(*name, names);
    for (const auto& child : node.children)
        addNodePictures(child, names);
    for (const auto& page : node.pages)
        addNodePictures(page, names);
}

} // namespace

const std::vector<std::string>& PicturePrefetch::layoutPictures(const std::string& layoutFile) {
    if (auto it = layoutPictures_.find(layoutFile); it != layoutPictures_.end()) return it->second;
    std::vector<std::string> paths;
    // A layout that cannot be read is the showing's business (it logs why).
    const auto parsed = engine::LayoutLoader::parse(layoutFile);
    if (parsed.layout) {
        std::vector<std::string> names;
        addNodePictures(parsed.layout->root, names);
        for (const auto& track : parsed.layout->timeline.tracks)
            for (const auto& key : track.keyframes)
                addName(key.texture, names);
        auto& files = engine::FileUtils::instance();
        for (const auto& name : names)
            paths.push_back(files.fullPathForFilename(name));
    }
    return layoutPictures_.emplace(layoutFile, std::move(paths)).first->second;
}

void PicturePrefetch::clear() {
    paths_.clear();
    next_ = 0;
}
