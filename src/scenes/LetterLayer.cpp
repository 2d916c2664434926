/*
 * Fetches one letter, keeps it in letter_, and gives the base viewer its text and its title.
 */
#include "src/scenes/LetterLayer.h"

#include "engine/render/Label.h"
#include "engine/ui/Text.h"
#include "src/net/NetAPI.h"

std::shared_ptr<LetterLayer> LetterLayer::create() {
    return std::make_shared<LetterLayer>();
}

LetterLayer::LetterLayer()
    : TextViewerLayer(Design{kDialogLayout, kLineLayout, engine::Size(570, 500), 0, -90, true}) {}

void LetterLayer::disp(std::function<void()> callback, int letterId) {
    // letterId is captured by value because the request may run after disp has returned.
    open(std::move(callback),
         [letterId](NetCallback reply) { NetAPI::getLetter(std::move(reply), letterId); });
}

std::string LetterLayer::takeReply(ReceiveData* data) {
    // A reply without a Letter body leaves letter_ unchanged, and the text is still built from it.
    if (const auto* body = data->getBody<Letter>()) letter_ = *body;
    return letter_.description + kLineBreak + kLineBreak + letter_.signature;
}

void LetterLayer::decorate(engine::Node& root) {
    auto title = root.findChildByNameRecursive("txt_title");
    // Only the ui::Text branch sets the font; a missing title matches neither cast.
    if (auto* widget = dynamic_cast<engine::ui::Text*>(title.get())) {
        widget->setFontName(kFont);
        widget->setString(letter_.subject);
    } else if (auto* label = dynamic_cast<engine::Label*>(title.get())) {
        label->setString(letter_.subject);
    }
}
