// velmont-tool lint: checks a title's scripts against its content before it
// ships (docs/tools.md).
#include "engine/io/FileUtils.h"
#include "src/platform/CommonUtil.h"
#include "tools/ToolCommand.h"
#include "tools/scenario/ScenarioLinter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Returns the status as well as printing, so a caller can end with "return usage()". In this
// command 2 means that the arguments or the content folder were unusable, which keeps it apart
// from 1, used when the lint ran and found something.
int usage() {
    std::fprintf(stderr, "usage: velmont-tool lint CONTENT_ROOT [TITLE] [--listing FILE]... "
                         "[--expect-missing PATH]...\n");
    return 2;
}

// Gives no value for a missing path or a folder, so callers can tell an absent file from an empty
// one. The error_code overload keeps the file test from throwing.
std::optional<std::string> readText(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    return engine::FileUtils::instance().readString(path.string());
}

// A title given as 1, 001 or c001.
std::optional<int> parseTitle(std::string text) {
    // One leading letter is dropped, so "c001" goes on as "001" and ends as 1, while "cc1" still
    // holds a letter and is refused below.
    if (!text.empty() && (text[0] == 'c' || text[0] == 'C')) text.erase(0, 1);
    // At most three digits get through, so strtol cannot overflow and its result needs no range
    // check above 999.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int id = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    if (id <= 0) return std::nullopt;
    return id;
}

// Looks at the direct children of the root only. If the root cannot be opened the iterator starts
// at its end and the result is empty, which runLint reports as a content error.
std::vector<int> titlesIn(const fs::path& root) {
    std::vector<int> ids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        // The length test makes the name exactly one 'c' and three more characters, and parseTitle
        // then demands digits. A folder "c12" or "c12x" is passed over, and so is "c000", because
        // 0 is no title.
        if (entry.is_directory(ec) && name.size() == 4 && name[0] == 'c') {
            if (auto id = parseTitle(name)) ids.push_back(*id);
        }
    }
    // Directory order is unspecified; sorting keeps the report in the same order from run to run.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Findings name scripts relative to the content root with forward slashes on every platform. If no
// relative path can be worked out, the full path is used instead.
std::string relativeName(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    auto rel = fs::relative(path, root, ec);
    return ec ? path.string() : rel.generic_string();
}

// Reads the arguments, then lints title after title, counting findings as it prints them. Returns
// 0 with no findings, 1 with some, and 2 when the arguments or folders cannot be used.
int runLint(const std::vector<std::string>& args) {
    std::string rootText;
    std::optional<int> title;
    std::vector<scenario::Listing> listings;
    std::set<std::string> expectMissing;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--listing" && i + 1 < args.size()) {
            const std::string& file = args[++i];
            auto text = readText(file);
            // A file that cannot be read and one that does not parse both end as an empty listing,
            // so they share one message.
            auto listing = text ? scenario::parseListing(*text) : std::nullopt;
            if (!listing) {
                std::fprintf(stderr, "velmont-tool lint: '%s' is no listing of velmont-tool asm\n",
                             file.c_str());
                return 2;
            }
            listings.push_back(std::move(*listing));
        } else if (a == "--expect-missing" && i + 1 < args.size()) {
            expectMissing.insert(args[++i]);
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "velmont-tool lint: unknown option '%s'\n", a.c_str());
            return usage();
        } else if (rootText.empty()) {
            rootText = a;
        } else if (!title) {
            title = parseTitle(a);
            if (!title) {
                std::fprintf(stderr, "velmont-tool lint: '%s' is no title id (1..999 or c001)\n", a.c_str());
                return 2;
            }
        } else {
            return usage();
        }
    }
    if (rootText.empty()) return usage();
    const fs::path root(rootText);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        std::fprintf(stderr, "velmont-tool lint: '%s' is no folder\n", rootText.c_str());
        return 2;
    }
    // A title given by hand is not looked up here; the folder check in the loop below catches one
    // that does not exist.
    std::vector<int> titles = title ? std::vector<int>{*title} : titlesIn(root);
    if (titles.empty()) {
        std::fprintf(stderr, "velmont-tool lint: '%s' holds no title folder (c001, ...)\n", rootText.c_str());
        return 2;
    }

    // These helpers take paths relative to the content root. A missing file stays an empty
    // optional in the lists, so the linter can tell it from a list with no lines.
    auto lines = [&](const std::string& path) -> std::optional<std::vector<std::string>> {
        auto text = readText(root / path);
        if (!text) return std::nullopt;
        return CommonUtil::splitString(*text, "\n", 0);
    };
    auto rows = [&](const std::string& path) -> std::optional<std::vector<std::vector<std::string>>> {
        auto text = readText(root / path);
        if (!text) return std::nullopt;
        return CommonUtil::parseCsv(*text);
    };
    auto exists = [&](const std::string& path) {
        std::error_code e;
        return fs::is_regular_file(root / path, e);
    };

    size_t findings = 0;
    size_t scripts = 0;
    // Lives outside the title loop so that it remembers findings across titles. A finding at
    // offset 12 of the music list is stored under title 1 and skipped when title 2 meets it again.
    std::set<std::string> listsChecked;
    for (int id : titles) {
        char folder[16];
        // Pads to the form titlesIn looks for: 7 becomes "c007". Ids are 1 to 999, so the buffer
        // is large enough.
        std::snprintf(folder, sizeof folder, "c%03d", id);
        const fs::path scriptDir = root / folder / "scripts";
        if (!fs::is_directory(root / folder, ec)) {
            std::fprintf(stderr, "velmont-tool lint: the content has no title folder %s\n", folder);
            return 2;
        }
        scenario::LintLists lists;
        lists.titleId = id;
        lists.backgrounds = lines(scenario::backgroundListPath(id));
        lists.characters = lines(scenario::characterListPath(id));
        lists.music = rows(scenario::kMusicListPath);
        lists.soundEffects = rows(scenario::kSoundEffectListPath);

        for (const auto& f : scenario::lintLists(lists, id, exists)) {
            // The shared sound lists are the same for every title: report them once.
            if (!listsChecked.insert(f.list + ":" + std::to_string(f.finding.offset)).second) continue;
            // An expected missing path is neither printed nor counted, so it does not affect the
            // exit status. It must equal the path in the finding exactly, and it applies to list
            // findings, not to those from scripts.
            if (expectMissing.count(f.path)) continue;
            std::printf("%s:%zu: %s\n", f.list.c_str(), f.finding.offset, f.finding.message.c_str());
            ++findings;
        }

        std::vector<fs::path> files;
        // With ec, a title that has no scripts folder gives an empty walk instead of an exception,
        // and its lists have been checked all the same.
        for (const auto& entry : fs::recursive_directory_iterator(scriptDir, ec)) {
            if (entry.is_regular_file(ec) && entry.path().extension() == ".bin")
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            ++scripts;
            auto bytes = engine::FileUtils::instance().readBytes(file.string());
            const std::string name = relativeName(file, root);
            // An unreadable script counts as a finding at offset 0, and the run goes on to the
            // remaining scripts.
            if (!bytes) {
                std::printf("%s:0: cannot be read\n", name.c_str());
                ++findings;
                continue;
            }
            // Points into the listings vector, which no longer grows once the arguments are read.
            // The match is by file name without folder, and the last listing given for a name
            // wins.
            const scenario::Listing* listing = nullptr;
            for (const auto& l : listings) {
                if (l.script == file.filename().string()) listing = &l;
            }
            for (const auto& f : scenario::lintScript(*bytes, lists)) {
                std::printf("%s:%zu: %s\n", name.c_str(), f.offset, f.message.c_str());
                if (listing) {
                    // An offset the listing does not cover gives null, and the finding then stands
                    // without a source line.
                    if (const auto* line = listing->lineAt(f.offset))
                        std::printf("    %s:%d: %s\n", listing->source.c_str(), line->line,
                                    line->text.c_str());
                }
                ++findings;
            }
        }
    }
    // Pushes the findings out before the summary goes to the other stream, so they come first when
    // both end up in one place.
    std::fflush(stdout);
    std::fprintf(stderr, "velmont-tool lint: %zu script%s, %zu finding%s\n", scripts, scripts == 1 ? "" : "s",
                 findings, findings == 1 ? "" : "s");
    return findings == 0 ? 0 : 1;
}

} // namespace

VELMONT_TOOL_COMMAND(
    "lint",
    "lint CONTENT_ROOT [TITLE] [--listing FILE]... [--expect-missing PATH]...   check scripts "
    "against the content",
    runLint);
