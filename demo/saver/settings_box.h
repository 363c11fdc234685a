// The saver's settings box (/c): what the saver does, where its files are and how many items its
// settings record lists. The demo has nothing to set, so the box has only OK.
#pragma once

#include <windows.h>

#include "saver_install.h"

namespace ssi::demosaver {

// Shows the box, owned by `owner` when it is a window. Returns the process exit status.
int RunSettingsBox(HINSTANCE instance, const SaverInstall& install, HWND owner);

}  // namespace ssi::demosaver
