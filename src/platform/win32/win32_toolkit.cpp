// The application side of the win32 toolkit: its window and title, the loop with its hooks,
// timers, the pointer, and boxes.
#include "platform/win32/win32_toolkit.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>

#include "platform/win32/encoding.h"
#include "platform/win32/system_library.h"
#include "platform/win32/win32_message_box.h"

namespace ssi::win32 {

namespace {

// Both class names are registered by the constructor and must match the names CreateWindowExW is
// given.
const wchar_t kApplicationClass[] = L"SsiApplication";
const wchar_t kTimerSinkClass[] = L"SsiTimerSink";

// Reads GetLastError while building the message, so it must be called right after the failing
// call, before any other system call can replace the code.
[[noreturn]] void ThrowSystemFailure(const std::string& what) {
  throw std::runtime_error(what + " (error " + std::to_string(::GetLastError()) + ")");
}

}  // namespace

// The id is both the key of this timer's handler in the toolkit's map and the system timer id on
// the sink window; the handler itself stays in that map.
class Win32Timer : public Timer {
 public:
  Win32Timer(Win32Toolkit& toolkit, UINT_PTR id, uint32_t intervalMs)
      : toolkit_(toolkit), id_(id), interval_(intervalMs) {}
  // Stopping first and then erasing the handler means a WM_TIMER already queued for this id finds
  // no entry and is ignored.
  ~Win32Timer() override {
    SetEnabled(false);
    toolkit_.timers_.erase(id_);
  }

  // A call with the current state does nothing; enabled_ changes only after the system call, so a
  // failed start throws and leaves the timer disabled.
  void SetEnabled(bool enabled) override {
    if (enabled == enabled_) return;
    if (enabled) {
      if (::SetTimer(toolkit_.timerSink_, id_, interval_, nullptr) == 0)
        ThrowSystemFailure("cannot start a timer");
    } else {
      ::KillTimer(toolkit_.timerSink_, id_);
    }
    enabled_ = enabled;
  }
  bool Enabled() const override { return enabled_; }

 private:
  Win32Toolkit& toolkit_;
  UINT_PTR id_;
  UINT interval_;
  bool enabled_ = false;
};

// Window classes are registered before any window of them is created; if either window cannot be
// created, the constructor throws.
Win32Toolkit::Win32Toolkit(HINSTANCE instance) : instance_(instance) {
  // The common controls (the progress bar among them) register their classes when asked.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  // InitCommonControlsEx is looked up at run time rather than imported.
  SystemFunction<decltype(&::InitCommonControlsEx)>(L"comctl32.dll",
                                                    "InitCommonControlsEx")(&controls);

  WNDCLASSEXW applicationClass = {};
  applicationClass.cbSize = sizeof(applicationClass);
  applicationClass.lpfnWndProc = &Win32Toolkit::ApplicationProc;
  applicationClass.hInstance = instance;
  // Icon resource 1 of the program is used when present, else the system's stock application icon.
  applicationClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (applicationClass.hIcon == nullptr)
    applicationClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  applicationClass.lpszClassName = kApplicationClass;
  ::RegisterClassExW(&applicationClass);

  WNDCLASSEXW sinkClass = {};
  sinkClass.cbSize = sizeof(sinkClass);
  sinkClass.lpfnWndProc = &Win32Toolkit::TimerSinkProc;
  sinkClass.hInstance = instance;
  sinkClass.lpszClassName = kTimerSinkClass;
  ::RegisterClassExW(&sinkClass);

  RegisterControlClass();

  // A visible window of no size in the middle of the screen: the task bar shows its caption.
  const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
  // this travels as the creation parameter; ApplicationProc stores it in the window's user data on
  // WM_NCCREATE.
  application_ =
      ::CreateWindowExW(0, kApplicationClass, L"",
                        WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS, x, y,
                        0, 0, nullptr, nullptr, instance, this);
  if (application_ == nullptr) ThrowSystemFailure("cannot create the application window");
  ::ShowWindow(application_, SW_SHOWNOACTIVATE);

  // The HWND_MESSAGE parent makes a message-only window that is never shown. Its user data is set
  // after creation, which is early enough because WM_TIMER arrives only once a timer is enabled.
  timerSink_ = ::CreateWindowExW(0, kTimerSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 instance, nullptr);
  if (timerSink_ == nullptr) ThrowSystemFailure("cannot create the timer window");
  ::SetWindowLongPtrW(timerSink_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// User data is cleared before each window is destroyed, so messages sent during destruction find
// no toolkit and go to the default procedure; fonts and brushes are deleted only after no window
// can use them.
Win32Toolkit::~Win32Toolkit() {
  ::SetWindowLongPtrW(timerSink_, GWLP_USERDATA, 0);
  ::DestroyWindow(timerSink_);
  ::SetWindowLongPtrW(application_, GWLP_USERDATA, 0);
  ::DestroyWindow(application_);
  for (auto& [key, font] : fonts_) ::DeleteObject(font);
  for (auto& [color, brush] : brushes_) ::DeleteObject(brush);
}

// Messages that arrive before WM_NCCREATE see no user data yet, so toolkit is null and they fall
// through to DefWindowProcW.
LRESULT CALLBACK Win32Toolkit::ApplicationProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* toolkit = reinterpret_cast<Win32Toolkit*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (toolkit != nullptr && message == WM_CLOSE) {
    // Closing the application from the task bar closes its main form, which may refuse.
    if (toolkit->mainForm_ != nullptr && toolkit->mainForm_->peer() != nullptr) {
      static_cast<Form*>(toolkit->mainForm_)->CloseRequested();
    }
    // WM_CLOSE never reaches DefWindowProcW, so a close request never destroys the application
    // window; only the main form's handler decides.
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK Win32Toolkit::TimerSinkProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  // For WM_TIMER, wParam is the id passed to SetTimer, which is the key into timers_.
  if (message == WM_TIMER) {
    auto* toolkit = reinterpret_cast<Win32Toolkit*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (toolkit != nullptr) {
      auto it = toolkit->timers_.find(static_cast<UINT_PTR>(wParam));
      if (it != toolkit->timers_.end()) {
        std::function<void()> onTimer = it->second;  // the handler may destroy its own timer
        toolkit->RunHandler(onTimer);
      }
    }
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

void Win32Toolkit::SetTitle(const std::string& title) {
  title_ = title;
  ::SetWindowTextW(application_, ToWide(title).c_str());
}

void Win32Toolkit::SetCursor(Cursor cursor) {
  cursor_ = cursor;
  // Every cursor other than HourGlass shows the arrow.
  LPCWSTR shape = cursor == Cursor::HourGlass ? IDC_WAIT : IDC_ARROW;
  ::SetCursor(::LoadCursorW(nullptr, shape));
}

int Win32Toolkit::AddMessageHook(MessageHook hook) {
  hooks_[nextHookId_] = std::move(hook);
  // Ids start at 1 and are never reused, so removing one hook leaves every other id valid.
  return nextHookId_++;
}

void Win32Toolkit::RemoveMessageHook(int id) { hooks_.erase(id); }

bool Win32Toolkit::PreDispatch(MSG& message) {
  // The hooks see a platform-neutral copy of the message, with a pointer to the native MSG for
  // those that need it.
  QueuedMessage queued;
  queued.id = message.message;
  queued.target = ControlOf(message.hwnd);
  queued.wParam = message.wParam;
  queued.lParam = message.lParam;
  queued.native = &message;
  const auto hooks = hooks_;  // a hook may remove itself
  // Hooks run in ascending id, which is the order they were added, and the first that handles the
  // message stops the rest.
  for (const auto& [id, hook] : hooks) {
    bool handled = false;
    RunHandler([&] { handled = hook(queued); });
    if (handled) {
      // Only right-button presses are remembered; other handled messages are simply not
      // dispatched.
      if (message.message == WM_RBUTTONDOWN) droppedRightPress_ = message.hwnd;
      return true;
    }
  }
  // Tab and the arrow keys move between the controls of the active form.
  HWND active = ::GetActiveWindow();
  // IsDialogMessageW runs only for windows that are this toolkit's forms, and when it returns true
  // it has already processed the message.
  if (active != nullptr && peers_.count(active) != 0 && ::IsDialogMessageW(active, &message))
    return true;
  return false;
}

void Win32Toolkit::Dispatch(MSG& message) {
  // Messages taken by a hook or by dialog navigation are neither translated nor dispatched.
  if (PreDispatch(message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

void Win32Toolkit::ProcessMessages() {
  MSG message;
  // Drains the queue without blocking and returns once it is empty.
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // On WM_QUIT the messages still queued are left unprocessed.
    if (message.message == WM_QUIT) {
      terminated_ = true;
      break;
    }
    Dispatch(message);
  }
}

void Win32Toolkit::HandleMessage() {
  MSG message;
  const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
  // GetMessageW returns 0 for WM_QUIT and -1 on error; either one ends the loop through
  // terminated_.
  if (got == 0 || got == -1) {
    terminated_ = true;
    return;
  }
  Dispatch(message);
}

// The flag is set at once, so Terminated() is true before the posted quit message is read.
void Win32Toolkit::Terminate() {
  terminated_ = true;
  ::PostQuitMessage(0);
}

void Win32Toolkit::BringToFront() {
  HWND target = ::GetLastActivePopup(application_);
  // GetLastActivePopup gives the window itself when it owns no popup; a hidden popup also falls
  // back to the application window.
  if (target == nullptr || !::IsWindowVisible(target)) target = application_;
  ::SetForegroundWindow(target);
}

bool Win32Toolkit::IsActive() const {
  DWORD process = 0;
  HWND foreground = ::GetForegroundWindow();
  if (foreground == nullptr) return false;
  ::GetWindowThreadProcessId(foreground, &process);
  // Any window of this process in the foreground counts, not only the main form.
  return process == ::GetCurrentProcessId();
}

void Win32Toolkit::Minimize() { ::ShowWindow(application_, SW_MINIMIZE); }

std::unique_ptr<Timer> Win32Toolkit::CreateTimer(uint32_t intervalMs,
                                                 std::function<void()> onTimer) {
  // Ids start at 1 and only grow, so a destroyed timer's id is never handed out again.
  const UINT_PTR id = nextTimerId_++;
  timers_[id] = std::move(onTimer);
  // The new timer starts disabled; nothing fires until SetEnabled(true).
  return std::make_unique<Win32Timer>(*this, id, intervalMs);
}

HWND Win32Toolkit::BoxOwner() const {
  HWND active = ::GetActiveWindow();
  // An active form that is hidden or disabled does not own the box; the application window does.
  if (active != nullptr && peers_.count(active) != 0 && ::IsWindowVisible(active) &&
      ::IsWindowEnabled(active)) {
    return active;
  }
  return application_;
}

bool Win32Toolkit::AskYesNo(const std::string& caption, const std::string& text) {
  // Only a Yes answer gives true.
  return ::MessageBoxW(BoxOwner(), ToWide(text).c_str(), ToWide(caption).c_str(), MB_YESNO) ==
         IDYES;
}

int Win32Toolkit::ShowBox(const MessageBoxRequest& request) {
  return RunMessageBox(*this, request, BoxOwner());
}

}  // namespace ssi::win32
