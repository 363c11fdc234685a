// /u: removing an installed screen saver after the user agrees. Removed: the data folder with
// everything in it, the HKEY_LOCAL_MACHINE uninstall entry named after the package when its
// command names this module, system.ini's [boot] SCRNSAVE.EXE when it names this module, and at
// last the module file itself (module_removal.h). Nothing is removed for a module that does not
// lie in the Windows folder: a copy elsewhere (a build folder, a download) was not installed.
#pragma once

#include <string>
#include <vector>

#include "saver_install.h"

namespace ssi::demosaver {

// Exit statuses of /u.
enum UninstallStatus : int {
  kUninstalled = 0,
  kDeclined = 1,
  kNotInstalled = 2,
  kPartlyRemoved = 3,  // something stayed; the user was told what
};

int RunUninstall(const SaverInstall& install);

// The removals without any box; returns what could not be removed. Does not touch the module
// file.
std::vector<std::wstring> RemoveInstalledThings(const SaverInstall& install);

}  // namespace ssi::demosaver
