/*
 * Turns tab counts, page indexes, button names and heights into decisions, keeping no state
 * between calls; outside data comes in only through the GlobalData argument. pageTags and
 * settledPage agree on one layout, in which a page's index equals its tab number except on the
 * copies at the two ends. Both name parsers go through leadingNumber and answer a name they cannot
 * read with id 0, which the open and owned checks refuse before any lookup.
 */
#include "src/scenes/StoryMapRules.h"

#include "src/data/GlobalData.h"

#include <algorithm>
#include <charconv>

namespace story_map {

std::vector<int> pageTags(int tabCount) {
    if (tabCount <= 0) {
        return {1};
    }
    std::vector<int> tags;
    tags.reserve(static_cast<size_t>(tabCount) + 2);
    // Three tabs give 3, 1, 2, 3, 1. The leading copy shifts the real tabs to indexes 1 to 3, so a
    // tab number can be used directly as a page index.
    tags.push_back(tabCount);
    for (int tab = 1; tab <= tabCount; ++tab) {
        tags.push_back(tab);
    }
    tags.push_back(1);
    return tags;
}

int settledPage(int page, int tabCount) {
    if (tabCount <= 0) {
        return 0;
    }
    if (page <= 0) {
        return tabCount;
    }
    if (page >= tabCount + 1) {
        return 1;
    }
    return page;
}

int clampTab(int stored, int tabCount) {
    if (tabCount <= 0) {
        return 1;
    }
    return std::clamp(stored, 1, tabCount);
}

int swipeTarget(int direction, int currentPage, int pageCount) {
    if (direction == kSwipeLeft && currentPage + 1 < pageCount) {
        return currentPage + 1;
    }
    if (direction == kSwipeRight && currentPage > 0 && currentPage < pageCount) {
        return currentPage - 1;
    }
    return -1;
}

TabPress tabPress(int number, int currentTab, int currentPage, int pageCount) {
    // Leaving on an empty page view also protects the clamp below, whose upper bound would be -1,
    // under its lower bound 0.
    if (number == currentTab || pageCount <= 0) {
        return TabPress::Ignore;
    }
    int target = std::clamp(number, 0, pageCount - 1);
    return target == currentPage ? TabPress::Settle : TabPress::Turn;
}

namespace {
// The decimal number at the front of `text` and what follows it; false when
// `text` does not start with a digit.
bool leadingNumber(std::string_view text, int& value, std::string_view& rest) {
    // std::from_chars accepts a minus sign, so the first character is checked here to keep
    // negative numbers out.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value);
    // Digits that overflow an int end up here, so the name counts as having no number.
    if (error != std::errc()) {
        return false;
    }
    rest = text.substr(static_cast<size_t>(next - text.data()));
    return true;
}
} // namespace

ChapterButton parseChapterButton(std::string_view name) {
    constexpr std::string_view kPrefix = "btn_chapter_";
    ChapterButton button;
    if (!name.starts_with(kPrefix)) {
        return button;
    }
    int chapter = 0;
    std::string_view rest;
    if (!leadingNumber(name.substr(kPrefix.size()), chapter, rest)) {
        return button;
    }
    button.chapterId = chapter;
    int branch = 0;
    std::string_view after;
    // A suffix that does not parse leaves the default: "btn_chapter_12_x" stays chapter 12, branch
    // 1.
    if (rest.starts_with("_") && leadingNumber(rest.substr(1), branch, after)) {
        button.branchNo = branch;
    }
    return button;
}

int parseNumberAfter(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return 0;
    }
    int value = 0;
    std::string_view rest;
    return leadingNumber(name.substr(prefix.size()), value, rest) ? value : 0;
}

bool isChapterOpen(const GlobalData& data, int chapterId, int branchNo) {
    if (chapterId == 0) {
        return false;
    }
    // Branches 0 and 1 both read route 0.
    int route = branchNo > 0 ? branchNo - 1 : 0;
    return data.getChapterInfoIndex(chapterId, route) >= 0;
}

bool isLetterOwned(const GlobalData& data, int letterId) {
    return letterId != 0 && data.getLetterInfoIndex(letterId) >= 0;
}

bool isStillOwned(const GlobalData& data, int stillId) {
    return stillId != 0 && data.getStillInfoIndex(stillId) >= 0;
}

float scrollIntoViewOffset(float viewHeight, float contentHeight, float buttonY) {
    float offset = viewHeight / 2 - buttonY;
    if (offset > 0) {
        offset = 0;
    }
    // View 600, content 1000, button at 900: the offset is 300 - 900 = -600, held at the top,
    // -400. Content shorter than the view makes top 0, so it does not scroll.
    float top = std::min(0.0f, -(contentHeight - viewHeight));
    return std::max(offset, top);
}

std::string joinIds(const std::vector<int>& ids) {
    std::string text;
    for (int id : ids) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(id);
    }
    return text;
}

} // namespace story_map
