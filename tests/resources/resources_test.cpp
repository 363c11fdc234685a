// What Explorer and the elevation prompt show of the shipped files: the installer's manifest,
// version information and icon, impborl.dll's version information, and all of it still in place
// after sspack has appended a package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pe_resources.h"
#include "ssi_version.h"

namespace {

namespace fs = std::filesystem;

// Folder of the built product that every test here reads installer.exe and impborl.dll from;
// SSINST_PRODUCT_BIN is set outside this file.
const fs::path kProduct = SSINST_PRODUCT_BIN;

// Reads the whole file in binary mode, so the bytes reach pe::Image unchanged. A file that cannot
// be opened throws, and Google Test reports that as a failure of the running test.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Resources, TheInstallerAsksForAdministratorRightsAndCommonControls6) {
  pe::Image installer(ReadFile(kProduct / "installer.exe"));
  auto manifests = installer.OfType(pe::kManifest);
  // ASSERT rather than EXPECT, since the lines below index manifests[0].
  ASSERT_EQ(manifests.size(), 1u);
  EXPECT_EQ(manifests[0]->id, 1u) << "the manifest a process is created with";
  const std::string& manifest = manifests[0]->data;
  // These are plain substring searches, so each attribute must appear with exactly this spelling,
  // quoting and order in the manifest text.
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"requireAdministrator\""),
            std::string::npos);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
  // Each of these five ids must be listed in exactly the form <supportedOS Id="..."/>,
  // self-closing with no space before the slash.
  for (const char* os : {"{e2011457-1546-43c5-a5fe-008deee3d3f0}",     // Vista
                         "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",     // 7
                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",     // 8
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",     // 8.1
                         "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {  // 10 and 11
    EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + os + "\"/>"), std::string::npos)
        << os;
  }
  // The search covers the whole text, so dpiAwareness, which contains dpiAware, would fail this
  // check as well.
  EXPECT_EQ(manifest.find("dpiAware"), std::string::npos) << "the system scales the window";
}

TEST(Resources, BothFilesCarryTheBuildsVersion) {
  struct Case {
    const char* file;
    const char* description;
  };
  for (const Case& c :
       {Case{"installer.exe", "Screen saver installer"},
        Case{"impborl.dll", "Implode/explode library of the screen saver installer"}}) {
    SCOPED_TRACE(c.file);
    pe::Image image(ReadFile(kProduct / c.file));
    auto version = image.Version();
    ASSERT_TRUE(version.has_value());
    // Only the first three numbers are compared with the build's; the fourth, build, is not
    // checked.
    EXPECT_EQ(version->major, SSI_VERSION_MAJOR);
    EXPECT_EQ(version->minor, SSI_VERSION_MINOR);
    EXPECT_EQ(version->patch, SSI_VERSION_PATCH);
    // operator[] inserts an empty string for a missing key, so a value absent from StringFileInfo
    // fails as a mismatch with empty text.
    EXPECT_EQ(version->strings["FileVersion"], SSI_VERSION_STRING);
    EXPECT_EQ(version->strings["ProductVersion"], SSI_VERSION_STRING);
    EXPECT_EQ(version->strings["ProductName"], SSI_PRODUCT_NAME);
    EXPECT_EQ(version->strings["FileDescription"], c.description);
    EXPECT_EQ(version->strings["OriginalFilename"], c.file);
  }
}

TEST(Resources, TheInstallerHasItsIconInThreeSizes) {
  pe::Image installer(ReadFile(kProduct / "installer.exe"));
  auto groups = installer.OfType(pe::kGroupIcon);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->id, 1u) << "the first icon is the one Explorer shows";
  const std::string& group = groups[0]->data;
  // A group icon starts with a 6-byte header whose byte 4 is the low byte of the image count.
  // Entries of 14 bytes follow, and each begins with its width in pixels.
  ASSERT_GE(group.size(), 6u);
  const size_t count = static_cast<uint8_t>(group[4]);
  ASSERT_EQ(count, 3u);
  std::vector<int> sizes;
  // Entry i's width sits at 6 + 14·i, so the three entries' widths are at bytes 6, 20 and 34.
  for (size_t i = 0; i < count; ++i) sizes.push_back(static_cast<uint8_t>(group[6 + 14 * i]));
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
  // There must be one icon resource for each entry of the group.
  EXPECT_EQ(installer.OfType(pe::kIcon).size(), 3u);
}

TEST(Resources, AppendingAPackageLeavesTheResourcesAsTheyWere) {
  const fs::path dir = fs::path(SSINST_SCRATCH) / "resources";
  fs::create_directories(dir);
  // Writes small text files for the --flash-setup, --splash and --saver inputs. Only the stub's
  // resources are compared, so their contents do not matter.
  for (const char* name : {"flashax.exe", "installer.swf", "saver.scr"}) {
    std::ofstream(dir / name, std::ios::binary) << "stand-in for " << name;
  }
  const fs::path built = dir / "packaged.exe";
  // Removes any packaged.exe left by an earlier run, so a failed build below cannot be read as a
  // result; remove does nothing when the file is absent.
  fs::remove(built);
  // Each path is wrapped in single quotes for the POSIX shell that std::system runs, so spaces in
  // paths survive. sspack's standard output is discarded.
  const std::string command = std::string(SSPACK_PATH) + " build --stub '" +
                              (kProduct / "installer.exe").string() + "' -o '" + built.string() +
                              "' --name Packaged --dcl '" + (kProduct / "impborl.dll").string() +
                              "' --flash-setup '" + (dir / "flashax.exe").string() +
                              "' --splash '" + (dir / "installer.swf").string() + "' --saver '" +
                              (dir / "saver.scr").string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string stub = ReadFile(kProduct / "installer.exe");
  const std::string packaged = ReadFile(built);
  pe::Image before(stub);
  pe::Image after(packaged);
  EXPECT_EQ(after.resourceSection(), before.resourceSection());
  EXPECT_EQ(after.resources().size(), before.resources().size());
  // This check also keeps the loop below inside packaged, which it indexes with positions in the
  // stub.
  ASSERT_GT(packaged.size(), stub.size());
  // The image itself differs from the stub only in the four bytes of the package's offset.
  size_t differing = 0;
  // Compares the two files position by position over the stub's length; bytes of the appended
  // package are not counted.
  for (size_t i = 0; i < stub.size(); ++i) differing += stub[i] != packaged[i];
  EXPECT_LE(differing, 4u);
}

}  // namespace
