// Server replies through the client's readers: the first byte picks the
// operation, the rest is the reply text.
#include "src/net/NetAPI.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> operations = [] {
        // Conditions go nowhere: no message box, no exit.
        NetAPI::setNetAPIErrorCallback([](int) {});
        return NetAPI::operationNames();
    }();
    if (size == 0) return 0;
    const std::string& operation = operations[data[0] % operations.size()];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    NetAPI::DecodedReply reply;
    NetAPI::decodeReply(operation, true, text, reply);
    return 0;
}
