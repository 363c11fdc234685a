/*
 * Holds static tables describing the installer window for the generic control-table code: one form
 * record and eleven control records. Controls without a parent sit on the form, and each child's
 * parent appears earlier in the list than the child. The Cancel and Close buttons share the same
 * bounds and Close starts hidden, so showing one in place of the other needs no move. The Install
 * button ends at 262, six pixels left of that shared place at 268.
 */
#include "res/installer_layout.h"

namespace ssi::res {

namespace {
// Named combinations of the anchor flags, joined with bitwise or, so each entry states its set in
// one name.
constexpr Anchors kLeftTop = anchor::kLeft | anchor::kTop;
// Used by the content panel and the progress bar.
constexpr Anchors kLeftTopRight = anchor::kLeft | anchor::kTop | anchor::kRight;
// Used by the three buttons.
constexpr Anchors kRightTop = anchor::kRight | anchor::kTop;
// Used only by the movie panel.
constexpr Anchors kAllSides = anchor::kLeft | anchor::kTop | anchor::kRight | anchor::kBottom;
}  // namespace

// The caption starts empty and the background uses the button-face color; the window stays above
// other windows and has a sizeable border.
const FormSpec kInstallerForm = {
    .name = "InstallerForm",
    .outerSize = {360, 347},
    .caption = "",
    .color = kColorButtonFace,
    .stayOnTop = true,
    .border = BorderStyle::Sizeable,
    .font = {"MS Sans Serif", 1, 8},
};

// Anchors "none" are placed only by FormResize. The movie panel fills the content panel inside
// its one-pixel bevel and lies above the picture.
const std::array<ControlSpec, 11> kInstallerControls = {{
    {.kind = ControlKind::Memo,
     .name = "licenseScrollBox",
     .bounds = {0, 153, 350, 105},
     .anchors = anchor::kNone,
     .tabOrder = 0,
     .minHeight = 103,
     .color = kColorWindow},
    {.kind = ControlKind::Panel,
     .name = "contentPanel",
     .bounds = {0, -1, 352, 152},
     .anchors = kLeftTopRight,
     .tabOrder = 1,
     .bevel = Bevel::Lowered},
    {.kind = ControlKind::Picture,
     .name = "bmpPanel",
     .parent = "contentPanel",
     .bounds = {1, 1, 350, 150},
     .anchors = kLeftTop},
    {.kind = ControlKind::Panel,
     .name = "moviePanel1",
     .parent = "contentPanel",
     .bounds = {1, 1, 350, 150},
     .anchors = kAllSides,
     .tabOrder = 0,
     .bevel = Bevel::None,
     .color = 0x00FFFFFF},
    {.kind = ControlKind::Panel,
     .name = "buttonPanel",
     .bounds = {0, 256, 350, 63},
     .anchors = anchor::kNone,
     .tabOrder = 2,
     .bevel = Bevel::None},
    {.kind = ControlKind::Label,
     .name = "labFile",
     .parent = "buttonPanel",
     .bounds = {-1, 2, 190, 18},
     .anchors = kLeftTop,
     .visible = false},
    {.kind = ControlKind::Label,
     .name = "labCopying",
     .parent = "buttonPanel",
     .bounds = {1, 3, 419, 13},
     .anchors = kLeftTop,
     .visible = false},
    {.kind = ControlKind::ProgressBar,
     .name = "progressBar",
     .parent = "buttonPanel",
     .bounds = {1, 20, 347, 11},
     .anchors = kLeftTopRight,
     .tabOrder = 0,
     .progressMax = 100,
     .progressStep = 1},
    {.kind = ControlKind::Button,
     .name = "installBtn",
     .parent = "buttonPanel",
     .bounds = {182, 36, 80, 25},
     .anchors = kRightTop,
     .tabOrder = 1,
     .text = "&Install"},
    {.kind = ControlKind::Button,
     .name = "doneBtn",
     .parent = "buttonPanel",
     .bounds = {268, 36, 80, 25},
     .anchors = kRightTop,
     .tabOrder = 2,
     .visible = false,
     .text = "Close"},
    {.kind = ControlKind::Button,
     .name = "cancelBtn",
     .parent = "buttonPanel",
     .bounds = {268, 36, 80, 25},
     .anchors = kRightTop,
     .tabOrder = 3,
     .text = "Cancel"},
}};

}  // namespace ssi::res
