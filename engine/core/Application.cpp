/*
 * Keeps one process-wide pointer to the installed application, null until install() is called and
 * never owned or deleted here.
 */
#include "engine/core/Application.h"

namespace engine {

namespace {
Application*& installed() {
    static Application* application = nullptr;
    return application;
}
} // namespace

Application* Application::current() {
    return installed();
}

void Application::install(Application* application) {
    installed() = application;
}

} // namespace engine
