#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scenario {

// A fault in an assembly source, at a 1-based line and column (columns count
// characters, not bytes).
struct AsmError {
    int line = 0;
    int column = 0;
    std::string message;

    std::string toString() const; // "LINE:COLUMN: message"
};

struct AsmResult {
    std::vector<uint8_t> bytes; // the compiled file; empty when there are errors
    std::vector<AsmError> errors;
    // Where the code of each instruction or .byte line starts: (offset,
    // 1-based source line), in offset order. For listings.
    std::vector<std::pair<size_t, int>> lines;
    bool ok() const { return errors.empty(); }
};

struct AsmOptions {
    // Overrides the source's ".mask" directive when set.
    std::optional<uint8_t> mask;
};

// Compiles the scenario assembly language (docs/scenario-language.md) into a
// compiled script: header (mask byte, seven more bytes), byte code from
// offset 8, masked when the mask byte is not 0.
AsmResult assemble(std::string_view source, const AsmOptions& options = {});

} // namespace scenario
