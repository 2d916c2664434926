#pragma once

#include "engine/render/Image.h"

struct SDL_Window;

// What an X11 window shows on its display, read back from the X server
// (RGBA, alpha opaque); empty where the window is not an X11 one.
engine::Image windowPixels(SDL_Window* window);
