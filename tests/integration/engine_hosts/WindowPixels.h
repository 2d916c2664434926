#pragma once

#include "engine/render/Image.h"

struct SDL_Window;

// What an X11 window shows on its display, read back from the X server
// (RGBA, alpha opaque); empty where the window is not an X11 one.
engine::Image windowPixels(SDL_Window* window);

// Asks an X11 window to close as a window manager does: WM_DELETE_WINDOW
// sent through the X server from a connection of its own. True once the
// server has handled it (the message is then on its way to the window's
// program); false where the window is not an X11 one.
bool sendCloseRequest(SDL_Window* window);
