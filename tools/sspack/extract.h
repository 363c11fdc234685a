// `sspack extract`: an installer taken apart into its stub, its files (exploded), the settings
// file's record and movies, and the package.toml that builds it again.
#pragma once

#include <ostream>
#include <string>

namespace sspack {

// Writes into folder (created when missing) and nowhere else. Refuses, writing nothing, a package
// that `sspack verify` finds problems in and a folder that already holds one of the files. Tells
// out what it wrote and whether the manifest rebuilds the installer byte for byte.
void ExtractPackage(const std::string& installerPath, const std::string& folder, std::ostream& out);

}  // namespace sspack
