// The contract suite on the real backend, run under Wine or Windows. The scratch folder is a new
// folder under %TEMP%; only it and what the tests made in it are removed afterwards.
#include "platform/win32/windows_api.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "backend.h"
#include "platform/win32/encoding.h"
#include "platform/win32/window_text.h"
#include "platform/win32/win32_platform.h"

namespace contract {

namespace {

using ssi::win32::ClassName;
using ssi::win32::FromWide;
using ssi::win32::Win32Toolkit;
using ssi::win32::WindowText;

// Deletes a tree this suite made; entries are made writable first.
void RemoveTree(const std::wstring& folder) {
  // folder must end with a backslash, because names are appended to it directly and the search
  // pattern is folder plus "*".
  WIN32_FIND_DATAW data;
  HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      // Without this skip the walk would recurse into the folder itself and into its parent.
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + name;
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + L"\\");
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

// Drives real windows of a Win32Platform. Input is posted as messages, and Settle then pumps the
// toolkit's loop so handlers have run before the call returns.
class Win32Backend : public Backend {
 public:
  Win32Backend() : real_(::GetModuleHandleW(nullptr)) {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base(temp, length);
    // Tries pid-0, pid-1 and so on. Any error other than an existing folder throws, and so does
    // attempt 1001 if it too already exists.
    for (unsigned attempt = 0;; ++attempt) {
      std::wstring candidate = base + L"ssi-contract-" + std::to_wstring(::GetCurrentProcessId()) +
                               L"-" + std::to_wstring(attempt);
      if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
        // The trailing backslash is relied on by RemoveTree and by paths built as scratch_ plus a
        // name.
        folder_ = candidate + L"\\";
        break;
      }
      if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt > 1000)
        throw std::runtime_error("no scratch folder");
    }
    scratch_ = FromWide(folder_);
  }
  ~Win32Backend() override {
    // Kills a timer that never found a box, so it cannot fire on a destroyed backend. active_ is
    // cleared only when it points here.
    if (answerTimer_ != 0) ::KillTimer(nullptr, answerTimer_);
    if (active_ == this) active_ = nullptr;
    RemoveTree(folder_);
  }

  ssi::Platform& platform() override { return real_.platform; }
  const std::string& scratch() const override { return scratch_; }

  void AnswerNextBox(int button) override {
    // The box runs its own modal loop on this thread; a thread timer fires inside it, finds the
    // box among this thread's windows, reads it and presses the button as a click would.
    pendingAnswer_ = button;
    // The timer callback receives no object, so it finds this backend through the static active_.
    active_ = this;
    answerTimer_ = ::SetTimer(nullptr, 0, 50, &Win32Backend::AnswerTimer);
  }
  SeenBox LastBox() const override { return lastBox_; }

  Probed Probe(ssi::Control& control) override {
    HWND window = Win32Toolkit::WindowOf(control);
    Probed probed;
    RECT outer;
    ::GetWindowRect(window, &outer);
    HWND parent = ::GetParent(window);
    const bool form = control.kind() == ssi::ControlKind::Form;
    // GetWindowRect gives screen coordinates. A child's two corners are mapped into its parent's
    // client coordinates, while a form keeps screen coordinates.
    if (!form && parent != nullptr)
      ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&outer), 2);
    probed.bounds = {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
    RECT client;
    ::GetClientRect(window, &client);
    // A client rectangle always starts at 0,0, so right and bottom are its width and height.
    probed.client = {client.right, client.bottom};
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    probed.visible = (style & WS_VISIBLE) != 0;
    probed.enabled = ::IsWindowEnabled(window) != FALSE;
    probed.text = FromWide(WindowText(window));
    // WM_GETFONT returns null for a control drawn with the system font, and then font keeps its
    // default.
    if (HFONT font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0))) {
      LOGFONTW logical = {};
      ::GetObjectW(font, sizeof(logical), &logical);
      HDC screen = ::GetDC(nullptr);
      const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
      ::ReleaseDC(nullptr, screen);
      probed.font = {
          FromWide(logical.lfFaceName), logical.lfCharSet,
          ::MulDiv(logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight, 72, dpi)};
    }
    if (form) {
      probed.sizeable = (style & WS_THICKFRAME) != 0;
      probed.systemMenuOnly =
          (style & WS_SYSMENU) != 0 && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) == 0;
      probed.stayOnTop = (exStyle & WS_EX_TOPMOST) != 0;
      MINMAXINFO limits = {};
      ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
      probed.minTrack = {limits.ptMinTrackSize.x, limits.ptMinTrackSize.y};
    }
    if (control.kind() == ssi::ControlKind::ProgressBar) {
      // PBM_GETRANGE returns the low limit when wParam is TRUE and the high one when it is FALSE.
      probed.rangeMin = static_cast<int>(::SendMessageW(window, PBM_GETRANGE, TRUE, 0));
      probed.rangeMax = static_cast<int>(::SendMessageW(window, PBM_GETRANGE, FALSE, 0));
      probed.position = static_cast<int>(::SendMessageW(window, PBM_GETPOS, 0, 0));
    }
    return probed;
  }

  std::string ApplicationTitle() override {
    return FromWide(WindowText(real_.ui.applicationWindow()));
  }

  ssi::Size Screen() override {
    RECT area;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return {area.right - area.left, area.bottom - area.top};
  }

  void Sleep(int ms) override { ::Sleep(static_cast<DWORD>(ms)); }

  void UserClick(ssi::Control& control) override {
    HWND window = Win32Toolkit::WindowOf(control);
    ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    Settle();
  }

  RightClick UserRightClick(ssi::Control& control) override {
    // The control's own procedure is watched for the press while the loop delivers it; a menu
    // that comes up runs its own loop on this thread, where a timer notices and closes it.
    HWND window = Win32Toolkit::WindowOf(control);
    pressesSeen_ = 0;
    menuSeen_ = false;
    // The window is subclassed with Watch. The old procedure is kept in the static original_,
    // because Watch is a plain callback.
    original_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Watch)));
    const UINT_PTR watcher = ::SetTimer(nullptr, 0, 100, &CloseMenu);
    ::PostMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
    ::PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
    Settle();
    ::KillTimer(nullptr, watcher);
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
    return {pressesSeen_ > 0, menuSeen_};
  }

  void UserPressCloseBox(ssi::Form& form) override {
    ::PostMessageW(Win32Toolkit::WindowOf(form), WM_SYSCOMMAND, SC_CLOSE, 0);
    Settle();
  }

  void UserResize(ssi::Form& form, int width, int height) override {
    // What dragging the frame ends in: the system keeps the window's minimum tracking size.
    HWND window = Win32Toolkit::WindowOf(form);
    MINMAXINFO limits = {};
    ::SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // Only forms with a sizing frame are resized, each side raised to the minimum tracking size: a
    // width of 50 against a minimum of 120 becomes 120.
    if (::GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME) {
      ::SetWindowPos(window, nullptr, 0, 0, std::max<int>(width, limits.ptMinTrackSize.x),
                     std::max<int>(height, limits.ptMinTrackSize.y),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Settle();
  }

  std::string VersionedFile() override {
    // The stub control is built beside this test program.
    wchar_t self[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    std::wstring folder(self, length);
    // Cuts after the last backslash to keep the directory. With no backslash the folder becomes
    // empty.
    folder.resize(folder.find_last_of(L'\\') + 1);
    return FromWide(folder + L"flash_stub_6.0.47.0.ocx");
  }
  std::string DocumentThatWrites(const std::string& marker) override {
    const std::string document = scratch_ + "writer.bat";
    const std::wstring wide = ssi::win32::ToWide(document);
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // The program takes a moment before it writes: a caller that did not wait would miss it.
    const std::string script = "@ping -n 2 127.0.0.1 >nul\r\n@echo done>\"" + marker + "\"\r\n";
    DWORD written = 0;
    ::WriteFile(file, script.data(), static_cast<DWORD>(script.size()), &written, nullptr);
    ::CloseHandle(file);
    return document;
  }

 private:
  // Lets the toolkit's loop handle what the input produced.
  void Settle() {
    // Five rounds, about 50 ms in all, so that messages posted while handling earlier ones are
    // also processed.
    for (int i = 0; i < 5; ++i) {
      real_.ui.ProcessMessages();
      ::Sleep(10);
    }
  }

  static LRESULT CALLBACK Watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Counts each right-button press that reaches the control's own procedure, then passes every
    // message on unchanged.
    if (message == WM_RBUTTONDOWN) ++pressesSeen_;
    return ::CallWindowProcW(original_, window, message, wParam, lParam);
  }

  static BOOL CALLBACK FindMenu(HWND window, LPARAM found) {
    // "#32768" is the system class of a menu window. Returning FALSE stops the enumeration at the
    // first visible one.
    if (::IsWindowVisible(window) && ClassName(window) == L"#32768") {
      *reinterpret_cast<bool*>(found) = true;
      return FALSE;
    }
    return TRUE;
  }

  static void CALLBACK CloseMenu(HWND, UINT, UINT_PTR, DWORD) {
    bool open = false;
    ::EnumWindows(&FindMenu, reinterpret_cast<LPARAM>(&open));
    if (open) {
      // EndMenu ends the menu's modal loop, so the Settle in UserRightClick can finish.
      menuSeen_ = true;
      ::EndMenu();
    }
  }

  static BOOL CALLBACK FindBox(HWND window, LPARAM found) {
    // "#32770" is the system dialog class that message boxes use.
    if (::IsWindowVisible(window) && ClassName(window) == L"#32770") {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
    return TRUE;
  }

  static void CALLBACK AnswerTimer(HWND, UINT, UINT_PTR, DWORD) {
    Win32Backend* self = active_;
    if (self == nullptr) return;
    HWND box = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&box));
    // If the box is not up yet, the timer stays alive and retries every 50 ms.
    if (box == nullptr) return;
    ::KillTimer(nullptr, self->answerTimer_);
    self->answerTimer_ = 0;
    SeenBox seen;
    seen.caption = FromWide(WindowText(box));
    std::vector<HWND> buttons;
    // Children are visited in z order, so pendingAnswer_ indexes the box's buttons in that order.
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      std::wstring cls = ClassName(child);
      LONG style = static_cast<LONG>(::GetWindowLongPtrW(child, GWL_STYLE));
      if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        buttons.push_back(child);
        seen.buttons.push_back(FromWide(WindowText(child)));
      } else if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) != SS_ICON) {
        seen.text = FromWide(WindowText(child));
      }
    }
    seen.ownedByApplication = ::GetWindow(box, GW_OWNER) == self->real_.ui.applicationWindow();
    self->lastBox_ = seen;
    int answer = self->pendingAnswer_;
    // An index outside the buttons found, such as -1, closes the box with WM_CLOSE instead.
    if (answer >= 0 && static_cast<size_t>(answer) < buttons.size()) {
      HWND button = buttons[static_cast<size_t>(answer)];
      ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    } else {
      ::PostMessageW(box, WM_CLOSE, 0, 0);
    }
  }

  static inline Win32Backend* active_ = nullptr;
  static inline WNDPROC original_ = nullptr;
  static inline int pressesSeen_ = 0;
  static inline bool menuSeen_ = false;
  ssi::win32::Win32Platform real_;
  std::wstring folder_;
  std::string scratch_;
  UINT_PTR answerTimer_ = 0;
  int pendingAnswer_ = 0;
  SeenBox lastBox_;
};

}  // namespace

std::unique_ptr<Backend> MakeBackend() { return std::make_unique<Win32Backend>(); }

}  // namespace contract
