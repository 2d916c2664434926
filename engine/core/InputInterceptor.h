#pragma once

#include <string>

#include "engine/core/Geometry.h"

namespace engine {

// Something shown in the scene that takes the window's raw pointer and key
// input before the touch dispatcher does (a browser page). The window host
// offers every event here first; what no interceptor takes goes to the game.
// Points are in design units, origin bottom-left. Main thread only.
class InputInterceptor {
public:
    virtual ~InputInterceptor();

    // True when the interceptor took the event.
    virtual bool interceptMouseButton(Vec2 designPoint, int button, bool pressed) = 0;
    virtual bool interceptMouseMove(Vec2 designPoint) = 0;
    virtual bool interceptWheel(Vec2 designPoint, float dx, float dy) = 0;
    virtual bool interceptKey(int keySym, bool pressed, unsigned modifiers) = 0;
    virtual bool interceptText(const std::string& utf8) = 0;

    static void add(InputInterceptor* interceptor);
    static void remove(InputInterceptor* interceptor);

    // What the host calls. A press that one interceptor took sends the moves
    // and the release to it alone, wherever they land, and gives it the
    // keys until a press lands elsewhere.
    static bool mouseButton(Vec2 designPoint, int button, bool pressed);
    static bool mouseMove(Vec2 designPoint);
    static bool wheel(Vec2 designPoint, float dx, float dy);
    static bool key(int keySym, bool pressed, unsigned modifiers);
    static bool text(const std::string& utf8);
};

} // namespace engine
