// Controls: properties, anchoring, size constraints and handler dispatch, the same on every
// backend.
#include "platform/controls.h"

#include <algorithm>

#include "platform/toolkit.h"

namespace ssi {

// Joins the parent's child list and records the anchor base. The backend window is created later,
// by each derived constructor, once the whole object is built.
Control::Control(Toolkit& toolkit, ControlKind kind, std::string name, Control* parent)
    : toolkit_(toolkit), kind_(kind), name_(std::move(name)), parent_(parent) {
  if (parent_ != nullptr) parent_->children_.push_back(this);
  RememberAnchorBase();
}

// Clears each child's parent pointer and removes itself from its parent's list, so neither side
// keeps a pointer to a destroyed control.
Control::~Control() {
  for (Control* child : children_) child->parent_ = nullptr;
  if (parent_ != nullptr) std::erase(parent_->children_, this);
  // Only the handle is read by the backend here: the derived parts are already gone.
  if (peer_ != nullptr) toolkit_.DestroyControl(*this);
}

void Control::Apply(Property property) {
  if (peer_ != nullptr) toolkit_.ApplyProperty(*this, property);
}

// The minimum height is applied first, then a form's minimum size. For example, minHeight 20 with
// a requested height of 12 gives 20.
void Control::SetBounds(const Rect& requested) {
  Rect bounds = requested;
  bounds.height = std::max(bounds.height, minHeight_);
  if (kind_ == ControlKind::Form) {
    Size size = static_cast<Form*>(this)->ClampToMinimum({bounds.width, bounds.height});
    bounds.width = size.width;
    bounds.height = size.height;
  }
  // Even when nothing moves, the anchor base is reset, so later parent resizes are measured from
  // here.
  if (bounds == bounds_) {
    RememberAnchorBase();
    return;
  }
  // The old client size is taken before bounds_ changes, so children are shifted by the
  // difference.
  const Size oldClient = ClientSize();
  bounds_ = bounds;
  RememberAnchorBase();
  Apply(Property::Bounds);
  // A form learns its client size from the system, which reports it through SystemResized.
  if (kind_ != ControlKind::Form) ReanchorChildren(oldClient);
}

void Control::SetLeft(int left) { SetBounds({left, bounds_.top, bounds_.width, bounds_.height}); }
void Control::SetTop(int top) { SetBounds({bounds_.left, top, bounds_.width, bounds_.height}); }
void Control::SetWidth(int width) { SetBounds({bounds_.left, bounds_.top, width, bounds_.height}); }
void Control::SetHeight(int height) {
  SetBounds({bounds_.left, bounds_.top, bounds_.width, height});
}

void Control::SetAnchors(Anchors anchors) {
  anchors_ = anchors;
  RememberAnchorBase();
}

// Raising the minimum grows the control at once. Lowering it never shrinks the control.
void Control::SetMinHeight(int height) {
  minHeight_ = height;
  if (bounds_.height < height) SetHeight(height);
}

// The anchor base pairs the control's own bounds with its parent's client size at the same moment.
// PlaceAnchored adds the later growth of that client size to these bounds.
void Control::RememberAnchorBase() {
  anchorBounds_ = bounds_;
  anchorParent_ = parent_ != nullptr ? parent_->ClientSize() : Size{};
}

// Example: the base parent width is 400 and the parent is now 500, so dx is 100. Left and right
// anchors widen the control by 100. A right anchor alone moves left by 100. Neither anchor moves
// it by 50. Division truncates, so a dx of -3 gives -1.
void Control::PlaceAnchored(Size parentClient) {
  const int dx = parentClient.width - anchorParent_.width;
  const int dy = parentClient.height - anchorParent_.height;
  Rect placed = anchorBounds_;
  if (anchors_ & anchor::kRight) {
    if (anchors_ & anchor::kLeft) {
      placed.width += dx;
    } else {
      placed.left += dx;
    }
  } else if (!(anchors_ & anchor::kLeft)) {
    placed.left += dx / 2;  // anchored to neither edge: keeps its place in the middle
  }
  if (anchors_ & anchor::kBottom) {
    if (anchors_ & anchor::kTop) {
      placed.height += dy;
    } else {
      placed.top += dy;
    }
  } else if (!(anchors_ & anchor::kTop)) {
    placed.top += dy / 2;
  }
  // Width never goes below 0, and height never goes below minHeight or 0.
  placed.width = std::max(placed.width, 0);
  placed.height = std::max({placed.height, minHeight_, 0});
  // The anchor base is not reset here, so each later resize is still measured from the bounds the
  // program last set.
  if (placed == bounds_) return;
  const Size oldClient = ClientSize();
  bounds_ = placed;
  Apply(Property::Bounds);
  // Grandchildren follow through the same path when this control's size changed.
  ReanchorChildren(oldClient);
}

// A move that keeps the size leaves the children where they are.
void Control::ReanchorChildren(Size oldClient) {
  const Size client = ClientSize();
  if (client == oldClient) return;
  // A copy: a child's handler may not add or remove controls, but a backend might.
  const std::vector<Control*> children = children_;
  for (Control* child : children) child->PlaceAnchored(client);
}

// Only showing a form runs its OnShow handler. Hiding it runs nothing.
void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Apply(Property::Visible);
  if (visible && kind_ == ControlKind::Form) static_cast<Form*>(this)->Shown();
}

// Walks up the chain, so one hidden ancestor hides the whole subtree.
bool Control::Showing() const { return visible_ && (parent_ == nullptr || parent_->Showing()); }

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Apply(Property::Enabled);
}

void Control::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Apply(Property::Text);
}

// The font comes from the nearest ancestor, itself included, that set its own. A root without one
// returns its default font_.
const FontSpec& Control::font() const {
  return ownFont_ || parent_ == nullptr ? font_ : parent_->font();
}

void Control::SetFont(const FontSpec& font) {
  font_ = font;
  ownFont_ = true;
  FontChanged();
}

// Passes the change only to children still using the inherited font. A child with its own font
// stops the walk down that branch.
void Control::FontChanged() {
  Apply(Property::Font);
  // Children that use their parent's font follow it.
  for (Control* child : children_) {
    if (!child->ownFont_) child->FontChanged();
  }
}

void Control::SetTabOrder(int order) {
  tabOrder_ = order;
  Apply(Property::TabOrder);
}

void Control::SetColor(Color color) {
  color_ = color;
  Apply(Property::Color);
}

void Control::SetId(int id) {
  id_ = id;
  Apply(Property::Id);
}

void Control::SetFocus() {
  if (peer_ != nullptr) toolkit_.PerformAction(*this, Action::Focus);
}
void Control::Repaint() {
  if (peer_ != nullptr) toolkit_.PerformAction(*this, Action::Repaint);
}
void Control::BringToFront() {
  if (peer_ != nullptr) toolkit_.PerformAction(*this, Action::BringToFront);
}

void Control::RunHandler(const std::function<void()>& handler) { toolkit_.RunHandler(handler); }

// A click on a disabled control, or one under a hidden ancestor, runs no handler.
void Control::Click() {
  if (enabled_ && Showing()) RunHandler(onClick_);
}

// --- Form ----------------------------------------------------------------------------------------

Form::Form(Toolkit& toolkit, std::string name)
    : Control(toolkit, ControlKind::Form, std::move(name), nullptr) {
  // Forms start hidden; the program shows them when they are ready.
  visible_ = false;
  // The form starts hidden, so the backend creates it hidden.
  toolkit.CreateControl(*this);
}

Form::~Form() = default;

// Each dimension is raised to the minimum on its own. A minimum of 0 leaves sizes of 0 or more as
// they are.
Size Form::ClampToMinimum(Size size) const {
  return {std::max(size.width, minSize_.width), std::max(size.height, minSize_.height)};
}

void Form::SetBorder(BorderStyle border) {
  border_ = border;
  Apply(Property::Border);
}

// Only grows the window when its current size falls below the new minimum.
void Form::SetMinSize(Size size) {
  minSize_ = size;
  Apply(Property::MinSize);
  const Size clamped = ClampToMinimum({bounds().width, bounds().height});
  if (clamped != Size{bounds().width, bounds().height})
    SetBounds({bounds().left, bounds().top, clamped.width, clamped.height});
}

void Form::SetStayOnTop(bool stayOnTop) {
  stayOnTop_ = stayOnTop;
  Apply(Property::StayOnTop);
}

void Form::SetWindowState(WindowState state) {
  windowState_ = state;
  Apply(Property::WindowState);
}

// A close-query handler that returns false cancels the close. Without one, the form always closes.
void Form::Close() {
  if (onCloseQuery_ && !onCloseQuery_()) return;
  if (onClose_) onClose_();
  SetVisible(false);
}

// The backend's report is stored straight into bounds_, without SetBounds, so nothing is applied
// back to the system. Children are re-anchored and OnResize runs only when the outer rectangle or
// client size changed.
void Form::SystemResized(const Rect& outer, Size client) {
  const Size oldClient = client_;
  const bool changed = outer != bounds() || client != client_;
  bounds_ = outer;
  client_ = client;
  RememberAnchorBase();
  if (!changed) return;
  ReanchorChildren(oldClient);
  RunHandler(onResize_);
}

// The whole close sequence runs inside RunHandler, so a failure in either handler ends in the
// failure box.
void Form::CloseRequested() {
  RunHandler([this] { Close(); });
}

void Form::Shown() { RunHandler(onShow_); }

// --- Other controls ------------------------------------------------------------------------------

Panel::Panel(Control& parent, std::string name)
    : Control(parent.toolkit(), ControlKind::Panel, std::move(name), &parent) {
  parent.toolkit().CreateControl(*this);
}

void Panel::SetBevel(Bevel bevel) {
  bevel_ = bevel;
  Apply(Property::Bevel);
}

PictureBox::PictureBox(Control& parent, std::string name)
    : Control(parent.toolkit(), ControlKind::Picture, std::move(name), &parent) {
  parent.toolkit().CreateControl(*this);
}

// When the backend throws, the path is cleared and applied again, so the control is left empty
// before the failure is rethrown.
void PictureBox::LoadPicture(const std::string& path) {
  picturePath_ = path;
  try {
    Apply(Property::Picture);
  } catch (...) {
    picturePath_.clear();
    Apply(Property::Picture);
    throw;
  }
}

Memo::Memo(Control& parent, std::string name)
    : Control(parent.toolkit(), ControlKind::Memo, std::move(name), &parent) {
  // The colour is set while peer_ is still null, so Apply does nothing and the backend reads the
  // colour when it creates the control.
  SetColor(kColorWindow);
  parent.toolkit().CreateControl(*this);
}

Label::Label(Control& parent, std::string name, bool wordWrap)
    : Control(parent.toolkit(), ControlKind::Label, std::move(name), &parent), wordWrap_(wordWrap) {
  parent.toolkit().CreateControl(*this);
}

Button::Button(Control& parent, std::string name)
    : Control(parent.toolkit(), ControlKind::Button, std::move(name), &parent) {
  parent.toolkit().CreateControl(*this);
}

ProgressBar::ProgressBar(Control& parent, std::string name)
    : Control(parent.toolkit(), ControlKind::ProgressBar, std::move(name), &parent) {
  parent.toolkit().CreateControl(*this);
}

// The current position is clamped again into the new range.
void ProgressBar::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  Apply(Property::Range);
  SetPosition(position_);
}

void ProgressBar::SetPosition(int position) {
  // The upper bound is max(min, max), so an inverted range pins the position to min. Example:
  // range 0..100 turns 120 into 100, and min 10 with max 5 gives 10.
  const int clamped = std::clamp(position, min_, std::max(min_, max_));
  if (clamped == position_) return;
  position_ = clamped;
  Apply(Property::Position);
}

}  // namespace ssi
