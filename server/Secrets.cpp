/*
 * Derives digests, random tokens and take-over codes with OpenSSL. Only the code derivation uses
 * the object's key; hashing, random output and the clean-up of typed codes are static and need no
 * instance. A typed code has to pass through normalizeCode before it is compared with the result
 * of takeOverCode.
 */
#include "server/Secrets.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cctype>
#include <random>
#include <stdexcept>
#include <vector>

namespace server {

namespace {
// 31 characters, all upper case or digits, which is why normalizeCode can raise typed letters
// without losing anything.
constexpr char kCodeAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
constexpr size_t kCodeLength = 10;

std::string toHex(const unsigned char* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}
} // namespace

// The random key is 32 bytes written as 64 hex characters. Each object built with an empty key
// gets its own, so two such objects give different codes for the same user.
Secrets::Secrets(std::string key) : key_(std::move(key)) {
    if (key_.empty()) key_ = randomHex(32);
}

std::string Secrets::sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return toHex(digest, length);
}

// Throws instead of returning weak or partial data when the generator fails. The text is twice as
// long as `bytes`.
std::string Secrets::randomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("the system's random generator failed");
    return toHex(buffer.data(), buffer.size());
}

std::string Secrets::takeOverCode(int userId, int generation) const {
    // The colon between the numbers keeps pairs apart: user 1 at generation 23 and user 12 at
    // generation 3 would otherwise give the same message. Changing this text, the alphabet or the
    // code length changes the codes of existing users.
    std::string message = "take-over:" + std::to_string(userId) + ":" + std::to_string(generation);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    // The subtraction drops the string's closing zero byte, which must never be picked. Each
    // digest byte then selects one character: 200 % 31 is 14, which is "R".
    constexpr size_t alphabetSize = sizeof(kCodeAlphabet) - 1;
    std::string code;
    for (size_t i = 0; i < kCodeLength && i < length; ++i)
        code.push_back(kCodeAlphabet[digest[i] % alphabetSize]);
    return code;
}

std::string Secrets::normalizeCode(const std::string& typed) {
    std::string out;
    for (char c : typed) {
        // The character functions are defined only for unsigned char values and EOF, so a negative
        // char must be converted first. "abcde-fgh 23" becomes "ABCDEFGH23".
        auto u = static_cast<unsigned char>(c);
        if (std::isspace(u) || c == '-') continue;
        out.push_back(static_cast<char>(std::toupper(u)));
    }
    return out;
}

} // namespace server
