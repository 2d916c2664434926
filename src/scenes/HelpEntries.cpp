/*
 * Selects help entries from the map for the list and detail screens, and opens the inquiry page in
 * the browser. The list lookups share one filter and sort, and every lookup returns copies, so
 * callers may keep the results when the map changes. Nothing is cached: each call reads the map or
 * builds the address anew.
 */
#include "src/scenes/HelpEntries.h"

#include "engine/core/HostServices.h"
#include "engine/core/Log.h"
#include "src/net/Config.h"
#include "src/platform/NativeBridge.h"
#include "src/platform/ServiceSettings.h"

#include <algorithm>

namespace {
// Walks the map in key order and sorts stably by `no`. Entries at keys 0, 1 and 2 with numbers 2,
// 1 and 2 come out as keys 1, 0, 2.
template <class Match> std::vector<Help> sortedWhere(const HelpEntries::HelpMap& map, Match match) {
    std::vector<Help> entries;
    for (const auto& [key, help] : map) {
        if (match(help)) {
            entries.push_back(help);
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Help& a, const Help& b) { return a.no < b.no; });
    return entries;
}
} // namespace

std::vector<Help> HelpEntries::top(const HelpMap& map) {
    return sortedWhere(map, [](const Help& help) { return help.parent_help_id == 0 && help.title_id == 0; });
}

std::vector<Help> HelpEntries::children(const HelpMap& map, int parentId) {
    // There is no title check here, so a `parentId` of 0 would give the entries of top() and also
    // the parentless ones that belong to a title.
    return sortedWhere(map, [parentId](const Help& help) { return help.parent_help_id == parentId; });
}

std::optional<Help> HelpEntries::find(const HelpMap& map, int helpId) {
    if (helpId <= 0) {
        return std::nullopt;
    }
    // Keyed by id - 1 as the replies fill it; the value's own id decides.
    auto it = map.find(helpId - 1);
    if (it != map.end() && it->second.help_id == helpId) {
        return it->second;
    }
    // Falls back to a full scan when the expected key is absent or holds another entry. Id 5 is
    // tried at key 4 first; if that entry has id 7, the scan looks for 5 elsewhere.
    for (const auto& [key, help] : map) {
        if (help.help_id == helpId) {
            return help;
        }
    }
    return std::nullopt;
}

std::string HelpEntries::inquiryAddress() {
    return platform::ServiceSettings::instance().inquiryPageAddress(Config::appUrl) +
           platform::NativeBridge::getEncodedUUID();
}

bool HelpEntries::openInquiry() {
    std::string error;
    if (!engine::HostServices::current().openUrl(inquiryAddress(), &error)) {
        engine::logError("inquiry page not opened: " + error);
        return false;
    }
    return true;
}
