#pragma once

#include "src/scenes/HelpListLayer.h"

// The app-wide help (phase 11): the entries without a parent or a title.
// Back leads to the menu; an entry with its own list opens the item list,
// a legal page opens the detail, both coming back here.
class HelpTopScene : public HelpListLayer {
public:
    static std::shared_ptr<HelpTopScene> create();
    // For the phase table: an engine scene holding the layer.
    static std::shared_ptr<engine::Scene> createScene();
    HelpTopScene();

    // Fills the list from the help map of the global state (once, by create).
    void createHelp();

protected:
    void openEntry(const Help& help) override;
    int backPhase() const override;
};
