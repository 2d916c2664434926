#include "src/story/PicturePrefetch.h"

#include "engine/io/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "src/story/OpcodeMap.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint8_t kOpDrawBackground = 32;
constexpr uint8_t kOpDrawCharacter = 34;
constexpr uint8_t kOpEraseCharacter = 35;
constexpr uint8_t kOpExpression = 38;
constexpr uint8_t kOpGoto = 65;

int16_t readShort(std::span<const uint8_t> code, size_t at) {
    return static_cast<int16_t>(code[at] | code[at + 1] << 8);
}

// A signed byte operand (a slot of -1 is every slot).
int readByte(std::span<const uint8_t> code, size_t at) {
    const int v = code[at];
    return v >= 128 ? v - 256 : v;
}

// Instructions after which the next one to run may not be the next in the
// code, and the next page (its own wait reads ahead for it).
bool endsStraightRun(const OpcodeInfo& info) {
    if (info.layout != OperandLayout::Fixed) return true;
    if (info.code == kOpGoto) return false;
    if (info.operands.find('t') != std::string_view::npos) return true;
    const std::string_view name = info.name;
    return name == "END" || name == "PF" || name == "PF2" || name == "RET" || name == "ENDING" ||
           name == "SAVE" || name.starts_with("SELECT") || name.starts_with("MAPSEL");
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

} // namespace

std::vector<PicturePrefetch::Wanted> PicturePrefetch::scan(std::span<const uint8_t> code, size_t pc,
                                                           std::span<const int> slots,
                                                           size_t maxInstructions) {
    std::array<int, 3> characters{};
    for (size_t i = 0; i < characters.size() && i < slots.size(); ++i)
        characters[i] = slots[i];
    auto validSlot = [](int slot) { return slot >= 0 && slot < 3; };
    std::vector<Wanted> wanted;
    for (size_t count = 0; count < maxInstructions && pc < code.size(); ++count) {
        const OpcodeInfo* info = OpcodeMap::find(code[pc]);
        if (!info || endsStraightRun(*info)) break;
        const size_t at = pc + 1;
        const size_t size = operandBytes(*info, code, at);
        if (size == 0 && !info->operands.empty()) break;
        switch (info->code) {
        case kOpDrawBackground: wanted.push_back({Wanted::Kind::Background, readShort(code, at), 0}); break;
        case kOpDrawCharacter: {
            const int character = readShort(code, at);
            const int slot = readByte(code, at + 2);
            if (!validSlot(slot)) break;
            characters[static_cast<size_t>(slot)] = character;
            wanted.push_back({Wanted::Kind::Character, character, character});
            break;
        }
        case kOpEraseCharacter: {
            const int slot = readByte(code, at);
            if (slot < 0) characters.fill(0);
            if (validSlot(slot)) characters[static_cast<size_t>(slot)] = 0;
            break;
        }
        case kOpExpression: {
            const int expression = readShort(code, at);
            const int slot = readByte(code, at + 2);
            if (!validSlot(slot) || characters[static_cast<size_t>(slot)] <= 0) break;
            wanted.push_back({Wanted::Kind::Expression, expression, characters[static_cast<size_t>(slot)]});
            break;
        }
        case kOpGoto: {
            const int32_t target = static_cast<int32_t>(
                static_cast<uint32_t>(code[at]) | static_cast<uint32_t>(code[at + 1]) << 8 |
                static_cast<uint32_t>(code[at + 2]) << 16 | static_cast<uint32_t>(code[at + 3]) << 24);
            // The interpreter runs on at the target; outside the code, it ends.
            if (target < 0) return wanted;
            pc = static_cast<size_t>(target);
            continue;
        }
        default: break;
        }
        pc = at + size;
    }
    return wanted;
}

void PicturePrefetch::start(std::vector<std::string> paths) {
    paths_ = std::move(paths);
    next_ = 0;
}

bool PicturePrefetch::step() {
    auto& textures = engine::TextureCache::instance();
    textures.adoptDecoded();
    // One decode at a time: side by side, each would hold its file and its
    // decoder's buffers at once, for no gain on a single core.
    if (textures.decodingCount() > 0) return next_ < paths_.size();
    auto& files = engine::FileUtils::instance();
    while (next_ < paths_.size()) {
        const std::string& path = paths_[next_];
        // A missing picture is the showing's business (a download, an error).
        if (path.empty() || !files.isFileExist(path)) {
            ++next_;
            continue;
        }
        if (textures.getTextureForKey(path)) {
            textures.addImage(path); // a use: the last to be dropped
            ++next_;
            continue;
        }
        if (!roomForAnother()) return true;
        ++next_;
        textures.preloadInBackground(path);
        return next_ < paths_.size();
    }
    return false;
}

bool PicturePrefetch::roomForAnother() const {
    const auto& textures = engine::TextureCache::instance();
    const size_t shown = textures.shownBytes();
    const size_t room =
        std::min(textures.byteLimit(), textures.budget() > shown ? textures.budget() - shown : 0);
    size_t held = 0;
    size_t largest = 0;
    for (size_t i = 0; i < next_; ++i) {
        if (std::find(paths_.begin(), paths_.begin() + static_cast<std::ptrdiff_t>(i), paths_[i]) !=
            paths_.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        const auto texture = textures.getTextureForKey(paths_[i]);
        // Held by the cache and this copy alone: kept only while it fits.
        if (!texture || texture.use_count() > 2) continue;
        const size_t bytes =
            static_cast<size_t>(texture->getPixelsWide()) * static_cast<size_t>(texture->getPixelsHigh()) * 4;
        held += bytes;
        largest = std::max(largest, bytes);
    }
    return held + largest <= room;
}

void PicturePrefetch::clear() {
    paths_.clear();
    next_ = 0;
}
