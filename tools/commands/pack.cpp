// velmont-tool pack: writes the manifest and the version file of a content
// tree, so that publishing an update is one command.
#include "tools/ToolCommand.h"

#include "engine/io/FileUtils.h"
#include "engine/net/Manifest.h"
#include "engine/net/Sha256.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts with the command's name because runPack prints it after "usage: velmont-tool ", and the
// registration at the end uses the same text.
constexpr const char* kUsage =
    "pack DIR --version V --package-url URL --out DIR [--manifest-name NAME] [--version-name NAME] "
    "[--manifest-url URL] [--exclude PREFIX]... [--exclude-title-folders] [--bootstrap FILE]";

// Filled by parseArgs. An empty string means that the option was not given, which is how the
// required ones are checked.
struct PackOptions {
    std::string dir;
    std::string version;
    std::string packageUrl;
    std::string manifestUrl; // where the manifest and version file are published; default: packageUrl
    std::string out;
    // Each name is used twice, for the file in the output folder and at the end of its published
    // address, so the two agree when the files are uploaded unchanged.
    std::string manifestName = "manifest.json";
    std::string versionName = "version.json";
    std::vector<std::string> excludes;
    bool excludeTitleFolders = false; // top-level "c%03d/" folders have manifests of their own
    std::string bootstrap;            // where to write the first local manifest for clients
};

// Puts a slash between the parts only where the base lacks one: "a/b" and "a/b/" both give
// "a/b/manifest.json".
std::string joinUrl(std::string base, const std::string& name) {
    if (base.empty() || base.back() != '/') base.push_back('/');
    return base + name;
}

// Prints its own message for what is wrong and returns false; runPack adds the usage line. The
// options may be half filled then and must not be used.
bool parseArgs(const std::vector<std::string>& args, PackOptions& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        // Stays bound to the option after value() has moved i on, so the message below names the
        // option and not its argument.
        const std::string& a = args[i];
        // Takes the next argument and steps over it. With none left it leaves the slot as it was
        // and returns false, which the check after the chain turns into an error.
        auto value = [&](std::string& slot) {
            if (i + 1 >= args.size()) return false;
            slot = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--version") {
            ok = value(o.version);
        } else if (a == "--package-url") {
            ok = value(o.packageUrl);
        } else if (a == "--manifest-url") {
            ok = value(o.manifestUrl);
        } else if (a == "--out") {
            ok = value(o.out);
        } else if (a == "--manifest-name") {
            ok = value(o.manifestName);
        } else if (a == "--version-name") {
            ok = value(o.versionName);
        } else if (a == "--bootstrap") {
            ok = value(o.bootstrap);
        } else if (a == "--exclude-title-folders") {
            o.excludeTitleFolders = true;
        } else if (a == "--exclude") {
            std::string prefix;
            ok = value(prefix);
            o.excludes.push_back(prefix);
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "pack: unknown option %s\n", a.c_str());
            return false;
        } else if (o.dir.empty()) {
            o.dir = a;
        } else {
            std::fprintf(stderr, "pack: one content folder only (got %s too)\n", a.c_str());
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "pack: %s needs a value\n", a.c_str());
            return false;
        }
    }
    if (o.dir.empty() || o.version.empty() || o.packageUrl.empty() || o.out.empty()) {
        std::fprintf(stderr, "pack: DIR, --version, --package-url and --out are required\n");
        return false;
    }
    // Comes after the required check, so the fallback is known to be filled.
    if (o.manifestUrl.empty()) o.manifestUrl = o.packageUrl;
    // The first local manifest carries this version and must differ from every published one, or a
    // client starting from it would take itself to be up to date.
    if (o.version == "bootstrap") {
        std::fprintf(stderr, "pack: the version \"bootstrap\" is reserved for --bootstrap\n");
        return false;
    }
    return true;
}

// Expects a folder path with its trailing slash. The fixed length of five limits it to the top
// level: "c001/" matches, "x/c001/" does not.
bool isTitleFolder(const std::string& rel) {
    return rel.size() == 5 && rel[0] == 'c' && rel[4] == '/' &&
           std::isdigit(static_cast<unsigned char>(rel[1])) &&
           std::isdigit(static_cast<unsigned char>(rel[2])) &&
           std::isdigit(static_cast<unsigned char>(rel[3]));
}

// Takes paths relative to the content folder, with a trailing slash for folders and none for
// files.
bool isExcluded(const std::string& rel, const PackOptions& o, bool outIsDir) {
    // When packing into the content folder itself, the files of an earlier run lie among the
    // content and would otherwise be listed in the new manifest.
    if (outIsDir && (rel == o.manifestName || rel == o.versionName)) return true;
    if (o.excludeTitleFolders && isTitleFolder(rel)) return true;
    for (const auto& prefix : o.excludes) {
        // A plain text comparison, not one by path parts: the prefix "img" drops "img/" and also
        // "img2.png", while "img/" drops the folder alone.
        if (rel.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

// Builds the whole manifest in memory and writes only after every file was accepted. Returns 2 for
// bad arguments and 1 when the folder, a file or the output fails.
int runPack(const std::vector<std::string>& args) {
    PackOptions o;
    if (!parseArgs(args, o)) {
        std::fprintf(stderr, "usage: velmont-tool %s\n", kUsage);
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(o.dir, ec)) {
        std::fprintf(stderr, "pack: %s is not a folder\n", o.dir.c_str());
        return 1;
    }
    // Compares the folders themselves and not their spelling, so "." and a full path to the same
    // place match. An output folder that does not exist yet gives false.
    bool outIsDir = fs::equivalent(o.dir, o.out, ec);

    engine::Manifest manifest;
    manifest.setVersion(o.version);
    manifest.setPackageUrl(o.packageUrl);
    manifest.setRemoteManifestUrl(joinUrl(o.manifestUrl, o.manifestName));
    manifest.setRemoteVersionUrl(joinUrl(o.manifestUrl, o.versionName));

    int64_t totalBytes = 0;
    int problems = 0;
    fs::path base(o.dir);
    // Opening and stepping the iterator both report through ec. A failed step ends the loop with
    // ec set, and that is how the check after the loop knows the walk was cut short.
    for (auto it = fs::recursive_directory_iterator(base, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = fs::relative(it->path(), base, ec).generic_string();
        std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') { // editor and system files, our own staging
            // Without this the next step would descend into the hidden folder although its own
            // entry is skipped.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        // Must come before the folder and file tests, since those follow a link and answer for its
        // target.
        if (it->is_symlink(ec)) {
            std::fprintf(stderr, "pack: skipping the link %s (links are not published)\n", rel.c_str());
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory(ec)) {
            // The slash lets folder rules match and cuts off the whole subtree at once. With the
            // prefix "img/a" the folder "img/" is still entered, and its files are tested one by
            // one below.
            if (isExcluded(rel + "/", o, outIsDir)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec) || isExcluded(rel, o, outIsDir)) continue;
        auto sha = engine::Sha256::hexOfFile(it->path().string());
        if (!sha) {
            std::fprintf(stderr, "pack: cannot read %s\n", it->path().c_str());
            // Counting instead of returning lets one run report every bad file.
            ++problems;
            continue;
        }
        auto size = static_cast<int64_t>(it->file_size(ec));
        if (!manifest.addAsset(rel, {size, *sha})) {
            std::fprintf(stderr, "pack: the name %s cannot be published (reserved or malformed)\n",
                         rel.c_str());
            ++problems;
            continue;
        }
        totalBytes += size;
    }
    if (ec) {
        std::fprintf(stderr, "pack: cannot walk %s: %s\n", o.dir.c_str(), ec.message().c_str());
        return 1;
    }
    if (problems > 0) {
        std::fprintf(stderr, "pack: %d file(s) could not be packed; nothing written\n", problems);
        return 1;
    }

    // The manifest first: a client that sees the new version finds it.
    auto& files = engine::FileUtils::instance();
    std::string manifestPath = (fs::path(o.out) / o.manifestName).string();
    std::string versionPath = (fs::path(o.out) / o.versionName).string();
    // The version file is attempted only if the manifest was written, so a failed manifest leaves
    // the old version in place.
    if (!files.writeAtomically(manifestPath, manifest.toJson()) ||
        !files.writeAtomically(versionPath, manifest.toVersionJson())) {
        std::fprintf(stderr, "pack: cannot write into %s\n", o.out.c_str());
        return 1;
    }
    if (!o.bootstrap.empty()) {
        // What a client starts from: the addresses, no assets, a version no
        // published one has, so that its first check fetches everything.
        engine::Manifest first;
        first.setVersion("bootstrap");
        // The addresses come from the finished manifest, so the two cannot disagree.
        first.setPackageUrl(manifest.packageUrl());
        first.setRemoteManifestUrl(manifest.remoteManifestUrl());
        first.setRemoteVersionUrl(manifest.remoteVersionUrl());
        if (!files.writeAtomically(o.bootstrap, first.toJson())) {
            std::fprintf(stderr, "pack: cannot write %s\n", o.bootstrap.c_str());
            return 1;
        }
    }
    std::printf("packed %zu files (%lld bytes) as version %s: %s, %s\n", manifest.assets().size(),
                static_cast<long long>(totalBytes), o.version.c_str(), manifestPath.c_str(),
                versionPath.c_str());
    return 0;
}

} // namespace

VELMONT_TOOL_COMMAND("pack", kUsage, runPack);
