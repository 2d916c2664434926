/*
 * Reads, checks and writes the JSON manifest of a content root, and works out asset addresses and
 * version order. parse fills a Manifest step by step and stops at the first fault, so a caller
 * gets either a checked object or nothing plus an error text. Assets enter the map through parse
 * or addAsset; both validate the path and store the digest in lower case, and toJson relies on
 * that. resolveUrl and compareVersions are static and work on their arguments alone.
 */
#include "engine/net/Manifest.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <cstdio>
#include <limits>

namespace engine {

namespace {
// 2^40 bytes, which is 1 TiB; parse refuses an asset that claims more.
constexpr int64_t kMaxAssetSize = int64_t{1} << 40;

// The result is always false, so a bool function can report and fail in one statement. A null
// error just drops the text.
bool setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// ASCII only, without the locale lookups of <cctype> (10,000 digests per check).
bool isHexDigest(std::string_view s) {
    if (s.size() != 64) return false;
    for (char c : s) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The result carries its own quotes, with quotes, backslashes and control characters escaped, so
// it can be pasted as it is into JSON or an error text.
std::string jsonString(std::string_view s) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The member's value, or null (HasMember keeps clear of the iterator
// comparisons that C++20 finds ambiguous in RapidJSON).
const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
    return object.HasMember(key) ? &object[key] : nullptr;
}

// Reads an optional string member; false when present with another type.
bool readString(const rapidjson::Value& object, const char* key, std::string& out, std::string* error) {
    const rapidjson::Value* value = member(object, key);
    // An absent member is no error and leaves out untouched; parse therefore checks separately
    // that the version is not empty.
    if (!value) return true;
    if (!value->IsString()) return setError(error, std::string("\"") + key + "\" must be a string");
    // The explicit length keeps a NUL byte inside the string instead of cutting the text there.
    out.assign(value->GetString(), value->GetStringLength());
    return true;
}
} // namespace

bool Manifest::isValidAssetPath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathLength) return false;
    if (path.front() == '/' || path.front() == '@') return false;
    size_t start = 0;
    // The bound is <= so that a trailing slash is caught: for "a/" start becomes 2, equal to the
    // size, and the part found there is empty.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    for (char c : path) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character without this cast.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\') return false;
    }
    return true;
}

// An entry already stored under the path is replaced, whereas parse treats a repeated path as an
// error.
bool Manifest::addAsset(const std::string& path, Asset asset) {
    if (!isValidAssetPath(path) || asset.size < 0 || !isHexDigest(asset.sha256)) return false;
    asset.sha256 = lower(asset.sha256);
    assets_[path] = std::move(asset);
    return true;
}

std::optional<Manifest> Manifest::parse(std::string_view json, std::string* error, bool versionOnly) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size()); // no recursion on hostile nesting
    if (doc.HasParseError()) {
        setError(error, std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                            " at byte " + std::to_string(doc.GetErrorOffset()));
        return std::nullopt;
    }
    if (!doc.IsObject()) {
        setError(error, "the manifest must be a JSON object");
        return std::nullopt;
    }
    // A document without "format" is accepted; one that is present must be an integer equal to
    // kFormat.
    if (const rapidjson::Value* format = member(doc, "format")) {
        if (!format->IsInt() || format->GetInt() != kFormat) {
            setError(error, "unknown manifest format (expected " + std::to_string(kFormat) + ")");
            return std::nullopt;
        }
    }
    Manifest m;
    if (!readString(doc, "version", m.version_, error) ||
        !readString(doc, "packageUrl", m.packageUrl_, error) ||
        !readString(doc, "remoteManifestUrl", m.remoteManifestUrl_, error) ||
        !readString(doc, "remoteVersionUrl", m.remoteVersionUrl_, error)) {
        return std::nullopt;
    }
    if (m.version_.empty()) {
        setError(error, "\"version\" is missing or empty");
        return std::nullopt;
    }
    // Everything a version file needs has been read by now, so its "assets" are not even looked
    // at.
    if (versionOnly) return m;

    const rapidjson::Value* assets = member(doc, "assets");
    if (!assets) {
        setError(error, "\"assets\" is missing");
        return std::nullopt;
    }
    if (!assets->IsObject()) {
        setError(error, "\"assets\" must be an object");
        return std::nullopt;
    }
    if (assets->MemberCount() > kMaxAssets) {
        setError(error, "too many assets");
        return std::nullopt;
    }
    for (auto& item : assets->GetObject()) {
        std::string path(item.name.GetString(), item.name.GetStringLength());
        if (!isValidAssetPath(path)) {
            setError(error,
                     "asset path refused (absolute, leaving the storage or malformed): " + jsonString(path));
            return std::nullopt;
        }
        const auto& entry = item.value;
        if (!entry.IsObject()) {
            setError(error, "asset " + jsonString(path) + " must be an object");
            return std::nullopt;
        }
        const rapidjson::Value* size = member(entry, "size");
        const rapidjson::Value* sha = member(entry, "sha256");
        // IsInt64 comes before GetInt64 because the getter requires that type. A size written as
        // 5.0 is a double and is refused.
        if (!size || !size->IsInt64() || size->GetInt64() < 0 || size->GetInt64() > kMaxAssetSize) {
            setError(error, "asset " + jsonString(path) + " needs a \"size\" in bytes");
            return std::nullopt;
        }
        if (!sha || !sha->IsString() ||
            !isHexDigest(std::string_view(sha->GetString(), sha->GetStringLength()))) {
            setError(error, "asset " + jsonString(path) + " needs a \"sha256\" of 64 hex digits");
            return std::nullopt;
        }
        Asset asset{size->GetInt64(), lower(std::string_view(sha->GetString(), sha->GetStringLength()))};
        // RapidJSON keeps repeated members of an object, so duplicates show up here, when emplace
        // finds the key taken.
        if (!m.assets_.emplace(path, std::move(asset)).second) {
            setError(error, "asset " + jsonString(path) + " is listed twice");
            return std::nullopt;
        }
    }
    // A file and a folder of the same name cannot both exist.
    for (const auto& [path, asset] : m.assets_) {
        // Looks up every parent of the path: "a/b/c" tests "a", then "a/b". This waits until the
        // map is complete, since the document may list the file before or after the path that uses
        // it as a folder.
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            std::string folder = path.substr(0, slash);
            if (m.assets_.count(folder)) {
                setError(error, "asset " + jsonString(folder) + " is also the folder of " + jsonString(path));
                return std::nullopt;
            }
        }
    }
    return m;
}

std::string Manifest::toVersionJson() const {
    std::string out = "{\n";
    out += "  \"format\": " + std::to_string(kFormat) + ",\n";
    out += "  \"version\": " + jsonString(version_) + ",\n";
    out += "  \"packageUrl\": " + jsonString(packageUrl_) + ",\n";
    out += "  \"remoteManifestUrl\": " + jsonString(remoteManifestUrl_) + ",\n";
    out += "  \"remoteVersionUrl\": " + jsonString(remoteVersionUrl_) + "\n";
    out += "}\n";
    return out;
}

std::string Manifest::toJson() const {
    std::string out = toVersionJson();
    // Cuts the final "\n}\n", exactly three characters. Any change to the ending of toVersionJson
    // must be matched here.
    out.resize(out.size() - 3); // reopen the object after the last member
    out += ",\n  \"assets\": {";
    bool first = true;
    for (const auto& [path, asset] : assets_) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += jsonString(path);
        // The digest goes in unescaped, which is fine only because stored digests are 64 hex
        // digits.
        out += ": {\"size\": " + std::to_string(asset.size) + ", \"sha256\": \"" + asset.sha256 + "\"}";
    }
    // With no assets the brace closes on the same line and gives "{}"; otherwise it gets a line of
    // its own.
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

std::string Manifest::assetUrl(const std::string& path) const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = packageUrl_;
    if (url.empty() || url.back() != '/') url.push_back('/');
    for (char c : path) {
        auto u = static_cast<unsigned char>(c);
        // isalnum needs the unsigned value, as a negative argument other than EOF is undefined.
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url.push_back(c);
        } else {
            url.push_back('%');
            // High half first: a space, 0x20, becomes "%20". Characters of several UTF-8 bytes are
            // encoded byte by byte.
            url.push_back(kHex[u >> 4]);
            url.push_back(kHex[u & 0x0f]);
        }
    }
    return url;
}

std::string Manifest::resolveUrl(std::string_view base, std::string_view address) {
    const size_t scheme = address.find("://");
    if (base.empty() || (scheme != std::string_view::npos && address.find('/') > scheme))
        return std::string(address);
    if (!address.empty() && address.front() == '/') {
        const size_t baseScheme = base.find("://");
        // Searching from three past the "://" skips its own slashes and finds the one that ends
        // the host. Without one, npos makes substr keep the whole base.
        const size_t hostEnd =
            baseScheme == std::string_view::npos ? std::string_view::npos : base.find('/', baseScheme + 3);
        return std::string(base.substr(0, hostEnd)) + std::string(address);
    }
    while (address.substr(0, 2) == "./")
        address.remove_prefix(2);
    // A lone "." means the base itself, so only the closing slash is added to it.
    if (address == ".") address = {};
    std::string url(base);
    if (url.back() != '/') url.push_back('/');
    url += address;
    return url;
}

int Manifest::compareVersions(std::string_view a, std::string_view b) {
    auto isNumber = [](std::string_view s) {
        // At most 18 digits, since any such number fits a long long; stoll would throw on one out
        // of range. Longer parts are compared as text.
        if (s.empty() || s.size() > 18) return false;
        for (char c : s) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        }
        return true;
    };
    size_t ia = 0, ib = 0;
    while (ia <= a.size() || ib <= b.size()) {
        // A version that runs out of parts first is the lower one: "1.2" comes before "1.2.0". The
        // loop condition ensures that both have not run out at once.
        if (ia > a.size()) return -1;
        if (ib > b.size()) return 1;
        size_t ea = a.find('.', ia);
        size_t eb = b.find('.', ib);
        if (ea == std::string_view::npos) ea = a.size();
        if (eb == std::string_view::npos) eb = b.size();
        std::string_view pa = a.substr(ia, ea - ia);
        std::string_view pb = b.substr(ib, eb - ib);
        int c = 0;
        // As numbers 10 beats 9 and "01" equals "1". If either part is not a number both are
        // compared as text, so "10" sorts before "9a".
        if (isNumber(pa) && isNumber(pb)) {
            long long na = std::stoll(std::string(pa));
            long long nb = std::stoll(std::string(pb));
            c = na < nb ? -1 : (na > nb ? 1 : 0);
        } else {
            c = pa.compare(pb);
            c = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        if (c != 0) return c;
        // Steps past the dot. After the last part this lands at size + 1, which the checks above
        // read as no parts left.
        ia = ea + 1;
        ib = eb + 1;
    }
    return 0;
}

} // namespace engine
