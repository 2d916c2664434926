/*
 * Turns a compiled script back into assembly text. The file is copied and unmasked, then cut into
 * items from offset 8 on, where each item is either one instruction or, if nothing decodes there,
 * one raw byte. Jump targets that fall on an item start, or on the end of the script, become
 * labels, and a last pass prints the items in order. Reading goes through a cursor that remembers
 * its first failure, so a decoder can read several operands and test for success once at the end.
 */
#include "tools/scenario/ScenarioDisassembler.h"

#include "tools/scenario/ShiftJisCodec.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace scenario {

namespace {

constexpr size_t kHeaderSize = 8;

// A cursor over the byte code whose failure is sticky: once a read runs past the end, ok() stays
// false and later reads yield 0 or an empty string. Values read are therefore meaningless until
// ok() has been checked.
class Reader {
public:
    Reader(std::span<const uint8_t> code, size_t pos) : code_(code), pos_(pos) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }

    int64_t read(char letter) {
        switch (letter) {
        case 'b': return static_cast<int8_t>(take(1));
        case 'u': return take(1);
        case 's': return static_cast<int16_t>(take(2));
        case 'i':
        case 't': return static_cast<int32_t>(take(4));
        default: ok_ = false; return 0;
        }
    }

    // The length byte is signed, so a string holds at most 127 bytes, and 0x80 or above counts as
    // a negative length and fails the read.
    std::string readString() {
        const auto length = static_cast<int8_t>(take(1));
        if (!ok_ || length < 0 || pos_ + static_cast<size_t>(length) > code_.size()) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(code_.data() + pos_), static_cast<size_t>(length));
        pos_ += static_cast<size_t>(length);
        return s;
    }

private:
    // Assembles n bytes with the lowest first, so 34 12 gives 0x1234. The position does not move
    // on failure. The result is unsigned; the caller's cast to int8_t or int16_t does the sign
    // extension.
    uint32_t take(size_t n) {
        if (!ok_ || pos_ + n > code_.size()) {
            ok_ = false;
            return 0;
        }
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(code_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    std::span<const uint8_t> code_;
    size_t pos_;
    bool ok_ = true;
};

// Appends one operand per letter, even after a read has failed, so callers must test r.ok() before
// trusting the operands.
void readInto(Reader& r, DecodedInstruction& d, std::string_view letters) {
    for (char c : letters) {
        DecodedOperand op;
        op.letter = c;
        if (c == 'S') {
            op.text = r.readString();
        } else {
            op.number = r.read(c);
        }
        d.operands.push_back(std::move(op));
    }
}

} // namespace

// The stored "next" is an absolute file offset, so `code` has to start at the file's first byte,
// header included; a slice that begins at the byte code would make every choice item fail.
std::optional<DecodedInstruction> decodeInstruction(std::span<const uint8_t> code, size_t offset) {
    if (offset >= code.size()) return std::nullopt;
    DecodedInstruction d;
    d.info = OpcodeMap::find(code[offset]);
    if (!d.info) return std::nullopt;
    d.offset = offset;
    Reader r(code, offset + 1);
    int64_t next = -1;
    switch (d.info->layout) {
    case OperandLayout::Fixed: readInto(r, d, d.info->operands); break;
    case OperandLayout::Event:
        readInto(r, d, "b");
        // Only a first byte of 1 is followed by five more operands; with any other value the
        // instruction is two bytes long.
        if (r.ok() && d.operands[0].number == 1) readInto(r, d, "biiii");
        break;
    case OperandLayout::SelectSet:
        next = r.read('i');
        readInto(r, d, "tbS");
        break;
    case OperandLayout::MapselSet:
        next = r.read('i');
        readInto(r, d, "tbbS");
        break;
    case OperandLayout::Select3Set: {
        next = r.read('i');
        readInto(r, d, "tbb");
        // The count in operands[2] decides how many strings follow, so it must not be used after a
        // failed read.
        if (!r.ok()) break;
        const int k = static_cast<int>(d.operands[2].number);
        // At least four strings are stored, whatever the count says: a count of 2 or -1 still
        // reads four, and 6 reads six.
        readInto(r, d, std::string(static_cast<size_t>(std::max(k, 4)), 'S'));
        break;
    }
    }
    if (!r.ok()) return std::nullopt;
    d.length = r.pos() - offset;
    // A choice item must end exactly where its "next" points. For example, a SelectSet item at
    // offset 8 with a 3-byte string takes 1+4+4+1+1+3 = 14 bytes, so "next" has to be 22. Fixed
    // and Event layouts keep the initial -1 and skip the test.
    if (next >= 0 || d.info->layout == OperandLayout::SelectSet ||
        d.info->layout == OperandLayout::MapselSet || d.info->layout == OperandLayout::Select3Set) {
        if (next != static_cast<int64_t>(r.pos())) return std::nullopt;
    }
    return d;
}

// Byte 0 keeps the mask value, and bytes 1 to 3 are stored unmasked. Because XOR undoes itself, a
// second call on the same buffer would mask it again, so call it once per copy.
void unmaskScript(std::vector<uint8_t>& file) {
    if (file.empty() || file[0] == 0) return;
    const uint8_t mask = file[0];
    for (size_t i = 4; i < file.size(); ++i)
        file[i] ^= mask;
}

std::string quoteString(const std::string& sjis) {
    std::string out = "\"";
    size_t pos = 0;
    char buf[8];
    while (pos < sjis.size()) {
        const auto byte = static_cast<uint8_t>(sjis[pos]);
        if (byte < 0x80) {
            if (byte == '"') {
                out += "\\\"";
            } else if (byte == '\\') {
                out += "\\\\";
            } else if (byte == '\n') {
                out += "\\n";
            } else if (byte == '\t') {
                out += "\\t";
            } else if (byte < 0x20 || byte == 0x7F) {
                std::snprintf(buf, sizeof buf, "\\x%02X", byte);
                out += buf;
            } else {
                out += static_cast<char>(byte);
            }
            ++pos;
            continue;
        }
        // Characters are consumed whole, so a second byte that equals an ASCII code, such as the
        // 5C in 83 5C, is not mistaken for a backslash. A byte that starts no character is written
        // as \xNN, and reading resumes at the very next byte.
        if (auto d = ShiftJisCodec::decode(sjis, pos)) {
            appendUtf8(out, d->codePoint);
            pos += d->length;
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02X", byte);
            out += buf;
            ++pos;
        }
    }
    out += '"';
    return out;
}

DisasmResult disassemble(std::span<const uint8_t> file) {
    DisasmResult result;
    if (file.size() < kHeaderSize) {
        result.error = "file is " + std::to_string(file.size()) + " bytes, shorter than the 8-byte header";
        return result;
    }
    std::vector<uint8_t> bytes(file.begin(), file.end());
    unmaskScript(bytes);
    const std::span<const uint8_t> code(bytes);

    // First pass: instruction boundaries (every raw byte is its own item).
    std::vector<std::optional<DecodedInstruction>> items;
    // Runs parallel to items: offsets[i] is where items[i] starts, which is the only record of
    // position for raw bytes.
    std::vector<size_t> offsets;
    std::set<size_t> starts;
    for (size_t pos = kHeaderSize; pos < bytes.size();) {
        auto d = decodeInstruction(code, pos);
        offsets.push_back(pos);
        starts.insert(pos);
        pos += d ? d->length : 1;
        items.push_back(std::move(d));
    }
    std::set<size_t> targets;
    for (const auto& d : items) {
        if (!d) continue;
        for (const auto& op : d->operands) {
            // A target in the middle of an item gets no label, since there is no line to put it
            // on; the operand is then printed as a plain number. The sign is tested first because
            // a negative number would wrap when cast to size_t.
            if (op.letter == 't' && op.number >= 0 && starts.count(static_cast<size_t>(op.number)))
                targets.insert(static_cast<size_t>(op.number));
        }
    }
    // A label at the very end (a jump to the end of the script) is legal too.
    for (const auto& d : items) {
        if (!d) continue;
        for (const auto& op : d->operands) {
            // `starts` holds only offsets below the file size, so the loop above cannot pick up a
            // jump to the end.
            if (op.letter == 't' && op.number == static_cast<int64_t>(bytes.size()))
                targets.insert(bytes.size());
        }
    }
    const auto labelName = [](size_t offset) { return "L" + std::to_string(offset); };

    std::string& out = result.text;
    char buf[64];
    if (bytes[0] != 0) {
        std::snprintf(buf, sizeof buf, ".mask 0x%02X\n", bytes[0]);
        out += buf;
    }
    // All seven bytes are printed as soon as one is not zero. Bytes 4 to 7 appear here in unmasked
    // form.
    if (std::any_of(bytes.begin() + 1, bytes.begin() + kHeaderSize, [](uint8_t b) { return b != 0; })) {
        out += ".header";
        for (size_t i = 1; i < kHeaderSize; ++i) {
            std::snprintf(buf, sizeof buf, "%s 0x%02X", i == 1 ? "" : ",", bytes[i]);
            out += buf;
        }
        out += '\n';
    }
    std::vector<uint8_t> pendingRaw;
    // Collected raw bytes are written 16 to a line, so 20 of them make one line of 16 and one of
    // 4. This has to run before any label or instruction is printed, or the bytes would land
    // behind it.
    const auto flushRaw = [&] {
        for (size_t i = 0; i < pendingRaw.size(); i += 16) {
            out += "    .byte";
            for (size_t j = i; j < std::min(pendingRaw.size(), i + 16); ++j) {
                std::snprintf(buf, sizeof buf, "%s 0x%02X", j == i ? "" : ",", pendingRaw[j]);
                out += buf;
            }
            out += '\n';
        }
        pendingRaw.clear();
    };
    for (size_t i = 0; i < items.size(); ++i) {
        if (targets.count(offsets[i])) {
            flushRaw();
            out += labelName(offsets[i]) + ":\n";
        }
        if (!items[i]) {
            pendingRaw.push_back(bytes[offsets[i]]);
            continue;
        }
        flushRaw();
        const auto& d = *items[i];
        out += "    ";
        out += OpcodeMap::mnemonic(*d.info);
        bool first = true;
        for (const auto& op : d.operands) {
            out += first ? " " : ", ";
            first = false;
            if (op.letter == 'S') {
                out += quoteString(op.text);
            } else if (op.letter == 't' && op.number >= 0 && targets.count(static_cast<size_t>(op.number))) {
                out += labelName(static_cast<size_t>(op.number));
            } else {
                out += std::to_string(op.number);
            }
        }
        out += '\n';
    }
    flushRaw();
    // The end label follows the last flush, so it stands behind trailing raw bytes too.
    if (targets.count(bytes.size())) out += labelName(bytes.size()) + ":\n";
    return result;
}

} // namespace scenario
