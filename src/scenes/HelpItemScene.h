#pragma once

#include "src/scenes/HelpListLayer.h"

#include <optional>

// The entries under one help entry (phase 12): the global help id names the
// parent, whose caption heads the list. Every entry of type 0 or 4 opens its
// detail; back leads to the help-item return phase (the help top, or the
// screen that opened a title's own help).
class HelpItemScene : public HelpListLayer {
public:
    static std::shared_ptr<HelpItemScene> create();
    static std::shared_ptr<engine::Scene> createScene();
    HelpItemScene();

    // Fills the list (once, by create). A parent the help map lacks gives an
    // empty list without a heading.
    void createHelp();

    // The parent entry, when the help map has it.
    const std::optional<Help>& parent() const { return parent_; }

protected:
    void openEntry(const Help& help) override;
    int backPhase() const override;

private:
    void showHeading();

    std::optional<Help> parent_;
};
