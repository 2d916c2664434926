// The assembler over any text, and the round-trip property over any bytes:
// what the disassembler prints assembles back to the same file.
#include "tools/scenario/ScenarioAssembler.h"
#include "tools/scenario/ScenarioDisassembler.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void roundTrip(const std::vector<uint8_t>& file) {
    const auto text = scenario::disassemble(file);
    if (!text.ok()) return;
    const auto again = scenario::assemble(text.text);
    if (!again.ok() || again.bytes != file) {
        std::fprintf(stderr, "round trip failed:\n%s\n", text.text.c_str());
        if (!again.ok()) std::fprintf(stderr, "%s\n", again.errors[0].toString().c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const auto result = scenario::assemble(source);
    if (result.ok()) {
        roundTrip(result.bytes);
    } else if (!result.bytes.empty()) {
        std::abort(); // a failed assembly yields no bytes
    }
    if (size >= 8) roundTrip(std::vector<uint8_t>(data, data + size));
    return 0;
}
