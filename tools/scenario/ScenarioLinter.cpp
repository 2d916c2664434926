/*
 * Checks compiled scripts and the content lists they refer to, and reads listings that map byte
 * offsets to source lines. A script is unmasked and swept once from offset 8 to find its
 * instructions; each is then checked alone for its targets, list numbers, strings and text width.
 * After that, a walk over all paths counts the text lines on the current page and records which
 * offsets are reached, and what remains is reported as unreached. The later steps depend on the
 * tables the earlier ones fill, so their order matters.
 */
#include "tools/scenario/ScenarioLinter.h"

#include "src/story/MsgCtrl.h"
#include "tools/scenario/ScenarioDisassembler.h"
#include "tools/scenario/ShiftJisCodec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <type_traits>

namespace scenario {

namespace {

constexpr size_t kHeaderSize = 8;
// Above this many lines the exact count no longer matters: it is too many.
constexpr int kLineCap = kLintLinesPerPage + 1;
// The widest value a "%F"/"%f" escape prints (a U flag holds 0..255).
constexpr int kWidestFlagValue = 255;
// The widest nickname "%%NM%%" stands for: five full-width characters.
const std::string kWidestNickname = "\x82\x6D\x82\x6D\x82\x6D\x82\x6D\x82\x6D";

enum Code : uint8_t {
    kText = 16,
    kText2 = 17,
    kPf = 18,
    kPf2 = 19,
    kDrb = 32,
    kDrc = 34,
    kBgmOn = 48,
    kSeOn = 50,
    kIf = 64,
    kGoto = 65,
    kCall = 66,
    kRet = 67,
    kEnd = 69,
    kEnding = 89,
    kSave = 96,
    kSelect = 112,
    kSelectExec = 114,
    kSelect2 = 115,
    kSelect2Exec = 117,
    kMapsel = 118,
    kMapselExec = 120,
    kSelect3 = 125,
    kSelect3Exec = 127,
    kEnd255 = 255,
};

// An opening starts a new set of choice items and also clears the page. The items follow as
// separate instructions until a run instruction uses them.
bool isChoiceOpening(uint8_t code) {
    return code == kSelect || code == kSelect2 || code == kMapsel || code == kSelect3;
}
bool isChoiceExec(uint8_t code) {
    return code == kSelectExec || code == kSelect2Exec || code == kMapselExec || code == kSelect3Exec;
}
bool isChoiceItem(const OpcodeInfo& info) {
    return info.layout == OperandLayout::SelectSet || info.layout == OperandLayout::MapselSet ||
           info.layout == OperandLayout::Select3Set;
}
// After these codes the next instruction is not entered by falling through. A conditional jump is
// missing here because both of its ways are followed, and so is a call, whose continuation depends
// on whether the routine returns.
bool endsFlow(uint8_t code) {
    return code == kEnd || code == kEnd255 || code == kEnding || code == kSave || code == kRet ||
           code == kGoto || isChoiceExec(code);
}
bool clearsPage(uint8_t code) {
    return code == kPf || code == kPf2 || isChoiceOpening(code);
}

// Holds the state of one check of one script. It keeps a reference to the caller's lists, which
// must outlive it, and run() moves the findings out, so an object is good for a single run.
class Linter {
public:
    Linter(std::span<const uint8_t> file, const LintLists& lists) : lists_(lists) {
        bytes_.assign(file.begin(), file.end());
        unmaskScript(bytes_);
    }

    std::vector<LintFinding> run() {
        if (bytes_.size() < kHeaderSize) {
            add(0, "the file is " + std::to_string(bytes_.size()) + " bytes, shorter than the 8-byte header");
            return take();
        }
        sweep();
        // Needs the complete sweep, since a target can only be judged once all instruction starts
        // are known. It also fills badTargets_, which flow() relies on to avoid following broken
        // jumps.
        for (const auto& [offset, d] : decoded_)
            checkInstruction(d);
        flow();
        reportUnreached();
        return take();
    }

private:
    // Every instruction the bytes hold, read one after the other from the
    // start, and what cannot be read.
    void sweep() {
        // Decoding steps one byte forward after a failure and picks up again at the first offset
        // that decodes. Every offset visited ends up in either decoded_ or undecodable_; an offset
        // in neither lies inside an instruction.
        std::span<const uint8_t> code(bytes_);
        size_t pos = kHeaderSize;
        std::vector<size_t> items; // the choice items since the last opening
        bool inChoice = false;
        while (pos < bytes_.size()) {
            auto d = decodeInstruction(code, pos);
            if (!d) {
                undecodable_.insert(pos);
                ++pos;
                continue;
            }
            const uint8_t op = d->info->code;
            if (isChoiceOpening(op)) {
                items.clear();
                inChoice = true;
            } else if (isChoiceItem(*d->info)) {
                items.push_back(pos);
            } else if (isChoiceExec(op)) {
                std::vector<size_t> targets;
                targets.reserve(items.size());
                for (size_t item : items)
                    targets.push_back(
                        static_cast<size_t>(std::max<int64_t>(decoded_[item].operands[0].number, 0)));
                if (items.empty()) add(pos, "choice without targets: no item since its opening");
                if (!inChoice) add(pos, "choice run without an opening (SELECT, SELECT2, MAPSEL or SELECT3)");
                execTargets_[pos] = std::move(targets);
                items.clear();
                inChoice = false;
            }
            // The length is read before the instruction is moved into the map.
            pos += d->length;
            decoded_.emplace(d->offset, std::move(*d));
        }
    }

    // Why the bytes at `offset` are no instruction.
    std::string whyUndecodable(size_t offset) const {
        const uint8_t op = bytes_[offset];
        if (!OpcodeMap::find(op)) return "byte " + std::to_string(op) + " is no instruction";
        // With room behind it, does it read? Then the end of the file cut it off.
        std::vector<uint8_t> padded(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), bytes_.end());
        // Zeros are put in front so that the instruction keeps its offset; otherwise the absolute
        // "next" of a choice item would no longer match. If a four-byte jump operand has only two
        // bytes left, the zeros behind it let it decode, and its end past the real size shows that
        // it was cut off.
        padded.insert(padded.begin(), offset, 0);
        padded.resize(padded.size() + 1024, 0);
        auto d = decodeInstruction(padded, offset);
        std::string name(OpcodeMap::mnemonic(*OpcodeMap::find(op)));
        if (d && offset + d->length > bytes_.size()) return name + " cut off by the end of the script";
        return name + " cannot be read (a negative string length or a broken choice item)";
    }

    // The end of the script is a legal target. A target on an undecodable byte is also let through
    // here, because flow() reports that byte when a path arrives at it. For a 200-byte script, 8
    // to 200 is in range, while 7 and 201 are not.
    void checkTarget(const DecodedInstruction& d, int64_t target, const char* what) {
        if (target == static_cast<int64_t>(bytes_.size())) return; // the end: the script ends there
        if (target < static_cast<int64_t>(kHeaderSize) || target > static_cast<int64_t>(bytes_.size())) {
            add(d.offset, std::string(what) + " to offset " + std::to_string(target) +
                              ", outside the script (8.." + std::to_string(bytes_.size()) + ")");
            // The set records the offset of the instruction that holds the target, not the target
            // itself.
            badTargets_.insert(d.offset);
        } else if (!decoded_.count(static_cast<size_t>(target)) &&
                   !undecodable_.count(static_cast<size_t>(target))) {
            add(d.offset,
                std::string(what) + " to offset " + std::to_string(target) + ", inside another instruction");
            badTargets_.insert(d.offset);
        }
    }

    // The tests run from general to specific, so a number gives at most one finding: no list at
    // all, no such row, then an empty row. With 12 rows, 0 to 11 are in range. Number 0 may name
    // an empty row, but it still needs the row to exist.
    void checkNumber(const DecodedInstruction& d, int64_t number, const char* what, size_t rows, bool present,
                     const std::string& list, bool emptyRow) {
        if (!present) {
            add(d.offset,
                std::string(what) + " " + std::to_string(number) + ", but the content has no " + list);
        } else if (number < 0 || static_cast<size_t>(number) >= rows) {
            add(d.offset, std::string(what) + " " + std::to_string(number) + " has no row in " + list + " (" +
                              std::to_string(rows) + " rows)");
        } else if (emptyRow && number != 0) {
            add(d.offset, std::string(what) + " " + std::to_string(number) + " has an empty row in " + list);
        }
    }

    // Works for lists whose rows are plain strings and for lists whose rows are split into
    // columns. A split row counts as empty when it has no columns or just one empty column. An
    // out-of-range number leaves `empty` false, and checkNumber() reports it.
    template <typename List>
    void checkListNumber(const DecodedInstruction& d, const std::optional<List>& list, const char* what,
                         const std::string& path) {
        const int64_t n = d.operands[0].number;
        bool empty = false;
        if (list && n >= 0 && static_cast<size_t>(n) < list->size()) {
            const auto& row = (*list)[static_cast<size_t>(n)];
            if constexpr (std::is_same_v<List, std::vector<std::string>>) {
                empty = row.empty();
            } else {
                empty = row.empty() || (row.size() == 1 && row[0].empty());
            }
        }
        checkNumber(d, n, what, list ? list->size() : 0, list.has_value(), path, empty);
    }

    void checkInstruction(const DecodedInstruction& d) {
        const uint8_t op = d.info->code;
        // Targets and strings are found by operand letter, so they are checked for every opcode
        // that has them; the switch below adds the checks tied to a particular opcode.
        for (const auto& operand : d.operands) {
            if (operand.letter == 'S') checkString(d, operand.text);
            if (operand.letter == 't') {
                const char* what = op == kCall ? "call" : isChoiceItem(*d.info) ? "choice target" : "jump";
                checkTarget(d, operand.number, what);
            }
        }
        switch (op) {
        case kText:
        case kText2: checkWidth(d, d.operands[0].text); break;
        case kDrb:
            checkListNumber(d, lists_.backgrounds, "background", backgroundListPath(lists_.titleId));
            break;
        case kDrc:
            checkListNumber(d, lists_.characters, "character", characterListPath(lists_.titleId));
            break;
        case kBgmOn: checkListNumber(d, lists_.music, "music", kMusicListPath); break;
        case kSeOn: checkListNumber(d, lists_.soundEffects, "sound effect", kSoundEffectListPath); break;
        default: break;
        }
    }

    // Stops at the first bad byte, because where the following characters begin is uncertain from
    // there on. Each string thus gives at most one finding.
    void checkString(const DecodedInstruction& d, const std::string& sjis) {
        size_t pos = 0;
        while (pos < sjis.size()) {
            if (static_cast<uint8_t>(sjis[pos]) < 0x80) {
                ++pos;
                continue;
            }
            auto c = ShiftJisCodec::decode(sjis, pos);
            if (!c) {
                add(d.offset, "string " + quoteString(sjis) + " does not convert: byte " +
                                  std::to_string(pos) + " starts no Shift_JIS character");
                return;
            }
            pos += c->length;
        }
    }

    // The cells a line takes, measured by the message window's own parser.
    void checkWidth(const DecodedInstruction& d, std::string text) {
        const std::string marker = "%%NM%%";
        // The text is a copy, so it can be altered while the finding still quotes the original.
        // The search goes on behind each inserted nickname. Each marker of 6 bytes becomes 10
        // bytes of full-width characters, the worst case for the width.
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
            text.replace(at, marker.size(), kWidestNickname), at += kWidestNickname.size();
        // Built once and shared by all checks. Every flag is set to the widest value, so a line is
        // measured at its longest whatever flag it prints.
        static std::array<int, 256> flags = [] {
            std::array<int, 256> f{};
            f.fill(kWidestFlagValue);
            return f;
        }();
        MsgCtrl window;
        window.setFlag(flags.data());
        const int cells = window.parseString(0, text);
        if (cells > kLintCellsPerLine) {
            // A count that reaches MsgCtrl::kMaxCells is given as a lower bound.
            add(d.offset, "text line " + quoteString(d.operands[0].text) + " takes " +
                              (cells >= MsgCtrl::kMaxCells ? "at least " : "") + std::to_string(cells) +
                              " cells; the message window shows " + std::to_string(kLintCellsPerLine));
        }
    }

    // --- control flow --------------------------------------------------

    // Lines on the page when a called routine returns, for `lines` on entry;
    // -1 when it never returns. Summaries are relative: the routine either
    // cleared the page on the way (then its own count holds) or added lines.
    struct Summary {
        int added = -1;   // most lines added on a path that never cleared
        int cleared = -1; // most lines on a path that cleared the page
        // Takes the worse of the two kinds of path. With 2 lines on entry, added 1 and cleared 2,
        // the result is max(2 + 1, 2) = 3; with added -1 and cleared 1 it is 1 for any entry
        // count.
        int exitFor(int lines) const {
            int out = -1;
            if (added >= 0) out = std::min(lines + added, kLineCap);
            if (cleared >= 0) out = std::max(out, cleared);
            return out;
        }
    };

    // Gives only the places an instruction jumps to. Falling through and returning from a call are
    // left to the callers, which have to work out the line count for them.
    std::vector<size_t> successors(const DecodedInstruction& d) const {
        std::vector<size_t> out;
        const uint8_t op = d.info->code;
        // An instruction with a bad target yields no successor, so neither walk goes into the
        // header or the middle of an instruction by this way.
        auto target = [&]() -> std::optional<size_t> {
            if (badTargets_.count(d.offset)) return std::nullopt;
            return static_cast<size_t>(d.operands[0].number);
        };
        if (op == kGoto || op == kIf || op == kCall) {
            if (auto t = target()) out.push_back(*t);
        }
        if (isChoiceExec(op)) {
            auto it = execTargets_.find(d.offset);
            if (it != execTargets_.end())
                for (size_t t : it->second)
                    if (t >= kHeaderSize && t <= bytes_.size()) out.push_back(t);
        }
        return out;
    }

    // Results are kept per entry offset, so a routine called from many places is walked once. The
    // returned reference stays valid while further summaries are added, because a std::map does
    // not move its elements.
    const Summary& summaryOf(size_t entry) {
        if (auto it = summaries_.find(entry); it != summaries_.end()) return it->second;
        summaries_[entry] = Summary{0, -1}; // a routine that calls itself: assume it adds nothing
        Summary result;
        // Both counts start at -1, so the first arrival with 0 lines is accepted. The two are kept
        // apart because a path that cleared the page no longer depends on the count at entry.
        std::map<size_t, std::pair<int, int>> best; // offset -> (added, cleared) seen
        std::deque<std::tuple<size_t, bool, int>> work{{entry, false, 0}};
        while (!work.empty()) {
            auto [offset, cleared, lines] = work.front();
            work.pop_front();
            auto& seen = best.try_emplace(offset, -1, -1).first->second;
            int& slot = cleared ? seen.second : seen.first;
            // An offset is visited again only with a higher count. As counts stop at kLineCap, a
            // loop that keeps printing text raises its slots a limited number of times, and the
            // walk ends.
            if (slot >= lines) continue;
            slot = lines;
            auto it = decoded_.find(offset);
            // A path that runs off the end or into unreadable bytes is dropped without being
            // counted as a return.
            if (it == decoded_.end()) continue;
            const auto& d = it->second;
            const uint8_t op = d.info->code;
            if (op == kRet) {
                int& out = cleared ? result.cleared : result.added;
                out = std::max(out, lines);
                continue;
            }
            int after = lines;
            bool afterCleared = cleared;
            if (op == kText || op == kText2) after = std::min(lines + 1, kLineCap);
            if (clearsPage(op)) after = 0, afterCleared = true;
            for (size_t next : successors(d)) {
                // A run choice goes on with an empty page, so its targets start as cleared with 0
                // lines, whatever stood there before.
                if (isChoiceExec(op))
                    work.emplace_back(next, true, 0);
                else
                    work.emplace_back(next, afterCleared, after);
            }
            if (op == kCall) {
                // The code behind the call is queued once for each way the inner routine can
                // return. With 2 lines before the call, an inner `added` of 1 continues with 3
                // lines and the same cleared state; an inner `cleared` of 1 continues with 1 line
                // and counts as cleared. If both are -1, nothing is queued behind the call.
                const Summary inner = summaryOf(static_cast<size_t>(d.operands[0].number));
                if (inner.added >= 0)
                    work.emplace_back(d.offset + d.length, afterCleared,
                                      std::min(after + inner.added, kLineCap));
                if (inner.cleared >= 0) work.emplace_back(d.offset + d.length, true, inner.cleared);
            } else if (!endsFlow(op)) {
                work.emplace_back(d.offset + d.length, afterCleared, after);
            }
        }
        summaries_[entry] = result;
        return summaries_[entry];
    }

    // Walks from the first instruction with an empty page and keeps the highest line count seen on
    // arrival at each offset. A new arrival is followed only if it brings more lines, which,
    // together with the cap, makes loops end.
    void flow() {
        std::map<size_t, int> best; // offset -> most lines on the page on arrival
        std::deque<std::pair<size_t, int>> work{{kHeaderSize, 0}};
        std::set<size_t> reportedPages;
        while (!work.empty()) {
            auto [offset, lines] = work.front();
            work.pop_front();
            if (offset >= bytes_.size()) continue; // ran off the end: the script ends
            auto [slot, fresh] = best.try_emplace(offset, lines);
            if (!fresh && slot->second >= lines) continue;
            slot->second = lines;
            // Unreadable offsets are marked as reached too, so the byte a path stops at is not
            // also reported as unreached.
            reached_.insert(offset);
            auto it = decoded_.find(offset);
            if (it == decoded_.end()) {
                // The path ends here, as there is no length to step over. An offset can come up
                // again with more lines, so the set limits it to one finding.
                if (undecodable_.count(offset) && reportedUndecodable_.insert(offset).second)
                    add(offset, whyUndecodable(offset));
                continue;
            }
            const auto& d = it->second;
            const uint8_t op = d.info->code;
            int after = lines;
            if (op == kText || op == kText2) {
                after = std::min(lines + 1, kLineCap);
                // The count stays at the cap until the page is cleared, so further text
                // instructions on the same overfull page are reported as well, each offset once.
                if (after > kLintLinesPerPage && reportedPages.insert(offset).second)
                    add(offset, "line " + std::to_string(kLintLinesPerPage + 1) +
                                    " on a page: the message window shows " +
                                    std::to_string(kLintLinesPerPage));
            }
            if (clearsPage(op)) after = 0;
            // The target of a call is among these, so the routine's own instructions are marked as
            // reached and its pages are checked with the lines the caller leaves.
            for (size_t next : successors(d))
                work.emplace_back(next, isChoiceExec(op) ? 0 : after);
            if (op == kCall) {
                // A call with a bad target is taken to return with the page unchanged, so that one
                // wrong offset does not make all the code behind it look unreached. For a good
                // target, the code behind the call is entered only if the summary shows a return.
                if (badTargets_.count(d.offset)) {
                    work.emplace_back(d.offset + d.length, after);
                } else if (int back = summaryOf(static_cast<size_t>(d.operands[0].number)).exitFor(after);
                           back >= 0) {
                    work.emplace_back(d.offset + d.length, back);
                }
            } else if (!endsFlow(op)) {
                work.emplace_back(d.offset + d.length, after);
            }
        }
    }

    // One finding per stretch of bytes that no path reaches.
    void reportUnreached() {
        size_t pos = kHeaderSize;
        while (pos < bytes_.size()) {
            if (reached_.count(pos)) {
                auto it = decoded_.find(pos);
                pos += it != decoded_.end() ? it->second.length : 1;
                continue;
            }
            const size_t start = pos;
            bool onlyEnds = true; // an END kept behind the last instruction as a guard is no dead code
            while (pos < bytes_.size() && !reached_.count(pos)) {
                auto it = decoded_.find(pos);
                const bool isEnd = it != decoded_.end() &&
                                   (it->second.info->code == kEnd || it->second.info->code == kEnd255);
                // A single other instruction or unreadable byte in the stretch is enough to have
                // it reported.
                onlyEnds = onlyEnds && isEnd;
                pos += it != decoded_.end() ? it->second.length : 1;
            }
            if (onlyEnds) continue;
            add(start, "code no path reaches (" + std::to_string(pos - start) + " bytes, up to offset " +
                           std::to_string(pos) + ")");
        }
    }

    void add(size_t offset, std::string message) { findings_.push_back({offset, std::move(message)}); }

    std::vector<LintFinding> take() {
        // The checks add findings in the order they run, so sorting puts them in script order; the
        // stable sort keeps that order among findings at one offset.
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const LintFinding& a, const LintFinding& b) { return a.offset < b.offset; });
        return std::move(findings_);
    }

    const LintLists& lists_;
    // The unmasked copy with its header, so indices are the same as the offsets used in targets.
    std::vector<uint8_t> bytes_;
    std::map<size_t, DecodedInstruction> decoded_;
    std::set<size_t> undecodable_;
    std::set<size_t> reportedUndecodable_;
    // Maps each run instruction to the targets of the items collected before it.
    std::map<size_t, std::vector<size_t>> execTargets_;
    std::set<size_t> badTargets_;
    std::set<size_t> reached_;
    std::map<size_t, Summary> summaries_;
    std::vector<LintFinding> findings_;
};

// Pads to three digits and lets longer numbers grow: 7 gives "c007" and 1234 gives "c1234".
std::string titleFolder(int titleId) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "c%03d", titleId);
    return folder;
}

// The first column is the sound number and the optional second one the title. For kind "bgm", the
// row 12,3 gives "c003/sound/bgm/bgm_012.mp3"; with title 0 or no second column, the folder prefix
// is left out. Sound 0 gives an empty path, which callers take as nothing to look for.
std::string soundPath(const char* kind, const std::vector<std::string>& row) {
    auto number = [](const std::string& text) {
        // The game reads the columns as decimal numbers; anything else is 0.
        long value = 0;
        size_t i = 0;
        bool negative = i < text.size() && text[i] == '-';
        if (negative || (i < text.size() && text[i] == '+')) ++i;
        // Reading stops at the first character that is no digit, so "12a" counts as 12 and "a12"
        // as 0.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = std::min(value * 10 + (text[i] - '0'), 1'000'000'000L);
        return negative ? -value : value;
    };
    const long sound = row.empty() ? 0 : number(row[0]);
    const long title = row.size() < 2 ? 0 : number(row[1]);
    if (sound == 0) return {};
    char name[96];
    std::string folder = title != 0 ? titleFolder(static_cast<int>(title)) + "/" : std::string();
    std::snprintf(name, sizeof name, "sound/%s/%s_%03ld.mp3", kind, kind, sound);
    return folder + name;
}

} // namespace

std::vector<LintFinding> lintScript(std::span<const uint8_t> file, const LintLists& lists) {
    return Linter(file, lists).run();
}

std::string backgroundListPath(int titleId) {
    return titleFolder(titleId) + "/text/bglist.txt";
}

std::string characterListPath(int titleId) {
    return titleFolder(titleId) + "/text/chlist.txt";
}

// A list that is not present is skipped without a finding. The caller supplies the file lookup
// through `exists`, which receives paths without a leading slash.
std::vector<ListFinding> lintLists(const LintLists& lists, int titleId,
                                   const std::function<bool(const std::string&)>& exists) {
    std::vector<ListFinding> out;
    const std::string folder = titleFolder(titleId);
    auto missing = [&](const std::string& list, size_t row, const std::string& name,
                       const std::string& looked) {
        out.push_back({list,
                       looked,
                       {row + 1, "row " + std::to_string(row) + " names \"" + name +
                                     "\", but the content has no " + looked}});
    };
    if (lists.backgrounds) {
        for (size_t i = 0; i < lists.backgrounds->size(); ++i) {
            const std::string& name = (*lists.backgrounds)[i];
            if (name.empty()) continue;
            // The app looks for a .jpg first; a picture kept only on the
            // content server is fetched from images/bg/ without the title folder.
            std::string inTitle = folder;
            inTitle += "/images/bg/";
            inTitle += name;
            const std::string onServer = "images/bg/" + name;
            bool found = false;
            for (const char* ext : {".jpg", ".png"})
                found = found || exists(inTitle + ext) || exists(onServer + ext);
            if (!found) missing(backgroundListPath(titleId), i, name, inTitle + ".png");
        }
    }
    if (lists.characters) {
        for (size_t i = 0; i < lists.characters->size(); ++i) {
            const std::string& name = (*lists.characters)[i];
            if (name.empty()) continue;
            std::string path = folder + "/images/chara/";
            path += name;
            path += ".png";
            if (!exists(path)) missing(characterListPath(titleId), i, name, path);
        }
    }
    auto sounds = [&](const auto& list, const char* kind, const char* listPath) {
        if (!list) return;
        for (size_t i = 0; i < list->size(); ++i) {
            const auto& row = (*list)[i];
            std::string path = soundPath(kind, row);
            if (path.empty() || exists(path)) continue;
            std::string text;
            // The columns are joined with commas again so that the message shows the row as a
            // whole, such as "12,3".
            for (size_t c = 0; c < row.size(); ++c)
                text += (c ? "," : "") + row[c];
            missing(listPath, i, text, path);
        }
    };
    sounds(lists.music, "bgm", kMusicListPath);
    sounds(lists.soundEffects, "se", kSoundEffectListPath);
    return out;
}

// Finds the last line that starts at or before the offset, which requires `lines` to be sorted by
// offset. With lines at 8, 13 and 20, offset 15 gives the one at 13, offset 7 gives null, and
// anything from 20 on gives the last. The pointer is valid only while `lines` is unchanged.
const Listing::Line* Listing::lineAt(size_t offset) const {
    auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                               [](size_t value, const Line& line) { return value < line.offset; });
    if (it == lines.begin()) return nullptr;
    return &*std::prev(it);
}

std::optional<Listing> parseListing(const std::string& text) {
    Listing listing;
    bool marked = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("; velmont listing", 0) == 0) {
            marked = true;
        } else if (line.rfind("; source: ", 0) == 0) {
            // The prefix is 10 characters long, as is the one for the script below, so the rest of
            // the line is the name.
            listing.source = line.substr(10);
        } else if (line.rfind("; script: ", 0) == 0) {
            listing.script = line.substr(10);
        } else if (!line.empty() && line[0] != ';') {
            const char* chars = line.c_str();
            char* afterOffset = nullptr;
            const unsigned long long offset = std::strtoull(chars, &afterOffset, 10);
            if (afterOffset == chars || *afterOffset != ' ') continue;
            char* afterLine = nullptr;
            const long lineNo = std::strtol(afterOffset + 1, &afterLine, 10);
            // The upper limit also keeps the number within the range of the int it is stored in.
            if (afterLine == afterOffset + 1 || lineNo <= 0 || lineNo > 100'000'000) continue;
            size_t tab = line.find('\t', static_cast<size_t>(afterLine - chars));
            Listing::Line entry;
            entry.offset = static_cast<size_t>(offset);
            entry.line = static_cast<int>(lineNo);
            // Everything behind the first tab is kept, further tabs included; a line without a tab
            // gets an empty text.
            entry.text = tab == std::string::npos ? std::string() : line.substr(tab + 1);
            listing.lines.push_back(std::move(entry));
        }
    }
    if (!marked) return std::nullopt;
    // Establishes the order that lineAt() searches by. Lines with the same offset keep their order
    // in the text, and lineAt() then returns the last of them.
    std::stable_sort(listing.lines.begin(), listing.lines.end(),
                     [](const Listing::Line& a, const Listing::Line& b) { return a.offset < b.offset; });
    return listing;
}

} // namespace scenario
