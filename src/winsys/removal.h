// Removing files and whole folder trees, including read-only, hidden and system files.
#pragma once

#include <cstdint>
#include <string>

#include "core/installer_hooks.h"
#include "platform/platform.h"

namespace ssi {

// Deletes a file, clearing its attributes when the first attempt fails. 0 when no file is left at
// path, -32 when it stays, or an I/O error number. With report on, a failure is shown in the
// error box with the system's text.
int32_t ForceDeleteFile(Platform& platform, InstallerHooks& hooks, const std::string& path,
                        bool report);
// The same with report off, for removals that never show anything.
int32_t ForceDeleteFile(Platform& platform, const std::string& path);
// Deletes folder (ending in a backslash) with everything in it. 0 when the folder is gone or never
// existed, -1 for an empty path or a folder that cannot be removed, else the first file error.
int32_t DeleteFolderTree(Platform& platform, const std::string& folder);

}  // namespace ssi
