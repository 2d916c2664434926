#pragma once

#include "src/data/Chapter.h"
#include "src/scenes/ModalDialogLayer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class ColorLayer;
} // namespace engine

// The modal dialog the story play scene shows when a chapter ends. Its
// layout is picked by kind ("images/common/<kind>.csb"); the buttons the
// layout has decide what the reader can do, and the button pressed is
// reported as one bit after the dialog has closed:
//
//   auto dialog = ChapterDialogLayer::create();
//   scene->addChild(dialog, 100);
//   dialog->disp([](int result) { ... }, "ChapterEndDialog1", &finished, route, &next, nextRoute);
//
// Texts whose layout string holds "%s" get a name in place of the first
// "%s"; nothing else of the text changes (it is never a printf format).
class ChapterDialogLayer : public ModalDialogLayer {
public:
    // Button bits: set in buttonFlags() for the buttons the layout has, and
    // the result values reported.
    static constexpr int kClose = 1;      // "bt_close"
    static constexpr int kOk = 2;         // "bt_ok"
    static constexpr int kCancel = 4;     // "bt_cancel"
    static constexpr int kNext = 8;       // "bt_next"
    static constexpr int kStoryMap = 16;  // "bt_story_map"
    static constexpr int kContinue = 128; // "bt_continue"

    static constexpr const char* kLayoutFormat = "images/common/%s.csb";
    static constexpr const char* kKindNextOpen = "ChapterEndDialog1";
    static constexpr const char* kKindNextLocked = "ChapterEndDialog2";
    static constexpr const char* kKindLast = "ChapterEndDialog3";
    static constexpr const char* kKindPrologueEnd = "PrologueEndDialog";

    enum State { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2, STATE_CLOSED = 3 };

    static std::shared_ptr<ChapterDialogLayer> create();

    // Shows `kind` (add the dialog to its parent first). `finished` and
    // `next` may be null; the records are copied.
    void disp(std::function<void(int)> callback, const std::string& kind, const Chapter* finished,
              int finishedRoute, const Chapter* next, int nextRoute);
    // Rebuilds the content for `kind` and opens it again.
    void change(const std::string& kind);
    // Starts closing with `result`; ignored for 0 and unless idle.
    void close(int result);

    // The kind the story scene shows at a chapter's end.
    static std::string kindFor(int finishedChapterId, int prologueEndChapterId, int nextChapterId,
                               bool nextHasProgress);
    // `format` with its first "%s" replaced by `value`; without "%s" the
    // format itself.
    static std::string fillFormat(const std::string& format, const std::string& value);
    // A label's text for `value`; with nothing to name, a format with a
    // placeholder gives an empty label and one without stays as it is.
    static std::string fillLabelText(const std::string& format, const std::optional<std::string>& value);

    void update(float dt) override;

    int getState() const { return state_; }
    int buttonFlags() const { return flags_; }
    int getResult() const { return result_; }
    const std::string& kind() const { return kind_; }
    engine::Node* layoutRoot() const { return root_.get(); }

private:
    void buildContent();
    void wireButton(const char* name, int bit);
    void pressCancel();
    void fillLabels();
    void onBackKey() override;
    void finishClosing();

    std::string kind_;
    int flags_ = 0;
    std::optional<Chapter> finished_;
    int finishedRoute_ = 0;
    std::optional<Chapter> next_;
    int nextRoute_ = 0;
    std::function<void(int)> callback_;
    int result_ = 0;
    int state_ = STATE_CLOSED;
    float progress_ = 0;
    float step_ = 0;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ColorLayer> dim_;
};
