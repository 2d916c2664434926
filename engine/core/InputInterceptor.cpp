/*
 * Routes raw pointer, wheel and key input to registered interceptors and returns whether one took
 * it. A press that is taken sets both the capture, which draws moves and the release to that
 * interceptor, and the focus, which draws keys and text until a later press goes elsewhere. All
 * calls share one routing record, and an interceptor's destructor takes it out of there.
 */
#include "engine/core/InputInterceptor.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
struct Routing {
    std::vector<InputInterceptor*> interceptors; // newest last
    InputInterceptor* captured = nullptr;        // holds a pressed button
    InputInterceptor* focused = nullptr;         // took the last press
};

// Never destroyed: interceptors held by other statics (a shared web view)
// leave it at exit, after function statics are gone.
Routing& routing() {
    static auto* r = new Routing;
    return *r;
}
} // namespace

InputInterceptor::~InputInterceptor() {
    remove(this);
}

void InputInterceptor::add(InputInterceptor* interceptor) {
    auto& list = routing().interceptors;
    if (std::find(list.begin(), list.end(), interceptor) == list.end()) list.push_back(interceptor);
}

void InputInterceptor::remove(InputInterceptor* interceptor) {
    auto& r = routing();
    std::erase(r.interceptors, interceptor);
    if (r.captured == interceptor) r.captured = nullptr;
    if (r.focused == interceptor) r.focused = nullptr;
}

bool InputInterceptor::mouseButton(Vec2 designPoint, int button, bool pressed) {
    auto& r = routing();
    if (r.captured) {
        InputInterceptor* target = r.captured;
        // Cleared before the call, so the target is no longer captured while it handles the
        // release.
        if (!pressed) r.captured = nullptr;
        target->interceptMouseButton(designPoint, button, pressed);
        return true;
    }
    // Without a capture no interceptor holds the press, so its release is left to the game.
    if (!pressed) return false;
    // The newest one is drawn last when views overlap in one scene.
    const auto list = r.interceptors;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // The walk goes over a copy because a call may add or remove interceptors; one removed
        // meanwhile may be destroyed, so its address is looked up before it is used.
        if (std::find(r.interceptors.begin(), r.interceptors.end(), *it) == r.interceptors.end()) continue;
        if ((*it)->interceptMouseButton(designPoint, button, true)) {
            r.captured = *it;
            r.focused = *it;
            return true;
        }
    }
    // Nobody took the press, so keys and text go to the game again.
    r.focused = nullptr;
    return false;
}

bool InputInterceptor::mouseMove(Vec2 designPoint) {
    auto& r = routing();
    // The answer is ignored: during a drag the game sees none of the moves.
    if (r.captured) {
        r.captured->interceptMouseMove(designPoint);
        return true;
    }
    const auto list = r.interceptors;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (std::find(r.interceptors.begin(), r.interceptors.end(), *it) == r.interceptors.end()) continue;
        if ((*it)->interceptMouseMove(designPoint)) return true;
    }
    return false;
}

// A capture has no say here: the wheel is offered newest first until one takes it, even during a
// drag.
bool InputInterceptor::wheel(Vec2 designPoint, float dx, float dy) {
    auto& r = routing();
    const auto list = r.interceptors;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (std::find(r.interceptors.begin(), r.interceptors.end(), *it) == r.interceptors.end()) continue;
        if ((*it)->interceptWheel(designPoint, dx, dy)) return true;
    }
    return false;
}

bool InputInterceptor::key(int keySym, bool pressed, unsigned modifiers) {
    auto& r = routing();
    return r.focused && r.focused->interceptKey(keySym, pressed, modifiers);
}

bool InputInterceptor::text(const std::string& utf8) {
    auto& r = routing();
    return r.focused && r.focused->interceptText(utf8);
}

} // namespace engine
