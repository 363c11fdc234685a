// The stub control's window: painting and the message log.
#include "movie_window.h"

#include "module.h"

namespace ssi::flashstub {

namespace {

constexpr const wchar_t* kClassName = L"SsiFlashStubMovie";

const char* ButtonMessageName(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
      return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP:
      return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK:
      return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN:
      return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP:
      return "WM_RBUTTONUP";
    case WM_RBUTTONDBLCLK:
      return "WM_RBUTTONDBLCLK";
    case WM_MBUTTONDOWN:
      return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP:
      return "WM_MBUTTONUP";
    case WM_MBUTTONDBLCLK:
      return "WM_MBUTTONDBLCLK";
    case WM_XBUTTONDOWN:
      return "WM_XBUTTONDOWN";
    case WM_XBUTTONUP:
      return "WM_XBUTTONUP";
    case WM_XBUTTONDBLCLK:
      return "WM_XBUTTONDBLCLK";
    default:
      return nullptr;
  }
}

// The last path component: what a person would recognise the movie by.
std::wstring FileName(const std::wstring& path) {
  size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

}  // namespace

bool MovieWindow::Create(HWND parent, const RECT& position) {
  if (window_ != nullptr) return true;
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (!::GetClassInfoExW(ModuleInstance(), kClassName, &existing)) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    window_class.lpfnWndProc = &MovieWindow::Procedure;
    window_class.hInstance = ModuleInstance();
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kClassName;
    if (::RegisterClassExW(&window_class) == 0) return false;
  }
  window_ =
      ::CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        position.left, position.top, position.right - position.left,
                        position.bottom - position.top, parent, nullptr, ModuleInstance(), this);
  if (window_ == nullptr) return false;
  ControlLog("Window")
      .Word("create")
      .Hex(reinterpret_cast<UINT_PTR>(window_))
      .Rect(&position)
      .Write();
  return true;
}

void MovieWindow::Destroy() {
  if (window_ == nullptr) return;
  HWND window = window_;
  window_ = nullptr;
  ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  ::DestroyWindow(window);
  ControlLog("Window").Word("destroy").Write();
}

void MovieWindow::Move(const RECT& position) {
  if (window_ == nullptr) return;
  ::MoveWindow(window_, position.left, position.top, position.right - position.left,
               position.bottom - position.top, TRUE);
}

void MovieWindow::Show(bool visible) {
  if (window_ == nullptr) return;
  if ((::IsWindowVisible(window_) != FALSE) == visible) return;
  ::ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
  ControlLog("Window").Word(visible ? "show" : "hide").Write();
}

void MovieWindow::SetMovie(const std::wstring& path, const MovieBackground& background) {
  caption_ = path.empty() ? L"(no movie)" : FileName(path);
  colour_ = RGB(background.red, background.green, background.blue);
  if (window_ != nullptr) ::InvalidateRect(window_, nullptr, TRUE);
}

void MovieWindow::UnregisterClass() { ::UnregisterClassW(kClassName, ModuleInstance()); }

void MovieWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(window_, &paint);
  if (dc == nullptr) return;
  RECT client;
  ::GetClientRect(window_, &client);
  HBRUSH brush = ::CreateSolidBrush(colour_);
  ::FillRect(dc, &client, brush);
  ::DeleteObject(brush);
  // Dark text on a light background and the other way round, so the name stays readable.
  int luminance = (GetRValue(colour_) * 299 + GetGValue(colour_) * 587 + GetBValue(colour_) * 114);
  ::SetTextColor(dc, luminance >= 128000 ? RGB(0, 0, 0) : RGB(255, 255, 255));
  ::SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old_font = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  ::DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  ::SelectObject(dc, old_font);
  ::EndPaint(window_, &paint);
}

LRESULT CALLBACK MovieWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MovieWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  if (const char* name = ButtonMessageName(message)) {
    ControlLog("Window")
        .Word(name)
        .Int(static_cast<short>(LOWORD(lparam)))
        .Int(static_cast<short>(HIWORD(lparam)))
        .Write();
  }
  switch (message) {
    case WM_SETFOCUS:
      ControlLog("Window").Word("WM_SETFOCUS").Write();
      break;
    case WM_KILLFOCUS:
      ControlLog("Window").Word("WM_KILLFOCUS").Write();
      break;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills the whole client area
    case WM_PAINT:
      self->Paint();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace ssi::flashstub
