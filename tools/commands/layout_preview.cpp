// velmont-tool layout-preview: renders a layout file headless at the design
// resolution, with its timeline advanced to a frame, so an author sees a
// screen without running the app. Pictures that cannot be read are drawn as
// magenta placeholders and listed on standard error.
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/layout/LayoutLoader.h"
#include "tools/ToolCommand.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: velmont-tool layout-preview FILE --out PNG [--search-path DIR]... [--frame N]";

struct Options {
    std::string file;
    std::string out;
    std::vector<std::string> searchPaths;
    int frame = 0;
};

bool parseArgs(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--out") {
            if (!value(o.out)) return false;
        } else if (a == "--search-path") {
            std::string dir;
            if (!value(dir)) return false;
            o.searchPaths.push_back(dir);
        } else if (a == "--frame") {
            std::string text;
            if (!value(text)) return false;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), o.frame);
            if (ec != std::errc() || end != text.data() + text.size() || o.frame < 0 || o.frame > 1000000) {
                error = "--frame wants a frame number from 0 to 1000000, not '" + text + "'";
                return false;
            }
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            error = "only one layout file, please";
            return false;
        }
    }
    if (o.file.empty())
        error = "no layout file given";
    else if (o.out.empty())
        error = "no --out PNG given";
    return error.empty();
}

int runLayoutPreview(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    if (!parseArgs(args, o, error)) {
        std::fprintf(stderr, "velmont-tool layout-preview: %s\n%s\n", error.c_str(), kUsage);
        return 2;
    }
    // Missing pictures are listed below; the loader's own warnings would repeat them.
    engine::setLogLevel(engine::LogLevel::Error);
    auto& files = engine::FileUtils::instance();
    // Picture and font names in a layout are relative to the content root.
    // Made absolute: a resolved name must not depend on being resolved again.
    std::vector<std::string> paths;
    if (o.searchPaths.empty()) o.searchPaths.push_back(".");
    for (const auto& dir : o.searchPaths) {
        std::error_code ec;
        std::string full = std::filesystem::absolute(dir, ec).lexically_normal().string();
        if (full.empty()) full = dir;
        if (full.back() != '/') full += '/';
        paths.push_back(full);
    }
    files.setSearchPaths(paths);

    engine::HeadlessHost::Options hostOptions;
    hostOptions.renderEveryFrame = false;
    engine::HeadlessHost host(hostOptions);
    auto scene = engine::Scene::create();
    host.director().runWithScene(scene);
    host.step(1);

    engine::LayoutLoader::Options loadOptions;
    loadOptions.placeholders = true;
    // A file named on the command line is taken from the current directory
    // when it is there, else through the search paths like the app does.
    engine::LoadedLayout layout;
    std::error_code ec;
    if (std::filesystem::is_regular_file(o.file, ec)) {
        auto text = files.readString(std::filesystem::absolute(o.file, ec).string());
        if (text && text->size() <= engine::LayoutLoader::kMaxFileSize) {
            layout = engine::LayoutLoader::loadFromString(*text, o.file, loadOptions);
        } else {
            layout.error.file = o.file;
            layout.error.message = text ? "layout file too large" : "layout file cannot be read";
        }
    } else {
        layout = engine::LayoutLoader::load(o.file, loadOptions);
    }
    if (!layout) {
        std::fprintf(stderr, "velmont-tool layout-preview: %s\n", layout.error.toString().c_str());
        return 1;
    }
    for (const auto& missing : layout.missingTextures)
        std::fprintf(stderr, "missing picture (drawn as a placeholder): %s\n", missing.c_str());

    scene->addChild(layout.root);
    layout.timeline->play(0, true);
    host.step(o.frame);
    host.render();
    if (!host.writePng(o.out)) {
        std::fprintf(stderr, "velmont-tool layout-preview: cannot write '%s'\n", o.out.c_str());
        return 1;
    }
    const auto& image = host.frameImage();
    std::printf("%s: %d x %d, frame %d, %zu missing picture%s\n", o.out.c_str(), image.width(),
                image.height(), layout.timeline->getCurrentFrame(), layout.missingTextures.size(),
                layout.missingTextures.size() == 1 ? "" : "s");
    return 0;
}

} // namespace

VELMONT_TOOL_COMMAND(
    "layout-preview",
    "layout-preview FILE --out PNG [--search-path DIR]... [--frame N]   render a layout file",
    runLayoutPreview);
