#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Scene;
namespace ui {
class ScrollView;
}
} // namespace engine

// The app frame's shared switch and helpers. Every scene change goes through
// `changeScene`, so the phase in the global state always names the scene on
// screen; scenes never build each other.
class AppUtil {
public:
    // Transitions of `changeScene`; any other value fades through black.
    enum _SCENE_CHANGE_TYPE {
        SCENE_CHANGE_FADE_BLACK = 0,     // 0.5 s
        SCENE_CHANGE_FADE_WHITE = 1,     // 0.5 s
        SCENE_CHANGE_SLIDE_IN_LEFT = 2,  // 0.25 s, the new scene comes from the left
        SCENE_CHANGE_SLIDE_IN_RIGHT = 3, // 0.25 s, from the right
    };

    static constexpr float kFadeSeconds = 0.5f;
    static constexpr float kSlideSeconds = 0.25f;

    // Phases are GlobalData::_GLOBAL_DATA_PHASE. Writes the phase into the global state, builds its scene,
    // wraps it in the transition and hands it to the director. An unknown phase goes to the title (and is
    // logged). With a hook set that returns false, nothing happens.
    static void changeScene(int phase, int type);
    // The same, returning what was handed to the director (the transition),
    // or null when the hook kept the running scene.
    static std::shared_ptr<engine::Scene> switchScene(int phase, int type);

    // The scene class that a phase names ("TitleScene"); "" for an unknown phase.
    static std::string sceneClassName(int phase);
    // The scene for a known phase (its class; a placeholder named like it
    // for a phase listed without one); null for an unknown phase.
    static std::shared_ptr<engine::Scene> createScene(int phase);
    // `scene` wrapped in the transition `type` names.
    static std::shared_ptr<engine::Scene> createTransition(int type, std::shared_ptr<engine::Scene> scene);

    // Per-frame hook: every front scene's update calls it first (sound fades).
    static void update(float dt);

    static void onPause();
    static void onResume();
    static void setOnPauseCallback(std::function<void()> callback);
    static void setOnResumeCallback(std::function<void()> callback);

    // A download the app needs failed: a box, then the return sequence. The
    // message is for the log only.
    static void onDownloadError(const std::string& message);

    // Fills `scrollView` with the lines of the text file at `path` (with
    // `zipped`, the first file entry of the zip archive there): one label per
    // non-empty line, 23 units a line.
    static void setTextScrollView(engine::ui::ScrollView* scrollView, const std::string& path, bool zipped);

    // For authors' tools: called before every change; false keeps the
    // running scene (and the phase) as they are. Empty: no hook.
    using ChangeSceneHook = std::function<bool(int phase, int type)>;
    static void setChangeSceneHook(ChangeSceneHook hook);

    // Drops the callbacks and the hook (program exit, tests).
    static void reset();
};
