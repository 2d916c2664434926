/*
 * Maps a chapter map button's name to a viewer kind and item number, then puts that viewer over
 * the scene. Callers pass what targetOf() finds on to open().
 */
#include "src/scenes/StoryMapViewers.h"

#include "src/scenes/LetterLayer.h"
#include "src/scenes/StillLayer.h"
#include "src/scenes/StoryMapRules.h"
#include "src/scenes/SummaryLayer.h"

#include <memory>
#include <utility>

std::optional<StoryMapViewers::Target> StoryMapViewers::targetOf(const std::string& buttonName) {
    struct Prefix {
        const char* text;
        Kind kind;
    };
    static constexpr Prefix kPrefixes[] = {
        {"btn_letter_", Kind::Letter},
        {"btn_still_", Kind::Still},
        {"btn_summary_", Kind::Summary},
    };
    for (const auto& prefix : kPrefixes) {
        // A result of 0 counts as no match and the next prefix is tried: "btn_still_12" fails on
        // the letter prefix, then gives Still with 12.
        int id = story_map::parseNumberAfter(buttonName, prefix.text);
        if (id != 0) {
            return Target{prefix.kind, id};
        }
    }
    return std::nullopt;
}

bool StoryMapViewers::open(engine::Node& scene, Kind kind, int id, std::function<void()> closed) {
    if (id == 0) {
        return false;
    }
    switch (kind) {
    case Kind::Letter: {
        auto viewer = LetterLayer::create();
        scene.addChild(viewer, kViewerDepth);
        viewer->disp(std::move(closed), id);
        return true;
    }
    case Kind::Still: {
        auto viewer = StillLayer::create();
        scene.addChild(viewer, kViewerDepth);
        viewer->disp(std::move(closed), id);
        return true;
    }
    case Kind::Summary: {
        auto viewer = SummaryLayer::create();
        // Added before disp(): a refused summary makes the viewer remove itself, so it needs its
        // parent by then.
        scene.addChild(viewer, kViewerDepth);
        viewer->disp(std::move(closed), id);
        return true;
    }
    }
    // Reached only by a value outside the enum; `closed` is dropped without being run.
    return false;
}
