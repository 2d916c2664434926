#pragma once

#include "src/scenes/ZoomDialogLayer.h"

#include <functional>
#include <memory>

// The modal dialog of one character's profile: one designed picture of the
// title's content ("c%03d/images/mypage/ch_detail_<character>.png") in the
// layout "images/mypage/CharacterDetail.csb", closed with its close button
// or the back key. The close callback gets 1.
class CharacterDetailLayer : public ZoomDialogLayer {
public:
    static constexpr int kCloseButton = 1;
    static constexpr int kResultClose = 1;
    static constexpr const char* kLayout = "images/mypage/CharacterDetail.csb";

    static std::shared_ptr<CharacterDetailLayer> create();
    CharacterDetailLayer();

    // Builds and opens the dialog for `characterId` (add it to its parent first).
    void disp(std::function<void(int)> callback, int characterId);
    // The picture file shown for `characterId` in the title of the global state.
    static std::string pictureFile(int characterId);

    int getButtonFlags() const { return buttonFlags_; }
    void pressClose();

protected:
    void onBackKey() override;
    void onClosed(int result) override;

private:
    int buttonFlags_ = 0;
    std::function<void(int)> callback_ = [](int) {};
};
