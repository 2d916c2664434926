/*
 * Finds the version file in an agreement archive and reads the number at its start.
 */
#include "src/scenes/AgreementVersion.h"

#include "engine/core/Log.h"
#include "engine/io/ZipArchive.h"

#include <cctype>
#include <charconv>

int AgreementVersion::parse(const std::string& text) {
    size_t start = 0;
    // `compare` copes with a text shorter than three bytes, even an empty one.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3; // a byte-order mark left by an editor
    }
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    int value = 0;
    // Reading stops at the first character that is not part of the number, so "12\r\n" gives 12,
    // while "v12" has no number at its start and gives 0.
    auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

std::optional<int> AgreementVersion::readFromArchive(const std::string& archivePath) {
    auto archive = engine::ZipArchive::openFile(archivePath);
    if (!archive) {
        engine::logError("agreement archive not readable: " + archivePath);
        return std::nullopt;
    }
    const std::string wanted = kVersionFile;
    const std::string baseName = wanted.substr(wanted.rfind('/') + 1);
    const auto& entries = archive->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        // The slash before the base name keeps a file such as "old_agreement_version_a.txt" from
        // matching.
        bool matches = name == wanted || name == baseName || name.ends_with("/" + baseName);
        if (entries[i].isDirectory || entries[i].isSymlink || !matches) {
            continue;
        }
        auto data = archive->read(i, kMaxVersionFileBytes);
        // The first match decides: when it cannot be read, later entries are not tried.
        if (!data) {
            engine::logError("agreement version entry of " + archivePath + " damaged or too large");
            return std::nullopt;
        }
        return parse(std::string(data->begin(), data->end()));
    }
    engine::logError("agreement archive " + archivePath + " holds no " + wanted);
    return std::nullopt;
}
