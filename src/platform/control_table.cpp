/*
 * Turns a layout table into live controls under a form and applies a form's own settings from its
 * spec. ControlSet builds the controls in table order, looking each parent up by name among the
 * controls it already made, so a parent row must come before its children's rows. It owns every
 * control in one vector and finds them again by name, throwing std::logic_error for an unknown
 * name, a form row in the table, or a typed lookup of the wrong kind.
 */
#include "platform/control_table.h"

namespace ssi {

namespace {

// Picks the concrete class from spec.kind and sets only the fields that kind uses. A memo ignores
// spec.color because its constructor already sets the window colour. A Form row reaches the throw,
// since the form itself is passed in, not made from a row.
std::unique_ptr<Control> MakeControl(const ControlSpec& spec, Control& parent) {
  const std::string name(spec.name);
  switch (spec.kind) {
    case ControlKind::Panel: {
      auto panel = std::make_unique<Panel>(parent, name);
      panel->SetBevel(spec.bevel);
      panel->SetColor(spec.color);
      return panel;
    }
    case ControlKind::Picture:
      return std::make_unique<PictureBox>(parent, name);
    case ControlKind::Memo:
      return std::make_unique<Memo>(parent, name);
    case ControlKind::Label:
      return std::make_unique<Label>(parent, name, spec.wordWrap);
    case ControlKind::Button:
      return std::make_unique<Button>(parent, name);
    case ControlKind::ProgressBar: {
      auto bar = std::make_unique<ProgressBar>(parent, name);
      bar->SetRange(0, spec.progressMax);
      bar->SetStep(spec.progressStep);
      return bar;
    }
    case ControlKind::Form:
      break;
  }
  throw std::logic_error("a layout table cannot hold a form: " + name);
}

}  // namespace

ControlSet::ControlSet(Form& form, std::span<const ControlSpec> table) : form_(form) {
  for (const ControlSpec& spec : table) {
    // An empty parent name means the form. Any other name must belong to a row already built, or
    // Get throws before the control exists.
    Control& parent = spec.parent.empty() ? form_ : Get(spec.parent);
    std::unique_ptr<Control> control = MakeControl(spec, parent);
    control->SetId(spec.id);
    control->SetBounds(spec.bounds);
    control->SetAnchors(spec.anchors);
    control->SetMinHeight(spec.minHeight);
    // An empty text and a tabOrder of -1 leave the control's defaults alone, so they are never
    // sent to the backend.
    if (!spec.text.empty()) control->SetText(std::string(spec.text));
    if (spec.tabOrder >= 0) control->SetTabOrder(spec.tabOrder);
    control->SetVisible(spec.visible);
    controls_.push_back(std::move(control));
  }
}

// Popping from the back destroys later rows first, so children go before the parents they were
// built under.
ControlSet::~ControlSet() {
  // Children before their parents, as windows go.
  while (!controls_.empty()) controls_.pop_back();
}

// A linear scan in table order: with a duplicate name, the first control built wins.
Control& ControlSet::Get(std::string_view name) const {
  for (const auto& control : controls_) {
    if (control->name() == name) return *control;
  }
  throw std::logic_error("no control named " + std::string(name));
}

void ApplyFormSpec(Form& form, const FormSpec& spec) {
  form.SetText(std::string(spec.caption));
  form.SetColor(spec.color);
  form.SetFont(spec.font);
  form.SetBorder(spec.border);
  form.SetStayOnTop(spec.stayOnTop);
  // Keeps the form's current left and top and sets only the outer size; SetBounds still raises it
  // to the form's minimum size.
  form.SetBounds(
      {form.bounds().left, form.bounds().top, spec.outerSize.width, spec.outerSize.height});
}

}  // namespace ssi
