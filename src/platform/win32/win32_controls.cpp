// The control host of the win32 toolkit: realising controls as windows, applying their properties,
// and the one window procedure that reports the system's events back to them.
#include "platform/win32/windows_api.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/encoding.h"
#include "platform/win32/picture_file.h"
#include "platform/win32/system_library.h"
#include "platform/win32/win32_toolkit.h"

namespace ssi::win32 {

namespace {

// Class registered by RegisterControlClass and used for forms, panels and pictures, so that their
// messages reach ControlProc.
const wchar_t kControlClass[] = L"SsiControl";

// Any border other than Sizeable gives a fixed frame; ApplyProperty's Border case clears the
// sizing and box bits before OR-ing this style back in.
DWORD FormStyle(BorderStyle border) {
  // Single: fixed size; the system menu (close box) is the only border icon either way.
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (border == BorderStyle::Sizeable) style |= WS_THICKFRAME;
  return style;
}

// The two sentinel colours follow the current system colours; every other value keeps only its low
// three bytes, so 0x12345678 becomes 0x00345678.
COLORREF ColorRef(Color color) {
  if (color == kColorButtonFace) return ::GetSysColor(COLOR_BTNFACE);
  if (color == kColorWindow) return ::GetSysColor(COLOR_WINDOW);
  return static_cast<COLORREF>(color & 0x00FFFFFF);
}

// GetLastError is read here, straight after the failed creation, before another call can overwrite
// it.
[[noreturn]] void ThrowCreateFailure(const Control& control) {
  throw std::runtime_error("cannot create the window of " + control.name() + " (error " +
                           std::to_string(::GetLastError()) + ")");
}

}  // namespace

void Win32Toolkit::RegisterControlClass() {
  WNDCLASSEXW controlClass = {};
  controlClass.cbSize = sizeof(controlClass);
  // Redrawing on every resize keeps the bevel and the stretched picture in step with the new size.
  controlClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  controlClass.lpfnWndProc = &Win32Toolkit::ControlProc;
  controlClass.hInstance = instance_;
  controlClass.hIcon = ::LoadIconW(instance_, MAKEINTRESOURCEW(1));
  controlClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  controlClass.lpszClassName = kControlClass;
  ::RegisterClassExW(&controlClass);
}

HWND Win32Toolkit::WindowOf(const Control& control) {
  const auto* peer = static_cast<const Peer*>(control.peer());
  return peer != nullptr ? peer->window : nullptr;
}

Control* Win32Toolkit::ControlOf(HWND window) const {
  auto it = peers_.find(window);
  return it != peers_.end() ? it->second->control : nullptr;
}

// Fonts are cached by name, charset and points; a failed creation is not cached and is retried on
// the next request. The negative height asks for a character height in pixels: 9 points at 96 dpi
// gives -MulDiv(9, 96, 72) = -12.
HFONT Win32Toolkit::FontFor(const FontSpec& font) {
  auto key = std::make_tuple(font.name, font.charset, font.points);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  HDC screen = ::GetDC(nullptr);
  const int height = -::MulDiv(font.points, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
  ::ReleaseDC(nullptr, screen);
  HFONT created =
      ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                    static_cast<BYTE>(font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, ToWide(font.name).c_str());
  if (created != nullptr) fonts_[key] = created;
  return created;
}

// The system colours use the system's shared brushes, which are never cached here; each other
// colour gets one brush, created once and kept in brushes_.
HBRUSH Win32Toolkit::BrushFor(Color color) {
  if (color == kColorButtonFace) return ::GetSysColorBrush(COLOR_BTNFACE);
  if (color == kColorWindow) return ::GetSysColorBrush(COLOR_WINDOW);
  if (auto it = brushes_.find(color); it != brushes_.end()) return it->second;
  HBRUSH brush = ::CreateSolidBrush(ColorRef(color));
  brushes_[color] = brush;
  return brush;
}

void Win32Toolkit::CreateControl(Control& control) {
  auto peer = std::make_unique<Peer>();
  peer->control = &control;
  // A control with no parent hangs from the application window.
  HWND parent = control.parent() != nullptr ? WindowOf(*control.parent()) : application_;
  const DWORD child = WS_CHILD | WS_CLIPSIBLINGS;
  const Rect& b = control.bounds();
  HWND window = nullptr;
  // Our own windows learn their peer in WM_NCCREATE; the system's controls right after creation.
  switch (control.kind()) {
    case ControlKind::Form:
      window = ::CreateWindowExW(WS_EX_CONTROLPARENT, kControlClass, L"",
                                 FormStyle(static_cast<Form&>(control).border()), b.left, b.top,
                                 b.width, b.height, parent, nullptr, instance_, peer.get());
      // The first form created becomes the main form until DestroyControl clears it.
      if (mainForm_ == nullptr) mainForm_ = &control;
      break;
    case ControlKind::Panel:
    case ControlKind::Picture:
      window = ::CreateWindowExW(WS_EX_CONTROLPARENT, kControlClass, L"", child | WS_CLIPCHILDREN,
                                 b.left, b.top, b.width, b.height, parent, nullptr, instance_,
                                 peer.get());
      break;
    // A read-only multiline edit with no text limit, subclassed through comctl32 so that MemoProc,
    // given this toolkit as reference data, sees its right-button messages first.
    case ControlKind::Memo:
      window = ::CreateWindowExW(
          WS_EX_CLIENTEDGE, L"EDIT", L"",
          child | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, b.left,
          b.top, b.width, b.height, parent, nullptr, instance_, nullptr);
      if (window != nullptr) {
        ::SendMessageW(window, EM_SETLIMITTEXT, 0, 0);  // no limit
        // Looked up once per process and kept for every later memo.
        static const auto setSubclass =
            SystemFunction<decltype(&::SetWindowSubclass)>(L"comctl32.dll", "SetWindowSubclass");
        setSubclass(window, &Win32Toolkit::MemoProc, 1, reinterpret_cast<DWORD_PTR>(this));
      }
      break;
    case ControlKind::Label:
      // Word wrapping is chosen only here; ApplyProperty has no case that restyles a label
      // afterwards.
      window = ::CreateWindowExW(0, L"STATIC", L"",
                                 child | (static_cast<Label&>(control).wordWrap() ? SS_LEFT
                                                                                 : SS_LEFTNOWORDWRAP),
                                 b.left, b.top,
                                 b.width, b.height, parent, nullptr, instance_, nullptr);
      break;
    case ControlKind::Button:
      window = ::CreateWindowExW(0, L"BUTTON", L"", child | WS_TABSTOP | BS_PUSHBUTTON, b.left,
                                 b.top, b.width, b.height, parent, nullptr, instance_, nullptr);
      break;
    case ControlKind::ProgressBar:
      window = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", child, b.left, b.top, b.width, b.height,
                                 parent, nullptr, instance_, nullptr);
      break;
  }
  // On failure the unique_ptr still owns the peer and frees it as the exception leaves.
  if (window == nullptr) ThrowCreateFailure(control);
  peer->window = window;
  // peers_ holds a plain pointer; from here on the control owns the peer, and DestroyControl
  // deletes it.
  peers_[window] = peer.get();
  control.SetPeer(peer.release());
  // Every listed property is applied once, with Visible last, so a window shows only after its
  // text, font, range, position and z-order are set. Bounds is not in the list because creation
  // already used them.
  for (Property property : {Property::Text, Property::Font, Property::Enabled, Property::Color,
                            Property::Range, Property::Position, Property::MinSize,
                            Property::StayOnTop, Property::TabOrder, Property::Visible}) {
    ApplyProperty(control, property);
  }
  // Reports the form's real outer and client sizes, which the system derives from the frame.
  if (control.kind() == ControlKind::Form) ReportPlacement(*static_cast<Peer*>(control.peer()));
}

void Win32Toolkit::DestroyControl(Control& control) {
  // The control loses its peer first, so ControlProc's peer check passes any message sent during
  // destruction on to the default procedure.
  auto* peer = static_cast<Peer*>(control.peer());
  control.SetPeer(nullptr);
  if (peer == nullptr) return;
  if (mainForm_ == &control) mainForm_ = nullptr;
  // The window takes its child windows with it: forget every descendant.
  std::vector<HWND> gone = {peer->window};
  for (size_t i = 0; i < gone.size(); ++i) {
    for (const auto& [window, other] : peers_) {
      if (::GetParent(window) == gone[i] && window != gone[i]) gone.push_back(window);
    }
  }
  ::SetWindowLongPtrW(peer->window, GWLP_USERDATA, 0);
  ::DestroyWindow(peer->window);
  // Each peer forgotten, its bitmap deleted and its control detached; the destroyed control itself
  // was detached at the start.
  for (HWND window : gone) {
    auto it = peers_.find(window);
    if (it == peers_.end()) continue;
    Peer* dead = it->second;
    peers_.erase(it);
    if (dead->picture != nullptr) ::DeleteObject(dead->picture);
    if (dead != peer) dead->control->SetPeer(nullptr);
    delete dead;
  }
}

// Only realised siblings with a tab order of zero or more take part; stable_sort keeps the
// children's order for equal tab orders. Each window is placed after the previous one, so tab
// orders 2, 0, 1 for A, B, C give B, C, A.
void Win32Toolkit::OrderByTabs(Control& control) {
  // Dialog navigation follows the windows' order among their siblings.
  if (control.parent() == nullptr) return;
  std::vector<Control*> ordered;
  for (Control* sibling : control.parent()->children()) {
    if (sibling->tabOrder() >= 0 && sibling->peer() != nullptr) ordered.push_back(sibling);
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](Control* a, Control* b) { return a->tabOrder() < b->tabOrder(); });
  HWND after = HWND_TOP;
  for (Control* sibling : ordered) {
    HWND window = WindowOf(*sibling);
    ::SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = window;
  }
}

void Win32Toolkit::ApplyProperty(Control& control, Property property) {
  // Precondition: the control has a peer, since it is dereferenced unchecked.
  auto& peer = *static_cast<Peer*>(control.peer());
  HWND window = peer.window;
  const bool form = control.kind() == ControlKind::Form;
  switch (property) {
    case Property::Bounds: {
      const Rect& b = control.bounds();
      ::SetWindowPos(window, nullptr, b.left, b.top, b.width, b.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      if (form) ReportPlacement(peer);
      break;
    }
    case Property::Visible:
      if (form && control.visible()) {
        auto& f = static_cast<Form&>(control);
        // Centred in the work area only on its first showing, marked by the SsiShown property; a
        // work area 1920 wide and a form 800 wide give a left edge of 560.
        if (f.centred() && !::IsWindowVisible(window) &&
            ::GetPropW(window, L"SsiShown") == nullptr) {
          RECT area;
          if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
            area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
          const Rect& b = f.bounds();
          ::SetWindowPos(window, nullptr, area.left + (area.right - area.left - b.width) / 2,
                         area.top + (area.bottom - area.top - b.height) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        ::SetPropW(window, L"SsiShown", reinterpret_cast<HANDLE>(1));
        ::ShowWindow(window,
                     f.windowState() == WindowState::Minimized ? SW_SHOWMINIMIZED : SW_SHOW);
        ::UpdateWindow(window);
        ReportPlacement(peer);
      } else {
        ::ShowWindow(window, control.visible() ? SW_SHOWNA : SW_HIDE);
      }
      break;
    case Property::Enabled:
      ::EnableWindow(window, control.enabled() ? TRUE : FALSE);
      break;
    case Property::Text:
      ::SetWindowTextW(window, ToWide(control.text()).c_str());
      break;
    case Property::Font:
      // An empty font name leaves the window with the system's default font.
      if (HFONT font = FontFor(control.font()); font != nullptr && !control.font().name.empty())
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
      break;
    case Property::TabOrder:
      OrderByTabs(control);
      break;
    case Property::Color:
    // Colour and bevel are only read when painting, in WM_ERASEBKGND and Paint, so a repaint is
    // enough.
    case Property::Bevel:
      ::InvalidateRect(window, nullptr, TRUE);
      break;
    case Property::Border:
      // SWP_FRAMECHANGED makes the system recompute the frame for the new style bits;
      // ReportPlacement then passes on the client size that results.
      if (form) {
        LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
        style &= ~static_cast<LONG_PTR>(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
        style |= static_cast<LONG_PTR>(FormStyle(static_cast<Form&>(control).border()));
        ::SetWindowLongPtrW(window, GWL_STYLE, style);
        // The frame changes, the outer size stays: the client area follows.
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        ReportPlacement(peer);
      }
      break;
    case Property::MinSize:
      break;  // asked for in WM_GETMINMAXINFO
    case Property::StayOnTop:
      if (form) {
        ::SetWindowPos(window,
                       static_cast<Form&>(control).stayOnTop() ? HWND_TOPMOST : HWND_NOTOPMOST, 0,
                       0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      break;
    case Property::WindowState:
      // A hidden form's state takes effect later, when Visible is applied.
      if (form && ::IsWindowVisible(window)) {
        ::ShowWindow(window, static_cast<Form&>(control).windowState() == WindowState::Minimized
                                 ? SW_MINIMIZE
                                 : SW_RESTORE);
      }
      break;
    case Property::Range:
      if (control.kind() == ControlKind::ProgressBar) {
        auto& bar = static_cast<ProgressBar&>(control);
        ::SendMessageW(window, PBM_SETRANGE32, static_cast<WPARAM>(bar.min()),
                       static_cast<LPARAM>(bar.max()));
      }
      break;
    case Property::Position:
      if (control.kind() == ControlKind::ProgressBar) {
        ::SendMessageW(window, PBM_SETPOS,
                       static_cast<WPARAM>(static_cast<ProgressBar&>(control).position()), 0);
      }
      break;
    case Property::Id:
      if (!form) ::SetWindowLongPtrW(window, GWLP_ID, control.id());
      break;
    case Property::Picture:
      if (control.kind() == ControlKind::Picture) {
        // The old bitmap is deleted and cleared, and the window invalidated, before loading, so a
        // load that throws leaves an empty picture and no stale handle; the exception goes on to
        // the caller.
        if (peer.picture != nullptr) ::DeleteObject(peer.picture);
        peer.picture = nullptr;
        const std::string& path = static_cast<PictureBox&>(control).picturePath();
        ::InvalidateRect(window, nullptr, TRUE);
        if (!path.empty()) peer.picture = LoadPictureFile(ToWide(path)).Release();
      }
      break;
  }
}

void Win32Toolkit::PerformAction(Control& control, Action action) {
  HWND window = WindowOf(control);
  switch (action) {
    case Action::Focus:
      ::SetFocus(window);
      break;
    case Action::Repaint:
      ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      break;
    case Action::BringToFront:
      ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
  }
}

// The outer rectangle becomes left, top, width and height; the client size is its right and
// bottom, since the client rectangle starts at 0,0.
void Win32Toolkit::ReportPlacement(Peer& peer) {
  if (peer.control == nullptr || peer.control->kind() != ControlKind::Form) return;
  RECT outer;
  RECT client;
  if (!::GetWindowRect(peer.window, &outer) || !::GetClientRect(peer.window, &client)) return;
  if (::IsIconic(peer.window)) return;  // a minimised window keeps its normal place
  static_cast<Form*>(peer.control)
      ->SystemResized({outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top},
                      {client.right, client.bottom});
}

// The whole bitmap is stretched over the client area; the brush origin is set after choosing
// HALFTONE, as that mode needs. The previous bitmap is selected back before the memory DC is
// deleted, and the bevel is drawn over the picture.
void Win32Toolkit::Paint(Peer& peer) {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(peer.window, &paint);
  RECT area;
  ::GetClientRect(peer.window, &area);
  Control& control = *peer.control;
  if (control.kind() == ControlKind::Picture && peer.picture != nullptr) {
    BITMAP info = {};
    ::GetObjectW(peer.picture, sizeof(info), &info);
    HDC source = ::CreateCompatibleDC(dc);
    HGDIOBJ previous = ::SelectObject(source, peer.picture);
    // Stretched to fill the control, proportions not kept.
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
    ::StretchBlt(dc, 0, 0, area.right, area.bottom, source, 0, 0, info.bmWidth, info.bmHeight,
                 SRCCOPY);
    ::SelectObject(source, previous);
    ::DeleteDC(source);
  }
  if (control.kind() == ControlKind::Panel &&
      static_cast<Panel&>(control).bevel() == Bevel::Lowered) {
    ::DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_RECT);
  }
  ::EndPaint(peer.window, &paint);
}

// A right press clears droppedRightPress_; a later mouse context menu (lParam is -1 only from the
// keyboard) for the window still held there is swallowed.
LRESULT CALLBACK Win32Toolkit::MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR toolkitData) {
  auto* toolkit = reinterpret_cast<Win32Toolkit*>(toolkitData);
  switch (message) {
    case WM_RBUTTONDOWN:
      toolkit->droppedRightPress_ = nullptr;  // a press that arrives may open its menu
      break;
    case WM_CONTEXTMENU:
      // From the mouse (not the keyboard) after a dropped press: the release alone opens nothing.
      if (lParam != -1 && toolkit->droppedRightPress_ == window) {
        toolkit->droppedRightPress_ = nullptr;
        return 0;
      }
      break;
    // The subclass is removed on the window's last message.
    case WM_NCDESTROY:
      SystemFunction<decltype(&::RemoveWindowSubclass)>(L"comctl32.dll", "RemoveWindowSubclass")(
          window, &Win32Toolkit::MemoProc, 1);
      break;
    default:
      break;
  }
  static const auto defaultProc =
      SystemFunction<decltype(&::DefSubclassProc)>(L"comctl32.dll", "DefSubclassProc");
  return defaultProc(window, message, wParam, lParam);
}

LRESULT CALLBACK Win32Toolkit::ControlProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  // WM_NCCREATE arrives before CreateWindowExW returns, so the peer passed by CreateControl is
  // attached here.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* peer = static_cast<Peer*>(create->lpCreateParams);
    peer->window = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(peer));
  }
  auto* peer = reinterpret_cast<Peer*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // The check passes on messages arriving after DestroyControl detached the peer, or before a
  // window was bound, to the default procedure.
  if (peer == nullptr || peer->control == nullptr || peer->control->peer() != peer)
    return ::DefWindowProcW(window, message, wParam, lParam);
  auto& toolkit = static_cast<Win32Toolkit&>(peer->control->toolkit());
  // Nothing may cross the system's code: handlers report their own failures, and anything else
  // that goes wrong here is shown the same way.
  try {
    return toolkit.HandleControlMessage(*peer, message, wParam, lParam);
  } catch (const std::exception& e) {
    toolkit.ShowFailure(e.what());
  } catch (...) {
    toolkit.ShowFailure("Unexpected failure");
  }
  return 0;
}

LRESULT Win32Toolkit::HandleControlMessage(Peer& peer, UINT message, WPARAM wParam, LPARAM lParam) {
  Control& control = *peer.control;
  const bool form = control.kind() == ControlKind::Form;
  switch (message) {
    case WM_WINDOWPOSCHANGED:
      if (form) ReportPlacement(peer);
      break;
    // A zero or negative minimum leaves the system's own limit in place.
    case WM_GETMINMAXINFO:
      if (form) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const Size minimum = static_cast<Form&>(control).minSize();
        if (minimum.width > 0) info->ptMinTrackSize.x = minimum.width;
        if (minimum.height > 0) info->ptMinTrackSize.y = minimum.height;
        return 0;
      }
      break;
    case WM_CLOSE:
      // The window is never destroyed here; the form decides through CloseRequested, and a
      // non-form swallows the message.
      if (form) static_cast<Form&>(control).CloseRequested();
      return 0;
    case WM_COMMAND:
      // Buttons notify their parent with their own window in lParam; menus and accelerators send 0
      // there.
      if (lParam != 0 && HIWORD(wParam) == BN_CLICKED) {
        if (Control* button = ControlOf(reinterpret_cast<HWND>(lParam))) button->Click();
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      // A label shows its parent's colour, a memo its own.
      Control* child = ControlOf(reinterpret_cast<HWND>(lParam));
      Color color = control.color();
      if (child != nullptr && child->kind() == ControlKind::Memo) color = child->color();
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetBkColor(dc, ColorRef(color));
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      // The brush returned paints the child's background beyond its text.
      return reinterpret_cast<LRESULT>(BrushFor(color));
    }
    case WM_ERASEBKGND: {
      RECT area;
      ::GetClientRect(peer.window, &area);
      ::FillRect(reinterpret_cast<HDC>(wParam), &area, BrushFor(control.color()));
      // Returning 1 tells the system the background is erased.
      return 1;
    }
    case WM_PAINT:
      Paint(peer);
      return 0;
    case WM_SETFONT:
      // The default procedure stores no font for this class, so the peer keeps it for WM_GETFONT;
      // a nonzero low word of lParam asks for a redraw.
      peer.font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam) != 0) ::InvalidateRect(peer.window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(peer.font);
    case WM_SIZE:
      if (!form) ::InvalidateRect(peer.window, nullptr, TRUE);  // bevel and picture follow
      break;
    case WM_SETCURSOR:
      // The application's pointer covers every control, the system's own ones included.
      if (cursor_ != Cursor::Default && LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(::LoadCursorW(nullptr, cursor_ == Cursor::HourGlass ? IDC_WAIT : IDC_ARROW));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProcW(peer.window, message, wParam, lParam);
}

}  // namespace ssi::win32
