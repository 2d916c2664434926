#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"
#include "src/data/Help.h"
#include "src/scenes/SceneLife.h"
#include "src/scenes/ScrollGuard.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class EventListenerKeyboard;
class Scene;
namespace ui {
class ScrollView;
}
} // namespace engine
class AgreementLayer;

// What the two help lists share (HelpTopScene, HelpItemScene): the frame
// with its back button, one row per entry in a scroll view, the terms
// viewer and the inquiry page. What an entry of type 0 or 4 opens and where
// back leads is the list's own.
//
// Rows, the back button and the back key act only in STATE_IDLE; the terms
// viewer holds the list in STATE_VIEWER until it has closed, and leaving
// sets STATE_LEAVING first, so one touch starts one scene change at most.
class HelpListLayer : public engine::Layer {
public:
    enum State { STATE_IDLE = 1, STATE_VIEWER = 2, STATE_LEAVING = 3 };

    static constexpr const char* kLayout = "images/help/csd/MainScene.csb";
    static constexpr const char* kItemLayout = "images/help/csd/SelectItem.csb";
    static constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";
    static constexpr float kRowPitch = 120;
    // Header and footer of the frame, outside the scroll view.
    static constexpr float kFrameHeight = 260;
    static constexpr int kViewerDepth = 100;

    ~HelpListLayer() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    int getState() const { return state_; }
    // The entries shown, top row first.
    const std::vector<Help>& entries() const { return entries_; }
    // The row layouts, in the order of `entries`.
    const std::vector<std::shared_ptr<engine::Node>>& rows() const { return rows_; }
    engine::Node* rootLayout() const { return root_.get(); }
    engine::ui::ScrollView* scrollView() const { return scrollView_.get(); }
    // The terms viewer while it is open.
    AgreementLayer* viewer() const { return viewer_.get(); }

    // A help screen's frame: `layout` moved down to the visible area, its
    // "bt_back" above the rest calling `onBack` when pressed. A frame that
    // cannot be loaded is an empty node (logged), so the back key still works.
    static std::shared_ptr<engine::Node> loadFrame(const char* layout, std::function<void()> onBack);

protected:
    explicit HelpListLayer(const char* name);

    // Loads the frame and fills the rows with `entries` (already sorted).
    void build(std::vector<Help> entries);
    // An entry of type 0 or 4 was touched (its sound has played).
    virtual void openEntry(const Help& help) = 0;
    // Where back leads.
    virtual int backPhase() const = 0;
    void leaveFor(int phase, int transition);

    static std::shared_ptr<engine::Scene> sceneHolding(std::shared_ptr<HelpListLayer> layer);

private:
    void buildScrollView();
    void buildListeners();
    void onRow(size_t index);
    void onBack();
    void onKeyReleased(engine::KeyCode key);
    void showViewer(const char* kind);
    void onViewerClosed();

    int state_ = STATE_IDLE;
    std::vector<Help> entries_;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<engine::Node>> rows_;
    ScrollGuard guard_;
    std::shared_ptr<AgreementLayer> viewer_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    SceneLife life_;
};
