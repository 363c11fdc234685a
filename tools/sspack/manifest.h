// The package manifest (package.toml): what `sspack build -m` reads, `sspack init` starts from and
// `sspack extract` writes. Flat keys for the package, an optional [settings] table with
// [[settings.item]] entries for a settings file built from movies.
#pragma once

#include <string>

#include "package_builder.h"

namespace sspack {

// Reads the manifest at path into build options, paths made relative to its folder. Every mistake
// is collected and thrown at once as a BuildError, one "path:line: what to do" line each.
BuildOptions ReadManifest(const std::string& path);

// A commented example manifest. Files that exist at the given paths (the product's stub, library
// and Flash set-up) are named by them; the author's own files by example names.
std::string ExampleManifest(const std::string& stub, const std::string& dclLibrary,
                            const std::string& flashSetup);

// Writes the manifest that rebuilds options; paths are written relative to the manifest's folder
// when they lie inside it.
std::string ManifestText(const BuildOptions& options, const std::string& manifestFolder);

}  // namespace sspack
