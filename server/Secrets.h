#pragma once

#include <string>

namespace server {

// The server's secrets are never stored or logged as they are: uids and
// session ids are kept as SHA-256 digests, take-over codes are derived from
// a server key so that a code can be shown again without being stored.
class Secrets {
public:
    explicit Secrets(std::string key);

    static std::string sha256Hex(const std::string& text);
    // `bytes` random bytes from the system's generator, as hex.
    static std::string randomHex(size_t bytes);

    // The take-over code of one user at one generation: 10 characters from an
    // alphabet without look-alikes (no 0/O, 1/I/L).
    std::string takeOverCode(int userId, int generation) const;
    // Upper case, without blanks: what a user may type for a code.
    static std::string normalizeCode(const std::string& typed);

private:
    std::string key_;
};

} // namespace server
