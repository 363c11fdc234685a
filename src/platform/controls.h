// The controls of the window toolkit: plain objects of the logic that hold their properties and
// handlers. A backend realises each one through the toolkit's small host interface (create,
// apply one property, perform one action, destroy) and reports the system's events back by
// control. Anchoring and size constraints are worked out here, the same for every backend.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ssi {

class Toolkit;

enum class ControlKind { Form, Panel, Picture, Memo, Label, Button, ProgressBar };

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The edges of the parent a control keeps its distance to when the parent is resized.
using Anchors = uint8_t;
namespace anchor {
constexpr Anchors kLeft = 1;
constexpr Anchors kTop = 2;
constexpr Anchors kRight = 4;
constexpr Anchors kBottom = 8;
constexpr Anchors kNone = 0;
}  // namespace anchor

struct FontSpec {
  std::string name;  // CP932
  int charset = 0;
  int points = 0;
  bool operator==(const FontSpec&) const = default;
};
constexpr int kShiftJisCharset = 128;

// Colours are 0x00BBGGRR; the system colours are looked up by the backend.
using Color = uint32_t;
constexpr Color kColorButtonFace = 0xFF000001;
constexpr Color kColorWindow = 0xFF000002;
constexpr bool IsSystemColor(Color color) { return (color & 0xFF000000) != 0; }

enum class Bevel : uint8_t { None, Lowered };
enum class BorderStyle : uint8_t { Single, Sizeable };
enum class WindowState : uint8_t { Normal, Minimized };

// What changed on a control, for the backend to apply.
enum class Property : uint8_t {
  Bounds,
  Visible,
  Enabled,
  Text,
  Font,
  TabOrder,
  Color,
  Bevel,
  Border,
  MinSize,
  StayOnTop,
  WindowState,
  Range,
  Position,
  Picture,
  Id,
};

enum class Action : uint8_t { Focus, Repaint, BringToFront };

class Control {
 public:
  Control(Toolkit& toolkit, ControlKind kind, std::string name, Control* parent);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  Control* parent() const { return parent_; }
  const std::vector<Control*>& children() const { return children_; }
  Toolkit& toolkit() const { return toolkit_; }

  // Position and size in pixels: a form's outer rectangle on the screen, any other control's
  // rectangle in its parent's client area.
  const Rect& bounds() const { return bounds_; }
  void SetBounds(const Rect& bounds);
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  // The area children are placed in: a form's client area, else the whole control.
  virtual Size ClientSize() const { return {bounds_.width, bounds_.height}; }

  Anchors anchors() const { return anchors_; }
  void SetAnchors(Anchors anchors);
  // Height below which SetBounds does not go (0: none).
  int minHeight() const { return minHeight_; }
  void SetMinHeight(int height);

  bool visible() const { return visible_; }
  void SetVisible(bool visible);
  // Visible itself and every parent up to the form.
  bool Showing() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Caption of a form, panel, label or button; contents of a memo.
  const std::string& text() const { return text_; }
  void SetText(const std::string& text);
  // A control uses its parent's font until it gets one of its own.
  const FontSpec& font() const;
  void SetFont(const FontSpec& font);
  int tabOrder() const { return tabOrder_; }
  void SetTabOrder(int order);
  Color color() const { return color_; }
  void SetColor(Color color);

  void SetFocus();
  void Repaint();
  void BringToFront();

  // A number that tells the control from its siblings to tools that look at the windows from
  // outside (test probes, accessibility); 0 when none was given.
  int id() const { return id_; }
  void SetId(int id);

  // The backend's handle for this control.
  void* peer() const { return peer_; }
  void SetPeer(void* peer) { peer_ = peer; }

  // Handlers. A failure inside one is shown in the toolkit's failure box and goes no further.
  void OnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
  // The backend reports a click; runs the handler when the control is enabled and showing.
  void Click();

 protected:
  void Apply(Property property);
  // Runs handler, turning a failure into the failure box.
  void RunHandler(const std::function<void()>& handler);
  // Keeps the children's anchored distances after this control's client size changed.
  void ReanchorChildren(Size oldClient);

 private:
  friend class Form;
  void RememberAnchorBase();
  void PlaceAnchored(Size parentClient);
  void FontChanged();

  Toolkit& toolkit_;
  ControlKind kind_;
  std::string name_;
  Control* parent_;
  std::vector<Control*> children_;
  Rect bounds_;
  Anchors anchors_ = anchor::kLeft | anchor::kTop;
  // The bounds and parent client size the anchors are measured from.
  Rect anchorBounds_;
  Size anchorParent_;
  int minHeight_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  FontSpec font_;
  bool ownFont_ = false;
  int tabOrder_ = -1;
  Color color_ = kColorButtonFace;
  int id_ = 0;
  void* peer_ = nullptr;
  std::function<void()> onClick_;
};

class Form : public Control {
 public:
  Form(Toolkit& toolkit, std::string name);
  ~Form() override;

  Size ClientSize() const override { return client_; }
  BorderStyle border() const { return border_; }
  void SetBorder(BorderStyle border);
  // Smallest outer size the user or the program can give the window (0: none).
  Size minSize() const { return minSize_; }
  void SetMinSize(Size size);
  bool stayOnTop() const { return stayOnTop_; }
  void SetStayOnTop(bool stayOnTop);
  WindowState windowState() const { return windowState_; }
  void SetWindowState(WindowState state);
  // Centred on the screen when first shown.
  bool centred() const { return centred_; }
  void SetCentred(bool centred) { centred_ = centred; }

  void Show() { SetVisible(true); }
  // Asks the close-query handler; when it allows, runs the close handler and hides the form.
  void Close();

  void OnResize(std::function<void()> handler) { onResize_ = std::move(handler); }
  void OnShow(std::function<void()> handler) { onShow_ = std::move(handler); }
  void OnCloseQuery(std::function<bool()> handler) { onCloseQuery_ = std::move(handler); }
  void OnClose(std::function<void()> handler) { onClose_ = std::move(handler); }

  // Backend reports. The system placed or sized the window (also after SetBounds).
  void SystemResized(const Rect& outer, Size client);
  // The user asked to close the window (close box, system menu, Alt+F4).
  void CloseRequested();
  void Shown();

 private:
  friend class Control;
  Size ClampToMinimum(Size size) const;

  Size client_;
  BorderStyle border_ = BorderStyle::Sizeable;
  Size minSize_;
  bool stayOnTop_ = false;
  WindowState windowState_ = WindowState::Normal;
  bool centred_ = false;
  std::function<void()> onResize_;
  std::function<void()> onShow_;
  std::function<bool()> onCloseQuery_;
  std::function<void()> onClose_;
};

class Panel : public Control {
 public:
  Panel(Control& parent, std::string name);
  Bevel bevel() const { return bevel_; }
  void SetBevel(Bevel bevel);

 private:
  Bevel bevel_ = Bevel::Lowered;
};

// A picture stretched to fill the control, proportions not kept.
class PictureBox : public Control {
 public:
  PictureBox(Control& parent, std::string name);
  // Loads a BMP or JPEG file (by its extension); throws when it cannot, leaving the control empty.
  void LoadPicture(const std::string& path);
  const std::string& picturePath() const { return picturePath_; }

 private:
  std::string picturePath_;
};

// A read-only multi-line text box with a vertical scroll bar.
class Memo : public Control {
 public:
  Memo(Control& parent, std::string name);
};

// Text of fixed size: one line cut at the control's edge, or lines broken between words.
class Label : public Control {
 public:
  Label(Control& parent, std::string name, bool wordWrap = false);
  bool wordWrap() const { return wordWrap_; }

 private:
  bool wordWrap_;
};

class Button : public Control {
 public:
  Button(Control& parent, std::string name);
};

class ProgressBar : public Control {
 public:
  ProgressBar(Control& parent, std::string name);
  int min() const { return min_; }
  int max() const { return max_; }
  int step() const { return step_; }
  int position() const { return position_; }
  void SetRange(int min, int max);
  void SetStep(int step) { step_ = step; }
  void SetPosition(int position);
  // Advances by one step.
  void StepIt() { SetPosition(position_ + step_); }

 private:
  int min_ = 0;
  int max_ = 100;
  int step_ = 10;
  int position_ = 0;
};

}  // namespace ssi
