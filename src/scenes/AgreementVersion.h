#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The version of the agreement text, as published inside the agreement
// archive ("text/agreement2.zip" holds "text/agreement_version_a.txt").
class AgreementVersion {
public:
    static constexpr const char* kVersionFile = "text/agreement_version_a.txt";
    // A version file is a number; anything larger is not one.
    static constexpr uint64_t kMaxVersionFileBytes = 4096;

    // The leading decimal number of a version file's text (blanks and a
    // byte-order mark before it are skipped); 0 when it has none or it does
    // not fit an int.
    static int parse(const std::string& text);
    // The version file inside the zip archive at `archivePath` (by its name,
    // with or without its folder); nullopt when the archive or the entry
    // cannot be read.
    static std::optional<int> readFromArchive(const std::string& archivePath);
};
