// Building and reading the screen saver's settings file (".ssd", package slot 8): the settings
// record, then one item per movie the screen saver plays, stored or imploded, or a copy of a
// movie the data folder already holds.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "codec.h"

namespace sspack {

struct SettingsItemSource {
  std::string file;  // the movie; empty for a copy
  std::string name;  // UTF-8; a copy's name, or the movie's own file name when empty
  bool copy = false;
  std::optional<std::string> bytes;  // the movie's bytes when already read; file is then its name
};

struct SettingsOptions {
  std::string outputPath;
  // The 1240-byte record the screen saver reads; zero-filled when none is given.
  std::optional<std::string> recordPath;
  std::optional<std::string> recordBytes;  // instead of recordPath
  std::vector<SettingsItemSource> items;
  // 3: the first item is a copy of the installer's splash movie.
  std::optional<int32_t> firstItemSource;
  std::optional<LiteralMode> implode;
  ImplodeLevel implodeLevel = ImplodeLevel::Default;
  unsigned dictionarySize = 4096;
};

// The settings file's bytes; throws BuildError on bad input.
std::string SettingsFileBytes(const SettingsOptions& options);

// Writes the settings file; throws BuildError (and writes nothing) on bad input.
void BuildSettings(const SettingsOptions& options);
// The settings file's record fields and items, one line each.
void ListSettings(const std::string& path, std::ostream& out);

}  // namespace sspack
