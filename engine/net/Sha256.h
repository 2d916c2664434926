#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// SHA-256 (OpenSSL), the checksum of downloaded content. Hex digests are
// lower case, 64 characters.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // Ends the digest; the object starts over afterwards.
    std::string finishHex();

    static std::string hexOf(std::string_view bytes);
    // Empty when the file cannot be read.
    static std::optional<std::string> hexOfFile(const std::string& path);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace engine
