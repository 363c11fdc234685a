// File and folder removal.
#include "winsys/removal.h"

#include "core/system_text.h"
#include "core/error_codes.h"

namespace ssi {

int32_t ForceDeleteFile(Platform& platform, const std::string& path) {
  FileSystem& files = platform.files;
  // A missing file counts as success and returns 0.
  if (files.FileExists(path) && !files.DeleteFile(path)) {
    // Resetting the attributes lets a read-only file be deleted on the second try.
    files.SetAttributes(path, attr::kNormal);
    if (!files.DeleteFile(path)) return err::kCannotDelete;
  }
  return 0;
}

int32_t ForceDeleteFile(Platform& platform, InstallerHooks& hooks, const std::string& path,
                        bool report) {
  const int32_t result = ForceDeleteFile(platform, path);
  if (result != 0 && report) hooks.ErrorBox(SystemErrorText(platform.env, result));
  return result;
}

int32_t DeleteFolderTree(Platform& platform, const std::string& folder) {
  // An empty path would make the pattern plain "*.*", which enumerates whatever the current folder
  // is.
  if (folder.empty()) return err::kFolderNotRemoved;
  FileSystem& files = platform.files;
  int32_t result = 0;
  for (const DirEntry& entry : files.Enumerate(folder + "*.*", attr::kAnyEntry)) {
    // The first file error ends the walk; a sub-folder's own failure does not set result, but this
    // folder's removal then fails if anything was left.
    if (result != 0) break;
    if (entry.attributes & attr::kDirectory) {
      // Without this skip the walk would recurse into the folder itself or its parent.
      if (entry.name == "." || entry.name == "..") continue;
      const std::string sub = folder + entry.name + "\\";
      if (entry.attributes & attr::kReparsePoint) {
        // A junction or link: remove the link itself, never what it points to.
        files.RemoveFolder(sub);
      } else {
        DeleteFolderTree(platform, sub);
      }
    } else {
      result = ForceDeleteFile(platform, folder + entry.name);
    }
  }
  if (result != 0) return result;
  // A folder that never existed skips removal and returns 0.
  if (files.FolderExists(folder)) {
    files.SetAttributes(folder, attr::kNormal);
    if (!files.RemoveFolder(folder)) result = err::kFolderNotRemoved;
  }
  return result;
}

}  // namespace ssi
