#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

// Reads ahead of a script that waits (on a page, a transition, a timed
// wait, a choice): the pictures its next instructions will show are decoded
// during the wait on a worker thread (one at a time, the next started in the
// frame after the last ended), so the frame that shows them later finds them
// decoded.
class PicturePrefetch {
public:
    struct Wanted {
        // Choice: buttons (SELECT, MAPSEL); ConfirmedChoice: buttons and the
        // dialog that asks (SELECT2); Question: cards (SELECT3).
        enum class Kind : uint8_t {
            Background,
            Character,
            Expression,
            Choice,
            ConfirmedChoice,
            Question,
            Clue,
            CutIn,
            Animation
        };
        Kind kind = Kind::Background;
        int number = 0;    // background, character, expression, clue, cut-in or animation number
        int character = 0; // expressions: the character then in the slot
        bool operator==(const Wanted&) const = default;
    };

    // The pictures the instructions from `pc` show up to the next page, the
    // end or a save, nearest first. Every way on is read: plain jumps and
    // calls are followed, a jump on a condition reads both ways and a
    // choice every item's; a place a way branches to is read once (a loop
    // through a condition ends). A way also ends at an opcode without a
    // handler, a cut-off operand or a jump outside the code; the whole read
    // after `maxInstructions` (counted over all ways, so a picture a few
    // instructions down one way comes before one far down another).
    // `slots` holds the character of each slot now (for the expressions).
    static std::vector<Wanted> scan(std::span<const uint8_t> code, size_t pc, std::span<const int> slots,
                                    size_t maxInstructions = 256);

    // What to decode, as full paths (those that are no file are skipped).
    void start(std::vector<std::string> paths);
    // Takes in what was decoded and starts decoding the next picture that
    // is not cached (the cached ones are marked as used, the nearest last,
    // so the cache drops others first and then the farthest); false once
    // none is left to start. It starts none while
    // the pictures of the list decoded so far and one more of the largest
    // of them would not fit in what the cache keeps: a later one would
    // push out an earlier one before it is shown.
    bool step();
    void clear();
    size_t pending() const { return paths_.size() - next_; }

    // Full paths of the pictures a layout file names (its nodes' and its
    // timeline's), read once per file; empty when it cannot be read.
    const std::vector<std::string>& layoutPictures(const std::string& layoutFile);

private:
    bool roomForAnother() const;
    // Marks the list's cached pictures so far as used, from the farthest to
    // the nearest.
    void keepNearestLast();

    std::map<std::string, std::vector<std::string>> layoutPictures_;
    std::vector<std::string> paths_;
    size_t next_ = 0;
};
