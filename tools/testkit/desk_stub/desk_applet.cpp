// desk.cpl of the test kit: a control panel library standing in for the system's Display
// Properties, so that an installer's opening and closing of that dialog can be tested for real
// under Wine. Installed into a Wine prefix by deskstub_setup.exe only (desk_install.h), never by
// the product.
//
// Control panel protocol, as shell32's Control_RunDLL drives it for
// "rundll32.exe shell32.dll,Control_RunDLL desk.cpl,,1":
//   CPL_INIT         accepted
//   CPL_GETCOUNT     one applet
//   CPL_INQUIRE      name and description from the string table, icon left to CPL_NEWINQUIRE
//   CPL_NEWINQUIRE   the same as UTF-16 text, with the system's application icon
//   CPL_STARTWPARMS  (A or W) with parameter text: shows the dialog at the page the text names
//                    and answers that it has been started, so no CPL_DBLCLK follows; without
//                    text: answers that it has not, so CPL_DBLCLK follows
//   CPL_DBLCLK       shows the dialog at page 0 (started without parameter text)
//   CPL_STOP, CPL_EXIT  nothing to free
// "desk.cpl,,1" names no applet ("" between the commas) and gives the parameter text "1", which
// Windows' own panel reads as the index of the page to open; here too. A parameter text that is
// not a decimal number opens page 0. Loading the library, or only inquiring it (as the Control
// Panel window does for every .cpl), shows nothing and records nothing.
//
// The dialog is titled "プロパティを表示", with an OK button (id 1, default) and a Cancel button
// (id 2), and closes by either of them, by Enter or Escape, or by its close box. It gets its title
// only once its buttons exist: a BM_CLICK sent to control 2 of the window found by that title is
// never lost on a dialog still being made.
//
// Log: where it goes
//   SSI_DESK_STUB_LOG  the log file, read at every record. A value starting with "/" is a Unix
//                      path (a Wine process inherits the variable from the Unix environment, so a
//                      script may set it so); any other value is a Windows path.
//   unset or empty     %TEMP%\ssi_desk_stub.log (TMP or TEMP of the rundll32 process).
// The file is created when missing and only ever appended to; several processes may write at
// once (each line is whole).
//
// Log: format. UTF-8 text, one record per line ending in "\n", fields separated by one space,
// the process id of rundll32 last:
//   open page=<n> params=<text> applet=<index> show=<mode> pid=<id>
//        before the dialog window is made. <text> is the parameter text in double quotes (UTF-8,
//        with '%', '"' and bytes below 0x20 as %HH), or - when there was none; <mode> is the show
//        mode the process was started with (STARTUPINFO.wShowWindow), or - when none was given.
//   close by=<how> pid=<id>
//        while the window still exists; <how> is ok (OK button or Enter), cancel (Cancel button,
//        also by BM_CLICK, or Escape) or close (close box, system menu, WM_CLOSE).
//   fail error=<GetLastError> pid=<id>
//        the dialog could not be made.
// Example of "desk.cpl,,1" started with show mode 1 and closed by a click on control 2:
//   open page=1 params="1" applet=0 show=1 pid=292
//   close by=cancel pid=292
#include <windows.h>
#include <cpl.h>

#include <string>

#include "desk_dialog.h"
#include "desk_stub_ids.h"

namespace {

HINSTANCE g_module = nullptr;

// The page a parameter text names: a decimal number of at most six digits, else page 0.
int PageOf(const wchar_t* params) {
  if (params == nullptr || *params == L'\0') return 0;
  int page = 0;
  int digits = 0;
  for (const wchar_t* c = params; *c != L'\0'; ++c) {
    if (*c < L'0' || *c > L'9' || ++digits > 6) return 0;
    page = page * 10 + (*c - L'0');
  }
  return page;
}

void Start(HWND owner, UINT applet, const wchar_t* params) {
  ssi::deskstub::OpenRequest request;
  request.applet = applet;
  request.page = PageOf(params);
  request.params = params;
  ssi::deskstub::ShowDisplayProperties(g_module, owner, request);
}

// A parameter text that came as ANSI (CPL_STARTWPARMSA).
std::wstring Widen(const char* text) {
  if (text == nullptr) return {};
  int size = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 1) return {};
  std::wstring result(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), size);
  result.resize(static_cast<size_t>(size - 1));
  return result;
}

void FillNewInquiry(NEWCPLINFOW* info) {
  if (info == nullptr) return;
  ZeroMemory(info, sizeof *info);
  info->dwSize = sizeof *info;
  info->hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION, shared
  ::LoadStringW(g_module, IDS_DESK_STUB_NAME, info->szName, ARRAYSIZE(info->szName));
  ::LoadStringW(g_module, IDS_DESK_STUB_INFO, info->szInfo, ARRAYSIZE(info->szInfo));
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    ::DisableThreadLibraryCalls(module);
  }
  return TRUE;
}

extern "C" LONG CALLBACK CPlApplet(HWND owner, UINT message, LPARAM lparam1, LPARAM lparam2) {
  switch (message) {
    case CPL_INIT:
      return TRUE;
    case CPL_GETCOUNT:
      return 1;
    case CPL_INQUIRE: {
      auto* info = reinterpret_cast<CPLINFO*>(lparam2);
      if (info == nullptr) return 1;
      info->idIcon = CPL_DYNAMIC_RES;
      info->idName = IDS_DESK_STUB_NAME;
      info->idInfo = IDS_DESK_STUB_INFO;
      info->lData = 0;
      return 0;
    }
    case CPL_NEWINQUIRE:
      FillNewInquiry(reinterpret_cast<NEWCPLINFOW*>(lparam2));
      return 0;
    case CPL_STARTWPARMSW: {
      const wchar_t* params = reinterpret_cast<const wchar_t*>(lparam2);
      if (params == nullptr || *params == L'\0') return FALSE;
      Start(owner, static_cast<UINT>(lparam1), params);
      return TRUE;
    }
    case CPL_STARTWPARMSA: {
      std::wstring params = Widen(reinterpret_cast<const char*>(lparam2));
      if (params.empty()) return FALSE;
      Start(owner, static_cast<UINT>(lparam1), params.c_str());
      return TRUE;
    }
    case CPL_DBLCLK:
      Start(owner, static_cast<UINT>(lparam1), nullptr);
      return 0;
    default:
      return 0;
  }
}
