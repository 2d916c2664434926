#pragma once

#include "engine/core/Application.h"
#include "engine/core/ResolutionPolicy.h"

#include <string>
#include <vector>

// The app as the host sees it: start-up in its fixed order, then background
// and foreground.
class AppDelegate : public engine::Application {
public:
    // How the 750 x 1334 design fits a screen of this shape.
    struct ScreenFit {
        engine::ResolutionPolicy policy;
        float deviceWidth; // design units across the screen
    };
    // Tall screens (height / width above 1.6) fill and crop, keeping 750
    // across; wider ones show everything with borders.
    static ScreenFit fitScreen(float widthPixels, float heightPixels);

    // The search paths in their order. The packaged folders are put under
    // `packagedRoot` ("" or ending with '/'); `cachePath` is the downloaded
    // content root, ending with '/'. The packaged root itself is the engine's
    // resource root, looked in after all of them (FileUtils::setResourceRoot).
    static std::vector<std::string> searchPaths(const std::string& packagedRoot,
                                                const std::string& cachePath);

    // `packagedRoot`: where the content shipped with the app lies ("": the
    // working folder).
    explicit AppDelegate(std::string packagedRoot = "");

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

private:
    static bool musicMayPlay();

    std::string packagedRoot_;
};
