// The saver's drawing window: full screen for /s, a child of the given window for /p. It draws
// the names of the data folder's files drifting over a black background, redrawn on a timer
// through an off-screen bitmap so nothing flickers.
#pragma once

#include <windows.h>

#include "saver_install.h"

namespace ssi::demosaver {

// /s: a topmost window over every monitor that ends on a key, a mouse button, or a mouse
// movement of more than a few pixels (the first mouse message only says where the pointer is).
// Returns the process exit status.
int RunFullScreen(HINSTANCE instance, const SaverInstall& install);

// /p: a child window filling the parent's client area, until the parent goes away. Returns the
// process exit status; 2 when the parent is not a window.
int RunPreview(HINSTANCE instance, const SaverInstall& install, HWND parent);

}  // namespace ssi::demosaver
