// The agreement archive as the content server may send it: any bytes, read
// as a zip for its version file, and any text read as a version.
#include "src/scenes/AgreementVersion.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    AgreementVersion::parse(bytes);
    static const std::string path = "/tmp/velmont-agreement-fuzz-" + std::to_string(::getpid()) + ".zip";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
        AgreementVersion::readFromArchive(path);
        std::remove(path.c_str());
    }
    return 0;
}
