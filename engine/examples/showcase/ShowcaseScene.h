#pragma once

#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Label.h"

namespace showcase {

// Every node kind of the engine on one screen, a few actions, touch and
// the back key. Page 0 is the tour; page 1 is a short pause screen that the
// tour fades to and that slides the tour back in.
class ShowcaseScene : public engine::Scene {
public:
    static std::shared_ptr<ShowcaseScene> create(int page);
    explicit ShowcaseScene(int page);

    void onEnter() override;
    void update(float dt) override;

private:
    void buildTour();
    void buildPause();
    void addMessageWindow();
    void addSpotlight();
    void addComposedCharacter();
    void addClippedStrip();
    void listenForInput();
    void typeNextCharacter();

    int page_;
    int frames_ = 0;
    std::shared_ptr<engine::DrawNode> marker_;
    std::vector<std::shared_ptr<engine::Label>> cells_;
    size_t typed_ = 0;
};

} // namespace showcase
