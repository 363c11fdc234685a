// Removing the saver's data folder with everything in it. A junction or symbolic link met on the
// way is removed as a link; what it points at is never entered, so nothing outside the folder
// can be deleted through it.
#pragma once

#include <string>
#include <vector>

namespace ssi::demosaver {

// Removes the folder and its content. Read-only files are made writable first. Returns the paths
// that could not be removed (empty when the whole folder is gone, or was never there).
std::vector<std::wstring> RemoveFolderTree(const std::wstring& folder);

}  // namespace ssi::demosaver
