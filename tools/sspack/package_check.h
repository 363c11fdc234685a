// Checking a built installer as the installer itself would read it: the table, every payload,
// the settings file's items and the integrity record. Used by `sspack verify`, and by
// `sspack extract` before it writes anything.
#pragma once

#include <string>
#include <vector>

#include "package_builder.h"

namespace sspack {

struct PackageCheck {
  std::vector<std::string> problems;  // one line each; empty when the package is sound
  // Slots the installer needs that are empty: a sound package that cannot install.
  std::vector<std::string> missing;
  int entries = 0;  // non-empty slots 1 to 10
  int settingsItems = 0;
  bool hasIntegrityRecord = false;
};

// What is wrong with a settings file's bytes, its items checked and exploded.
std::vector<std::string> CheckSettingsFile(const std::string& bytes, int* items = nullptr);

PackageCheck CheckPackage(const ListedPackage& listed);

}  // namespace sspack
