// The check of the integrity record at start-up, before anything is written into the Windows
// folder.
#pragma once

#include <cstdint>

#include "layout/package_layout.h"
#include "platform/file_system.h"

namespace ssi {

enum class PackageIntegrity {
  NoRecord,  // built without a record: nothing to check
  Intact,    // the record matches the table and every payload
  Damaged,   // cut short, changed, or carrying another package's record
};

// Reads the package's bytes from stream (the working copy) once. The table says where the
// payloads end; a file shorter than that is damaged whether it has a record or not.
PackageIntegrity CheckPackageIntegrity(FileStream& stream, const pkg::TPackageTable& table,
                                       int32_t packageOffset);

}  // namespace ssi
