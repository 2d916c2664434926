#pragma once

#include "engine/core/Layer.h"
#include "src/data/Still.h"
#include "src/scenes/SceneLife.h"

#include <functional>
#include <memory>
#include <string>

class ReceiveData;
namespace engine {
class Downloader;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Label;
class Sprite;
struct DownloadTask;
} // namespace engine

// The still viewer of the story maps: the still picture full width between
// the story screen's header and footer; a tap shows its description, a
// second tap closes. Open it with
//
//   auto viewer = StillLayer::create();
//   scene->addChild(viewer, depth);
//   viewer->disp([this] { /* take input again */ }, stillId);
//
// The close callback runs once, after the closing fade, or at once when the
// server refuses the still (failed() is then true); the viewer then removes
// itself. It takes every touch while open. The back key hides the
// description, or closes when none is shown.
//
// The picture is the title's background file named by the still's record.
// It is fetched from the content server first when the downloaded content
// lacks it or holds an older one (the settings key
// "cache_still_updated_<id>" keeps the update time of the copy at hand).
class StillLayer : public engine::Layer {
public:
    enum State { STATE_CREATED = 0, STATE_SHOWN = 1, STATE_OPENING = 2, STATE_CLOSING = 3 };

    static constexpr const char* kWindowPicture = "images/adv/window_message.png";
    static constexpr const char* kFooterPicture = "images/adv/adv_footer.png";
    static constexpr const char* kHeaderPicture = "images/adv/adv_header.png";
    static constexpr const char* kFont = "FOT-SeuratProN-L.ttf";

    static std::shared_ptr<StillLayer> create();
    StillLayer();
    ~StillLayer() override;

    void disp(std::function<void()> callback, int stillId);

    // True for a picture name the viewer may use as a file name: letters,
    // digits, "_" and "-" only (a name from the server never walks out of
    // the picture folder).
    static bool isSafePictureName(const std::string& name);
    // The picture's path below the downloaded-content root with `extension`.
    static std::string picturePath(int titleId, const std::string& name, const char* extension);

    void update(float dt) override;
    void onExit() override;

    int getState() const { return state_; }
    int descriptionMode() const { return descriptionMode_; }
    bool failed() const { return failed_; }
    bool downloading() const { return downloading_; }
    const Still& still() const { return still_; }
    engine::Sprite* picture() const { return picture_.get(); }
    engine::Sprite* header() const { return header_.get(); }
    engine::Sprite* footer() const { return footer_.get(); }
    engine::Sprite* window() const { return window_.get(); }
    engine::Label* label() const { return label_.get(); }

private:
    void onReply(ReceiveData* data);
    void fetchPicture();
    void onDownloaded(const engine::DownloadTask& task);
    void onDownloadFailed(const engine::DownloadTask& task, int code, const std::string& message);
    void showPicture();
    void onTouch();
    void onBackKey();
    void startClosing(bool withDescription);
    void removeListeners();
    void finish();

    int state_ = STATE_CREATED;
    float progress_ = 0;
    float step_ = 0;
    int descriptionMode_ = 0;
    bool failed_ = false;
    bool finished_ = false;
    bool downloading_ = false;
    Still still_;
    std::function<void()> callback_;
    std::shared_ptr<engine::Sprite> picture_;
    std::shared_ptr<engine::Sprite> footer_;
    std::shared_ptr<engine::Sprite> header_;
    std::shared_ptr<engine::Sprite> window_;
    std::shared_ptr<engine::Label> label_;
    std::shared_ptr<engine::EventListenerTouchOneByOne> touchListener_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    // Declared before life_: the life stops it on its end.
    std::unique_ptr<engine::Downloader> downloader_;
    SceneLife life_;
};
