/*
 * Runs the nickname dialog from opening to the final report. disp() picks the mode from the
 * nickname it is given, builds the edit box, wires the buttons and opens the layout; from then on
 * each text change re-evaluates the OK button. A press of OK starts the closing and, for a changed
 * name, sends the update with waiting_ raised, which holdsClosed() reports to the base class. The
 * reply handler stores the server's user data and lowers waiting_, and onClosed() then hands the
 * result and nickname_ to the caller.
 */
#include "src/scenes/NameChangeLayer.h"

#include "src/scenes/SceneNodes.h"

#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/EditBox.h"
#include "src/data/GlobalData.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveData.h"
#include "src/net/ReceiveDataBodyUpdateNickname.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/MyPageRules.h"
#include "src/story/AudioHelper.h"

namespace {
constexpr int kButtonSound = 1;
constexpr engine::Color4B kTextColor{0, 0, 0, 255};

using scene_nodes::isEnded;
} // namespace

std::shared_ptr<NameChangeLayer> NameChangeLayer::create() {
    return std::make_shared<NameChangeLayer>();
}

NameChangeLayer::NameChangeLayer() {
    setName("NameChangeLayer");
}

// The box holds a plain pointer to this layer as its delegate, so it is cleared here too, for a
// layer destroyed without onExit().
NameChangeLayer::~NameChangeLayer() {
    life_.end();
    if (editBox_) {
        editBox_->setDelegate(nullptr);
    }
}

void NameChangeLayer::disp(ResultCallback callback, const std::string& nickname) {
    callback_ = std::move(callback);
    nickname_ = nickname;
    mode_ = nickname.empty() ? kModeFirstNaming : kModeChange;
    const char* file = mode_ == kModeChange ? kChangeLayout : kFirstNamingLayout;
    auto root = engine::LayoutLoader::createNode(file);
    if (!root) {
        // The loader logged why; the box and the buttons' logic still work.
        root = engine::Node::create();
    }
    // The box must exist before the buttons are wired: wireButtons() sets the first state of OK
    // from the box's text.
    buildEditBox(*root);
    wireButtons(*root);
    open(root);
}

void NameChangeLayer::buildEditBox(engine::Node& root) {
    editBox_ = engine::ui::EditBox::create(engine::Size{kBoxWidth, kBoxHeight}, kBoxBackground);
    engine::Vec2 at;
    if (auto base = root.findChildByNameRecursive("friend_name_base")) {
        // The base may sit deeper in the layout, while the box becomes a direct child of the root.
        // Its position is therefore taken from its parent's space to world space and then into the
        // root's. Without a base node the box stays at the default position.
        at = base->getParent()
                 ? root.convertToNodeSpace(base->getParent()->convertToWorldSpace(base->getPosition()))
                 : base->getPosition();
    } else {
        engine::logWarning(std::string("nickname dialog: no friend_name_base in ") +
                           (mode_ == kModeChange ? kChangeLayout : kFirstNamingLayout));
    }
    editBox_->setPosition(at);
    editBox_->setFont(kFont, kFontSize);
    editBox_->setFontColor(kTextColor);
    editBox_->setPlaceholderFontColor(kTextColor);
    editBox_->setPlaceHolder(kPlaceholder);
    editBox_->setMaxLength(kBoxMaxLength);
    editBox_->setText(nickname_);
    editBox_->setInputMode(engine::ui::EditBox::InputMode::SingleLine);
    editBox_->setReturnType(engine::ui::EditBox::KeyboardReturnType::Done);
    editBox_->setDelegate(this);
    root.addChild(editBox_, 1);
}

void NameChangeLayer::wireButtons(engine::Node& root) {
    okButton_ = root.findChildByNameRecursive<engine::ui::Widget>("bt_ok");
    cancelButton_ = root.findChildByNameRecursive<engine::ui::Widget>("bt_cancel");
    if (okButton_) {
        okButton_->addTouchEventListener(
            [this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
                if (isEnded(type)) pressOk();
            });
        refreshOkButton();
    }
    if (cancelButton_) {
        // First naming has mode 2, and 2 & 4 is 0, so cancel is hidden and takes no touches; the
        // change dialog has mode 6, and 6 & 4 is 4, so it is wired.
        if ((mode_ & kModeCancel) != 0) {
            cancelButton_->addTouchEventListener(
                [this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
                    if (isEnded(type)) pressCancel();
                });
        } else {
            cancelButton_->setVisible(false);
            cancelButton_->setTouchEnabled(false);
        }
    }
}

bool NameChangeLayer::isChangeEnabled() const {
    return editBox_ && my_page::isNicknameAcceptable(editBox_->getText());
}

void NameChangeLayer::refreshOkButton() {
    if (!okButton_) {
        return;
    }
    const bool live = isChangeEnabled();
    okButton_->setEnabled(live);
    okButton_->setBright(live);
}

void NameChangeLayer::editBoxTextChanged(engine::ui::EditBox*, const std::string&) {
    refreshOkButton();
}

// The keyboard's return key does not submit; the name is sent only through pressOk().
void NameChangeLayer::editBoxReturn(engine::ui::EditBox*) {}

void NameChangeLayer::pressOk() {
    if (!isChangeEnabled() || getState() != STATE_IDLE) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    const std::string text = editBox_->getText();
    // Only a press that really starts the closing sends: a second OK finds
    // the dialog closing and sends nothing.
    if (!close(kResultOk) || text == nickname_) {
        return;
    }
    editBox_->endEditing();
    // Raised before the request goes out, so the reply handler is what lowers it. An unchanged
    // name never gets here, and its dialog closes without waiting.
    waiting_ = true;
    const int titleId = GlobalData::getGlobalData()->titleId;
    life_.send([this, text, titleId] {
        NetAPI::updateNickname(life_.bind([this](ReceiveData* data) { onNicknameReply(data); }), text,
                               titleId);
    });
}

void NameChangeLayer::pressCancel() {
    // The mode is checked here as well as in wireButtons() because the back key also arrives here,
    // and first naming must not be cancelled by it.
    if ((mode_ & kModeCancel) == 0 || getState() != STATE_IDLE) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    close(kResultCancel);
}

void NameChangeLayer::onBackKey() {
    pressCancel();
}

void NameChangeLayer::onNicknameReply(ReceiveData* data) {
    const auto* body = data ? data->getBody<ReceiveDataBodyUpdateNickname>() : nullptr;
    // A reply without a body counts as refused even when its error code is 0. The log shows -1
    // when there is no reply at all.
    if (!data || data->errorCode != 0 || !body) {
        // The name stays as it was; the dialog waits until the player has read why.
        engine::logWarning("nickname update refused, error " + std::to_string(data ? data->errorCode : -1));
        // waiting_ is lowered in the message box's callback, not here, and nickname_ is left
        // alone, so the caller later receives the old name.
        PlatformUtil::messageBox(life_.bind([this](int) { waiting_ = false; }), "", kRefusedMessage,
                                 PlatformUtil::kButtonFirst);
        return;
    }
    GlobalData& global = *GlobalData::getGlobalData();
    global.userInfo = body->userInfo;
    // The name is read back from the server's data rather than from the box; a title without an
    // entry gives an empty nickname.
    auto it = global.userInfo.nicknames.find(global.titleId);
    nickname_ = it == global.userInfo.nicknames.end() ? std::string() : it->second;
    waiting_ = false;
}

void NameChangeLayer::onClosed(int result) {
    // The callback is moved out and the member emptied before the call, so it runs at most once
    // and the member is already free if the caller reacts by using this dialog again.
    const auto report = std::move(callback_);
    callback_ = nullptr;
    if (report) {
        report(result, nickname_);
    }
}

void NameChangeLayer::onExit() {
    life_.end();
    if (editBox_) {
        editBox_->setDelegate(nullptr);
    }
    ModalDialogLayer::onExit();
}
