#pragma once

#include "src/data/Letter.h"
#include "src/scenes/TextViewerLayer.h"

// The letter viewer of the story maps: the letter's subject as the title and
// its text and signature as a scrolling list of lines. Open it with
//
//   auto viewer = LetterLayer::create();
//   scene->addChild(viewer, depth);
//   viewer->disp([this] { /* take input again */ }, letterId);
//
// The close callback runs once, after the closing animation, or at once when
// the server refuses the letter (failed() is then true); the viewer then
// removes itself. It takes every touch while open; the back key closes it.
class LetterLayer : public TextViewerLayer {
public:
    static constexpr const char* kDialogLayout = "images/letter/csd/DialogLayer.csb";
    static constexpr const char* kLineLayout = "images/letter/csd/DetailText.csb";

    static std::shared_ptr<LetterLayer> create();
    LetterLayer();

    void disp(std::function<void()> callback, int letterId);

    const Letter& letter() const { return letter_; }

protected:
    std::string takeReply(ReceiveData* data) override;
    void decorate(engine::Node& root) override;

private:
    Letter letter_;
};
