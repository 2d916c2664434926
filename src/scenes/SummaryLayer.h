#pragma once

#include "src/data/Summary.h"
#include "src/scenes/TextViewerLayer.h"

// The chapter summary viewer of the story maps: the summary as a scrolling
// list of lines. Open it with
//
//   auto viewer = SummaryLayer::create();
//   scene->addChild(viewer, depth);
//   viewer->disp([this] { /* take input again */ }, summaryId);
//
// The close callback runs once, after the closing animation, or at once when
// the server refuses the summary (failed() is then true); the viewer then
// removes itself. It takes every touch while open; the back key closes it.
class SummaryLayer : public TextViewerLayer {
public:
    static constexpr const char* kDialogLayout = "images/summary/csd/DialogLayer.csb";
    static constexpr const char* kLineLayout = "images/summary/csd/DetailText.csb";

    static std::shared_ptr<SummaryLayer> create();
    SummaryLayer();

    void disp(std::function<void()> callback, int summaryId);

    const Summary& summary() const { return summary_; }

protected:
    std::string takeReply(ReceiveData* data) override;

private:
    Summary summary_;
};
