// The layout of the installer window: its settings and its controls, as laid out before the
// window's creation handler and start-up change them.
#pragma once

#include <array>

#include "platform/control_table.h"

namespace ssi::res {

extern const FormSpec kInstallerForm;
extern const std::array<ControlSpec, 11> kInstallerControls;

}  // namespace ssi::res
