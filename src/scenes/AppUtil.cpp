/*
 * Switches scenes, forwards app pause and resume, and fills scroll views with text. `switchScene`
 * asks the hook, builds the scene, records its phase and hands a transition to the director.
 * `setTextScrollView` loads text through `readText` and lays out one label per non-empty line. The
 * hook and the two callbacks live in file-wide variables that start empty, and each is tested
 * before it is called.
 */
#include "src/scenes/AppUtil.h"

#include "engine/core/Color.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/TransitionFade.h"
#include "engine/core/TransitionSlideIn.h"
#include "engine/io/FileUtils.h"
#include "engine/io/ZipArchive.h"
#include "engine/render/Label.h"
#include "engine/ui/ScrollView.h"
#include "src/data/GlobalData.h"
#include "src/platform/CommonUtil.h"
#include "src/scenes/ServerConditionHandler.h"
#include "src/story/AudioHelper.h"

#include <algorithm>

namespace {
std::function<void()> pauseCallback;
std::function<void()> resumeCallback;
AppUtil::ChangeSceneHook changeSceneHook;

constexpr const char* kTextFont = "FOT-RodinNTLGPro-B.ttf";
constexpr float kTextFontSize = 20;
constexpr float kTextLineHeight = 23;
// A terms text is a few tens of kilobytes; anything far larger is not one.
constexpr uint64_t kMaxTextEntryBytes = 4ull * 1024 * 1024;

// Returns nullopt, after logging, when the text cannot be read. Zipped text comes from the first
// entry that is not a directory, whatever its name.
std::optional<std::string> readText(const std::string& path, bool zipped) {
    auto bytes = engine::FileUtils::instance().readBytes(path);
    if (!bytes) {
        engine::logError("text file not readable: " + path);
        return std::nullopt;
    }
    if (!zipped) {
        return std::string(bytes->begin(), bytes->end());
    }
    auto archive = engine::ZipArchive::openMemory(std::move(*bytes));
    if (!archive) {
        engine::logError("text archive not readable: " + path);
        return std::nullopt;
    }
    const auto& entries = archive->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].isDirectory) {
            continue;
        }
        auto data = archive->read(i, kMaxTextEntryBytes);
        if (!data) {
            engine::logError("text entry " + entries[i].name + " of " + path + " damaged or too large");
            return std::nullopt;
        }
        return std::string(data->begin(), data->end());
    }
    engine::logError("text archive holds no file: " + path);
    return std::nullopt;
}
} // namespace

void AppUtil::changeScene(int phase, int type) {
    switchScene(phase, type);
}

std::shared_ptr<engine::Scene> AppUtil::switchScene(int phase, int type) {
    // The hook can veto: on false this method leaves the stored phase and the running scene as
    // they are.
    if (changeSceneHook && !changeSceneHook(phase, type)) {
        return nullptr;
    }
    auto scene = createScene(phase);
    if (!scene) {
        engine::logWarning("no scene for phase " + std::to_string(phase) + "; going to the title");
        // `phase` is overwritten too, so that the phase stored below names the title and not the
        // one that had no scene.
        phase = GlobalData::PHASE_TITLE;
        scene = createScene(phase);
    }
    GlobalData::getGlobalData()->setPhase(phase);
    auto transition = createTransition(type, std::move(scene));
    engine::Director::instance().replaceScene(transition);
    return transition;
}

std::shared_ptr<engine::Scene> AppUtil::createTransition(int type, std::shared_ptr<engine::Scene> scene) {
    switch (type) {
    case SCENE_CHANGE_FADE_WHITE:
        return engine::TransitionFade::create(kFadeSeconds, std::move(scene), engine::Color3B::WHITE);
    case SCENE_CHANGE_SLIDE_IN_LEFT:
        return engine::TransitionSlideIn::create(kSlideSeconds, std::move(scene),
                                                 engine::TransitionSlideIn::From::Left);
    case SCENE_CHANGE_SLIDE_IN_RIGHT:
        return engine::TransitionSlideIn::create(kSlideSeconds, std::move(scene),
                                                 engine::TransitionSlideIn::From::Right);
    // An unknown type falls back to the black fade, so a transition is chosen in each case.
    case SCENE_CHANGE_FADE_BLACK:
    default: return engine::TransitionFade::create(kFadeSeconds, std::move(scene), engine::Color3B::BLACK);
    }
}

void AppUtil::update(float) {
    AudioHelper::getInstance()->update();
}

void AppUtil::onPause() {
    if (pauseCallback) {
        pauseCallback();
    }
}

void AppUtil::onResume() {
    if (resumeCallback) {
        resumeCallback();
    }
}

void AppUtil::setOnPauseCallback(std::function<void()> callback) {
    pauseCallback = std::move(callback);
}

void AppUtil::setOnResumeCallback(std::function<void()> callback) {
    resumeCallback = std::move(callback);
}

void AppUtil::onDownloadError(const std::string& message) {
    engine::logError("download failed: " + message);
    ServerConditionHandler::downloadFailed();
}

void AppUtil::setTextScrollView(engine::ui::ScrollView* scrollView, const std::string& path, bool zipped) {
    if (!scrollView || !scrollView->getContainer()) {
        return;
    }
    auto text = readText(path, zipped);
    // On a failed read the scroll view keeps its size and content.
    if (!text) {
        return;
    }
    auto lines = CommonUtil::splitString(*text, "\n", -1);
    auto inner = scrollView->getInnerContainerSize();
    // Grows the container but never shrinks it. With a line height of 23, 100 lines need 2300: an
    // inner height of 400 becomes 2300, one of 3000 stays.
    float height = std::max(inner.height, static_cast<float>(lines.size()) * kTextLineHeight);
    scrollView->setInnerContainerSize({inner.width, height});
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        // Windows line ends leave a carriage return after the split at "\n".
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A blank line gets no label, but `i` still advances, so its gap remains.
        if (line.empty()) {
            continue;
        }
        auto label = engine::Label::createWithTTF(line, kTextFont, kTextFontSize);
        label->setTextColor(engine::Color4B{0, 0, 0, 255});
        auto size = label->getContentSize();
        label->setPosition(
            engine::Vec2{size.width / 2, height - static_cast<float>(i) * kTextLineHeight - size.height / 2});
        // Into the container, so the lines scroll with it.
        scrollView->getContainer()->addChild(label);
    }
    scrollView->setBounceable(true);
}

void AppUtil::setChangeSceneHook(ChangeSceneHook hook) {
    changeSceneHook = std::move(hook);
}

// Afterwards pause and resume do nothing, and scene changes go ahead without asking a hook.
void AppUtil::reset() {
    pauseCallback = nullptr;
    resumeCallback = nullptr;
    changeSceneHook = nullptr;
}
