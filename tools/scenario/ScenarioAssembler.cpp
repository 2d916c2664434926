/*
 * Turns the text source of a script into its binary form. Parsing goes line by line and collects
 * items and label positions; layOut then gives each item its offset, and emit writes the bytes, by
 * which time names used before their definition can be resolved. Errors are gathered along the way
 * so that one run can report several, and a single one leaves the byte result empty. The sizes
 * counted while parsing must match what emit writes, because label offsets are sums of those
 * sizes.
 */
#include "tools/scenario/ScenarioAssembler.h"

#include "src/story/OpcodeMap.h"
#include "tools/scenario/ShiftJisCodec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <limits>
#include <map>

namespace scenario {

std::string AsmError::toString() const {
    return std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

namespace {

// The mask byte and the seven .header bytes; the first item starts at offset 8.
constexpr size_t kHeaderSize = 8;
// Counts the encoded bytes, without the length byte that goes before them.
constexpr size_t kMaxStringBytes = 127;

struct Token {
    enum class Kind { Number, Name, String } kind = Kind::Number;
    int64_t number = 0;
    std::string text; // name, or the Shift_JIS bytes of a string
    int column = 0;
};

// One emitted item: an instruction, raw bytes, or a label definition.
struct Item {
    int line = 0;
    int column = 0;
    const OpcodeInfo* info = nullptr; // null for raw bytes
    std::vector<Token> operands;
    std::vector<uint8_t> raw;
    // Measured from the start of the output, header included; set by layOut.
    size_t offset = 0;
    // Bytes the item takes in the output, with the opcode and any implicit field counted in.
    size_t size = 0;
};

// The dot lets directives be scanned as names. Digits are left out so that an operand starting
// with one is read as a number. The cast matters because isalpha is undefined for negative char
// values, which UTF-8 bytes can be.
bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Holds the state of a single run: items, labels and label lines pile up and are not reset, so
// another source needs a new object.
class Assembler {
public:
    explicit Assembler(const AsmOptions& options) : options_(options) {}

    AsmResult run(std::string_view source) {
        if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3); // a byte-order mark
        int lineNo = 0;
        size_t start = 0;
        // The <= lets an empty source, or the empty piece after a final newline, pass through
        // parseLine once as a blank line; the break below then ends the loop.
        while (start <= source.size()) {
            size_t end = source.find('\n', start);
            if (end == std::string_view::npos) end = source.size();
            std::string_view line = source.substr(start, end - start);
            // Drops the CR of a CRLF line end, which skipSpace does not treat as a blank.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            parseLine(++lineNo, line);
            if (end == source.size()) break;
            start = end + 1;
        }
        // Runs even after parse errors, so that emit can still report undefined labels in the same
        // pass.
        layOut();
        AsmResult result;
        emit(result.bytes); // also reports undefined labels
        if (!errors_.empty()) result.bytes.clear();
        // Pairs the offset of an item with its source line. Items from one line, if any, give one
        // pair; labels, .mask and .header give none.
        for (const auto& item : items_)
            result.lines.emplace_back(item.offset, item.line);
        result.errors = std::move(errors_);
        return result;
    }

private:
    // --- parsing -------------------------------------------------------

    void error(int line, int column, std::string message) {
        errors_.push_back({line, column, std::move(message)});
    }

    // Characters before byte `pos`, plus one.
    static int columnOf(std::string_view line, size_t pos) {
        int col = 1;
        for (size_t i = 0; i < pos && i < line.size(); ++i) {
            // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a three-byte
            // kana moves the column by one. In a line that starts with a quote, such a kana and an
            // x, the x is at byte 4 but in column 3.
            if ((static_cast<uint8_t>(line[i]) & 0xC0) != 0x80) ++col;
        }
        return col;
    }

    static void skipSpace(std::string_view line, size_t& pos) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
    }

    // A semicolon starts a comment. This is asked between tokens, so one inside a string is kept
    // as text.
    static bool atEnd(std::string_view line, size_t pos) { return pos >= line.size() || line[pos] == ';'; }

    void parseLine(int lineNo, std::string_view line) {
        size_t pos = 0;
        lineNo_ = lineNo;
        // Labels: NAME ':' (any number of them before the instruction).
        for (;;) {
            skipSpace(line, pos);
            if (atEnd(line, pos)) return;
            if (!isNameStart(line[pos])) break;
            // Looks ahead over the name without moving pos. Unless a colon follows, pos still
            // stands at the name, which is then read again as an instruction or directive.
            size_t end = pos;
            while (end < line.size() && isNameChar(line[end]))
                ++end;
            size_t after = end;
            skipSpace(line, after);
            // Blanks may stand before the colon, and a name with a leading dot followed by a colon
            // is a label too, not a directive.
            if (after < line.size() && line[after] == ':') {
                defineLabel(std::string(line.substr(pos, end - pos)), columnOf(line, pos));
                pos = after + 1;
                continue;
            }
            break;
        }
        skipSpace(line, pos);
        if (atEnd(line, pos)) return;
        const size_t wordStart = pos;
        if (!isNameStart(line[pos])) {
            error(lineNo, columnOf(line, pos), "expected an instruction, a directive or a label");
            return;
        }
        while (pos < line.size() && isNameChar(line[pos]))
            ++pos;
        std::string word(line.substr(wordStart, pos - wordStart));
        const int wordColumn = columnOf(line, wordStart);
        std::vector<Token> operands;
        if (!parseOperands(line, pos, operands)) return;

        if (word[0] == '.') {
            directive(word, wordColumn, operands);
            return;
        }
        // Mnemonics are looked up in upper case, so they may be written in either case; directives
        // were compared as written.
        std::string upper = word;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        const OpcodeInfo* info = OpcodeMap::findByMnemonic(upper);
        if (!info) {
            error(lineNo, wordColumn, "unknown instruction '" + word + "'");
            return;
        }
        Item item;
        item.line = lineNo;
        item.column = wordColumn;
        item.info = info;
        item.operands = std::move(operands);
        // An item that fails the check is left out, which shifts later offsets. That does no harm,
        // since its error empties the bytes in the end.
        if (checkOperands(item)) items_.push_back(std::move(item));
    }

    bool parseOperands(std::string_view line, size_t& pos, std::vector<Token>& out) {
        // No operands at all is fine here; the count is judged later by checkOperands or
        // directive. After a comma another operand is required, so "1," is an error.
        skipSpace(line, pos);
        if (atEnd(line, pos)) return true;
        for (;;) {
            skipSpace(line, pos);
            if (atEnd(line, pos)) {
                error(lineNo_, columnOf(line, pos), "expected an operand");
                return false;
            }
            Token token;
            if (!parseToken(line, pos, token)) return false;
            out.push_back(std::move(token));
            skipSpace(line, pos);
            if (atEnd(line, pos)) return true;
            if (line[pos] != ',') {
                error(lineNo_, columnOf(line, pos), "expected ',' between operands");
                return false;
            }
            ++pos;
        }
    }

    bool parseToken(std::string_view line, size_t& pos, Token& token) {
        token.column = columnOf(line, pos);
        // The first character decides the kind of token. The caller has already ruled out the end
        // of the line, so reading it is in bounds.
        const char c = line[pos];
        if (c == '"') return parseString(line, pos, token);
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+')
            return parseNumber(line, pos, token);
        if (isNameStart(c)) {
            size_t end = pos;
            while (end < line.size() && isNameChar(line[end]))
                ++end;
            token.kind = Token::Kind::Name;
            token.text = std::string(line.substr(pos, end - pos));
            pos = end;
            return true;
        }
        error(lineNo_, token.column, std::string("unexpected character '") + c + "'");
        return false;
    }

    bool parseNumber(std::string_view line, size_t& pos, Token& token) {
        size_t p = pos;
        bool negative = false;
        // Steps over either sign, but just a minus sets the flag.
        if (line[p] == '-' || line[p] == '+') negative = line[p++] == '-';
        int base = 10;
        if (p + 1 < line.size() && line[p] == '0' && (line[p + 1] == 'x' || line[p + 1] == 'X')) {
            base = 16;
            p += 2;
        }
        const size_t digitsStart = p;
        uint64_t value = 0;
        bool overflow = false;
        while (p < line.size() && std::isxdigit(static_cast<unsigned char>(line[p]))) {
            const char d = line[p];
            int digit = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10);
            // isxdigit also lets a to f through in decimal. Stopping here leaves the letter for
            // the check below, so 12ab is reported as malformed and not read as 12.
            if (digit >= base) break;
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
            // The limit lies far above the 32-bit operand ranges. The flag stays set because more
            // digits could wrap the unsigned value back to a small one; an accepted value is at
            // most 2^40 and can be negated in int64_t.
            if (value > (uint64_t{1} << 40)) overflow = true;
            ++p;
        }
        // Catches a lone sign, 0x with no digits, and a number that runs straight into a name
        // character.
        if (p == digitsStart || (p < line.size() && isNameChar(line[p]))) {
            error(lineNo_, token.column, "malformed number");
            return false;
        }
        if (overflow) {
            error(lineNo_, token.column, "number out of range");
            return false;
        }
        token.kind = Token::Kind::Number;
        token.number = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
        pos = p;
        return true;
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool parseString(std::string_view line, size_t& pos, Token& token) {
        token.kind = Token::Kind::String;
        size_t p = pos + 1;
        // Quotes and backslashes are looked for in the UTF-8 source, where no byte of a longer
        // character can equal them. In the Shift_JIS output a second byte can have the value of a
        // backslash, so the search must not be moved there.
        while (p < line.size() && line[p] != '"') {
            const size_t charPos = p;
            if (line[p] == '\\') {
                if (p + 1 >= line.size()) break;
                const char e = line[p + 1];
                switch (e) {
                case '"':
                    token.text += '"';
                    p += 2;
                    continue;
                case '\\':
                    token.text += '\\';
                    p += 2;
                    continue;
                case 'n':
                    token.text += '\n';
                    p += 2;
                    continue;
                case 't':
                    token.text += '\t';
                    p += 2;
                    continue;
                case 'x': {
                    const int hi = p + 2 < line.size() ? hexValue(line[p + 2]) : -1;
                    const int lo = p + 3 < line.size() ? hexValue(line[p + 3]) : -1;
                    if (hi < 0 || lo < 0) {
                        error(lineNo_, columnOf(line, charPos), "\\x needs two hexadecimal digits");
                        return false;
                    }
                    // The byte goes in as it is, past the encoder, so \x can produce byte values
                    // that no character of the source would give.
                    token.text += static_cast<char>(hi * 16 + lo);
                    p += 4;
                    continue;
                }
                default:
                    error(lineNo_, columnOf(line, charPos), std::string("unknown escape '\\") + e + "'");
                    return false;
                }
            }
            size_t length = 0;
            // Reads one character and sets length to the bytes it takes in the source. Both the
            // advance and the error column work on the source, while token.text grows by the
            // encoded size.
            auto cp = readUtf8(line, p, length);
            if (!cp) {
                error(lineNo_, columnOf(line, charPos), "invalid UTF-8 in string");
                return false;
            }
            auto sjis = ShiftJisCodec::encode(*cp);
            if (!sjis) {
                char buf[48];
                std::snprintf(buf, sizeof buf, "character U+%04X has no Shift_JIS form",
                              static_cast<unsigned>(*cp));
                error(lineNo_, columnOf(line, charPos), buf);
                return false;
            }
            token.text += *sjis;
            p += length;
        }
        if (p >= line.size()) {
            error(lineNo_, token.column, "unterminated string");
            return false;
        }
        // Checked after encoding, since that is what the length byte counts: 63 two-byte
        // characters make 126 bytes and fit, 64 make 128 and do not.
        if (token.text.size() > kMaxStringBytes) {
            error(lineNo_, token.column,
                  "string is " + std::to_string(token.text.size()) + " bytes in Shift_JIS; at most 127 fit");
            return false;
        }
        pos = p + 1;
        return true;
    }

    // --- directives and labels -----------------------------------------

    void defineLabel(std::string name, int column) {
        // The first definition stands; a second one is reported with the line of the first and
        // otherwise ignored.
        if (labelLines_.count(name)) {
            error(lineNo_, column,
                  "label '" + name + "' already defined on line " + std::to_string(labelLines_[name]));
            return;
        }
        labelLines_[name] = lineNo_;
        // Stores the index that the next item will get, so a label marks whatever follows it, even
        // on a later line. Labels are thus recorded in rising index order, which layOut depends
        // on. With nothing after it, a label holds the final item count.
        labelItems_.emplace_back(items_.size(), std::move(name));
    }

    // Both limits are inclusive. The error is recorded here, so callers just have to act on the
    // result.
    bool checkNumber(const Token& t, int64_t min, int64_t max, const char* what) {
        if (t.kind != Token::Kind::Number) {
            error(lineNo_, t.column, std::string("expected a number (") + what + ")");
            return false;
        }
        if (t.number < min || t.number > max) {
            error(lineNo_, t.column,
                  std::string(what) + " out of range " + std::to_string(min) + ".." + std::to_string(max));
            return false;
        }
        return true;
    }

    void directive(const std::string& word, int column, const std::vector<Token>& operands) {
        if (word == ".mask") {
            if (operands.size() != 1) {
                error(lineNo_, column, ".mask takes one number");
                return;
            }
            // The mask is used when emitting, so the directive covers the whole output wherever it
            // stands, and the last one wins.
            if (checkNumber(operands[0], 0, 255, "mask byte"))
                mask_ = static_cast<uint8_t>(operands[0].number);
        } else if (word == ".header") {
            if (operands.empty() || operands.size() > header_.size()) {
                error(lineNo_, column, ".header takes one to seven bytes");
                return;
            }
            // Giving fewer than seven bytes leaves the remaining ones as they were: zero, or the
            // value from an earlier .header.
            for (size_t i = 0; i < operands.size(); ++i) {
                if (checkNumber(operands[i], -128, 255, "byte"))
                    header_[i] = static_cast<uint8_t>(operands[i].number);
            }
        } else if (word == ".byte") {
            if (operands.empty()) {
                error(lineNo_, column, ".byte takes one or more bytes");
                return;
            }
            // info stays null, which tells emit to copy the raw bytes with no opcode.
            Item item;
            item.line = lineNo_;
            item.column = column;
            for (const auto& t : operands) {
                if (checkNumber(t, -128, 255, "byte")) item.raw.push_back(static_cast<uint8_t>(t.number));
            }
            item.size = item.raw.size();
            items_.push_back(std::move(item));
        } else {
            error(lineNo_, column, "unknown directive '" + word + "'");
        }
    }

    // --- operands ------------------------------------------------------

    bool checkOperand(const Token& t, char letter) {
        // The ranges join the signed and unsigned forms of each width, as both end up as the same
        // bits: -1 and 255 are both written as the byte 0xFF.
        switch (letter) {
        case 'b':
        case 'u': return checkNumber(t, -128, 255, "byte");
        case 's': return checkNumber(t, -32768, 65535, "short");
        case 'i':
            return checkNumber(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(),
                               "int");
        case 't':
            // A name is accepted without a lookup, as its label may be defined further down;
            // putOperand resolves it.
            if (t.kind == Token::Kind::Name) return true;
            return checkNumber(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(),
                               "jump target");
        case 'S':
            if (t.kind != Token::Kind::String) {
                error(lineNo_, t.column, "expected a string");
                return false;
            }
            return true;
        default: return false;
        }
    }

    // The operand letters an instruction takes, as written in the source
    // (the implicit "next" of the choice items is not written).
    bool signatureFor(Item& item, std::string& letters) {
        // Called from checkOperands and again from emit. The first call may append empty strings
        // to the operands; the second finds them in place, adds nothing and yields the same
        // letters, so the emitted form agrees with the counted size.
        const auto& ops = item.operands;
        switch (item.info->layout) {
        case OperandLayout::Fixed:
            letters = std::string(item.info->operands);
            // Choice openers may leave out trailing empty captions.
            if (letters == "bSSSS" && !ops.empty() && ops.size() < letters.size()) {
                // A first operand on its own gets four empty captions. With no operand at all
                // nothing is filled in, and checkOperands reports the count.
                while (item.operands.size() < letters.size())
                    item.operands.push_back(emptyString());
            }
            return true;
        case OperandLayout::Event:
            // The value of the first operand picks the form: 1 needs five more operands and makes
            // 19 bytes with the opcode, another value stands alone and makes 2.
            if (!ops.empty() && ops[0].kind == Token::Kind::Number && ops[0].number == 1) {
                letters = "bbiiii";
            } else {
                letters = "b";
            }
            return true;
        case OperandLayout::SelectSet: letters = "tbS"; return true;
        case OperandLayout::MapselSet: letters = "tbbS"; return true;
        case OperandLayout::Select3Set: {
            letters = "tbb";
            // Without a usable count the letters stay at three, so checkOperands reports either
            // the number of operands or the bad count itself.
            if (ops.size() >= 3 && ops[2].kind == Token::Kind::Number && ops[2].number >= -128 &&
                ops[2].number <= 255) {
                // The count byte is signed: 128..255 stand for -128..-1.
                // NOLINTNEXTLINE(bugprone-signed-char-misuse)
                const int k = static_cast<int8_t>(static_cast<uint8_t>(ops[2].number));
                // At least four strings are written whatever the count: 2 gives four, 6 gives six,
                // and 200, read as -56, gives four. Missing ones are filled in as empty, while
                // surplus ones remain and fail the operand count.
                const size_t strings = static_cast<size_t>(std::max(k, 4));
                while (item.operands.size() < 3 + strings)
                    item.operands.push_back(emptyString());
                letters += std::string(strings, 'S');
            }
            return true;
        }
        }
        return true;
    }

    Token emptyString() const {
        // An empty string still takes one byte in the output, its zero length.
        Token t;
        t.kind = Token::Kind::String;
        return t;
    }

    // Must agree with what putOperand writes for the same letter; a difference would move the
    // labels behind it away from their items.
    static size_t letterSize(char letter, const Token& t) {
        switch (letter) {
        case 'b':
        case 'u': return 1;
        case 's': return 2;
        case 'i':
        case 't': return 4;
        case 'S': return 1 + t.text.size();
        default: return 0;
        }
    }

    bool checkOperands(Item& item) {
        std::string letters;
        if (!signatureFor(item, letters)) return false;
        // Has to return before the loop below, which indexes the operands by the number of
        // letters.
        if (item.operands.size() != letters.size()) {
            error(lineNo_, item.column,
                  std::string(OpcodeMap::mnemonic(*item.info)) + " takes " + std::to_string(letters.size()) +
                      " operand" + (letters.size() == 1 ? "" : "s") + " (" + describe(letters) + "), " +
                      std::to_string(item.operands.size()) + " given");
            return false;
        }
        bool ok = true;
        // Starts with the opcode byte. A SelectSet item with a five-byte string comes to 1 + 4 for
        // next + 4 for the target + 1 + 6 = 16.
        item.size = 1;
        if (item.info->layout == OperandLayout::SelectSet || item.info->layout == OperandLayout::MapselSet ||
            item.info->layout == OperandLayout::Select3Set) {
            item.size += 4; // next
        }
        for (size_t i = 0; i < letters.size(); ++i) {
            // The check stands left of && so that it still runs after an earlier operand failed,
            // and each bad operand is reported.
            ok = checkOperand(item.operands[i], letters[i]) && ok;
            item.size += letterSize(letters[i], item.operands[i]);
        }
        return ok;
    }

    static std::string describe(const std::string& letters) {
        std::string out;
        for (char c : letters) {
            if (!out.empty()) out += ", ";
            switch (c) {
            case 'b':
            case 'u': out += "byte"; break;
            case 's': out += "short"; break;
            case 'i': out += "int"; break;
            case 't': out += "label"; break;
            case 'S': out += "string"; break;
            default: break;
            }
        }
        return out.empty() ? "none" : out;
    }

    // --- layout and emission -------------------------------------------

    void layOut() {
        size_t offset = kHeaderSize;
        size_t labelIndex = 0;
        // Runs one step past the last item so that labels at the end of the source get the offset
        // just after it. With items of 3 and 16 bytes the offsets are 8 and 11, and such a label
        // gets 27.
        for (size_t i = 0; i <= items_.size(); ++i) {
            // A loop and not an if, since several labels can mark the same item.
            while (labelIndex < labelItems_.size() && labelItems_[labelIndex].first == i) {
                labels_[labelItems_[labelIndex].second] = offset;
                ++labelIndex;
            }
            if (i == items_.size()) break;
            items_[i].offset = offset;
            offset += items_[i].size;
        }
        // Offsets are written as 32-bit values; this bound keeps label targets positive when read
        // as signed.
        if (offset > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            error(1, 1, "script too large");
        }
    }

    static void put16(std::vector<uint8_t>& out, int64_t v) {
        // The cast keeps the low 16 bits, so -2 becomes 0xFFFE and goes out as FE FF, low byte
        // first.
        const auto u = static_cast<uint16_t>(v);
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    static void put32(std::vector<uint8_t>& out, int64_t v) {
        // Same order as put16, over four bytes: 27 goes out as 1B 00 00 00.
        const auto u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
    }

    void putOperand(std::vector<uint8_t>& out, char letter, const Token& t, int line) {
        switch (letter) {
        case 'b':
        case 'u': out.push_back(static_cast<uint8_t>(t.number)); break;
        case 's': put16(out, t.number); break;
        case 'i': put32(out, t.number); break;
        case 't':
            if (t.kind == Token::Kind::Name) {
                auto it = labels_.find(t.text);
                if (it == labels_.end()) {
                    error(line, t.column, "undefined label '" + t.text + "'");
                    // Four bytes still go out to keep the output in step with the offsets, though
                    // the error makes run discard it.
                    put32(out, 0);
                } else {
                    put32(out, static_cast<int64_t>(it->second));
                }
            } else {
                // A numeric target is written unchanged, so it does not follow the code when items
                // are added before it.
                put32(out, t.number);
            }
            break;
        case 'S':
            // Fits in the byte because parseString limits the text to 127 bytes.
            out.push_back(static_cast<uint8_t>(t.text.size()));
            out.insert(out.end(), t.text.begin(), t.text.end());
            break;
        default: break;
        }
    }

    void emit(std::vector<uint8_t>& out) {
        // A mask set in the options wins over .mask, even when it is 0 and so switches masking
        // off.
        const uint8_t mask = options_.mask ? *options_.mask : mask_;
        out.assign(kHeaderSize, 0);
        out[0] = mask;
        std::copy(header_.begin(), header_.end(), out.begin() + 1);
        for (auto& item : items_) {
            if (!item.info) {
                out.insert(out.end(), item.raw.begin(), item.raw.end());
                continue;
            }
            std::string letters;
            signatureFor(item, letters);
            out.push_back(item.info->code);
            const auto layout = item.info->layout;
            if (layout == OperandLayout::SelectSet || layout == OperandLayout::MapselSet ||
                layout == OperandLayout::Select3Set) {
                // The implicit next field holds the offset of whatever follows this item: at
                // offset 8 with size 16 it is 24. It comes right after the opcode, before the
                // written operands.
                put32(out, static_cast<int64_t>(item.offset + item.size));
            }
            for (size_t i = 0; i < letters.size(); ++i)
                putOperand(out, letters[i], item.operands[i], item.line);
        }
        if (mask != 0) {
            // The first four bytes stay plain, among them the mask itself in byte 0, so a reader
            // can pick it up first. The last four header bytes are masked along with the items.
            // XOR undoes itself: with mask 0xFF, 0x41 becomes 0xBE and back again.
            for (size_t i = 4; i < out.size(); ++i)
                out[i] ^= mask;
        }
    }

    AsmOptions options_;
    std::vector<AsmError> errors_;
    std::vector<Item> items_;
    std::vector<std::pair<size_t, std::string>> labelItems_; // item index the label precedes
    // Line of the first definition of a label, kept to detect and report duplicates.
    std::map<std::string, int> labelLines_;
    // Final offsets, filled by layOut; empty during parsing, so names cannot be resolved before
    // then.
    std::map<std::string, size_t> labels_;
    // Bytes 1 to 7 of the output, zero unless .header sets them.
    std::array<uint8_t, 7> header_{};
    uint8_t mask_ = 0;
    // Current line during parsing. After that it stays at the last line, which is why putOperand
    // is handed the line of its item.
    int lineNo_ = 0;
};

} // namespace

AsmResult assemble(std::string_view source, const AsmOptions& options) {
    return Assembler(options).run(source);
}

} // namespace scenario
