#include "res/flash_prompt_layout.h"

namespace ssi::res {

// The texts and the font are set by the prompt's creation handler.
const FormSpec kFlashPromptForm = {
    .name = "TtvrMessageBox",
    .outerSize = {425, 112},
    .stayOnTop = true,
    .border = BorderStyle::Single,
    .font = {},
};

// The ids are the window identifiers that test probes find the controls by.
const std::array<ControlSpec, 3> kFlashPromptControls = {{
    {.kind = ControlKind::Label,
     .id = 1101,
     .name = "messageLabel",
     .bounds = {16, 15, 387, 33},
     .wordWrap = true},
    {.kind = ControlKind::Button,
     .id = 1102,
     .name = "continueBtn",
     .bounds = {120, 53, 73, 22},
     .tabOrder = 0},
    {.kind = ControlKind::Button,
     .id = 1103,
     .name = "cancelBtn",
     .bounds = {208, 53, 73, 22},
     .tabOrder = 1},
}};

}  // namespace ssi::res
