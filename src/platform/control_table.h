// Window layouts as data: a form's settings and a table of its controls, turned into control
// objects in table order (a parent comes before its children; later controls lie above earlier
// ones).
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"

namespace ssi {

struct FormSpec {
  std::string_view name;
  Size outerSize;
  std::string_view caption = {};
  Color color = kColorButtonFace;
  bool stayOnTop = false;
  BorderStyle border = BorderStyle::Sizeable;
  FontSpec font;
};

struct ControlSpec {
  ControlKind kind;
  int id;  // unique in the window
  std::string_view name;
  std::string_view parent = {};  // empty: the form
  Rect bounds;
  Anchors anchors = anchor::kLeft | anchor::kTop;
  int tabOrder = -1;  // -1: not a tab stop of its own
  bool visible = true;
  std::string_view text = {};
  Bevel bevel = Bevel::None;  // panels
  int minHeight = 0;
  Color color = kColorButtonFace;  // panels; memos keep the window colour
  bool wordWrap = false;           // labels
  int progressMax = 100;           // progress bars
  int progressStep = 1;
};

// The controls made from a table, owned together, found by name.
class ControlSet {
 public:
  ControlSet(Form& form, std::span<const ControlSpec> table);
  ~ControlSet();
  ControlSet(const ControlSet&) = delete;
  ControlSet& operator=(const ControlSet&) = delete;

  Control& Get(std::string_view name) const;
  template <typename T>
  T& Get(std::string_view name) const {
    Control& control = Get(name);
    T* typed = dynamic_cast<T*>(&control);
    if (typed == nullptr) throw std::logic_error("control " + control.name() + " has another kind");
    return *typed;
  }

 private:
  Form& form_;
  std::vector<std::unique_ptr<Control>> controls_;
};

// Applies a form's settings from its spec.
void ApplyFormSpec(Form& form, const FormSpec& spec);

}  // namespace ssi
