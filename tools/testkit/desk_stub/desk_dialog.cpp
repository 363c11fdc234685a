// The test-kit Display Properties dialog and its open and close records.
#include "desk_dialog.h"

#include <string>

#include "desk_log.h"
#include "desk_stub_ids.h"

namespace ssi::deskstub {

namespace {

std::string ProcessField() { return " pid=" + std::to_string(::GetCurrentProcessId()); }

// The show mode the process was started with, as the one who started it asked: a number, or "-"
// when none was given.
std::string ShowField() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoW(&startup);
  if ((startup.dwFlags & STARTF_USESHOWWINDOW) == 0) return "-";
  return std::to_string(startup.wShowWindow);
}

void RecordClose(const char* how) {
  AppendLogLine(std::string("close by=") + how + ProcessField());
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* request = reinterpret_cast<const OpenRequest*>(lparam);
      HINSTANCE module = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(dialog, GWLP_HINSTANCE));
      wchar_t text[96];
      if (::LoadStringW(module, IDS_DESK_STUB_PAGE, text, 64) > 0) {
        wchar_t page[96];
        ::wsprintfW(page, text, request->page);
        ::SetDlgItemTextW(dialog, IDC_DESK_STUB_PAGE, page);
      }
      // The title last: a window found by it has its buttons.
      if (::LoadStringW(module, IDS_DESK_STUB_TITLE, text, 96) > 0) ::SetWindowTextW(dialog, text);
      return TRUE;
    }
    case WM_COMMAND:
      // The buttons, and Enter and Escape, which the dialog manager turns into them.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        RecordClose(LOWORD(wparam) == IDOK ? "ok" : "cancel");
        ::EndDialog(dialog, LOWORD(wparam));
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      // The close box and the system menu; the dialog manager would otherwise make it a Cancel.
      RecordClose("close");
      ::EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void ShowDisplayProperties(HINSTANCE module, HWND owner, const OpenRequest& request) {
  AppendLogLine(
      "open page=" + std::to_string(request.page) + " params=" + QuotedField(request.params) +
      " applet=" + std::to_string(request.applet) + " show=" + ShowField() + ProcessField());
  INT_PTR result = ::DialogBoxParamW(module, MAKEINTRESOURCEW(IDD_DESK_STUB), owner, DialogProc,
                                     reinterpret_cast<LPARAM>(&request));
  if (result == -1 || result == 0) {
    AppendLogLine("fail error=" + std::to_string(::GetLastError()) + ProcessField());
  }
}

}  // namespace ssi::deskstub
