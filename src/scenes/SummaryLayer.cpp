/*
 * Requests one summary through the base class's open() and returns its description as the text to
 * show.
 */
#include "src/scenes/SummaryLayer.h"

#include "src/net/NetAPI.h"

std::shared_ptr<SummaryLayer> SummaryLayer::create() {
    return std::make_shared<SummaryLayer>();
}

SummaryLayer::SummaryLayer()
    : TextViewerLayer(Design{kDialogLayout, kLineLayout, engine::Size(620, 600), 30, -65, false}) {}

void SummaryLayer::disp(std::function<void()> callback, int summaryId) {
    open(std::move(callback),
         [summaryId](NetCallback reply) { NetAPI::getSummary(std::move(reply), summaryId); });
}

std::string SummaryLayer::takeReply(ReceiveData* data) {
    // A reply without a summary body leaves summary_ unchanged, so the text is then that of the
    // default Summary.
    if (const auto* body = data->getBody<Summary>()) summary_ = *body;
    return summary_.description;
}
