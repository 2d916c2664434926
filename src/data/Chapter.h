#pragma once

#include "src/data/RecordJson.h"

#include <array>
#include <cstddef>
#include <map>
#include <string>

#include <rapidjson/document.h>

// Master data of one chapter with its two routes. Fields carry the names of their JSON keys.
class Chapter {
public:
    static constexpr int kRouteCount = 2;
    static constexpr size_t kTicketSlots = 32;

    // The key of a chapter in the global chapter map: its id less one,
    // counted in 64 bits so that the lowest id wraps instead of overflowing
    // (ids come from the server).
    static constexpr int mapKey(int chapterId) {
        return static_cast<int>(static_cast<long long>(chapterId) - 1);
    }

    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int chapter_id = 0;
    int title_id = 0;
    int character_id = 0;
    int event_id = 0;
    short no_entrance = 0;
    // Per route index r = 0 and 1, from the keys "type"r, "route"r, "next"r,
    // "next_route"r, "name"r and "tab_no"r.
    std::array<short, kRouteCount> type{};
    // Ticket ids of the route in play order; at most 31, so a 0 always ends the list.
    std::array<std::array<int, kTicketSlots>, kRouteCount> route{};
    std::array<int, kRouteCount> next{};
    std::array<int, kRouteCount> next_route{};
    std::map<int, std::string> name;
    std::array<short, kRouteCount> tab_no{};
};
