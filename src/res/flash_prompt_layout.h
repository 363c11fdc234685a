// The layout of the Flash preparation prompt: the box that asks the user to close other programs
// while the old Flash control file is in use.
#pragma once

#include <array>

#include "platform/control_table.h"

namespace ssi::res {

extern const FormSpec kFlashPromptForm;
extern const std::array<ControlSpec, 3> kFlashPromptControls;

}  // namespace ssi::res
