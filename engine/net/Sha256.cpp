/*
 * Computes SHA-256 digests through OpenSSL's EVP interface, for bytes in memory or a whole file.
 * The constructor starts a digest, update may be called repeatedly to feed it, and finishHex ends
 * it and starts the next on the same context.
 */
#include "engine/net/Sha256.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace engine {

struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr);
}

// Defined here because unique_ptr needs the complete Context to delete it, and the header only
// declares that type.
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    EVP_DigestUpdate(context_->md, bytes.data(), bytes.size());
}

std::string Sha256::finishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, digest, &length);
    // Starts a new digest at once, so the next update does not hit a finished context.
    EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA3 gives "a3", and 32 bytes give 64 characters.
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

std::string Sha256::hexOf(std::string_view bytes) {
    Sha256 sha;
    sha.update(bytes);
    return sha.finishHex();
}

std::optional<std::string> Sha256::hexOfFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Sha256 sha;
    // Reading in 64 KiB pieces keeps memory use constant whatever the file size.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        sha.update(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    ::close(fd);
    return sha.finishHex();
}

} // namespace engine
