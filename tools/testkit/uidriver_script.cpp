/*
 * Plays a script of user actions against another program's main window. Load reads the script file
 * into a list of commands, checking each verb and its word count against kArity. The driver's poll
 * loop then calls Step once per round with the shown main window, whether a box is open, and the
 * tick count. Step first has Watch log any change in watched controls, then runs commands in order
 * until one has to wait or one has acted on the window. The helpers read other processes' windows
 * through SendMessageTimeoutW, so a hung program delays a round by at most the timeout.
 */
#include "uidriver_script.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "platform/win32/encoding.h"
#include "platform/win32/window_text.h"

namespace uidriver {

namespace {

using ssi::win32::ClassName;
using ssi::win32::FromWide;

// The longest each cross-process message waits; with SMTO_ABORTIFHUNG, a thread the system already
// counts as hung fails at once.
constexpr UINT kMessageTimeoutMs = 2000;

// The number of words each verb takes. A screenshot's file name counts as one word even when it
// holds blanks, because Load keeps the rest of that line whole.
const std::map<std::string, size_t> kArity = {
    {"wait-window", 0}, {"sleep", 1},      {"probe", 0}, {"resize", 2}, {"click", 1},
    {"rightclick", 1},  {"screenshot", 1}, {"close", 0}, {"watch", 1},  {"wait-pos", 2}};

// Each byte becomes two uppercase digits, so byte 0x8A gives "8A" and texts in the log can be
// compared byte for byte.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

// Converts in two passes: the first call only measures the wide length, and the second fills a
// string of exactly that size. Empty input returns before any call.
std::wstring FromUtf8(const std::string& utf8) {
  if (utf8.empty()) return {};
  int needed =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        needed);
  return wide;
}

// A window of another process: its text through WM_GETTEXT, which the system carries across.
// Nothing when the window's thread did not answer in time (busy, or closing down): a watch must
// not take that for a change of text.
std::optional<std::wstring> RemoteText(HWND window) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                             &length)) {
    return std::nullopt;
  }
  // One more than the reported length leaves room for the terminating null that WM_GETTEXT writes.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, kMessageTimeoutMs, &copied)) {
    return std::nullopt;
  }
  // The copied count leaves out the null. The min keeps the resize within the buffer if the reply
  // claims more than it holds.
  text.resize(std::min<size_t>(static_cast<size_t>(copied), text.size()));
  return text;
}

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
  return TRUE;
}

// EnumChildWindows visits every descendant, not only direct children, so controls inside panels
// are found too.
std::vector<HWND> Descendants(HWND main) {
  std::vector<HWND> children;
  ::EnumChildWindows(main, &CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

// Returns the first descendant, in enumeration order, that has this id, or null when there is
// none.
HWND ControlWithId(HWND main, int id) {
  for (HWND child : Descendants(main)) {
    if (::GetDlgCtrlID(child) == id) return child;
  }
  return nullptr;
}

// Stops the enumeration at the first visible pop-up menu window on the desktop, whichever process
// owns it.
BOOL CALLBACK FindMenu(HWND window, LPARAM found) {
  if (::IsWindowVisible(window) && ClassName(window) == L"#32768") {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

// Gives left,top,width,height; RECT{10,20,110,70} becomes "10,20,100,50".
std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top);
}

// Logs one WINDOW line, one CONTROL line for each descendant with a nonzero id, then FOCUS and
// MENU lines.
void Probe(HWND main, const std::function<void(const std::string&)>& log) {
  RECT outer;
  RECT client;
  ::GetWindowRect(main, &outer);
  ::GetClientRect(main, &client);
  const LONG_PTR style = ::GetWindowLongPtrW(main, GWL_STYLE);
  const LONG_PTR exStyle = ::GetWindowLongPtrW(main, GWL_EXSTYLE);
  // True for a frame that has a system menu but neither a minimize nor a maximize box.
  const bool sysMenuOnly =
      (style & WS_SYSMENU) != 0 && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) == 0;
  // A client rect always starts at 0,0, so its right and bottom are the client width and height.
  log("WINDOW rect=" + RectText(outer) + " client=" + std::to_string(client.right) + "," +
      std::to_string(client.bottom) + " sizeable=" + ((style & WS_THICKFRAME) ? "1" : "0") +
      " sysmenuonly=" + (sysMenuOnly ? "1" : "0") +
      " topmost=" + ((exStyle & WS_EX_TOPMOST) ? "1" : "0") +
      " text=" + Hex(FromWide(RemoteText(main).value_or(L""))));
  for (HWND child : Descendants(main)) {
    const int id = ::GetDlgCtrlID(child);
    if (id == 0) continue;
    RECT rect;
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    const std::wstring cls = ClassName(child);
    std::string line =
        "CONTROL id=" + std::to_string(id) + " class=" + FromWide(cls) + " rect=" + RectText(rect) +
        " visible=" + ((::GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) ? "1" : "0") +
        " enabled=" + (::IsWindowEnabled(child) ? "1" : "0") +
        " text=" + Hex(FromWide(RemoteText(child).value_or(L"")));
    // PBM_GETRANGE returns the low limit when wParam is TRUE and the high limit when it is FALSE.
    // A value whose message gets no answer stays 0.
    if (_wcsicmp(cls.c_str(), PROGRESS_CLASSW) == 0) {
      DWORD_PTR low = 0;
      DWORD_PTR high = 0;
      DWORD_PTR position = 0;
      ::SendMessageTimeoutW(child, PBM_GETRANGE, TRUE, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                            &low);
      ::SendMessageTimeoutW(child, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                            &high);
      ::SendMessageTimeoutW(child, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs,
                            &position);
      line += " range=" + std::to_string(low) + "," + std::to_string(high) +
              " pos=" + std::to_string(position);
    }
    log(line);
  }
  GUITHREADINFO thread = {};
  thread.cbSize = sizeof(thread);
  // The id of the focused control in the main window's GUI thread, or 0 when nothing has focus or
  // the query fails.
  const int focus = ::GetGUIThreadInfo(::GetWindowThreadProcessId(main, nullptr), &thread) &&
                            thread.hwndFocus != nullptr
                        ? ::GetDlgCtrlID(thread.hwndFocus)
                        : 0;
  log("FOCUS id=" + std::to_string(focus));
  bool menu = false;
  ::EnumWindows(&FindMenu, reinterpret_cast<LPARAM>(&menu));
  log(std::string("MENU open=") + (menu ? "1" : "0"));
}

void Resize(HWND main, int width, int height) {
  // Dragging the frame ends where the window's minimum tracking size allows.
  MINMAXINFO limits = {};
  DWORD_PTR unused = 0;
  ::SendMessageTimeoutW(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits),
                        SMTO_ABORTIFHUNG, kMessageTimeoutMs, &unused);
  // A window without a sizing frame keeps its size. Otherwise a request of 100x80 against a
  // minimum tracking size of 300x200 becomes 300x200. If the min-max query got no answer, the
  // limits stay zero and the requested size is used as given.
  if ((::GetWindowLongPtrW(main, GWL_STYLE) & WS_THICKFRAME) == 0) return;
  ::SetWindowPos(main, nullptr, 0, 0, std::max<int>(width, limits.ptMinTrackSize.x),
                 std::max<int>(height, limits.ptMinTrackSize.y),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns false only when no control has the id. The press lands at the centre of the control's
// client area, so a 200x30 control is pressed at 100,15.
bool Click(HWND main, int id, bool right) {
  HWND control = ControlWithId(main, id);
  if (control == nullptr) return false;
  RECT rect;
  ::GetClientRect(control, &rect);
  // The press goes where a mouse would put it: to the innermost visible window at that point,
  // which may be a window the control holds (a hosted control's own window).
  POINT point{rect.right / 2, rect.bottom / 2};
  HWND target = control;
  for (;;) {
    HWND child = ::ChildWindowFromPointEx(target, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    // ChildWindowFromPointEx returns the window itself when the point lies on none of its
    // children, which ends the descent.
    if (child == nullptr || child == target) break;
    ::MapWindowPoints(target, child, &point, 1);
    target = child;
  }
  // The button-down and button-up messages are posted, not sent, so they queue for the program's
  // own thread in that order.
  const LPARAM at = MAKELPARAM(point.x, point.y);
  ::PostMessageW(target, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON,
                 at);
  ::PostMessageW(target, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, at);
  return true;
}

// Copies the screen pixels under the window's rect, so anything covering the window is captured
// too. Returns false only when the file cannot be created.
bool Screenshot(HWND main, const std::wstring& path) {
  RECT rect;
  ::GetWindowRect(main, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ::SelectObject(memory, previous);
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;  // rows bottom up, as a BMP file stores them
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  // Each BMP row is padded to a multiple of four bytes; a width of 101 gives 303 bytes per row,
  // rounded up to 304.
  const int stride = ((width * 3 + 3) / 4) * 4;
  std::vector<char> pixels(static_cast<size_t>(stride) * static_cast<size_t>(height));
  ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);

  BITMAPFILEHEADER file = {};
  // The "BM" signature of a bitmap file, stored little-endian.
  file.bfType = 0x4D42;
  // A 24-bit image has no colour table, so the pixels follow the two headers directly.
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  HANDLE out = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  ::WriteFile(out, &file, sizeof(file), &written, nullptr);
  ::WriteFile(out, &info, sizeof(info), &written, nullptr);
  ::WriteFile(out, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
  ::CloseHandle(out);
  return true;
}

}  // namespace

// Reads the whole file, then splits it into lines. A trailing CR is dropped, and blank lines and
// lines starting with '#' are skipped. The error names the first bad line, counted from 1.
bool Script::Load(const std::wstring& path, std::string& error) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot read the script";
    return false;
  }
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
    text.append(buffer, read);
  ::CloseHandle(file);
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Command command;
    words >> command.verb;
    // The rest of the line is one argument for a file name, which may hold blanks.
    if (command.verb == "screenshot") {
      std::string rest;
      std::getline(words >> std::ws, rest);
      if (!rest.empty()) command.args.push_back(rest);
    } else {
      for (std::string word; words >> word;) command.args.push_back(word);
    }
    auto arity = kArity.find(command.verb);
    if (arity == kArity.end() || arity->second != command.args.size()) {
      error = "script line " + std::to_string(number) + ": \"" + line + "\" is not a command";
      return false;
    }
    commands_.push_back(std::move(command));
  }
  return true;
}

// Returns 0 when the control does not answer in time.
int ProgressPosition(HWND control) {
  DWORD_PTR position = 0;
  ::SendMessageTimeoutW(control, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &position);
  return static_cast<int>(position);
}

// Logs a WATCH line the first time a watched control is read and whenever its position or text
// changes. A control that is missing, or whose text could not be read, is skipped without touching
// its stored value.
void Script::Watch(HWND main, const std::function<void(const std::string&)>& log) {
  if (main == nullptr) return;
  for (Watched& watched : watched_) {
    HWND control = ControlWithId(main, watched.id);
    if (control == nullptr) continue;
    if (_wcsicmp(ClassName(control).c_str(), PROGRESS_CLASSW) == 0) {
      const int position = ProgressPosition(control);
      if (!watched.seen || position != watched.position) {
        log("WATCH id=" + std::to_string(watched.id) + " pos=" + std::to_string(position));
      }
      watched.position = position;
    } else {
      const std::optional<std::wstring> read = RemoteText(control);
      if (!read) continue;
      const std::string text = FromWide(*read);
      if (!watched.seen || text != watched.text) {
        log("WATCH id=" + std::to_string(watched.id) + " text=" + Hex(text));
      }
      watched.text = text;
    }
    watched.seen = true;
  }
}

// Runs commands from next_ until the script is done, a command must wait, or one command has acted
// on the window.
void Script::Step(HWND main, bool boxOpen, DWORD now,
                  const std::function<void(const std::string&)>& log) {
  Watch(main, log);
  while (!done()) {
    const Command& command = commands_[next_];
    if (command.verb == "sleep") {
      if (!sleeping_) {
        sleeping_ = true;
        // The argument is in milliseconds, counted from the first Step that reaches this sleep.
        sleepUntil_ = now + static_cast<DWORD>(std::stoul(command.args[0]));
      }
      // Comparing the signed difference keeps the wait correct when the tick count wraps past
      // zero.
      if (static_cast<LONG>(now - sleepUntil_) < 0) return;
      sleeping_ = false;
      ++next_;
      continue;
    }
    // Only sleep runs without a shown main window. Every other command waits here while no main
    // window is shown or a box is open.
    if (main == nullptr || boxOpen) return;  // what follows is done to the shown window
    if (command.verb == "wait-pos") {
      HWND control = ControlWithId(main, std::stoi(command.args[0]));
      // Waits until the position equals the given value exactly, checked again on each Step.
      if (control == nullptr || ProgressPosition(control) != std::stoi(command.args[1])) return;
    }
    // Advancing before acting means a click whose control is missing is logged once and not tried
    // again.
    ++next_;
    if (command.verb == "wait-pos") continue;
    if (command.verb == "watch") {
      watched_.push_back({std::stoi(command.args[0]), {}});
      continue;
    }
    // Reaching this line already means a main window is shown with no box open, which is all
    // wait-window waits for.
    if (command.verb == "wait-window") continue;
    if (command.verb == "probe") {
      Probe(main, log);
      continue;
    }
    if (command.verb == "resize") {
      Resize(main, std::stoi(command.args[0]), std::stoi(command.args[1]));
    } else if (command.verb == "click" || command.verb == "rightclick") {
      if (!Click(main, std::stoi(command.args[0]), command.verb == "rightclick"))
        log("NOCONTROL id=" + command.args[0]);
      else
        log("CLICKED " + command.args[0] + " " + std::to_string(::GetTickCount()));
    } else if (command.verb == "screenshot") {
      log(std::string(Screenshot(main, FromUtf8(command.args[0])) ? "SCREENSHOT "
                                                                  : "NOSCREENSHOT ") +
          command.args[0]);
    } else if (command.verb == "close") {
      ::PostMessageW(main, WM_CLOSE, 0, 0);
    }
    // Input is handled by the program before the next command looks at the window.
    return;
  }
}

}  // namespace uidriver
