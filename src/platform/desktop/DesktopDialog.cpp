#include "src/platform/desktop/DesktopDialog.h"

#include "engine/core/HostServices.h"
#include "engine/core/TaskQueue.h"

#include <memory>

namespace platform {

void DesktopDialog::show(const std::string& title, const std::string& message,
                         const std::vector<std::string>& buttons, std::function<void(int)> onAnswer) {
    // A host with a blocking dialog answers inside showMessageBox; the answer
    // then waits for the next frame so the caller finishes its own step first.
    auto showing = std::make_shared<bool>(true);
    auto answer = [showing, onAnswer = std::move(onAnswer)](int index) {
        if (!onAnswer) return;
        if (*showing)
            engine::TaskQueue::main().post([onAnswer, index] { onAnswer(index); });
        else
            onAnswer(index);
    };
    engine::HostServices::current().showMessageBox(title, message, buttons, std::move(answer));
    *showing = false;
}

} // namespace platform
