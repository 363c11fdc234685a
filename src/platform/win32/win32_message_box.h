// The installer's message box: a modal dialog of the standard dialog class built from an
// in-memory template, with any number of buttons (the system's boxes have no single-Abort kind).
#pragma once

#include "platform/toolkit.h"
#include "platform/win32/windows_api.h"

namespace ssi::win32 {

class Win32Toolkit;

// Shows the box, owned by owner (which it disables while it is open), and returns the index of
// the pressed button. Closing the box otherwise (close box, Escape) gives -1, whatever the number
// of buttons: the caller decides what a box closed without an answer means.
int RunMessageBox(Win32Toolkit& toolkit, const MessageBoxRequest& request, HWND owner);

}  // namespace ssi::win32
