/*
 * Brings the app up and carries it through background and foreground. Start-up fits the design to
 * the screen, sets where files are looked for, loads the saved settings into the global state and
 * then runs the loading scene. The later calls stop and restart animation, music and tracking, and
 * read the phase from that same global state to decide about the music.
 */
#include "app/AppDelegate.h"

#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/net/NetAPI.h"
#include "src/platform/InstallAttribution.h"
#include "src/platform/NativeBridge.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/ServerConditionHandler.h"
#include "src/story/AudioHelper.h"
#include "src/story/VibrateManager.h"

namespace {
constexpr float kTallScreenRatio = 1.6f;
constexpr double kFrameInterval = 1.0 / 60;

constexpr const char* kPackagedFolders[] = {
    "fonts",
    "images",
    "images/adv",
    "images/common",
    "images/common/load_icon",
    "images/top",
    "images/mypage",
    "images/status",
    "images/news",
    "images/help",
    "images/loading",
    "images/sub_loading",
    "images/tutorial",
    "images/menu",
    "images/letter",
    "images/summary",
};
} // namespace

AppDelegate::ScreenFit AppDelegate::fitScreen(float widthPixels, float heightPixels) {
    // Without a usable size no ratio can be formed, so the design width with borders stands in and
    // nothing is divided by zero.
    if (widthPixels <= 0 || heightPixels <= 0) {
        return {engine::ResolutionPolicy::ShowAll, engine::Director::kDesignWidth};
    }
    // 1125 x 2436 gives about 2.17 and is cropped; a ratio of exactly 1.6 still gets borders.
    if (heightPixels / widthPixels > kTallScreenRatio) {
        return {engine::ResolutionPolicy::NoBorder, engine::Director::kDesignWidth};
    }
    // Design units across the screen when the height fits: 1536 x 2048 gives 1536 * 1334 / 2048 =
    // 1000.5.
    return {engine::ResolutionPolicy::ShowAll, widthPixels * engine::Director::kDesignHeight / heightPixels};
}

std::vector<std::string> AppDelegate::searchPaths(const std::string& packagedRoot,
                                                  const std::string& cachePath) {
    std::vector<std::string> paths;
    for (const char* folder : kPackagedFolders) {
        paths.push_back(packagedRoot + folder);
    }
    // Folders of the same name are also in the packaged list, which comes first in the order.
    paths.push_back(cachePath + "images/sub_loading");
    paths.push_back(cachePath + "images/top");
    return paths;
}

AppDelegate::AppDelegate(std::string packagedRoot) : packagedRoot_(std::move(packagedRoot)) {}

bool AppDelegate::applicationDidFinishLaunching() {
    auto& attribution = platform::InstallAttribution::instance();
    attribution.start();
    attribution.trackLaunch();

    auto& director = engine::Director::instance();
    auto frame = director.getFrameSize();
    ScreenFit fit = fitScreen(frame.width, frame.height);
    director.setDesignResolutionSize(engine::Director::kDesignWidth, engine::Director::kDesignHeight,
                                     fit.policy);
    director.setAnimationInterval(kFrameInterval);

    engine::FileUtils::instance().setSearchPaths(searchPaths(packagedRoot_, PlatformUtil::getCachePath()));

    LocalSettings settings;
    GlobalData* data = GlobalData::getGlobalData();
    settings.loadInto(*data);
    // Set after the load, so the measured width is the one that stays.
    data->setDeviceWidth(fit.deviceWidth);
    VibrateManager::getInstance()->setVibrateSwitch(settings.vibration());

    NetAPI::setNetAPIErrorCallback(ServerConditionHandler::handle);

    // The loading scene runs directly; the global state starts in its phase.
    director.runWithScene(AppUtil::createScene(GlobalData::PHASE_LOADING));
    return true;
}

// Reads the phase at the moment of the call; at PHASE_DEVELOP and below, the music is neither
// paused nor resumed.
bool AppDelegate::musicMayPlay() {
    return GlobalData::getGlobalData()->phase > GlobalData::PHASE_DEVELOP;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::instance().stopAnimation();
    if (musicMayPlay()) {
        AudioHelper::getInstance()->pauseBGM();
    }
    AppUtil::onPause();
    platform::InstallAttribution::instance().pause();
}

// Takes back the background steps in the same order. The audio category changes only if other
// audio is playing at this moment.
void AppDelegate::applicationWillEnterForeground() {
    engine::Director::instance().startAnimation();
    if (musicMayPlay()) {
        AudioHelper::getInstance()->resumeBGM();
    }
    if (platform::NativeBridge::isOtherAudioPlaying()) {
        platform::NativeBridge::setCategoryAmbient();
    }
    AppUtil::onResume();
    platform::InstallAttribution::instance().resume();
}
