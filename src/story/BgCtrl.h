#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class ClippingRectangleNode;
class Downloader;
class Node;
class Sprite;
struct DownloadTask;
} // namespace engine

// The full-screen background of the story stage: shows a picture from the
// title's background list with a frame-counted transition, pans it, removes
// it, frees the textures of pictures no longer shown, and fetches a picture
// missing from the downloaded content from the content server. The
// interpreter polls `state` (0 idle, 1 transition, 2 removal, 3 download).
class BgCtrl {
public:
    enum State { STATE_IDLE = 0, STATE_CHANGE = 1, STATE_REMOVE = 2, STATE_LOAD = 3 };
    static constexpr int kTypeCount = 9;
    static constexpr int kStripCount = 10;
    // Progress step per frame of each transition type.
    static const float steptbl[kTypeCount];

    BgCtrl();
    ~BgCtrl();
    BgCtrl(const BgCtrl&) = delete;
    BgCtrl& operator=(const BgCtrl&) = delete;

    void prepare(int offsetX, int offsetY, int depth, engine::Node* layer);
    void setBgList(const std::vector<std::string>* list) { bgList = list; }
    // "c%03d/images/bg/NAME.EXT" for the current title; the name is entry
    // `number` of the list (empty outside it).
    std::string getBgFileName(int number, const std::string& extension) const;

    void setImage(int number, int type, int x, int y);
    void clearImage(int type);
    void moveImage(int x, int y, int frames);
    void removeBg();
    void removeBgEffect();
    void removeBgStrips();
    void removeBgTexture(int number);
    void update(float dt);
    // Drops every node and a running download; state idle.
    void clear();

    void startLoad();
    void finishLoad();
    void onSuccess(const engine::DownloadTask& task);
    void onProgress(const engine::DownloadTask& task, int64_t received, int64_t total, int64_t expected);
    void onError(const engine::DownloadTask& task, int code, int internalCode, const std::string& message);

    bool isBusy() const { return state != STATE_IDLE; }
    engine::Node* currentPicture() const;

    // --- state
    engine::Node* layer = nullptr;
    int state = STATE_IDLE;
    int type = 0;
    float progress = 0;
    float step = 0;
    int offsetX = 0;
    int offsetY = 0;
    int depth = 0;
    int currentNumber = 0;
    int previousNumber = 0;
    std::shared_ptr<engine::Sprite> currentSprite;
    std::shared_ptr<engine::Sprite> previousSprite;
    std::array<std::shared_ptr<engine::ClippingRectangleNode>, kStripCount> stripClips{};
    std::array<std::shared_ptr<engine::Sprite>, kStripCount> stripSprites{};
    int pendingX = 0;
    int pendingY = 0;
    std::shared_ptr<engine::Downloader> downloader;
    const std::vector<std::string>* bgList = nullptr;

    // The picture of `number` on disk ("jpg" first, then "png"); empty when
    // neither exists, the list does not name it or the name would leave the
    // background folder.
    std::string existingPicture(int number) const;

private:
    static int clampType(int type);
    bool isNamed(int number) const;
    std::string fullPath(int number, const std::string& extension) const;
    // Steps 5 to 7 of a change: the new picture (and the strips of the
    // wipes) in the layer. False when the file cannot be shown.
    bool showPicture(const std::string& path, int x, int y);
    void placeAt(engine::Node& node, int x, int y) const;
    // The change cannot show its picture: the picture that was there before
    // (if still on screen) stays as the background, and the wait ends.
    void abandonChange();
};
