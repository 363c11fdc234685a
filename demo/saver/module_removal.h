// Removing the module file itself once it has stopped running. A running program's file cannot
// be deleted, on Windows as under Wine, so the uninstalling module leaves a copy of itself in a
// fresh folder of %TEMP% and starts it through the command processor:
//
//   cmd /d /q /c start "" /wait <folder>\remove.scr /remove-module & rd /s /q <folder>
//
// The copy retries deleting the module until the uninstalling process has gone (at most a
// minute), and the command processor removes the copy's folder after the copy has ended. The
// module's path travels in an environment variable, so no name passes through the command
// processor's parsing. When the command processor cannot be started, the copy is started alone
// and leaves its own file to be removed at the next restart.
#pragma once

#include <string>

#include "saver_install.h"

namespace ssi::demosaver {

// The environment variable that names the module to remove, for the copy.
inline constexpr const wchar_t* kRemoveModuleVariable = L"SSI_DEMOSAVER_REMOVE_MODULE";
// The copy's folders in %TEMP% start with this.
inline constexpr std::wstring_view kHelperFolderPrefix = L"ssdsaver-";

// Starts the removal of the installed module; call it last, just before the process ends.
// False when nothing could be started; the module is then marked for removal at the next
// restart where the system allows it.
bool StartModuleRemoval(const SaverInstall& install);

// The copy's work (`alone` when no command processor removes its folder). Returns the process
// exit status: 0 removed, 2 the variable does not name an installed module, 3 the module stayed.
int RunModuleRemoval(bool alone);

}  // namespace ssi::demosaver
