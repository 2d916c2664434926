/*
 * Collects captions and items, then accepts one pick after start, until clear empties the list for
 * the next choice.
 */
#include "src/story/ChoiceList.h"

void ChoiceList::clear() {
    captions.clear();
    items.clear();
    type = 0;
    started = false;
    chosen = -1;
}

void ChoiceList::setCaption(int line, const std::string& text) {
    if (line < 0) return;
    if (captions.size() <= static_cast<size_t>(line)) captions.resize(static_cast<size_t>(line) + 1);
    captions[static_cast<size_t>(line)] = text;
}

void ChoiceList::setItem(int target, int kind, const std::string& label, int cluePicture) {
    items.push_back({target, kind, cluePicture, {label}});
}

void ChoiceList::setItemLines(int target, std::vector<std::string> lines) {
    items.push_back({target, 0, 0, std::move(lines)});
}

bool ChoiceList::choose(int index) {
    // The first pick stands; later ones are refused.
    if (!started || chosen >= 0 || index < 0 || static_cast<size_t>(index) >= items.size()) return false;
    chosen = index;
    return true;
}
