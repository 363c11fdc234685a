// Making the installed screen saver the active one, and closing or opening the system's Display
// Properties around the installation.
#pragma once

#include <cstdint>

#include "core/installer_context.h"

namespace ssi {

// Records WindowsFolder + the module's name, in its short form, in system.ini and switches screen
// saving on. -16 when the module is not there, -26 when system.ini cannot be written, -25 when
// the system refuses to switch.
int32_t ActivateScreenSaver(InstallerContext& ctx);
// Cancels an open Display Properties dialog, so that it does not apply its old choice later.
void CloseDisplayProperties(InstallerContext& ctx);
// Opens the Display Properties when the package asks for it, and gives the dialog a moment.
void OpenDisplayProperties(InstallerContext& ctx);

}  // namespace ssi
