#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Reads ahead of a script that waits (on a page, a transition, a timed
// wait): the pictures its next instructions will show are decoded during
// the wait on a worker thread (one at a time, the next started in the frame
// after the last ended), so the frame that shows them later finds them
// decoded.
class PicturePrefetch {
public:
    struct Wanted {
        enum class Kind : uint8_t { Background, Character, Expression };
        Kind kind = Kind::Background;
        int number = 0;    // background, character or expression number
        int character = 0; // expressions: the character then in the slot
        bool operator==(const Wanted&) const = default;
    };

    // The pictures the straight run of instructions from `pc` shows, in
    // order: it follows plain jumps and ends before the first instruction
    // that may jump, offers a choice, waits on a page or ends, at an opcode
    // without a handler or a cut-off operand, or after `maxInstructions`.
    // `slots` holds the character of each slot now (for the expressions).
    static std::vector<Wanted> scan(std::span<const uint8_t> code, size_t pc, std::span<const int> slots,
                                    size_t maxInstructions = 256);

    // What to decode, as full paths (those that are no file are skipped).
    void start(std::vector<std::string> paths);
    // Takes in what was decoded and starts decoding the next picture that
    // is not cached (the cached ones are marked as used, so the cache drops
    // others first); false once none is left to start. It starts none while
    // the pictures of the list decoded so far and one more of the largest
    // of them would not fit in what the cache keeps: a later one would
    // push out an earlier one before it is shown.
    bool step();
    void clear();
    size_t pending() const { return paths_.size() - next_; }

private:
    bool roomForAnother() const;

    std::vector<std::string> paths_;
    size_t next_ = 0;
};
