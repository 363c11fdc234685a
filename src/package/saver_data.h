// The screen saver's settings file: reading its settings record, writing each of its items into
// the data folder, and writing the record out as saver.dat for the installed screen saver. The
// settings-file unit keeps its own state, apart from the installer window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/installer_context.h"
#include "layout/saver_layout.h"

namespace ssi {

struct TSaverDataState {
  // The record the install steps read and write out.
  ssd::TSaverSettings SaverSettings;
  // The open settings file and what OpenSaverData read from it.
  bool SaverDataOpen = false;
  ssd::TSaverSettings DataFileSettings;
  std::array<ssd::TSaverItem, ssd::kItemSlots> SaverItems;  // slot 0 stays empty
  std::unique_ptr<FileStream> file;
  int64_t fileSize = 0;
};

// Reads the first 1240 bytes of SettingsPath into SaverSettings; reports a failure with its I/O
// number (100 for a short read).
int32_t ReadSaverSettings(InstallerContext& ctx, TSaverDataState& state);
// Opens the settings file and reads its record and item table; the file stays open.
int32_t OpenSaverData(InstallerContext& ctx, TSaverDataState& state, const std::string& path,
                      bool showErrors);
// Writes item index into folder.
int32_t ExtractSaverItem(InstallerContext& ctx, TSaverDataState& state, const std::string& folder,
                         int index);
int32_t CloseSaverData(InstallerContext& ctx, TSaverDataState& state);
// The system's last error code (the folder creation's).
int32_t LastErrorCode(InstallerContext& ctx);
// Every item into DataFolder, with the status text and one progress step.
int32_t ExtractSaverItems(InstallerContext& ctx, TSaverDataState& state);
// SaverSettings as DataFolder + "saver.dat".
int32_t WriteSaverDat(InstallerContext& ctx, TSaverDataState& state);

}  // namespace ssi
