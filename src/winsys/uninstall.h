// The entry in the system's list of removable software: its command runs the installed module
// with "/u".
#pragma once

#include <cstdint>
#include <string>

#include "core/installer_context.h"

namespace ssi {

// Writes DisplayName and UninstallString under HKEY_LOCAL_MACHINE and removes the same key under
// HKEY_CURRENT_USER. An empty name is refused (-39), since the key would be the list itself; a
// failure to write returns the system's error number.
int32_t RegisterUninstall(InstallerContext& ctx, const std::string& name);
// Removes the HKEY_CURRENT_USER key for PackageName, and the HKEY_LOCAL_MACHINE entry when it is
// the one this installer writes for PackageName and its module is gone; nothing for an empty
// name.
void RemoveUninstall(InstallerContext& ctx);
// Whether the system is Windows 95, 98 or ME.
bool GetWindowsFamily(InstallerContext& ctx);
// The command the entry runs: the module in the WINDIR folder with "/u", its path in short form
// on Windows 95, 98 and ME when the system has one.
std::string UninstallCommand(InstallerContext& ctx, const std::string& name);

}  // namespace ssi
