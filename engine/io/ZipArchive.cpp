/*
 * Opens a zip archive from a byte buffer by giving minizip callbacks that read memory in place of
 * a file. openMemory walks the central directory once and records each entry's description and
 * position; read later jumps to a position and inflates that entry in chunks up to a limit. The
 * buffer, the stream cursor and the minizip handle live together in one heap-allocated State, so
 * the pointers between them stay valid when the archive object is moved.
 */
#include "engine/io/ZipArchive.h"

#include "engine/io/FileUtils.h"

#include <algorithm>
#include <cstring>

#include <minizip/unzip.h>

namespace engine {

namespace {

// minizip reads through these callbacks from a buffer we own, so no
// temporary file is ever needed.
struct MemoryStream {
    const std::vector<uint8_t>* bytes = nullptr;
    uint64_t position = 0;
};

// The opaque pointer is the MemoryStream itself and is returned as the stream handle that the
// other callbacks receive. Any mode but plain reading is refused.
voidpf ZCALLBACK memOpen(voidpf opaque, const void* /*filename*/, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    return opaque;
}

uLong ZCALLBACK memRead(voidpf /*opaque*/, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    const uint64_t total = s->bytes->size();
    if (s->position >= total) return 0;
    // Near the end the count is cut short: with 100 bytes in all and the position at 90, a request
    // for 16 copies 10 and returns 10.
    const uint64_t n = std::min<uint64_t>(size, total - s->position);
    std::memcpy(buf, s->bytes->data() + s->position, static_cast<size_t>(n));
    s->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK memTell(voidpf /*opaque*/, voidpf stream) {
    return static_cast<MemoryStream*>(stream)->position;
}

long ZCALLBACK memSeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    const uint64_t total = s->bytes->size();
    uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = total; break;
    default: return -1;
    }
    // Compared by subtraction so that base + offset cannot overflow. With 100 bytes and base 60,
    // offset 40 is allowed and lands on the end, while 41 is refused. The offset is unsigned, so a
    // negative one arrives as a huge value and fails too.
    if (offset > total || base > total - offset) return -1;
    s->position = base + offset;
    return 0;
}

int ZCALLBACK memClose(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK memError(voidpf, voidpf) {
    return 0;
}

constexpr unsigned long kUnixHost = 3;
constexpr unsigned long kFileTypeMask = 0170000;
constexpr unsigned long kSymlinkType = 0120000;

} // namespace

// The destructor body runs before the members are destroyed, so minizip closes while the buffer
// and stream it reads from still exist.
struct ZipArchive::State {
    std::vector<uint8_t> bytes;
    MemoryStream stream;
    unzFile zip = nullptr;
    std::vector<unz64_file_pos> positions; // per entry, to reach it without walking the list
    ~State() {
        if (zip) unzClose(zip);
    }
};

ZipArchive::ZipArchive(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here and not in the header, because destroying the unique_ptr needs the complete
// State.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

std::optional<ZipArchive> ZipArchive::openMemory(std::vector<uint8_t> bytes) {
    auto state = std::make_unique<State>();
    state->bytes = std::move(bytes);
    // Set after the move into state, so that it points at the vector that stays.
    state->stream.bytes = &state->bytes;

    zlib_filefunc64_def io{};
    io.zopen64_file = memOpen;
    io.zread_file = memRead;
    io.zwrite_file = memWrite;
    io.ztell64_file = memTell;
    io.zseek64_file = memSeek;
    io.zclose_file = memClose;
    io.zerror_file = memError;
    io.opaque = &state->stream;
    state->zip = unzOpen2_64("memory", &io);
    if (!state->zip) return std::nullopt;

    ZipArchive archive(std::move(state));
    unzFile zip = archive.state_->zip;
    int rc = unzGoToFirstFile(zip);
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        // Names are at most 65535 bytes (a 16-bit length in the header).
        std::vector<char> name(65536 + 1, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK) {
            return std::nullopt;
        }
        Entry entry;
        // A NUL inside a stored name ends it, as it would for any C file API.
        entry.name.assign(name.data(), std::min<size_t>(info.size_filename, name.size() - 1));
        entry.name.resize(std::strlen(entry.name.c_str()));
        entry.size = info.uncompressed_size;
        entry.compressedSize = info.compressed_size;
        entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
        // The high byte of the version names the system that made the entry. For Unix, the upper
        // 16 bits of the external attributes hold the file mode: 0120777 masked with 0170000 gives
        // 0120000, a link.
        entry.isSymlink =
            (info.version >> 8) == kUnixHost && ((info.external_fa >> 16) & kFileTypeMask) == kSymlinkType;
        unz64_file_pos position{};
        if (unzGetFilePos64(zip, &position) != UNZ_OK) return std::nullopt;
        // positions and entries_ grow together, so one index serves both; read relies on this.
        archive.state_->positions.push_back(position);
        archive.entries_.push_back(std::move(entry));
        rc = unzGoToNextFile(zip);
    }
    // Stopping for any reason but the end of the list rejects the whole archive, so a partial
    // listing is never returned.
    if (rc != UNZ_END_OF_LIST_OF_FILE) return std::nullopt;
    return archive;
}

std::optional<ZipArchive> ZipArchive::openFile(const std::string& path) {
    auto bytes = FileUtils::instance().readBytes(path);
    if (!bytes) return std::nullopt;
    return openMemory(std::move(*bytes));
}

// Though const, this moves the current entry of the shared minizip handle, so reads of one archive
// must not overlap.
std::optional<std::vector<uint8_t>> ZipArchive::read(size_t index, uint64_t maxSize) const {
    if (index >= entries_.size() || entries_[index].size > maxSize) return std::nullopt;
    unzFile zip = state_->zip;
    unz64_file_pos position = state_->positions[index];
    if (unzGoToFilePos64(zip, &position) != UNZ_OK) return std::nullopt;
    if (unzOpenCurrentFile(zip) != UNZ_OK) return std::nullopt;

    std::vector<uint8_t> out;
    // Reserves at most 1 MiB up front: an entry declared as 200 MiB gets more only as real data
    // arrives.
    out.reserve(static_cast<size_t>(std::min<uint64_t>(entries_[index].size, 1u << 20)));
    uint8_t chunk[16384];
    bool ok = true;
    for (;;) {
        // Returns the number of bytes, 0 at the end of the entry and a negative value on an error.
        int n = unzReadCurrentFile(zip, chunk, sizeof(chunk));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        // The declared size may lie; the real data is bounded too.
        if (out.size() + static_cast<size_t>(n) > maxSize) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    // Reports a CRC mismatch once the whole entry has been read.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::vector<uint8_t>> ZipArchive::read(const std::string& name, uint64_t maxSize) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        // The first match decides: if it cannot be read, a later entry of the same name is not
        // tried.
        if (entries_[i].name == name) return read(i, maxSize);
    }
    return std::nullopt;
}

} // namespace engine
