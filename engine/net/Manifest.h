#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A content manifest: the version of a content root, where its updates are
// published, and every file of it with its size and SHA-256. A version file
// is a manifest without "assets". The format is described in
// docs/manifest-format.md.
class Manifest {
public:
    struct Asset {
        int64_t size = 0;
        std::string sha256; // 64 lower-case hex digits
        bool operator==(const Asset&) const = default;
    };

    static constexpr int kFormat = 1;
    static constexpr size_t kMaxAssets = 1'000'000;
    static constexpr size_t kMaxPathLength = 1024;

    // Reads a manifest, or a version file when `versionOnly` (its "assets",
    // if any, are ignored). Every asset path is checked: relative, '/'
    // separated, no empty, "." or ".." part, no backslash or control
    // character, not starting with '@'. Error text in `error`.
    static std::optional<Manifest> parse(std::string_view json, std::string* error = nullptr,
                                         bool versionOnly = false);

    // Pretty enough to diff: one asset per line, paths sorted.
    std::string toJson() const;
    std::string toVersionJson() const;

    const std::string& version() const { return version_; }
    const std::string& packageUrl() const { return packageUrl_; }
    const std::string& remoteManifestUrl() const { return remoteManifestUrl_; }
    const std::string& remoteVersionUrl() const { return remoteVersionUrl_; }
    const std::map<std::string, Asset>& assets() const { return assets_; }

    void setVersion(std::string v) { version_ = std::move(v); }
    void setPackageUrl(std::string url) { packageUrl_ = std::move(url); }
    void setRemoteManifestUrl(std::string url) { remoteManifestUrl_ = std::move(url); }
    void setRemoteVersionUrl(std::string url) { remoteVersionUrl_ = std::move(url); }
    // False (and nothing added) for a path that fails the checks above.
    bool addAsset(const std::string& path, Asset asset);

    // The address of an asset: the package address, a '/' when it lacks one,
    // then the path with every byte outside [A-Za-z0-9-._~/] percent-encoded.
    std::string assetUrl(const std::string& path) const;

    // An address of a manifest made absolute. One with a scheme ("http://")
    // stays as it is; a relative one ("c001/", "./manifest_a.json") is read
    // against `base`, the content base address, so that a manifest published
    // with relative addresses works wherever the content is served; one
    // starting with '/' keeps only the base's scheme and host. Leading "./"
    // parts are dropped. With an empty base nothing changes.
    static std::string resolveUrl(std::string_view base, std::string_view address);

    static bool isValidAssetPath(std::string_view path);
    // Dotted versions compare part by part, numerically where both parts
    // are numbers ("1.10" > "1.9"); <0, 0, >0.
    static int compareVersions(std::string_view a, std::string_view b);

private:
    std::string version_;
    std::string packageUrl_;
    std::string remoteManifestUrl_;
    std::string remoteVersionUrl_;
    std::map<std::string, Asset> assets_;
};

} // namespace engine
