// The window toolkit on real Win32 windows.
//
// The application has a window of its own, as the classic toolkits do: it carries the title the
// task bar shows, owns the forms and the boxes shown while no form is active, and closes the main
// form when the task bar asks it to close. Forms, panels and pictures are windows of one class
// whose single window procedure serves every control: it reports sizes, clicks and close requests
// back to the control objects and never lets a failure cross the system's code. Memos, labels,
// buttons and progress bars are the system's own controls. Timers live on a message-only window.
// The loop is GetMessage/DispatchMessage with the pre-dispatch hooks and dialog navigation (Tab)
// in between.
#pragma once

#include "platform/win32/windows_api.h"

#include <map>
#include <tuple>
#include <memory>
#include <unordered_map>

#include "platform/toolkit.h"

namespace ssi::win32 {

class Win32Toolkit : public Toolkit {
 public:
  explicit Win32Toolkit(HINSTANCE instance);
  ~Win32Toolkit() override;
  Win32Toolkit(const Win32Toolkit&) = delete;
  Win32Toolkit& operator=(const Win32Toolkit&) = delete;

  void SetTitle(const std::string& title) override;
  std::string Title() const override { return title_; }
  void SetCursor(Cursor cursor) override;
  Cursor CurrentCursor() const override { return cursor_; }
  void ProcessMessages() override;
  void HandleMessage() override;
  void Terminate() override;
  bool Terminated() const override { return terminated_; }
  int AddMessageHook(MessageHook hook) override;
  void RemoveMessageHook(int id) override;
  void BringToFront() override;
  bool IsActive() const override;
  void Minimize() override;
  std::unique_ptr<Timer> CreateTimer(uint32_t intervalMs, std::function<void()> onTimer) override;
  int ShowBox(const MessageBoxRequest& request) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void CreateControl(Control& control) override;
  void ApplyProperty(Control& control, Property property) override;
  void PerformAction(Control& control, Action action) override;
  void DestroyControl(Control& control) override;

  HINSTANCE instance() const { return instance_; }
  HWND applicationWindow() const { return application_; }
  // The window that owns a box shown now: the active form, else the application's window.
  HWND BoxOwner() const;
  // The window of a realised control (nullptr when it has none).
  static HWND WindowOf(const Control& control);

 private:
  friend class Win32Timer;
  // What the backend keeps for a realised control.
  struct Peer {
    Control* control = nullptr;
    HWND window = nullptr;
    HBITMAP picture = nullptr;
    HFONT font = nullptr;  // our own windows keep the font they are given, as controls do
  };
  static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK TimerSinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR toolkit);
  void RegisterControlClass();
  LRESULT HandleControlMessage(Peer& peer, UINT message, WPARAM wParam, LPARAM lParam);
  void ReportPlacement(Peer& peer);
  void Paint(Peer& peer);
  Control* ControlOf(HWND window) const;
  // Runs the hooks and dialog navigation; true when the message must not be dispatched.
  bool PreDispatch(MSG& message);
  void Dispatch(MSG& message);
  HFONT FontFor(const FontSpec& font);
  HBRUSH BrushFor(Color color);
  void OrderByTabs(Control& control);

  HINSTANCE instance_;
  HWND application_ = nullptr;
  HWND timerSink_ = nullptr;
  std::map<UINT_PTR, std::function<void()>> timers_;
  UINT_PTR nextTimerId_ = 1;
  std::map<int, MessageHook> hooks_;
  int nextHookId_ = 1;
  std::unordered_map<HWND, Peer*> peers_;
  Control* mainForm_ = nullptr;
  // The window whose right-button press a hook dropped: the system would still open its context
  // menu when the button is released, which the press being dropped is meant to prevent.
  HWND droppedRightPress_ = nullptr;
  std::map<std::tuple<std::string, int, int>, HFONT> fonts_;
  std::map<Color, HBRUSH> brushes_;
  std::string title_;
  Cursor cursor_ = Cursor::Default;
  bool terminated_ = false;
};

}  // namespace ssi::win32
