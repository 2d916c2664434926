#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A zip archive held in memory: lists the entries and extracts them. The
// archive bytes are outside input, so every read is bounded and a damaged
// archive reports failure instead of throwing or crashing.
class ZipArchive {
public:
    struct Entry {
        std::string name;  // as stored, '/' separated
        uint64_t size = 0; // uncompressed size the archive declares
        uint64_t compressedSize = 0;
        bool isDirectory = false; // the name ends with '/'
        bool isSymlink = false;   // a Unix symbolic link entry
    };

    // Largest entry that `read` will inflate, so a tiny archive cannot
    // claim gigabytes of memory.
    static constexpr uint64_t kDefaultMaxEntrySize = 256ull * 1024 * 1024;

    // Empty when the bytes are not a readable zip archive.
    static std::optional<ZipArchive> openMemory(std::vector<uint8_t> bytes);
    // Reads the file whole (through FileUtils search paths) and opens it.
    static std::optional<ZipArchive> openFile(const std::string& path);

    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    // Entries in the order of the archive's central directory.
    const std::vector<Entry>& entries() const { return entries_; }

    // The data of entry `index`; empty when the index is out of range, the
    // entry is damaged (CRC, truncated data) or larger than `maxSize`.
    std::optional<std::vector<uint8_t>> read(size_t index, uint64_t maxSize = kDefaultMaxEntrySize) const;
    // The first entry with this exact name.
    std::optional<std::vector<uint8_t>> read(const std::string& name,
                                             uint64_t maxSize = kDefaultMaxEntrySize) const;

private:
    struct State;
    explicit ZipArchive(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
    std::vector<Entry> entries_;
};

} // namespace engine
