// The saver's drawing window, full screen or as a preview.
#include "saver_window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "name_scene.h"

namespace ssi::demosaver {

namespace {

constexpr const wchar_t* kClassName = L"SsiDemoSaverWindow";
// A frame every 40 ms, 25 frames a second.
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameMs = 40;
// A pointer that moves less than this (in pixels, either way) has only been nudged.
constexpr int kMouseSlack = 4;
// At most this many file names from the data folder are shown.
constexpr size_t kMaxNames = 100;
// The face asked for in Resize together with the Shift JIS character set and a fixed pitch; when
// it is missing the system picks another face.
constexpr const wchar_t* kFontName = L"ＭＳ ゴシック";

// One object lives on the stack of RunFullScreen or RunPreview while its window exists; the window
// procedure finds it through GWLP_USERDATA.
class SaverWindow {
 public:
  SaverWindow(const SaverInstall& install, bool preview, HWND parent)
      : install_(install), preview_(preview), parent_(parent), scene_(::GetTickCount()) {}
  // The window is gone before the object ends, since the message loop stops only after WM_DESTROY;
  // this frees the GDI objects that are left.
  ~SaverWindow() { ReleaseBuffer(); }
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Start();
  void Finish();
  void Resize(int width, int height);
  void ReleaseBuffer();
  void Paint();
  void OnMouseMove(LPARAM lparam);

  // A reference: the SaverInstall must outlive the window, as wWinMain's local does.
  const SaverInstall& install_;
  bool preview_;
  HWND parent_;
  HWND window_ = nullptr;
  NameScene scene_;
  // Size of the current buffer; 0 until a Resize succeeds.
  int width_ = 0, height_ = 0;
  HDC buffer_dc_ = nullptr;
  HBITMAP buffer_ = nullptr;
  // Put back into the buffer DC before it is deleted, so the bitmap is no longer selected when it
  // is deleted.
  HGDIOBJ old_bitmap_ = nullptr;
  HFONT font_ = nullptr;
  // Makes a second Finish do nothing, for instance a mouse movement queued behind the key that
  // ended the saver.
  bool closing_ = false;
  bool have_first_mouse_ = false;
  POINT first_mouse_{};
};

LRESULT CALLBACK SaverWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE is the first message that carries the create parameter; anything earlier has no
  // object yet and goes to DefWindowProcW below.
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<SaverWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<SaverWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  LRESULT result = self->Handle(message, wparam, lparam);
  // After WM_NCDESTROY no later message may reach the object, which its runner is about to
  // destroy.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
  }
  return result;
}

LRESULT SaverWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      Start();
      return 0;
    case WM_SIZE:
      Resize(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the buffer covers everything
    case WM_PAINT:
      Paint();
      return 0;
    case WM_TIMER:
      if (wparam == kFrameTimer) {
        // A preview whose parent has gone ends at the next tick, within 40 ms.
        if (preview_ && !::IsWindow(parent_)) {
          Finish();
          return 0;
        }
        // Redrawn without erasing: the buffer repaints every pixel.
        scene_.Step(width_, height_);
        ::InvalidateRect(window_, nullptr, FALSE);
      }
      return 0;
    case WM_MOUSEMOVE:
      // A preview takes no input; only the full-screen saver ends on it.
      if (!preview_) OnMouseMove(lparam);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (!preview_) Finish();
      return 0;
    case WM_SETCURSOR:
      // A null cursor hides the pointer over the full-screen window.
      if (!preview_) {
        ::SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_SYSCOMMAND:
      // The system would start the screen saver again over this one.
      if ((wparam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    case WM_CLOSE:
      Finish();
      return 0;
    case WM_DESTROY:
      ::KillTimer(window_, kFrameTimer);
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

// Runs during WM_CREATE; a later WM_SIZE with the same size finds the buffer already made and does
// nothing.
void SaverWindow::Start() {
  RECT client{};
  ::GetClientRect(window_, &client);
  Resize(client.right, client.bottom);
  ::SetTimer(window_, kFrameTimer, kFrameMs, nullptr);
}

void SaverWindow::Finish() {
  if (closing_) return;
  closing_ = true;
  ::DestroyWindow(window_);
}

void SaverWindow::OnMouseMove(LPARAM lparam) {
  // Signed shorts, since monitors left of or above the primary one give negative coordinates.
  POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  // The first WM_MOUSEMOVE arrives when the window appears, even with a still pointer: it only
  // fixes the starting point.
  if (!have_first_mouse_) {
    have_first_mouse_ = true;
    first_mouse_ = at;
    return;
  }
  // Starting at (100,100), a move to (103,104) is a nudge; a move to (105,100) ends the saver,
  // since 5 exceeds 4.
  if (std::abs(at.x - first_mouse_.x) > kMouseSlack ||
      std::abs(at.y - first_mouse_.y) > kMouseSlack) {
    Finish();
  }
}

// Each handle is set to null after deletion, so a second call does nothing.
void SaverWindow::ReleaseBuffer() {
  if (buffer_dc_ != nullptr) {
    ::SelectObject(buffer_dc_, old_bitmap_);
    ::DeleteDC(buffer_dc_);
    buffer_dc_ = nullptr;
  }
  if (buffer_ != nullptr) ::DeleteObject(buffer_);
  buffer_ = nullptr;
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = nullptr;
}

void SaverWindow::Resize(int width, int height) {
  // Zero sizes (a minimized window) are skipped, and so is an unchanged size that already has a
  // buffer.
  if (width <= 0 || height <= 0 || (width == width_ && height == height_ && buffer_dc_)) return;
  ReleaseBuffer();
  width_ = width;
  height_ = height;
  HDC screen = ::GetDC(window_);
  buffer_dc_ = ::CreateCompatibleDC(screen);
  buffer_ = ::CreateCompatibleBitmap(screen, width, height);
  ::ReleaseDC(window_, screen);
  // Without a buffer Paint draws nothing; width_ stays set, but the next Resize tries again
  // because buffer_dc_ is null.
  if (buffer_dc_ == nullptr || buffer_ == nullptr) {
    ReleaseBuffer();
    return;
  }
  old_bitmap_ = ::SelectObject(buffer_dc_, buffer_);

  // A text size that reads well full screen and still fits a few names into a small preview.
  int text_height = preview_ ? std::max(8, height / 8) : std::max(12, std::min(48, height / 20));
  // A negative height asks for the character height rather than the cell height.
  font_ = ::CreateFontW(-text_height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        FIXED_PITCH | FF_MODERN, kFontName);
  // Selected into the buffer, so the measuring below and the drawing in Paint use the same font.
  if (font_ != nullptr) ::SelectObject(buffer_dc_, font_);

  std::vector<std::wstring> names = DataFileNames(install_.data_folder, kMaxNames);
  if (names.empty()) {
    // With no file names, the package name, or a fixed title when it is empty, is shown alone.
    names.push_back(install_.package_name.empty() ? std::wstring(L"スクリーンセーバー")
                                                  : install_.package_name);
  }
  // Widths and heights in pixels, one per name, in the same order as the names.
  std::vector<std::pair<int, int>> sizes;
  for (const std::wstring& name : names) {
    SIZE size{};
    ::GetTextExtentPoint32W(buffer_dc_, name.c_str(), static_cast<int>(name.size()), &size);
    sizes.emplace_back(size.cx, size.cy);
  }
  scene_.Reset(names, sizes, width, height);
}

// Fills the buffer black, draws each name in its own colour over it, then copies the frame in one
// BitBlt; without a buffer it only ends the paint, so WM_PAINT stops coming.
void SaverWindow::Paint() {
  PAINTSTRUCT paint;
  HDC target = ::BeginPaint(window_, &paint);
  if (buffer_dc_ != nullptr) {
    RECT all{0, 0, width_, height_};
    ::FillRect(buffer_dc_, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::SetBkMode(buffer_dc_, TRANSPARENT);
    for (const NameSprite& sprite : scene_.sprites()) {
      ::SetTextColor(buffer_dc_, sprite.colour);
      ::TextOutW(buffer_dc_, static_cast<int>(sprite.x), static_cast<int>(sprite.y),
                 sprite.text.c_str(), static_cast<int>(sprite.text.size()));
    }
    ::BitBlt(target, 0, 0, width_, height_, buffer_dc_, 0, 0, SRCCOPY);
  }
  ::EndPaint(window_, &paint);
}

bool RegisterSaverClass(HINSTANCE instance) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // A class already registered for this instance is used as it is, so a second run in the same
  // process still works.
  if (::GetClassInfoExW(instance, kClassName, &existing)) return true;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = &SaverWindow::Procedure;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // No background brush: WM_ERASEBKGND is answered without erasing.
  window_class.hbrBackground = nullptr;
  window_class.lpszClassName = kClassName;
  return ::RegisterClassExW(&window_class) != 0;
}

int RunMessageLoop() {
  MSG message;
  BOOL got;
  while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
    // GetMessageW answers -1 on an error, which ends the loop with status 1.
    if (got == -1) return 1;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace

int RunFullScreen(HINSTANCE instance, const SaverInstall& install) {
  if (!RegisterSaverClass(instance)) return 1;
  SaverWindow saver(install, false, nullptr);
  // The virtual screen spans every monitor; its left and top can be negative.
  int left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
  int top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  int width = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
  int height = ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // Falls back to the primary monitor when the system gives no virtual screen size.
  if (width <= 0 || height <= 0) {
    left = top = 0;
    width = ::GetSystemMetrics(SM_CXSCREEN);
    height = ::GetSystemMetrics(SM_CYSCREEN);
  }
  // A tool window stays off the taskbar; &saver reaches Procedure as the create parameter.
  HWND window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, left,
                                  top, width, height, nullptr, nullptr, instance, &saver);
  if (window == nullptr) return 1;
  ::ShowWindow(window, SW_SHOW);
  ::SetForegroundWindow(window);
  ::ShowCursor(FALSE);
  int status = RunMessageLoop();
  ::ShowCursor(TRUE);
  return status;
}

int RunPreview(HINSTANCE instance, const SaverInstall& install, HWND parent) {
  if (parent == nullptr || !::IsWindow(parent)) return 2;
  if (!RegisterSaverClass(instance)) return 1;
  SaverWindow saver(install, true, parent);
  RECT client{};
  ::GetClientRect(parent, &client);
  // The client rectangle starts at 0,0, so its right and bottom are the parent's width and height.
  HWND window = ::CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                                  client.bottom, parent, nullptr, instance, &saver);
  if (window == nullptr) return 1;
  return RunMessageLoop();
}

}  // namespace ssi::demosaver
