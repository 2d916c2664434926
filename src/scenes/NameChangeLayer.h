#pragma once

#include "engine/ui/EditBoxDelegate.h"
#include "engine/ui/Widget.h"
#include "src/scenes/SceneLife.h"
#include "src/scenes/ZoomDialogLayer.h"

#include <functional>
#include <memory>
#include <string>

namespace engine::ui {
class EditBox;
}
class ReceiveData;

// The modal dialog in which the player enters the nickname the stories of
// one title use (the title id in the global state; the server keeps one
// nickname per title). OK is live only while the text may be sent; a
// changed name goes to the server when the dialog starts closing, and the
// dialog finishes closing only after the reply. The caller gets the result
// (2 OK, 4 cancel) and the nickname as the server keeps it.
//
// With a current nickname it is the change dialog (OK and cancel, the back
// key cancels); without one it is the first naming (OK only).
class NameChangeLayer : public ZoomDialogLayer, public engine::ui::EditBoxDelegate {
public:
    static constexpr int kModeOk = 2;
    static constexpr int kModeCancel = 4;
    static constexpr int kModeFirstNaming = kModeOk;
    static constexpr int kModeChange = kModeOk | kModeCancel;
    static constexpr int kResultOk = 2;
    static constexpr int kResultCancel = 4;

    static constexpr const char* kChangeLayout = "images/status/csd/Scene1.csb";
    static constexpr const char* kFirstNamingLayout = "images/status/csd/Scene2.csb";
    static constexpr const char* kBoxBackground = "images/common/bg_trans01.png";
    static constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";
    static constexpr float kFontSize = 30;
    static constexpr float kBoxWidth = 400;
    static constexpr float kBoxHeight = 60;
    static constexpr const char* kPlaceholder = "ここに入力";
    // The box takes more than a nickname may have, so that a long text is
    // seen and refused rather than silently cut.
    static constexpr int kBoxMaxLength = 20;
    static constexpr const char* kRefusedMessage = "ニックネームを変更できませんでした";

    using ResultCallback = std::function<void(int result, const std::string& nickname)>;

    static std::shared_ptr<NameChangeLayer> create();
    NameChangeLayer();
    ~NameChangeLayer() override;

    // Builds and opens the dialog (add it to its parent first).
    void disp(ResultCallback callback, const std::string& nickname);
    // Whether the text in the box may be sent.
    bool isChangeEnabled() const;

    // The presses, as the buttons and the back key make them.
    void pressOk();
    void pressCancel();

    int getMode() const { return mode_; }
    bool isWaiting() const { return waiting_; }
    const std::string& getNickname() const { return nickname_; }
    engine::ui::EditBox* getEditBox() const { return editBox_.get(); }
    engine::ui::Widget* getOkButton() const { return okButton_.get(); }
    engine::ui::Widget* getCancelButton() const { return cancelButton_.get(); }

    void editBoxTextChanged(engine::ui::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::ui::EditBox* box) override;
    void onExit() override;

protected:
    bool holdsClosed() const override { return waiting_; }
    void onBackKey() override;
    void onClosed(int result) override;

private:
    void buildEditBox(engine::Node& root);
    void wireButtons(engine::Node& root);
    void refreshOkButton();
    void onNicknameReply(ReceiveData* data);

    int mode_ = kModeFirstNaming;
    std::string nickname_;
    ResultCallback callback_;
    bool waiting_ = false;
    std::shared_ptr<engine::ui::EditBox> editBox_;
    std::shared_ptr<engine::ui::Widget> okButton_;
    std::shared_ptr<engine::ui::Widget> cancelButton_;
    SceneLife life_;
};
