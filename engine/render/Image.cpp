#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Sanitizers.h"
#include "engine/io/FileUtils.h"
#include "engine/render/ImageFromSurface.h"

namespace engine {

namespace detail {

namespace {
// The address sanitizer checks heap buffers only.
constexpr bool kMapPixels = !kAddressSanitizerBuild;

bool mapped(size_t bytes) {
    return kMapPixels && bytes >= Image::kMappedPixelBytes;
}

// Giving a picture's pages back takes 0.1-1 ms (3 MB a page at a time), which
// a frame that drops a picture or a character's slot would wait for: they
// are unmapped on a thread of their own, which runs only when its core has
// nothing else to do (on one core, between frames rather than in one). A
// picture of the same size made meanwhile takes such pages over instead (no
// unmapping, no fresh pages to fault in); one of another size unmaps them
// first. What waits is bounded; past that, or in a forked child (which has
// no such thread), the caller unmaps.
class Unmapper {
public:
    // Never destroyed: pictures freed while the program ends still find it.
    static Unmapper& instance() {
        static Unmapper* unmapper = new Unmapper;
        return *unmapper;
    }

    void release(void* pixels, size_t bytes) noexcept {
        // A forked child has neither the thread nor, perhaps, a free lock.
        if (::getpid() == pid_) {
            std::lock_guard lock(mutex_);
            if (running_ && queue_.size() < kMaxQueued && pending_ + bytes <= kMaxPendingBytes) {
                queue_.push_back({pixels, bytes});
                pending_ += bytes;
                wake_.notify_one();
                return;
            }
        }
        ::munmap(pixels, bytes);
    }

    // Pages of `bytes` waiting to be unmapped, taken back. When there are
    // none, the waiting ones are unmapped here first, so that a new picture
    // never adds to pages still held (the process's peak stays what it was
    // with every picture unmapped at once); null then.
    void* reuse(size_t bytes) noexcept {
        if (::getpid() != pid_) return nullptr;
        std::array<Mapping, kMaxQueued> unmapHere{};
        size_t count = 0;
        {
            std::lock_guard lock(mutex_);
            for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
                if (it->bytes != bytes) continue;
                void* pixels = it->pixels;
                queue_.erase(std::next(it).base());
                pending_ -= bytes;
                if (pending_ == 0) idle_.notify_all();
                return pixels;
            }
            for (const Mapping& mapping : queue_)
                unmapHere[count++] = mapping;
            queue_.clear();
        }
        for (size_t i = 0; i < count; ++i)
            ::munmap(unmapHere[i].pixels, unmapHere[i].bytes);
        if (count > 0) {
            std::lock_guard lock(mutex_);
            for (size_t i = 0; i < count; ++i)
                pending_ -= unmapHere[i].bytes;
            if (pending_ == 0) idle_.notify_all();
        }
        return nullptr;
    }

    void waitUntilIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    static constexpr size_t kMaxPendingBytes = 8u << 20;
    static constexpr size_t kMaxQueued = 16;
    struct Mapping {
        void* pixels;
        size_t bytes;
    };

    Unmapper() : pid_(::getpid()) {
        queue_.reserve(kMaxQueued);
        try {
            std::thread([this] { run(); }).detach();
            running_ = true;
        } catch (const std::system_error&) {
            // No thread: every caller unmaps its own.
        }
    }

    [[noreturn]] void run() {
        ::pthread_setname_np(::pthread_self(), "unmap");
        sched_param param{};
        ::sched_setscheduler(0, SCHED_IDLE, &param); // this thread alone
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            const Mapping mapping = queue_.back();
            queue_.pop_back();
            lock.unlock();
            ::munmap(mapping.pixels, mapping.bytes);
            lock.lock();
            pending_ -= mapping.bytes;
            if (pending_ == 0) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Mapping> queue_;
    size_t pending_ = 0;
    bool running_ = false;
    const pid_t pid_;
};
} // namespace

bool zeroedOnAllocation(size_t bytes) {
    return mapped(bytes);
}

void* allocatePixels(size_t bytes) {
    if (!mapped(bytes)) return ::operator new(bytes);
    if (void* reused = Unmapper::instance().reuse(bytes)) {
        std::memset(reused, 0, bytes);
        return reused;
    }
    void* pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pixels == MAP_FAILED) throw std::bad_alloc();
    return pixels;
}

void freePixels(void* pixels, size_t bytes) noexcept {
    if (!pixels) return;
    if (mapped(bytes))
        Unmapper::instance().release(pixels, bytes);
    else
        ::operator delete(pixels);
}

void waitForFreedPixels() {
    if (kMapPixels) Unmapper::instance().waitUntilIdle();
}

} // namespace detail

namespace {

// The frame size a JPEG declares, found the way the decoder finds it: bytes
// before a marker are skipped, fill bytes too, and the first start-of-frame
// wins. Nothing when the frame header is missing or cut short.
std::optional<std::pair<uint32_t, uint32_t>> jpegFrameSize(const std::vector<uint8_t>& bytes) {
    size_t at = 2; // after the start-of-image marker
    while (at < bytes.size()) {
        while (at < bytes.size() && bytes[at] != 0xFF)
            ++at;
        while (at < bytes.size() && bytes[at] == 0xFF)
            ++at;
        if (at >= bytes.size()) break;
        const uint8_t marker = bytes[at++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue; // no length
        if (marker == 0xD9 || marker == 0xDA) break; // end of image or scan data: no frame came first
        if (at + 2 > bytes.size()) break;
        const size_t length = static_cast<size_t>(bytes[at]) << 8 | bytes[at + 1];
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (at + 7 > bytes.size()) break;
            const uint32_t height = static_cast<uint32_t>(bytes[at + 3]) << 8 | bytes[at + 4];
            const uint32_t width = static_cast<uint32_t>(bytes[at + 5]) << 8 | bytes[at + 6];
            return std::pair{width, height};
        }
        at += length;
    }
    return std::nullopt;
}

// Reads a PNG of 8-bit RGB or RGBA straight into the picture's own buffer
// (the content's pictures are such), with no decoded copy in between.
// Nothing when the file is of another kind (palette, grey, 16 bits,
// transparency chunk): the general decoder reads those. `failed` says the
// file is of this kind but broken.
struct PngRead {
    std::vector<uint8_t> const* bytes;
    size_t at = 8;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (length > read->bytes->size() - read->at) png_error(png, "file cut short");
    std::memcpy(out, read->bytes->data() + read->at, length);
    read->at += length;
}

void pngError(png_structp png, png_const_charp message) {
    auto* why = static_cast<std::string*>(png_get_error_ptr(png));
    if (why) *why = message;
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump: each step jumps back into a frame of
// its own that holds nothing to destroy.
bool readPngInfo(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    return true;
}

bool readPngRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    return true;
}

// A picture stored row after row (not interlaced): each row's spans are
// found right after the decoder wrote it, while it is in the cache.
bool readPngRowsWithSpans(png_structp png, png_infop info, png_bytepp rows, int height, AlphaSpans& spans) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_update_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, rows[y], nullptr);
        spans.setRow(y, reinterpret_cast<const uint32_t*>(rows[y]));
    }
    return true;
}

std::optional<Image> decodePlainPng(const std::vector<uint8_t>& bytes, std::string& error, bool& failed,
                                    AlphaSpans* spans) {
    failed = false;
    std::string why;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, pngError, pngWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    struct Release {
        png_structp& png;
        png_infop& info;
        ~Release() { png_destroy_read_struct(&png, &info, nullptr); }
    } release{png, info};
    PngRead read{&bytes};
    png_set_read_fn(png, &read, readPngBytes);
    png_set_sig_bytes(png, 8);
    auto broken = [&]() -> std::optional<Image> {
        failed = true;
        error = why.empty() ? "not a picture that can be read" : why;
        return std::nullopt;
    };
    if (!readPngInfo(png, info)) return broken();
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    const bool plain = depth == 8 && (type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGBA) &&
                       !png_get_valid(png, info, PNG_INFO_tRNS) && width > 0 && height > 0 &&
                       width <= Image::kMaxSide && height <= Image::kMaxSide;
    if (!plain) return std::nullopt;
    if (type == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    Image image(static_cast<int>(width), static_cast<int>(height));
    image.mapPagesNow(); // the decoder writes every row
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(image.row(static_cast<int>(y)));
    if (spans && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        spans->start(image.width(), image.height());
        if (!readPngRowsWithSpans(png, info, rows.data(), image.height(), *spans)) return broken();
        return image;
    }
    if (!readPngRows(png, info, rows.data())) return broken();
    if (spans) spans->analyse(image);
    return image;
}

} // namespace

Image::Image(int width, int height, Color4B fill)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
    // Fresh mapped pages are zero already: writing them would only fault
    // them in before their first real use.
    const uint32_t packed = packColor(fill);
    if (packed != 0 || !detail::zeroedOnAllocation(pixels_.size() * sizeof(uint32_t)))
        std::fill(pixels_.begin(), pixels_.end(), packed);
}

Color4B Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color4B::TRANSPARENT;
    return unpackColor(row(y)[x]);
}

void Image::setPixel(int x, int y, Color4B color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    row(y)[x] = packColor(color);
}

void Image::fill(Color4B color) {
    std::fill(pixels_.begin(), pixels_.end(), packColor(color));
}

void Image::mapPagesNow() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const size_t bytes = pixels_.size() * sizeof(uint32_t);
    if (!detail::zeroedOnAllocation(bytes)) return; // on the heap
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(pixels_.data());
    if (page == 0 || start % page != 0) return;
    ::madvise(pixels_.data(), bytes, MADV_POPULATE_WRITE); // an older kernel refuses it: faults as before
#endif
}

std::optional<Image> Image::decode(const std::vector<uint8_t>& bytes, std::string* error, AlphaSpans* spans) {
    auto fail = [&](std::string why) -> std::optional<Image> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (bytes.empty()) return fail("empty file");
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("file too large");
    // Content pictures are PNG or JPEG; other formats are refused before any
    // decoder sees them (fewer decoders, fewer surprises from outside bytes).
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF};
    bool isPng = bytes.size() >= sizeof png && std::memcmp(bytes.data(), png, sizeof png) == 0;
    bool isJpeg = bytes.size() >= sizeof jpeg && std::memcmp(bytes.data(), jpeg, sizeof jpeg) == 0;
    if (!isPng && !isJpeg) return fail("not a PNG or JPEG picture");
    if (isPng && bytes.size() >= 24) {
        // The header's size, checked before the decoder allocates for it.
        auto be32 = [&](size_t at) {
            return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
                   static_cast<uint32_t>(bytes[at + 2]) << 8 | static_cast<uint32_t>(bytes[at + 3]);
        };
        if (be32(16) > kMaxSide || be32(20) > kMaxSide) return fail("picture too large");
        std::string why;
        bool failed = false;
        if (auto plain = decodePlainPng(bytes, why, failed, spans)) return plain;
        if (failed) return fail(std::move(why));
    }
    if (isJpeg) {
        // A few hundred bytes may declare 65535 x 65535 pixels; the decoder
        // would allocate all of them before reading any.
        auto size = jpegFrameSize(bytes);
        if (!size) return fail("not a picture that can be read");
        if (size->first > kMaxSide || size->second > kMaxSide) return fail("picture too large");
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail(SDL_GetError());
    SDL_ClearError();
    SDL_Surface* loaded = isPng ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!loaded) {
        std::string why = IMG_GetError();
        return fail(why.empty() ? "not a picture that can be read" : why);
    }
    if (loaded->w > static_cast<int>(kMaxSide) || loaded->h > static_cast<int>(kMaxSide)) {
        SDL_FreeSurface(loaded);
        return fail("picture too large");
    }
    Image image = imageFromSurface(loaded);
    if (image.empty()) {
        std::string why = SDL_GetError();
        return fail(why.empty() ? "not a picture that can be read" : why);
    }
    if (spans) spans->analyse(image);
    return image;
}

void Image::readyDecoders() {
    static const bool ready = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    }();
    (void)ready;
}

void Image::releaseThreadState() {
    SDL_TLSCleanup();
}

std::optional<Image> Image::load(const std::string& name, std::string* error, AlphaSpans* spans) {
    auto bytes = FileUtils::instance().readBytes(name);
    if (!bytes) {
        if (error) *error = "file not found: " + name;
        return std::nullopt;
    }
    return decode(*bytes, error, spans);
}

namespace {
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
void noFlush(png_structp) {}
} // namespace

std::vector<uint8_t> Image::encodePng() const {
    std::vector<uint8_t> out;
    if (empty()) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < height_; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(row(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool Image::writePng(const std::string& path) const {
    auto bytes = encodePng();
    if (bytes.empty()) {
        logError("cannot encode PNG for " + path);
        return false;
    }
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!FileUtils::instance().writeAtomically(path, view)) {
        logError("cannot write " + path);
        return false;
    }
    return true;
}

} // namespace engine
