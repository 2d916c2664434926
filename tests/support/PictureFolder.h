// A folder of pictures for one test: the only search path while it lives,
// with the picture cache emptied when it comes and when it goes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/FileUtils.h"
#include "engine/render/TextureCache.h"

namespace testsupport {

class PictureFolder {
public:
    explicit PictureFolder(const std::string& prefix)
        : path_(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))),
          saved_(engine::FileUtils::instance().searchPaths()) {
        std::filesystem::create_directories(path_);
        engine::FileUtils::instance().setSearchPaths({path_.string()});
        engine::TextureCache::instance().removeAllTextures();
    }
    ~PictureFolder() {
        engine::FileUtils::instance().setSearchPaths(saved_);
        engine::TextureCache::instance().removeAllTextures();
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::vector<std::string> saved_;
};

} // namespace testsupport
