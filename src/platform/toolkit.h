// The window toolkit the installer is written against: the application (title, pointer, message
// loop, timers, boxes, pre-dispatch hooks) and the host of the controls of controls.h. The win32
// backend realises it with real windows; the fake one with an event queue and a virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace ssi {

enum class BoxIcon { None, Error, Information, Question, Warning };

struct MessageBoxRequest {
  std::string caption;
  std::string text;
  BoxIcon icon = BoxIcon::None;
  std::vector<std::string> buttons;  // captions, "&" marks the access key
};

enum class Cursor { Default, HourGlass, Arrow };

class Timer {
 public:
  virtual ~Timer() = default;
  // Enabling a stopped timer starts a fresh period; enabling a running one changes nothing.
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};

// A message the loop took from the queue, before it is dispatched.
struct QueuedMessage {
  uint32_t id = 0;            // the system's message number (0x0204: right button down)
  Control* target = nullptr;  // the control it is for, when it is one of ours
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  const void* native = nullptr;  // the backend's own message record
};
// Returns true when it handled the message, which is then not dispatched.
using MessageHook = std::function<bool(const QueuedMessage&)>;

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // The application's title: the task bar's caption and the failure box's.
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string Title() const = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  virtual Cursor CurrentCursor() const = 0;

  // Handles every pending message (and every timer that is due) and returns.
  virtual void ProcessMessages() = 0;
  // Handles one message, waiting for one when none is pending.
  virtual void HandleMessage() = 0;
  virtual void Terminate() = 0;
  virtual bool Terminated() const = 0;
  // Hooks see every message the loop takes from the queue, in the order added, before dispatch.
  virtual int AddMessageHook(MessageHook hook) = 0;
  virtual void RemoveMessageHook(int id) = 0;

  // The application in front of other programs; its active window gets the focus.
  virtual void BringToFront() = 0;
  // Whether one of the application's windows is the system's active window.
  virtual bool IsActive() const = 0;
  virtual void Minimize() = 0;

  virtual std::unique_ptr<Timer> CreateTimer(uint32_t intervalMs,
                                             std::function<void()> onTimer) = 0;

  // Shows a modal box owned by the application and returns the index of the button that closed
  // it (-1: closed otherwise). Timers and window messages go on while it is open.
  virtual int ShowBox(const MessageBoxRequest& request) = 0;
  // The system's question box with Yes and No and no icon, owned by the application; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
  // The box for a failure that no step turned into a code: the text with a full stop, the error
  // icon, OK, captioned with the application's title.
  void ShowFailure(const std::string& text);
  // Runs a handler the system called (an event, a timer); a failure inside it is shown in the
  // failure box and goes no further, so the loop carries on.
  void RunHandler(const std::function<void()>& handler);

  // The control host. Controls call these; nothing else does.
  virtual void CreateControl(Control& control) = 0;
  virtual void ApplyProperty(Control& control, Property property) = 0;
  virtual void PerformAction(Control& control, Action action) = 0;
  virtual void DestroyControl(Control& control) = 0;
};

}  // namespace ssi
