#pragma once

#include "src/scenes/SceneNodes.h"
#include "src/scenes/StoryMapBase.h"

#include <memory>
#include <string>
#include <vector>

class ReceiveData;

// The chapter map of one character of one title (phase 9): route tabs, one
// map page per tab, chapter buttons that open when the server has created
// the chapter's progress record, letter, still, summary and event buttons,
// blinking badges on new events, and a footer per tab. A chosen chapter
// fades to black and starts the story play scene; an event button opens the
// event's map; back returns to the my page.
class StoryMapScene : public StoryMapBase {
public:
    static std::shared_ptr<StoryMapScene> create();
    // create() as the scene switch's factory.
    static std::shared_ptr<engine::Scene> createScene();

    int getChosenEventId() const { return chosenEventId_; }
    // The ids of the new events last shown on the current tab ("3,5").
    const std::string& getShownEventIds() const { return shownEventIds_; }

    // Tab looks and event badges; with `refresh` also reports the events now
    // in sight as seen and rebuilds the footer of the current tab.
    void updateTabs(bool refresh);

    StoryMapScene();

protected:
    std::string rootLayoutFile() const override;
    std::string pageLayoutFile(int tag) const override;
    void buildFooter() override;
    float decorateHeader(engine::Node* header, engine::Node* banner) override;
    int initialTab() const override;
    int initialPage() const override;
    bool handlesEventButtons() const override { return true; }
    void refreshTabs(bool pageTurned) override { updateTabs(pageTurned); }
    void storeCurrentTab() override;
    void onEventChosen(int eventId) override;
    void leave() override;

private:
    // The event badges on the pages of `tag`.
    std::vector<scene_nodes::EventBadge> eventBadgesOf(int tag) const;
    void onEventsReported(ReceiveData* data);

    std::string shownEventIds_;
};
