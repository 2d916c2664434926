// velmont-contentgen: writes the placeholder pictures of a picture list
// into a content root.
//
//   velmont-contentgen LIST --out DIR [--local]
//
// With --local the pictures that only the content server has are left out
// (the downloaded content that the app starts with).
#include "engine/io/FileUtils.h"
#include "tools/contentgen/PictureList.h"
#include "tools/contentgen/PicturePainter.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string list;
    std::string out;
    bool local = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--local") {
            local = true;
        } else if (list.empty() && !a.empty() && a[0] != '-') {
            list = a;
        } else {
            std::fprintf(stderr, "usage: velmont-contentgen LIST --out DIR [--local]\n");
            return 2;
        }
    }
    if (list.empty() || out.empty()) {
        std::fprintf(stderr, "usage: velmont-contentgen LIST --out DIR [--local]\n");
        return 2;
    }
    const auto text = engine::FileUtils::instance().readString(list);
    if (!text) {
        std::fprintf(stderr, "velmont-contentgen: cannot read %s\n", list.c_str());
        return 1;
    }
    std::vector<std::string> errors;
    const auto pictures = contentgen::parsePictureList(*text, errors);
    for (const auto& e : errors)
        std::fprintf(stderr, "%s:%s\n", list.c_str(), e.c_str());
    if (!errors.empty()) return 1;

    if (!out.empty() && out.back() != '/') out += '/';
    int written = 0;
    for (const auto& entry : pictures) {
        if (local && entry.place == contentgen::PictureEntry::Place::Server) continue;
        const engine::Image image = contentgen::paintPicture(entry);
        if (!image.writePng(out + entry.path)) {
            std::fprintf(stderr, "velmont-contentgen: cannot write %s%s\n", out.c_str(), entry.path.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("velmont-contentgen: %d pictures in %s\n", written, out.c_str());
    return 0;
}
