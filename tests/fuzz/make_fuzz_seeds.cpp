// Writes the seeds of the installer's fuzz targets into <folder>/<target>/: packages behind the
// stub (stored and imploded entries, a settings file, a splash), settings files (stored, imploded
// and copied items) and movies (plain and compressed). Built with the test fixtures, so the
// seeds follow the layouts the unit tests use.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

using ssi::test::PayloadSpec;
namespace pkg = ssi::pkg;

void Write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

// The package as the target reads it: what follows the stub.
std::string Package(const pkg::TPackageHeader& header,
                    const std::vector<std::pair<int, PayloadSpec>>& slots) {
  const ssi::test::PackageImage image = ssi::test::BuildImage(header, slots);
  return image.bytes.substr(static_cast<size_t>(image.offset));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::string settings = ssi::test::MakeSettings(
      {{"reef.swf", "FWS reef"}, {"deep.swf", std::string(300, 'd'), 1, true}});
  pkg::TPackageHeader header;
  header.SplashKind = pkg::kSplashFlash;
  header.SetName("Demo");
  const PayloadSpec library{"impborl.dat", "MZ library", pkg::kKindWindowsLibrary};
  const PayloadSpec setup{"flashax.exe", "MZ setup", pkg::kKindWindowsLibrary};
  const PayloadSpec splash{"installer.swf", ssi::test::MakeMovie(6), pkg::kKindDataFile};
  const std::string module(200, 's');
  Write(root / "package_table", "stored",
        Package(header, {{1, library},
                         {2, setup},
                         {3, splash},
                         {6, {"Demo.scr", "MZ module", pkg::kKindWindows}},
                         {8, {"demo.ssd", settings, pkg::kKindSettings}}}));
  header.ShowLicence = 1;
  header.HasAfterInstallDocument = 1;
  Write(root / "package_table", "imploded",
        Package(header, {{1, library},
                         {2, setup},
                         {3, splash},
                         {4, {"licence.txt", "terms"}},
                         {5, {"readme.txt", "read me"}},
                         {6,
                          {"Demo.scr", ssi::test::Implode(module), pkg::kKindWindows, true,
                           static_cast<int32_t>(module.size())}},
                         {9, {"fish.dll", "MZ fish"}}}));

  Write(root / "settings_file", "stored_and_imploded", settings);
  Write(root / "settings_file", "copies",
        ssi::test::MakeSettings({{"first.swf", "FWS first"}, {"copy.swf", "", 3}}, 3));

  const std::string movie = ssi::test::MakeMovie(6, 0x102030);
  Write(root / "movie_panel", "plain", movie);
  Write(root / "movie_panel", "compressed", ssi::test::CompressMovie(movie));
  Write(root / "movie_panel", "compressed_v3",
        ssi::test::CompressMovie(ssi::test::MakeMovie(3, 0xFFFFFF, false, 15)));
  return 0;
}
