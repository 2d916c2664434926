#pragma once

#include <string>
#include <vector>

// The choice being built by a SELECT / SELECT2 / MAPSEL / SELECT3 block: the
// caption lines, the items with their jump targets, and the reader's pick.
// The interpreter fills it; the choice controllers of the stage show it and
// report the pick through `choose`.
class ChoiceList {
public:
    struct Item {
        int target = 0;
        int kind = 0;                   // the byte operand of the item
        int cluePicture = 0;            // MAPSEL items only
        std::vector<std::string> lines; // Shift_JIS; one line except for SELECT3 items
    };

    void clear();
    void setCaption(int line, const std::string& text);
    void setItem(int target, int kind, const std::string& label, int cluePicture);
    void setItemLines(int target, std::vector<std::string> lines);
    void setType(int value) { type = value; }
    void setOutline(bool on) { outline = on; }
    void start() { started = true; }

    // The reader picks item `index`; false (and nothing changes) when no
    // choice is shown or there is no such item.
    bool choose(int index);
    bool isFinished() const { return started && chosen >= 0; }
    int chosenTarget() const { return items[static_cast<size_t>(chosen)].target; }

    std::vector<std::string> captions;
    std::vector<Item> items;
    int type = 0; // 1: a pick asks for confirmation
    bool outline = false;
    bool started = false;
    int chosen = -1;
};
