#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Geometry.h"
#include "engine/render/Texture.h"

namespace engine {

class Node;

// The animation of a layout file: keyframes of position, scale, opacity,
// visibility and texture for named nodes, played at 60 frames per second.
// It runs as an action on the layout's root, so removing the root with
// clean-up stops it. Frames are numbered from 0; playing from frame s
// shows s at once, s + 1 one frame (1/60 s) later, and so on up to the end
// frame, which calls the last-frame callback; a looping play then goes back
// to s, a single one stops on the end frame. Between two keyframes
// position, scale and opacity move linearly (unless the first of the two
// holds its value); visibility and texture change at their keyframes.
// Before its first keyframe a track holds the first value, after its last
// one the last value.
class Timeline : public Action, public std::enable_shared_from_this<Timeline> {
public:
    enum class Property { Position, Scale, Opacity, Visible, Texture };

    struct Keyframe {
        int frame = 0;
        Vec2 vec;
        int opacity = 255;
        bool visible = true;
        TexturePtr texture;
        bool tween = true;
    };

    struct Track {
        std::weak_ptr<Node> node;
        Property property = Property::Position;
        std::vector<Keyframe> keyframes; // increasing frames
    };

    struct Animation {
        std::string name;
        int from = 0;
        int to = 0;
    };

    static constexpr double kFrameTime = 1.0 / 60;

    Timeline(std::weak_ptr<Node> root, int endFrame, std::vector<Track> tracks,
             std::vector<Animation> animations);

    // Starts playing (and runs the timeline on the root when it is not
    // running yet). Frames outside 0..end are clamped.
    void play(int startFrame, bool loop);
    // Plays a named part from its first to its last frame; false (and
    // nothing changes) when the file has no animation of that name.
    bool play(const std::string& animationName, bool loop);
    // Shows a frame and stops there.
    void gotoFrameAndPause(int frame);
    void pause() { playing_ = false; }
    void resume();
    bool isPlaying() const { return playing_; }
    bool isLooping() const { return loop_; }

    int getCurrentFrame() const { return current_; }
    int getStartFrame() const { return start_; }
    int getEndFrame() const { return end_; }
    int getDuration() const { return endFrame_; }
    bool hasAnimation(const std::string& name) const;
    size_t trackCount() const { return tracks_.size(); }

    // Called each time the end frame is shown.
    void setLastFrameCallFunc(std::function<void()> callback);
    void clearLastFrameCallFunc() { lastFrame_ = nullptr; }

    // Sets every tracked node to its value at `frame` (the current frame
    // does not change).
    void applyFrame(int frame) const;

    // Action
    void step(float dt) override;
    bool isDone() const override { return false; }

private:
    void start(int from, int to, bool loop);
    void show(int frame);
    void runOnRoot();
    // A looping play of a timeline without tracks over frame 0 alone shows
    // nothing and changes nothing; it runs only to call a last-frame callback.
    bool idlesWhilePlaying() const { return tracks_.empty() && endFrame_ == 0 && loop_ && !lastFrame_; }

    std::weak_ptr<Node> root_;
    int endFrame_;
    std::vector<Track> tracks_;
    std::vector<Animation> animations_;
    std::function<void()> lastFrame_;
    int start_ = 0;
    int end_ = 0;
    int current_ = 0;
    bool loop_ = false;
    bool playing_ = false;
    double elapsed_ = 0;
};

} // namespace engine
