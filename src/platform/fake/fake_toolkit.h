// The toolkit of the fake backend: an event queue on a virtual clock, timers that fire when the
// loop waits (also inside a box, as in a system's modal loop), realised controls that a test finds
// by name and plays like a user would (click, right-click, resize, close box), and message boxes
// that are recorded and answered by the test's script (default: the first button, at once).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit.h"

namespace ssi::fake {

// A control as the fake system shows it: the state last applied by the toolkit, not the
// control object's own fields.
struct FakeWidget {
  ControlKind kind = ControlKind::Panel;
  std::string name;
  int id = 0;
  Control* control = nullptr;
  FakeWidget* parent = nullptr;
  Rect bounds;
  Size client;
  bool visible = false;
  bool enabled = true;
  std::string text;
  std::vector<std::string> textHistory;  // every text it showed, in order
  FontSpec font;
  int tabOrder = -1;
  Color color = 0;
  Bevel bevel = Bevel::None;
  BorderStyle border = BorderStyle::Sizeable;
  Size minSize;
  bool stayOnTop = false;
  WindowState windowState = WindowState::Normal;
  int rangeMin = 0;
  int rangeMax = 0;
  int position = 0;
  std::vector<int> positionHistory;  // progress bars: every position, in order
  std::string picture;               // the file shown; empty when none
  bool everShown = false;
  int zOrder = 0;         // higher is in front among siblings
  int activated = 0;      // forms: when it last became the active window
  int repaints = 0;       // times the control was repainted at once
  bool wordWrap = false;  // labels
  int rightPresses = 0;   // right-button presses that reached the control
  int contextMenus = 0;   // context menus it opened (a memo on the release of a press it got)
  bool Showing() const { return visible && (parent == nullptr || parent->Showing()); }
};

class FakeToolkit : public Toolkit {
 public:
  // The fake screen and the frame the fake system draws around forms.
  static constexpr Size kScreen = {1024, 768};
  static constexpr int kCaptionHeight = 19;
  static constexpr int kSingleFrame = 3;
  static constexpr int kSizeableFrame = 4;

  FakeToolkit();
  ~FakeToolkit() override;

  // --- the test's side -------------------------------------------------------------------------
  // Recorded boxes, in the order shown, and the name of the form that owned each (empty: the
  // application owned it, as when no form was active).
  std::vector<MessageBoxRequest> boxes;
  std::vector<std::string> boxOwners;
  // Answers a box with a button index (-1: closed without a button); default: the first button.
  std::function<int(const MessageBoxRequest&)> answerBox;
  // How long a box stays open on the virtual clock before its answer arrives.
  uint32_t boxOpenMs = 0;
  // Virtual time in milliseconds.
  uint64_t now() const { return now_; }
  // Time passes while the program is busy: nothing is handled until the loop next runs.
  void AdvanceClock(uint64_t ms) { now_ += ms; }
  // Runs action when the clock reaches now() + delayMs and the loop handles messages.
  void Post(uint64_t delayMs, std::function<void()> action);
  // Runs action once, the first time the loop handles a message while condition holds: a user
  // who reacts to what the window shows.
  void When(std::function<bool()> condition, std::function<void()> action);
  // The program waits ms while handling messages (as while it waits for another process),
  // ending early when stop holds.
  void RunFor(uint64_t ms, const std::function<bool()>& stop = {});

  // The realised control of that name, or nullptr.
  FakeWidget* Find(const std::string& name);
  FakeWidget& Widget(const std::string& name);  // throws when there is none
  // Decides whether a picture file loads (throws when it does not); set by the fake platform.
  std::function<void(const std::string& path)> pictureLoader;
  // The user's hand: each goes through the message hooks first, like a real input message.
  // Click returns whether it reached an enabled, showing control (never while a box is open).
  bool Click(const std::string& name);
  void RightClick(const std::string& name);
  // Drags a sizeable form's frame to an outer size; the system keeps the minimum size.
  void UserResize(const std::string& form, int width, int height);
  void PressCloseBox(const std::string& form);
  // A form by its caption, as the system's window search finds it; nullptr when there is none.
  FakeWidget* FindForm(const std::string& caption);
  // A program's click (BM_CLICK) on the child of form with that id: it reaches an enabled button
  // whatever the mouse does, even while a box is open.
  void ClickChild(FakeWidget* form, int id);
  // The control that has the keyboard focus, or empty.
  std::string focused() const { return focused_; }
  bool minimized() const { return minimized_; }
  // Another program comes to the front.
  void Deactivate() { active_ = false; }
  int openBoxes() const { return openBoxes_; }

  // --- Toolkit ---------------------------------------------------------------------------------
  void SetTitle(const std::string& title) override { title_ = title; }
  std::string Title() const override { return title_; }
  void SetCursor(Cursor cursor) override { cursor_ = cursor; }
  Cursor CurrentCursor() const override { return cursor_; }
  void ProcessMessages() override;
  void HandleMessage() override;
  void Terminate() override { terminated_ = true; }
  bool Terminated() const override { return terminated_; }
  // The next program on this machine starts: the last one's request to end is forgotten.
  void ResetTermination() { terminated_ = false; }
  int AddMessageHook(MessageHook hook) override;
  void RemoveMessageHook(int id) override;
  void BringToFront() override { active_ = true; }
  bool IsActive() const override { return active_; }
  void Minimize() override { minimized_ = true; }
  std::unique_ptr<Timer> CreateTimer(uint32_t intervalMs, std::function<void()> onTimer) override;
  int ShowBox(const MessageBoxRequest& request) override;
  // Recorded as a box with the buttons "&Yes" and "&No"; answered by answerBox (0: Yes).
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void CreateControl(Control& control) override;
  void ApplyProperty(Control& control, Property property) override;
  void PerformAction(Control& control, Action action) override;
  void DestroyControl(Control& control) override;

 private:
  friend class FakeTimer;
  struct Event {
    uint64_t due;
    uint64_t order;
    std::function<void()> action;
  };
  struct TimerState {
    uint32_t interval;
    bool enabled = false;
    uint64_t due = 0;
    std::function<void()> onTimer;
  };
  struct Reaction {
    std::function<bool()> condition;
    std::function<void()> action;
  };

  static FakeWidget& WidgetOf(Control& control);
  // Runs one posted event or timer that is due now; false when none is.
  bool RunOneDue();
  // The time of the next event or enabled timer; UINT64_MAX when there is none.
  uint64_t NextDue() const;
  void RunReactions();
  // Lets the loop run until the clock reaches time, or until stop holds.
  void RunUntil(uint64_t time, const std::function<bool()>& stop = {});
  bool Hooked(uint32_t message, Control* target);
  Size ClientOf(const FakeWidget& form) const;
  // The visible form that was activated last, while the application is active; or nullptr.
  FakeWidget* ActiveForm();
  void PlaceForm(FakeWidget& form, const Rect& outer);

  std::string title_;
  Cursor cursor_ = Cursor::Default;
  bool terminated_ = false;
  bool active_ = false;
  bool minimized_ = false;
  uint64_t now_ = 0;
  uint64_t nextOrder_ = 0;
  std::vector<Event> events_;
  std::map<int, TimerState> timers_;
  int nextTimerId_ = 1;
  std::vector<Reaction> reactions_;
  std::map<int, MessageHook> hooks_;
  int nextHookId_ = 1;
  std::vector<std::unique_ptr<FakeWidget>> widgets_;
  std::string focused_;
  int openBoxes_ = 0;
  int nextZ_ = 1;
};

}  // namespace ssi::fake
