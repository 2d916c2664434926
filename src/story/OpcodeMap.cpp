/*
 * Holds the instruction set as one static table and answers lookups by opcode byte or by mnemonic.
 * Lookups by code go through a 256-slot index of pointers built from the table on first use, while
 * lookups by mnemonic scan the table in order. Both hand out pointers into the same constant rows,
 * so results stay valid for the whole run and can be compared by address.
 */
#include "src/story/OpcodeMap.h"

#include <array>

namespace {

using L = OperandLayout;

// For Fixed rows the letters give the operand size: DRB's "sbss" is 2 + 1 + 2 + 2 = 7 bytes after
// the opcode, and an empty string means no operands. Other layouts also have an empty string, so
// check the layout before reading it as "no operands". PicturePrefetch matches some rows by name
// (END, PF, SAVE, the _EXEC suffix) and others by code, so renaming or renumbering a row changes
// what it reads.
constexpr OpcodeInfo kOpcodes[] = {
    {1, "SET", L::Fixed, "bs"},
    {2, "ADD", L::Fixed, "bs"},
    {16, "TEXT", L::Fixed, "S"},
    {17, "TEXT2", L::Fixed, "S"},
    {18, "PF", L::Fixed, ""},
    {19, "PF2", L::Fixed, ""},
    {21, "MSGWIN", L::Fixed, "b"},
    {22, "NP", L::Fixed, "S"},
    {23, "BP", L::Fixed, "S"},
    {32, "DRB", L::Fixed, "sbss"},
    {33, "ERB", L::Fixed, "b"},
    {34, "DRC", L::Fixed, "sbb"},
    {35, "ERC", L::Fixed, "bb"},
    {36, "ANIM", L::Fixed, "bsb"},
    {37, "GWAIT", L::Fixed, ""},
    {38, "EXP", L::Fixed, "sb"},
    {39, "BI", L::Fixed, "bbs"},
    {40, "BO", L::Fixed, "bbs"},
    {41, "WI", L::Fixed, "bbs"},
    {42, "WO", L::Fixed, "bbs"},
    {43, "MVB", L::Fixed, "sss"},
    {44, "SPOT", L::Fixed, "bssbs"},
    {48, "BGMON", L::Fixed, "sb"},
    {49, "BGMOFF", L::Fixed, "b"},
    {50, "SEON", L::Fixed, "sb"},
    {51, "SEOFF", L::Fixed, ""},
    {64, "IF", L::Fixed, "t"},
    {65, "GOTO", L::Fixed, "t"},
    {66, "CALL", L::Fixed, "t"},
    {67, "RET", L::Fixed, ""},
    {68, "WAIT", L::Fixed, "ub"},
    {69, "END", L::Fixed, ""},
    {80, "SHAKE", L::Fixed, "bb"},
    {81, "FLASH", L::Fixed, "ubbbbb"},
    {82, "VIB", L::Fixed, "bb"},
    {85, "EVENT", L::Event, ""},
    {89, "ENDING", L::Fixed, ""},
    {90, "CUTIN", L::Fixed, "s"},
    {91, "CLUE", L::Fixed, "s"},
    {96, "SAVE", L::Fixed, ""},
    {97, "BROWSE", L::Fixed, "S"},
    {99, "SAVETAG", L::Fixed, "s"},
    {109, "MENU", L::Fixed, "b"},
    {112, "SELECT", L::Fixed, "bSSSS"},
    {113, "SELECT_SET", L::SelectSet, ""},
    {114, "SELECT_EXEC", L::Fixed, ""},
    {115, "SELECT2", L::Fixed, "bSSSS"},
    {116, "SELECT2_SET", L::SelectSet, ""},
    {117, "SELECT2_EXEC", L::Fixed, ""},
    {118, "MAPSEL", L::Fixed, "bSSSS"},
    {119, "MAPSEL_SET", L::MapselSet, ""},
    {120, "MAPSEL_EXEC", L::Fixed, ""},
    {125, "SELECT3", L::Fixed, "bSSSS"},
    {126, "SELECT3_SET", L::Select3Set, ""},
    {127, "SELECT3_EXEC", L::Fixed, ""},
    // Value stack: pushes.
    {128, "PUSH", L::Fixed, "i"},
    {129, "PUSHU", L::Fixed, "s"},
    {130, "PUSHS", L::Fixed, "s"},
    {131, "RAND", L::Fixed, "i"},
    {132, "CALENDAR", L::Fixed, "b"},
    {133, "PUSH0", L::Fixed, ""},
    {134, "PUSH1", L::Fixed, ""},
    {136, "PUSHNIL", L::Fixed, ""},
    // Unary operators.
    {144, "NEG", L::Fixed, ""},
    {145, "NOT", L::Fixed, ""},
    {146, "BNOT", L::Fixed, ""},
    {147, "BOOL", L::Fixed, ""},
    {148, "ABS", L::Fixed, ""},
    // Binary operators.
    {160, "PLUS", L::Fixed, ""},
    {161, "MINUS", L::Fixed, ""},
    {162, "MUL", L::Fixed, ""},
    {163, "DIV", L::Fixed, ""},
    {164, "MOD", L::Fixed, ""},
    {165, "SHL", L::Fixed, ""},
    {166, "SHR", L::Fixed, ""},
    {167, "EQ", L::Fixed, ""},
    {168, "NE", L::Fixed, ""},
    {169, "GT", L::Fixed, ""},
    {170, "GE", L::Fixed, ""},
    {171, "LT", L::Fixed, ""},
    {172, "LE", L::Fixed, ""},
    {173, "AND", L::Fixed, ""},
    {174, "OR", L::Fixed, ""},
    {175, "XOR", L::Fixed, ""},
    {176, "LAND", L::Fixed, ""},
    {177, "LOR", L::Fixed, ""},
    {178, "MIN", L::Fixed, ""},
    {179, "MAX", L::Fixed, ""},
    {255, "END", L::Fixed, ""},
};

// Codes 69 and 255 share the name "END"; the separate spelling keeps each mnemonic tied to one
// code.
constexpr uint8_t kEndAlias = 255;
constexpr std::string_view kEndAliasMnemonic = "END255";

// The function-local static is filled once, on the first call, and only read afterwards.
const std::array<const OpcodeInfo*, 256>& byCode() {
    static const std::array<const OpcodeInfo*, 256> table = [] {
        // Value-initialised, so codes without a row stay null.
        std::array<const OpcodeInfo*, 256> t{};
        // Codes must be unique: a later row with the same code would replace the earlier one here.
        for (const auto& info : kOpcodes)
            t[info.code] = &info;
        return t;
    }();
    return table;
}

} // namespace

// A uint8_t can't exceed 255, so each argument has a slot and no range check is needed.
const OpcodeInfo* OpcodeMap::find(uint8_t code) {
    return byCode()[code];
}

const OpcodeInfo* OpcodeMap::findByMnemonic(std::string_view mnemonic) {
    for (const auto& info : kOpcodes) {
        // Compares the assembler spelling, not the name, so "END" gives code 69 and "END255" gives
        // 255. The match is exact, including case.
        if (OpcodeMap::mnemonic(info) == mnemonic) return &info;
    }
    return nullptr;
}

std::string_view OpcodeMap::mnemonic(const OpcodeInfo& info) {
    return info.code == kEndAlias ? kEndAliasMnemonic : info.name;
}

// A view of the static table in its written order; nothing is copied.
std::span<const OpcodeInfo> OpcodeMap::all() {
    return kOpcodes;
}
