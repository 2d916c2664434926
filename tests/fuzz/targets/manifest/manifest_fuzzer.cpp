// Content manifests and version files come from the content server.
#include "engine/net/Manifest.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto m = engine::Manifest::parse(text, &error)) {
        // Whatever was accepted is written back and read again unchanged.
        auto again = engine::Manifest::parse(m->toJson(), &error);
        if (!again || again->assets() != m->assets() || again->version() != m->version() ||
            again->packageUrl() != m->packageUrl()) {
            std::abort();
        }
        for (const auto& [path, asset] : m->assets()) {
            if (!engine::Manifest::isValidAssetPath(path)) std::abort();
            // Escaping keeps the address on one line and under the package address.
            std::string url = m->assetUrl(path);
            if (url.compare(0, m->packageUrl().size(), m->packageUrl()) != 0) std::abort();
            if (url.find_first_of(" \r\n\t?#", m->packageUrl().size()) != std::string::npos) std::abort();
        }
    }
    if (auto v = engine::Manifest::parse(text, &error, true)) {
        engine::Manifest::compareVersions(v->version(), text.substr(0, size / 2));
    }
    return 0;
}
