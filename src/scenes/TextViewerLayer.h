#pragma once

#include "engine/core/Geometry.h"
#include "engine/ui/ScrollViewDelegate.h"
#include "src/scenes/ModalDialogLayer.h"
#include "src/scenes/SceneLife.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ReceiveData;
class ScrollBarView;
namespace engine {
namespace ui {
class ScrollView;
}
} // namespace engine

// What the letter and summary viewers share: a modal dialog that fetches
// one item from the game server and shows its text as a scrolling list of
// lines, 60 points apart, with a scroll bar when the text is longer than
// the view. See LetterLayer and SummaryLayer for how to open one.
class TextViewerLayer : public ModalDialogLayer, public engine::ui::ScrollViewDelegate {
public:
    enum State { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2 };

    static constexpr float kLinePitch = 60;
    static constexpr const char* kLineBreak = "<br />";
    static constexpr const char* kNameMarker = "%NAME%";
    static constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";

    ~TextViewerLayer() override;

    // Starts closing (only while idle).
    void close();

    // `text` with every `pattern` replaced, scanning on after each inserted
    // replacement; an empty pattern leaves the text as it is.
    static std::string replaceString(const std::string& text, const std::string& pattern,
                                     const std::string& replacement);
    // The player's nickname for the title in the global state ("" for none).
    static std::string nickname();

    void update(float dt) override;
    void onExit() override;
    void scrollViewDidScroll(engine::ui::ScrollView* view) override;

    int getState() const { return state_; }
    // True once the server refused the item (the viewer then closed at once).
    bool failed() const { return failed_; }
    engine::Node* layoutRoot() const { return root_.get(); }
    engine::ui::ScrollView* scrollView() const { return scrollView_.get(); }
    ScrollBarView* scrollBar() const { return scrollBar_.get(); }
    // The line nodes, first line first.
    const std::vector<std::shared_ptr<engine::Node>>& lines() const { return lines_; }

protected:
    using NetCallback = std::function<void(ReceiveData*)>;

    struct Design {
        const char* dialogLayout;
        const char* lineLayout;
        engine::Size viewSize;
        float viewOffsetY; // added to the view's centred y
        float lineX;
        bool lastLineRight;
    };

    explicit TextViewerLayer(Design design);
    // Sends the request; the reply builds the view.
    void open(std::function<void()> callback, const std::function<void(NetCallback)>& send);
    // Keeps the reply's record and gives the text to show.
    virtual std::string takeReply(ReceiveData* data) = 0;
    // Fills the layout's own texts (the letter's title).
    virtual void decorate(engine::Node& root) { (void)root; }

private:
    void onReply(ReceiveData* data);
    void build(const std::string& text);
    void addLines(const std::vector<std::string>& lines, float containerHeight);
    void onBackKey() override;
    void finishClosing();

    Design design_;
    std::function<void()> callback_;
    std::shared_ptr<ScrollBarView> scrollBar_;
    std::shared_ptr<engine::Node> root_;
    int state_ = STATE_IDLE;
    float progress_ = 0;
    float step_ = 0;
    bool failed_ = false;
    bool closed_ = false;
    std::shared_ptr<engine::ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<engine::Node>> lines_;
    SceneLife life_;
};
