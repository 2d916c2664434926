#pragma once

// What the interpreter fuzz target plays of an input: its frames with taps,
// choices and auto-play switched on a fixed beat, stopped early once a
// script without a wait repeats itself.
#include "src/data/GlobalData.h"
#include "src/story/AdvGame.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace story_fuzz {

constexpr int kFrames = 120;

// The watch below is the harness's own code: left out of the coverage, so
// that its branches and loops are no features that steer the fuzzer.
#if defined(__clang__)
#define HARNESS_ONLY __attribute__((no_sanitize("coverage")))
#else
#define HARNESS_ONLY
#endif

// A 64-bit digest of the values fed to it, in order.
class Digest {
public:
    HARNESS_ONLY void add(uint64_t value) {
        state_ = (state_ ^ value) * 0x9E3779B97F4A7C15ULL;
        state_ ^= state_ >> 31;
    }
    HARNESS_ONLY void add(int value) { add(static_cast<uint64_t>(static_cast<uint32_t>(value))); }
    HARNESS_ONLY void add(bool value) { add(static_cast<uint64_t>(value ? 1 : 0)); }
    HARNESS_ONLY void add(float value) { add(static_cast<uint64_t>(std::bit_cast<uint32_t>(value))); }
    HARNESS_ONLY void add(const std::string& text) {
        add(static_cast<int>(text.size()));
        for (const char c : text)
            add(static_cast<int>(static_cast<unsigned char>(c)));
    }
    HARNESS_ONLY void add(const int* values, int count) {
        add(count);
        for (int i = 0; i < count; ++i)
            add(values[i]);
    }
    HARNESS_ONLY void add(const IntStack& stack) {
        int items[kStackRoom];
        add(items, stack.capacity() <= kStackRoom ? stack.dump(items) : -1);
    }
    uint64_t value() const { return state_; }

private:
    static constexpr int kStackRoom = 64; // the interpreter's stacks hold 10 to 32
    uint64_t state_ = 0x84222325CBF29CE4ULL;
};

// The text log's counter as its readers see it: a count up to the ring's
// size, then only its place in the ring (a script logging text in a loop
// counts up for ever).
inline HARNESS_ONLY int textLogPlace(int counter) {
    return counter <= AdvGame::kTextLogSize ? counter
                                            : AdvGame::kTextLogSize + 1 + counter % AdvGame::kTextLogSize;
}

// The flags a script can read: a push of a flag names it in its operand
// bytes, and a message's "%F"/"%f" shows any user flag. A flag no byte
// sequence of the script reads only counts (a loop adding to it for ever
// still repeats itself).
struct ReadableFlags {
    std::array<bool, AdvGame::kUFlagCount> user{};
    std::array<bool, AdvGame::kSFlagCount> system{};

    HARNESS_ONLY explicit ReadableFlags(const std::vector<uint8_t>& script) {
        const size_t size = script.size();
        bool anyUser = false;
        for (size_t i = 0; i + 1 < size; ++i) {
            const uint8_t code = script[i];
            if (code == '%' && (script[i + 1] == 'F' || script[i + 1] == 'f')) anyUser = true;
            if ((code != kPushUserFlag && code != kPushSystemFlag) || i + 2 >= size) continue;
            const int index = static_cast<int16_t>(script[i + 1] | script[i + 2] << 8);
            if (code == kPushUserFlag && index >= 0 && index < AdvGame::kUFlagCount)
                user[static_cast<size_t>(index)] = true;
            if (code == kPushSystemFlag && index >= 0 && index < AdvGame::kSFlagCount)
                system[static_cast<size_t>(index)] = true;
        }
        // The player's nickname goes into messages too.
        const GlobalData& global = *GlobalData::getGlobalData();
        const auto nickname = global.userInfo.nicknames.find(global.titleId);
        if (nickname != global.userInfo.nicknames.end() && nickname->second.find('%') != std::string::npos)
            anyUser = true;
        if (anyUser) user.fill(true);
    }

private:
    static constexpr uint8_t kPushUserFlag = 129;
    static constexpr uint8_t kPushSystemFlag = 130;
};

// What the instructions after a frame's end and the stage's ticks read: the
// interpreter's place, stacks, flags, counters and random generator, the
// controllers' states and progress, the message window's typing and the
// auto-play switch. (The message window's frame counter is only counted.)
inline HARNESS_ONLY uint64_t frameEndState(const AdvGame& game, const ReadableFlags& readable) {
    Digest d;
    d.add(game.pc);
    d.add(game.gamePhase);
    d.add(game.phaseStack);
    d.add(game.callStack);
    d.add(game.valueStack);
    for (int i = 0; i < AdvGame::kUFlagCount; ++i)
        if (readable.user[static_cast<size_t>(i)]) d.add(game.uFlag[i]);
    for (int i = 0; i < AdvGame::kSFlagCount; ++i)
        if (readable.system[static_cast<size_t>(i)]) d.add(game.sFlag[i]);
    // The generator's words (drawing from a copy would run its code here).
    static_assert(std::is_trivially_copyable_v<std::mt19937> && sizeof(std::mt19937) % sizeof(int) == 0);
    std::array<int, sizeof(std::mt19937) / sizeof(int)> random{};
    std::memcpy(random.data(), &game.randomEngine(), sizeof(std::mt19937));
    d.add(random.data(), static_cast<int>(random.size()));
    const int counters[] = {game.waitCount, game.waitMode,   game.autoCount,
                            game.textSpeed, game.msgWinMode, game.bgId,
                            game.bgmId,     game.seId,       textLogPlace(game.textLogCounter),
                            game.chrId[0],  game.chrId[1],   game.chrId[2],
                            game.expId[0],  game.expId[1],   game.expId[2]};
    d.add(counters, static_cast<int>(std::size(counters)));
    d.add(game.autoPlay);
    d.add(game.textLogPending);
    for (const auto& entry : game.textLog)
        for (const std::string& column : entry)
            d.add(column);
    d.add(game.speakerName);
    d.add(game.bpText);
    const BgCtrl& bg = game.bgCtrl;
    const int background[] = {bg.state, bg.type, bg.currentNumber, bg.previousNumber};
    d.add(background, static_cast<int>(std::size(background)));
    d.add(bg.progress);
    d.add(bg.step);
    for (const ChrCtrl& chr : game.chrCtrl) {
        const int slot[] = {chr.state, chr.type, chr.slot, chr.characterNumber, chr.expressionNumber};
        d.add(slot, static_cast<int>(std::size(slot)));
        d.add(chr.progress);
        d.add(chr.step);
        d.add(chr.composed != nullptr);
    }
    for (const AnimCtrl& anim : game.animCtrl) {
        const int slot[] = {anim.state, anim.slot, anim.number};
        d.add(slot, static_cast<int>(std::size(slot)));
        d.add(anim.progress);
        d.add(anim.step);
    }
    const MsgCtrl& msg = game.msgCtrl;
    d.add(msg.typing);
    const int message[] = {msg.lineCount, msg.currentLine, msg.currentCell, msg.delayCount, msg.speed};
    d.add(message, static_cast<int>(std::size(message)));
    const int others[] = {game.select1.state,  game.select3.state,  game.cutIn.state,    game.cutIn.number,
                          game.fadeCtrl.state, game.fadeCtrl.count, game.spotCtrl.state, game.spotCtrl.value};
    d.add(others, static_cast<int>(std::size(others)));
    for (const float progress : {game.cutIn.progress, game.fadeCtrl.progress, game.fadeCtrl.step,
                                 game.spotCtrl.progress, game.spotCtrl.step})
        d.add(progress);
    return d.value();
}

// A script running without a wait is a function of the state above: once a
// frame ends in a state an earlier frame of the same run of waitless frames
// ended in, the frames left would run the same instructions again. Auto-play
// changes what a menu instruction shows (and nothing else such a run
// reads), so the input stops only once it has repeated itself under both
// settings.
class RepeatWatch {
public:
    HARNESS_ONLY bool repeated(const AdvGame& game) {
        if (game.gamePhase != AdvGame::PHASE_RUN) {
            // A wait ends on taps, choices and the stage's time, which
            // depend on the frame: what came before it is no cycle.
            for (Seen& seen : seen_)
                seen = {};
            return false;
        }
        // Read again at every frame: a script may load another one.
        const uint64_t state = frameEndState(game, ReadableFlags(game.script));
        Seen& seen = seen_[game.autoPlay ? 1 : 0];
        bool again = false;
        for (int i = 0; i < seen.count && !again; ++i)
            again = seen.states[static_cast<size_t>(i)] == state;
        if (again)
            seen.repeated = true;
        else if (seen.count < kFrames)
            seen.states[static_cast<size_t>(seen.count++)] = state;
        return seen_[0].repeated && seen_[1].repeated;
    }
    bool repeatedUnder(bool autoPlay) const { return seen_[autoPlay ? 1 : 0].repeated; }

private:
    struct Seen {
        std::array<uint64_t, kFrames> states{};
        int count = 0;
        bool repeated = false;
    };
    Seen seen_[2];
};

struct Played {
    int frames = 0;        // updates run
    bool repeated = false; // stopped because the script repeated itself
};

// Up to kFrames updates, until the script ends or repeats itself.
inline HARNESS_ONLY Played playFrames(AdvGame& game) {
    Played played;
    RepeatWatch watch;
    // Set once a script has repeated itself: it runs the same instructions
    // from then on, and what is left to see is them under the other
    // auto-play setting, switched at once instead of at the next seventh frame.
    bool autoPlayHeld = false;
    for (int frame = 0; frame < kFrames; ++frame) {
        played.frames = frame + 1;
        if (frame % 3 == 0) game.touched = 1;
        if (frame % 7 == 0 && !autoPlayHeld) game.autoPlay = !game.autoPlay;
        game.choose(frame % 3);
        game.update(1.0f / 60.0f);
        if (game.gamePhase == AdvGame::PHASE_END) break;
        if (watch.repeated(game)) {
            played.repeated = true;
            break;
        }
        if (game.gamePhase != AdvGame::PHASE_RUN) {
            autoPlayHeld = false;
        } else if (!autoPlayHeld && watch.repeatedUnder(game.autoPlay)) {
            game.autoPlay = !game.autoPlay;
            autoPlayHeld = true;
        }
    }
    return played;
}

} // namespace story_fuzz
