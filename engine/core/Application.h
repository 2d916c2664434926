#pragma once

namespace engine {

// The program's side of the host: the host calls it once after it has set
// itself up, and whenever the app leaves or returns to the foreground (the
// window host on minimise / restore and focus loss, the headless host from
// scripted pause and resume lines).
class Application {
public:
    virtual ~Application() = default;

    // Runs before the first frame; false ends the program.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}

    // The application the host reports to; null when none is installed.
    static Application* current();
    static void install(Application* application);
};

} // namespace engine
