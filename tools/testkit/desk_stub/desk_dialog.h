// The test-kit Display Properties dialog: shown modally at a page, it records its opening and its
// closing in the log (desk_log.h).
#pragma once

#include <windows.h>

namespace ssi::deskstub {

// What started the dialog, as the open record states it.
struct OpenRequest {
  UINT applet = 0;                  // the applet index Control_RunDLL chose
  int page = 0;                     // the page shown
  const wchar_t* params = nullptr;  // the parameter text of the command line; null when none
};

// Shows the dialog owned by `owner` and returns when it is closed. Records "open" before the
// window exists, and "close" (or "fail" when it could not be made) while it still exists, so a
// test that saw the window appear or go has the matching record in the log already.
void ShowDisplayProperties(HINSTANCE module, HWND owner, const OpenRequest& request);

}  // namespace ssi::deskstub
