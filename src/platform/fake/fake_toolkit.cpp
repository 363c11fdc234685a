/*
 * Runs the fake toolkit on a virtual clock: posted events, timers and one-shot reactions are
 * handled by ProcessMessages, HandleMessage and RunUntil, and a message box runs that same loop
 * for boxOpenMs before answerBox supplies its answer. Each realised control gets a FakeWidget
 * peer, and every applied property copies the control's current value into it, so a test reads
 * what the fake system shows. Simulated user input first passes the message hooks as mouse
 * messages and is refused while a box is open. Destroying a control unlinks the peers of it and
 * all its descendants.
 */
#include "platform/fake/fake_toolkit.h"

#include <algorithm>
#include <stdexcept>

namespace ssi::fake {

namespace {
// The message ids a hook receives for left and right button press and release, so hooks see
// simulated input as they would see real input.
constexpr uint32_t kLeftButtonDown = 0x0201;
constexpr uint32_t kLeftButtonUp = 0x0202;
constexpr uint32_t kRightButtonDown = 0x0204;
constexpr uint32_t kRightButtonUp = 0x0205;
}  // namespace

// Handle to one entry of timers_ by id; its destructor erases that entry, so a destroyed timer can
// never fire. Enabling a disabled timer starts a fresh interval (interval 100 enabled at now 250:
// due 350), while enabling one already enabled keeps its due time.
class FakeTimer : public Timer {
 public:
  FakeTimer(FakeToolkit& toolkit, int id) : toolkit_(toolkit), id_(id) {}
  ~FakeTimer() override { toolkit_.timers_.erase(id_); }
  void SetEnabled(bool enabled) override {
    auto& state = toolkit_.timers_.at(id_);
    if (enabled && !state.enabled) state.due = toolkit_.now_ + state.interval;
    state.enabled = enabled;
  }
  bool Enabled() const override { return toolkit_.timers_.at(id_).enabled; }

 private:
  FakeToolkit& toolkit_;
  int id_;
};

FakeToolkit::FakeToolkit() {
  // Index 0 is the first button, answered as soon as the box's open time has run.
  answerBox = [](const MessageBoxRequest&) { return 0; };
}

FakeToolkit::~FakeToolkit() = default;

void FakeToolkit::Post(uint64_t delayMs, std::function<void()> action) {
  // nextOrder_ breaks ties between events due at the same time: Post(10, a) then Post(10, b) at
  // now 0 are both due at 10, and a runs first.
  events_.push_back({now_ + delayMs, nextOrder_++, std::move(action)});
}

void FakeToolkit::When(std::function<bool()> condition, std::function<void()> action) {
  reactions_.push_back({std::move(condition), std::move(action)});
}

// --- the loop ------------------------------------------------------------------------------------

bool FakeToolkit::RunOneDue() {
  // Input first: like the system's WM_TIMER, a timer only fires when nothing else is queued.
  auto event = std::min_element(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  // Only the earliest event is considered, and only once its time has come; the action is moved
  // out and erased before it runs, so an action that re-enters the loop cannot run it twice.
  if (event != events_.end() && event->due <= now_) {
    auto action = std::move(event->action);
    events_.erase(event);
    RunHandler(action);
    return true;
  }
  // Timers are tried in id order and at most one runs per call; its next due time is set before
  // the handler so a handler that re-enters the loop does not fire it again.
  for (auto& [id, state] : timers_) {
    if (state.enabled && state.due <= now_) {
      state.due = now_ + state.interval;
      auto onTimer = state.onTimer;  // the handler may destroy its own timer
      RunHandler(onTimer);
      return true;
    }
  }
  return false;
}

// Disabled timers are ignored, so a loop with only disabled timers has nothing to wait for.
uint64_t FakeToolkit::NextDue() const {
  uint64_t next = UINT64_MAX;
  for (const Event& event : events_) next = std::min(next, event.due);
  for (const auto& [id, state] : timers_) {
    if (state.enabled) next = std::min(next, state.due);
  }
  return next;
}

// Each reaction is one-shot: it is erased before its action runs, so an action that runs the loop
// again cannot trigger itself.
void FakeToolkit::RunReactions() {
  for (size_t i = 0; i < reactions_.size();) {
    if (reactions_[i].condition()) {
      auto action = std::move(reactions_[i].action);
      reactions_.erase(reactions_.begin() + static_cast<std::ptrdiff_t>(i));
      RunHandler(action);
      i = 0;  // the action may have made another condition true
    } else {
      ++i;
    }
  }
}

// Handles everything already due without moving the clock, rechecking the reactions after each
// handled item.
void FakeToolkit::ProcessMessages() {
  RunReactions();
  while (RunOneDue()) RunReactions();
}

// Handles exactly one item, waiting for it: when nothing is due the clock jumps to the next due
// time, and when nothing could ever become due the call throws instead of hanging.
void FakeToolkit::HandleMessage() {
  RunReactions();
  if (RunOneDue()) return;
  const uint64_t next = NextDue();
  if (next == UINT64_MAX) throw std::logic_error("the fake message loop would wait forever");
  now_ = std::max(now_, next);
  RunOneDue();
}

// Jumps the clock from one due time to the next and finally to time. With now 0 and a 100 ms timer
// enabled, RunUntil(250) fires it at 100 and 200, sees 300 beyond 250 and leaves the clock at 250.
// When stop holds, the clock stays where it is.
void FakeToolkit::RunUntil(uint64_t time, const std::function<bool()>& stop) {
  for (;;) {
    RunReactions();
    if (stop && stop()) return;
    if (RunOneDue()) continue;
    const uint64_t next = NextDue();
    if (next > time) break;
    now_ = std::max(now_, next);
  }
  now_ = std::max(now_, time);
}

void FakeToolkit::RunFor(uint64_t ms, const std::function<bool()>& stop) { RunUntil(now_ + ms, stop); }

// Ids start at 1 and are never reused; the map runs the hooks in the order they were added.
int FakeToolkit::AddMessageHook(MessageHook hook) {
  hooks_[nextHookId_] = std::move(hook);
  return nextHookId_++;
}

void FakeToolkit::RemoveMessageHook(int id) { hooks_.erase(id); }

// The first hook that returns true consumes the message and the later hooks do not see it.
bool FakeToolkit::Hooked(uint32_t message, Control* target) {
  QueuedMessage queued;
  queued.id = message;
  queued.target = target;
  // A copy: a hook may remove itself.
  auto hooks = hooks_;
  for (auto& [id, hook] : hooks) {
    if (hook(queued)) return true;
  }
  return false;
}

// A new timer starts disabled; its due time is set only when SetEnabled(true) is called.
std::unique_ptr<Timer> FakeToolkit::CreateTimer(uint32_t intervalMs,
                                                std::function<void()> onTimer) {
  const int id = nextTimerId_++;
  timers_[id] = TimerState{intervalMs, false, 0, std::move(onTimer)};
  return std::make_unique<FakeTimer>(*this, id);
}

// Hidden forms are skipped even when activated later; among visible forms the highest activation
// stamp wins.
FakeWidget* FakeToolkit::ActiveForm() {
  FakeWidget* active = nullptr;
  if (!active_) return nullptr;
  for (const auto& widget : widgets_) {
    if (widget->kind == ControlKind::Form && widget->visible &&
        (active == nullptr || widget->activated > active->activated)) {
      active = widget.get();
    }
  }
  return active;
}

// The request and its owner are recorded before the box's loop runs, so a timer firing inside the
// box already sees it in boxes. openBoxes_ counts nested boxes and blocks user input meanwhile.
int FakeToolkit::ShowBox(const MessageBoxRequest& request) {
  boxes.push_back(request);
  FakeWidget* owner = ActiveForm();
  boxOwners.push_back(owner != nullptr ? owner->name : std::string());
  // The box's own loop: timers fire and posted work runs until the answer comes.
  ++openBoxes_;
  RunUntil(now_ + boxOpenMs);
  const int answer = answerBox(request);
  --openBoxes_;
  return answer;
}

bool FakeToolkit::AskYesNo(const std::string& caption, const std::string& text) {
  // Any answer but 0, including -1 for a box closed without a button, counts as No.
  return ShowBox({caption, text, BoxIcon::None, {"&Yes", "&No"}}) == 0;
}

// --- controls ------------------------------------------------------------------------------------

FakeWidget& FakeToolkit::WidgetOf(Control& control) {
  // A control whose peer DestroyControl cleared, or that was never created.
  if (control.peer() == nullptr) throw std::logic_error("control " + control.name() + " is gone");
  return *static_cast<FakeWidget*>(control.peer());
}

// Searches in creation order, so with duplicate names the oldest live widget wins.
FakeWidget* FakeToolkit::Find(const std::string& name) {
  for (const auto& widget : widgets_) {
    if (widget->name == name) return widget.get();
  }
  return nullptr;
}

FakeWidget& FakeToolkit::Widget(const std::string& name) {
  FakeWidget* widget = Find(name);
  if (widget == nullptr) throw std::out_of_range("no control named " + name);
  return *widget;
}

// A single-border form of 300x200 outer has a frame of 3: client 294 by 200 - 6 - 19 = 175; tiny
// forms clamp to 0.
Size FakeToolkit::ClientOf(const FakeWidget& form) const {
  const int frame = form.border == BorderStyle::Single ? kSingleFrame : kSizeableFrame;
  return {std::max(0, form.bounds.width - 2 * frame),
          std::max(0, form.bounds.height - 2 * frame - kCaptionHeight)};
}

// The form object is told both its outer bounds and the client size the frame leaves.
void FakeToolkit::PlaceForm(FakeWidget& form, const Rect& outer) {
  form.bounds = outer;
  form.client = ClientOf(form);
  static_cast<Form*>(form.control)->SystemResized(form.bounds, form.client);
}

// The parent must already be realised, or WidgetOf throws. The list leaves out Id and Picture, so
// those reach the widget only when applied later.
void FakeToolkit::CreateControl(Control& control) {
  auto widget = std::make_unique<FakeWidget>();
  widget->kind = control.kind();
  widget->name = control.name();
  widget->control = &control;
  widget->parent = control.parent() != nullptr ? &WidgetOf(*control.parent()) : nullptr;
  // nextZ_ is shared by z-order and activation stamps, so every stamp is newer than all before it.
  widget->zOrder = nextZ_++;
  if (const auto* label = dynamic_cast<const Label*>(&control)) widget->wordWrap = label->wordWrap();
  control.SetPeer(widget.get());
  widgets_.push_back(std::move(widget));
  for (Property property :
       {Property::Bounds, Property::Visible, Property::Enabled, Property::Text, Property::Font,
        Property::TabOrder, Property::Color, Property::Bevel, Property::Border, Property::MinSize,
        Property::StayOnTop, Property::WindowState, Property::Range, Property::Position}) {
    ApplyProperty(control, property);
  }
  // The histories hold what the control showed once it existed.
  FakeWidget& created = WidgetOf(control);
  // Creating applied Text and Position once, which pushed entries; clearing them makes the
  // histories start with later changes.
  created.textHistory.clear();
  created.positionHistory.clear();
}

void FakeToolkit::ApplyProperty(Control& control, Property property) {
  FakeWidget& widget = WidgetOf(control);
  const bool form = control.kind() == ControlKind::Form;
  switch (property) {
    case Property::Bounds:
      // Forms go through PlaceForm so the client size accounts for the frame; other controls'
      // client is their full size.
      if (form) {
        PlaceForm(widget, control.bounds());
      } else {
        widget.bounds = control.bounds();
        widget.client = {widget.bounds.width, widget.bounds.height};
      }
      break;
    case Property::Visible:
      widget.visible = control.visible();
      // Each application of Visible on a shown form reactivates the application and restamps the
      // form, even if it was visible already.
      if (form && widget.visible) {
        active_ = true;  // a window that is shown becomes the active one
        widget.activated = nextZ_++;
        if (!widget.everShown && static_cast<Form&>(control).centred()) {
          Rect centred = widget.bounds;
          // A 400 wide form is placed at left (1024 - 400) / 2 = 312; centring happens only on the
          // first show.
          centred.left = (kScreen.width - centred.width) / 2;
          centred.top = (kScreen.height - centred.height) / 2;
          PlaceForm(widget, centred);
        }
        widget.everShown = true;
      }
      break;
    case Property::Enabled:
      widget.enabled = control.enabled();
      break;
    case Property::Text:
      widget.text = control.text();
      widget.textHistory.push_back(widget.text);
      break;
    case Property::Font:
      widget.font = control.font();
      break;
    case Property::TabOrder:
      widget.tabOrder = control.tabOrder();
      break;
    case Property::Color:
      widget.color = control.color();
      break;
    case Property::Bevel:
      if (control.kind() == ControlKind::Panel) widget.bevel = static_cast<Panel&>(control).bevel();
      break;
    case Property::Border:
      if (form) {
        widget.border = static_cast<Form&>(control).border();
        PlaceForm(widget, widget.bounds);  // the frame changes, the outer size stays
      }
      break;
    case Property::MinSize:
      if (form) widget.minSize = static_cast<Form&>(control).minSize();
      break;
    case Property::StayOnTop:
      if (form) widget.stayOnTop = static_cast<Form&>(control).stayOnTop();
      break;
    case Property::WindowState:
      if (form) widget.windowState = static_cast<Form&>(control).windowState();
      break;
    case Property::Range:
      if (control.kind() == ControlKind::ProgressBar) {
        auto& bar = static_cast<ProgressBar&>(control);
        widget.rangeMin = bar.min();
        widget.rangeMax = bar.max();
      }
      break;
    case Property::Position:
      if (control.kind() == ControlKind::ProgressBar) {
        widget.position = static_cast<ProgressBar&>(control).position();
        widget.positionHistory.push_back(widget.position);
      }
      break;
    case Property::Id:
      widget.id = control.id();
      break;
    case Property::Picture:
      // If pictureLoader throws, the widget keeps an empty picture, since it was cleared before
      // loading.
      if (control.kind() == ControlKind::Picture) {
        const std::string& path = static_cast<PictureBox&>(control).picturePath();
        widget.picture.clear();
        if (!path.empty()) {
          if (pictureLoader) pictureLoader(path);
          widget.picture = path;
        }
      }
      break;
  }
}

// BringToFront restamps zOrder from the shared counter, putting the control in front of its
// siblings.
void FakeToolkit::PerformAction(Control& control, Action action) {
  FakeWidget& widget = WidgetOf(control);
  switch (action) {
    case Action::Focus:
      focused_ = widget.name;
      break;
    case Action::Repaint:
      ++widget.repaints;
      break;
    case Action::BringToFront:
      widget.zOrder = nextZ_++;
      break;
  }
}

// Descendants are gathered breadth-first: doomed grows while it is walked, so grandchildren are
// found too. Their peers are nulled, so later use of those controls throws, and the focus is
// dropped when it was on one of them.
void FakeToolkit::DestroyControl(Control& control) {
  FakeWidget* gone = &WidgetOf(control);
  // Like a window, a widget takes its children with it.
  std::vector<FakeWidget*> doomed = {gone};
  for (size_t i = 0; i < doomed.size(); ++i) {
    for (const auto& widget : widgets_) {
      if (widget->parent == doomed[i]) doomed.push_back(widget.get());
    }
  }
  for (FakeWidget* widget : doomed) {
    widget->control->SetPeer(nullptr);
    if (focused_ == widget->name) focused_.clear();
  }
  std::erase_if(widgets_, [&](const auto& widget) {
    return std::find(doomed.begin(), doomed.end(), widget.get()) != doomed.end();
  });
}

// Compares the caption exactly, and returns the first such form in creation order.
FakeWidget* FakeToolkit::FindForm(const std::string& caption) {
  for (const auto& widget : widgets_) {
    if (widget->kind == ControlKind::Form && widget->text == caption) return widget.get();
  }
  return nullptr;
}

// Only the first button with that id is considered; if it lies outside form or is disabled,
// nothing is clicked. No hooks are consulted and open boxes do not matter.
void FakeToolkit::ClickChild(FakeWidget* form, int id) {
  for (const auto& widget : widgets_) {
    if (widget->id != id || widget->kind != ControlKind::Button) continue;
    const FakeWidget* ancestor = widget->parent;
    while (ancestor != nullptr && ancestor != form) ancestor = ancestor->parent;
    if (ancestor == form && widget->enabled) widget->control->Click();
    return;
  }
}

// --- the user's hand -----------------------------------------------------------------------------

bool FakeToolkit::Click(const std::string& name) {
  // Both press and release are offered to the hooks even when the press was consumed; either being
  // consumed cancels the click. Showing requires every ancestor to be visible.
  FakeWidget& widget = Widget(name);
  if (openBoxes_ > 0) return false;  // a modal box keeps the window from taking input
  Control* target = widget.control;
  const bool down = Hooked(kLeftButtonDown, target);
  const bool up = Hooked(kLeftButtonUp, target);
  if (down || up || !widget.Showing() || !widget.enabled) return false;
  if (widget.kind == ControlKind::Button) focused_ = name;
  target->Click();
  return true;
}

void FakeToolkit::RightClick(const std::string& name) {
  FakeWidget& widget = Widget(name);
  if (openBoxes_ > 0) return;
  // As the system does: the release opens the context menu of a control that got the press.
  const bool pressed = !Hooked(kRightButtonDown, widget.control) && widget.Showing();
  if (pressed) ++widget.rightPresses;
  const bool released = !Hooked(kRightButtonUp, widget.control);
  if (pressed && released && widget.kind == ControlKind::Memo) ++widget.contextMenus;
}

// Each side is clamped to the minimum on its own: minSize 300x200 with a request of 250x400 gives
// 300x400; the position is kept.
void FakeToolkit::UserResize(const std::string& name, int width, int height) {
  FakeWidget& widget = Widget(name);
  if (widget.kind != ControlKind::Form) throw std::logic_error(name + " is not a form");
  if (openBoxes_ > 0 || widget.border != BorderStyle::Sizeable || !widget.visible) return;
  Rect outer = widget.bounds;
  outer.width = std::max(width, widget.minSize.width);
  outer.height = std::max(height, widget.minSize.height);
  PlaceForm(widget, outer);
}

// Only asks the form to close; whether it does is up to the form.
void FakeToolkit::PressCloseBox(const std::string& name) {
  FakeWidget& widget = Widget(name);
  if (widget.kind != ControlKind::Form) throw std::logic_error(name + " is not a form");
  if (openBoxes_ > 0 || !widget.visible) return;
  static_cast<Form*>(widget.control)->CloseRequested();
}

}  // namespace ssi::fake
