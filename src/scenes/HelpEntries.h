#pragma once

#include "src/data/Help.h"

#include <map>
#include <optional>
#include <vector>

// What the help screens read from the help map of the global state, and the
// inquiry page they open. Lookups never add to the map: an id that is not
// there gives nothing.
class HelpEntries {
public:
    using HelpMap = std::map<int, Help>;

    // Entry types: what touching an entry does, or what its page shows.
    enum EntryType {
        TYPE_LIST = 0,    // the entries under it; as a detail, its text
        TYPE_TERMS = 1,   // the terms viewer with the terms
        TYPE_INQUIRY = 2, // the inquiry page in the browser
        TYPE_PRIVACY = 3, // the terms viewer with the privacy policy
        TYPE_LEGAL = 4,   // a detail with the legal page and its inquiry button
    };

    // The app-wide top entries (no parent, no title), lowest `no` first; equal
    // numbers keep the map's order.
    static std::vector<Help> top(const HelpMap& map);
    // The entries whose parent is `parentId`, lowest `no` first.
    static std::vector<Help> children(const HelpMap& map, int parentId);
    static std::optional<Help> find(const HelpMap& map, int helpId);

    // The inquiry page's address: the setting, below the game API address
    // when relative, followed directly by the encoded device id.
    static std::string inquiryAddress();
    // Opens it in the system browser; false (and logged) when the host refused.
    static bool openInquiry();
};
