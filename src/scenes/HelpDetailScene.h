#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/Layer.h"
#include "src/data/Help.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine {
class EventListenerKeyboard;
class Scene;
namespace ui {
class ScrollView;
}
} // namespace engine

// One help entry's page (phase 13): its caption and, by type, its text in
// lines (type 0) or the legal page with its inquiry button (type 4).
//
// Opening it moves the global help id to the entry's parent, so that back
// lists the entry's siblings; an entry without a parent came from the top
// list and goes back there, as does an id the help map lacks (an empty page).
// Back and the inquiry button act only in STATE_IDLE; leaving is final.
class HelpDetailScene : public engine::Layer {
public:
    enum State { STATE_IDLE = 1, STATE_LEAVING = 2 };

    static constexpr const char* kLayout = "images/help/csd/DetailScene.csb";
    static constexpr const char* kLineLayout = "images/help/csd/DetailText.csb";
    static constexpr const char* kLegalLayout = "images/help/csd/LawAndroid.csb";
    static constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";
    static constexpr const char* kLineBreak = "<br />";
    static constexpr float kLineHeight = 45;
    static constexpr float kTextFrameHeight = 260;
    static constexpr float kLegalFrameHeight = 180;
    static constexpr float kLegalPageHeight = 1150;

    static std::shared_ptr<HelpDetailScene> create();
    static std::shared_ptr<engine::Scene> createScene();
    HelpDetailScene();

    // Builds the page (once, by create).
    void createDetail();

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    int getState() const { return state_; }
    // The entry shown, when the help map had it.
    const std::optional<Help>& entry() const { return entry_; }
    int backPhase() const;
    engine::Node* rootLayout() const { return root_.get(); }
    // Null for a page without one (an entry that is neither text nor legal).
    engine::ui::ScrollView* scrollView() const { return scrollView_.get(); }
    const std::vector<std::shared_ptr<engine::Node>>& lines() const { return lines_; }
    engine::Node* legalPage() const { return legal_.get(); }

private:
    void buildText();
    void buildLegal();
    std::shared_ptr<engine::Node> addScrollView(float frameHeight, float contentHeight);
    void onBack();
    void onInquiry() const;
    void onKeyReleased(engine::KeyCode key);

    int state_ = STATE_IDLE;
    std::optional<Help> entry_;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<engine::Node>> lines_;
    std::shared_ptr<engine::Node> legal_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
};
