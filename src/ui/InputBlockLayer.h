#pragma once

#include <memory>

#include "engine/core/Layer.h"

namespace engine {
class ColorLayer;
class EventListenerTouchOneByOne;
class Timeline;
} // namespace engine

// Covers the screen while a scene waits (a server reply, a download, a scene
// switch): it dims everything, shows the loading icon if asked, and takes
// every touch before any other listener of the scenes, so nothing below it
// reacts. Scenes usually create it switched off and switch it on and off
// around their waits.
class InputBlockLayer : public engine::Layer {
public:
    static constexpr const char* kLoadIconFile = "images/common/load_icon/LoadIcon.csb";
    // Ahead of every listener of the scenes (modal dialogs use -1).
    static constexpr int kTouchPriority = -300;

    // A new layer, switched on. Without the icon layout the layer still
    // blocks and dims (the fault is logged).
    static std::shared_ptr<InputBlockLayer> create(bool withIcon);

    InputBlockLayer();
    ~InputBlockLayer() override;

    // Switches on: touches are taken, the dim layer and the icon show.
    void validate();
    // Switches off: touches pass, the dim layer and the icon are hidden.
    void invalidate();
    bool isBlocking() const;

    engine::ColorLayer* getDimLayer() const { return dim_.get(); }
    // Null without the icon.
    engine::Node* getLoadIcon() const { return icon_.get(); }

    // The touch listener is registered while the layer is in a running
    // scene, so a layer that left the screen blocks nothing.
    void onEnter() override;
    void onExit() override;

private:
    bool init(bool withIcon);

    std::shared_ptr<engine::EventListenerTouchOneByOne> listener_;
    std::shared_ptr<engine::ColorLayer> dim_;
    std::shared_ptr<engine::Node> icon_;
    std::shared_ptr<engine::Timeline> iconTimeline_;
};
