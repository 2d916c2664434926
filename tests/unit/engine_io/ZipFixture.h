#pragma once

// Builds small zip archives for tests with minizip's writer, including the
// hostile shapes a reader must refuse (names with "..", symbolic links).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <minizip/zip.h>
#include <zlib.h>

namespace zipfixture {

struct Entry {
    std::string name;
    std::string data;
    bool symlink = false;
};

// Writes the archive to `path`; true on success.
inline bool writeZip(const std::string& path, const std::vector<Entry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const auto& e : entries) {
        zip_fileinfo info{};
        uLong versionMadeBy = 0;
        if (e.symlink) {
            versionMadeBy = 3u << 8; // Unix host
            info.external_fa = 0120777ul << 16;
        }
        ok = ok && zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) out.insert(out.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return out;
}

} // namespace zipfixture
