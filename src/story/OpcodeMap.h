#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// How an instruction's operands are laid out after its opcode byte.
enum class OperandLayout : uint8_t {
    Fixed,      // the letters of `operands`, always all read
    Event,      // byte k; when k == 1 also byte, int, int, int, int
    SelectSet,  // int next; if the popped condition holds: int target, byte, string
    MapselSet,  // int next; if the condition holds: int target, byte clue, byte, string
    Select3Set, // int next; if the condition holds: int target, byte, byte k, max(k, 4) strings
};

// One entry of the opcode map. Operand letters (fixed layouts):
//   b  byte, signed        u  byte, taken unsigned (frame and tick counts)
//   s  short               i  int
//   t  int jump target     S  string (length byte + Shift_JIS)
struct OpcodeInfo {
    uint8_t code;
    std::string_view name;
    OperandLayout layout;
    std::string_view operands;
};

// The instruction set of compiled scenario scripts, shared by the interpreter
// (names in its trace) and the authors' assembler and disassembler.
class OpcodeMap {
public:
    // Null for an opcode without a handler.
    static const OpcodeInfo* find(uint8_t code);
    // Null for an unknown mnemonic. Code 255 is spelt "END255" so that both
    // END opcodes survive a round trip; its display name is "END".
    static const OpcodeInfo* findByMnemonic(std::string_view mnemonic);
    // The mnemonic the assembler reads for this entry.
    static std::string_view mnemonic(const OpcodeInfo& info);
    static std::span<const OpcodeInfo> all();
};
