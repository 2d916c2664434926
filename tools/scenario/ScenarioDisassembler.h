#pragma once

#include "src/story/OpcodeMap.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace scenario {

// One operand as stored: a number (already sign-extended, or zero-extended
// for 'u' bytes) or a Shift_JIS string.
struct DecodedOperand {
    char letter = 'i';
    int64_t number = 0;
    std::string text;
};

// An instruction read statically from unmasked byte code, every field of it
// (the interpreter reads the conditional fields of choice items only when
// their condition holds; the bytes are there either way).
struct DecodedInstruction {
    const OpcodeInfo* info = nullptr;
    size_t offset = 0;
    size_t length = 0;
    std::vector<DecodedOperand> operands; // as written in the source: no "next"
};

// Null when the bytes at `offset` are no instruction the assembler would
// write: an opcode without handler, a truncated operand, a string with a
// negative length, or a choice item whose "next" is not the offset behind it.
std::optional<DecodedInstruction> decodeInstruction(std::span<const uint8_t> code, size_t offset);

// Unmasks a compiled file in place (bytes 4.. XOR byte 0 when it is not 0).
void unmaskScript(std::vector<uint8_t>& file);

struct DisasmResult {
    std::string text;
    std::string error; // set when the file is too short to be a script
    bool ok() const { return error.empty(); }
};

// Prints a compiled (masked or not) file in the assembly language, such that
// assembling the text gives the same bytes again.
DisasmResult disassemble(std::span<const uint8_t> file);

// A string operand as an assembly literal, quotes included.
std::string quoteString(const std::string& sjis);

} // namespace scenario
