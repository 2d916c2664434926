#pragma once

#include "src/scenes/StoryMapBase.h"

#include <memory>
#include <string>

// The chapter map of one event of the current title (phase 10), built like
// the story map: tabs over the same page layout, chapter buttons under the
// same lock rule, letter, still and summary buttons. It starts on the
// wrap-around copy in front of the first tab with no tab current, so every
// tab is live until the first turn; the tab is not remembered. A chosen
// chapter starts the story play scene (the event id stays set); leaving
// clears the event id and returns to the character's story map, or to the
// my page when no character is set.
class EventStoryMapScene : public StoryMapBase {
public:
    static std::shared_ptr<EventStoryMapScene> create();
    // create() as the scene switch's factory.
    static std::shared_ptr<engine::Scene> createScene();

    EventStoryMapScene();

    // Tab looks: every tab but the current one is live.
    void updateTabs() { setTabLooks(); }

protected:
    std::string rootLayoutFile() const override;
    std::string pageLayoutFile(int tag) const override;
    void buildFooter() override;
    float decorateHeader(engine::Node* header, engine::Node* banner) override;
    int initialTab() const override { return 0; }
    int initialPage() const override { return 0; }
    bool handlesEventButtons() const override { return false; }
    void refreshTabs(bool) override { updateTabs(); }
    void leave() override;
};
