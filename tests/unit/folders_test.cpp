// Folder values, the fresh TEMP sub-folder, and the data folder.
#include "winsys/folders.h"

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "res/strings.h"
#include "test_support.h"

namespace ssi {
namespace {

using test::Fixture;

// Exercises the folder helpers on the fake machine a Fixture provides. The covered paths are the
// Windows and system folders, the numbered sub-folder made under TEMP, the installer's module and
// working-copy paths, and the data folder and settings path taken from the package header's name.
// Each case builds its own Fixture, so nothing a previous case computed or created carries over.
// The environment, files and name are set on the fake first; then the helper runs, and its result,
// the context fields and the fake disk are checked. When no fresh work folder could be made,
// ComputeInstallerPaths is expected to leave WorkCopyPath empty, and WorkFolder then gives an
// empty string as well.
TEST(Folders, SystemFoldersEndWithExactlyOneBackslash) {
  struct Case {
    std::string answer, folder;
  };
  // The first two cases show that a trailing backslash is added once and never doubled. The third
  // shows that a non-ASCII folder name passes through unchanged.
  for (const Case& c : std::vector<Case>{{"C:\\WINDOWS", "C:\\WINDOWS\\"},
                                         {"C:\\WINDOWS\\", "C:\\WINDOWS\\"},
                                         {"C:\\ソフト", "C:\\ソフト\\"}}) {
    Fixture f;
    f.fake.env.windowsDirectory = c.answer;
    f.fake.env.systemDirectory = c.answer;
    ComputeSystemFolders(f.ctx);
    EXPECT_EQ(f.ctx.WindowsFolder, c.folder);
    EXPECT_EQ(f.ctx.SystemFolder, c.folder);
  }
}

TEST(Folders, TempSubFolderTakesTheFirstNameThatDoesNotExist) {
  struct Case {
    int existing;  // ZPX plus ZPX1..ZPX(existing-1) exist
    std::string expected;
  };
  // Entry {5, ZPX5} means ZPX and ZPX1..ZPX4 exist, so ZPX5 is the first free name. The case 49
  // takes the last candidate before all fifty names are used up, which the failure test below
  // covers.
  for (const Case& c : std::vector<Case>{{0, "C:\\TEMP\\ZPX\\"},
                                         {1, "C:\\TEMP\\ZPX1\\"},
                                         {5, "C:\\TEMP\\ZPX5\\"},
                                         {49, "C:\\TEMP\\ZPX49\\"}}) {
    Fixture f;
    // Removed first, so that only the loop decides which names are taken.
    f.fake.files.RemoveFolder("C:\\TEMP\\ZPX");
    for (int i = 0; i < c.existing; ++i)
      f.fake.files.AddFolder("C:\\TEMP\\ZPX" + (i == 0 ? "" : std::to_string(i)));
    TempSubFolder made = CreateTempSubFolder(f.fake.platform, "ZPX");
    EXPECT_EQ(made.code, 0);
    EXPECT_EQ(made.folder, c.expected);
    // The folder must actually be created, not only named.
    EXPECT_TRUE(f.fake.files.FolderExists(c.expected));
  }
}

TEST(Folders, TempValueWithTrailingBackslashGetsNoSecondOne) {
  Fixture f;
  // TEMP already ends in a backslash, and the expected path has exactly one separator before the
  // name. The name is the prefix the caller passes, here FlashPanel.
  f.fake.env.variables["TEMP"] = "C:\\TEMP\\";
  f.fake.files.RemoveFolder("C:\\TEMP\\ZPX");
  EXPECT_EQ(CreateTempSubFolder(f.fake.platform, "FlashPanel").folder, "C:\\TEMP\\FlashPanel\\");
}

TEST(Folders, NoFreshWorkFolderLeavesNoWorkCopyPath) {
  // All fifty names taken, or the creation refused: the run must not adopt a folder it did not
  // make, since closing deletes the working folder whole.
  Fixture taken;
  // Together with ZPX, which exists because of the file added below, these are all fifty candidate
  // names. The file in ZPX stands for data another program owns.
  for (int i = 1; i <= 49; ++i) taken.fake.files.AddFolder("C:\\TEMP\\ZPX" + std::to_string(i));
  taken.fake.files.AddFile("C:\\TEMP\\ZPX\\someone-elses.txt", "keep");
  TempSubFolder work = ComputeInstallerPaths(taken.ctx);
  EXPECT_NE(work.code, 0);
  EXPECT_EQ(taken.ctx.WorkCopyPath, "");
  EXPECT_EQ(WorkFolder(taken.ctx), "");

  Fixture refused;
  refused.fake.files.RemoveFolder("C:\\TEMP\\ZPX");
  // Creating ZPX fails with system code 5. The result carries that code and the attempted folder,
  // without the trailing backslash a successful result has.
  refused.fake.files.FailFolderCreation("C:\\TEMP\\ZPX", 5);
  work = ComputeInstallerPaths(refused.ctx);
  EXPECT_EQ(work.code, 5);
  EXPECT_EQ(work.folder, "C:\\TEMP\\ZPX");
  EXPECT_EQ(refused.ctx.WorkCopyPath, "");
}

TEST(Folders, UnsetTempIsAFailureNotTheCurrentFolder) {
  Fixture f;
  // With TEMP unset, the helper must return a non-zero code instead of building a path relative to
  // the current folder.
  f.fake.env.variables.erase("TEMP");
  EXPECT_NE(CreateTempSubFolder(f.fake.platform, "ZPX").code, 0);
}

TEST(Folders, InstallerPathsNameTheModuleAndTheWorkingCopy) {
  Fixture f;
  f.fake.files.RemoveFolder("C:\\TEMP\\ZPX");
  // ASSERT stops the test here, so the later checks never read paths that were not set.
  ASSERT_EQ(ComputeInstallerPaths(f.ctx).code, 0);
  EXPECT_EQ(f.ctx.ExePath, "C:\\Downloads\\setup.exe");
  EXPECT_EQ(f.ctx.WorkCopyPath, "C:\\TEMP\\ZPX\\temp.dat");
  EXPECT_EQ(WorkFolder(f.ctx), "C:\\TEMP\\ZPX\\");
}

TEST(Folders, DataFolderFromThePackageName) {
  struct Case {
    std::string name;
    std::string packageName;
    std::string dataFolder;
  };
  // A 64-character name checks that a long name is kept whole in the folder.
  const std::string name64(64, 'N');
  for (const Case& c : std::vector<Case>{
           {"Aquarium", "Aquarium", "C:\\WINDOWS\\Aquarium dir\\"},
           {"", "", "C:\\WINDOWS\\ZPX dir\\"},  // default applies to the folder only
           {"ソフト", "ソフト", "C:\\WINDOWS\\ソフト dir\\"},
           {name64, name64, "C:\\WINDOWS\\" + name64 + " dir\\"},
       }) {
    Fixture f;
    f.ctx.PackageTable.Header.SetName(c.name);
    f.ctx.PackageTable.Entries[pkg::kSlotSettings].Name = "saver.ssd";
    // ComputeDataFolder fills PackageName, DataFolder and SettingsPath, and creates the folder on
    // the fake disk.
    ASSERT_EQ(ComputeDataFolder(f.ctx), 0);
    EXPECT_EQ(f.ctx.PackageName, c.packageName);
    EXPECT_EQ(f.ctx.DataFolder, c.dataFolder);
    // The settings path is the data folder with the settings slot's file name appended.
    EXPECT_EQ(f.ctx.SettingsPath, c.dataFolder + "saver.ssd");
    EXPECT_TRUE(f.fake.files.FolderExists(c.dataFolder));
  }
}

TEST(Folders, TheSettingsPathOnlyComesFromAPlainFileName) {
  // Parent references, a drive prefix, a bare "..", an empty name and the NUL device name all
  // leave SettingsPath empty, while ComputeDataFolder still returns 0.
  for (const auto& [name, path] : std::vector<std::pair<std::string, std::string>>{
           {"saver.ssd", "C:\\WINDOWS\\Demo dir\\saver.ssd"},
           {"..\\..\\system.ini", ""},
           {"C:boot.ini", ""},
           {"..", ""},
           {"", ""},
           {"NUL.ssd", ""},
       }) {
    Fixture f;
    f.ctx.PackageTable.Header.SetName("Demo");
    f.ctx.PackageTable.Entries[pkg::kSlotSettings].Name = name;
    EXPECT_EQ(ComputeDataFolder(f.ctx), 0);
    EXPECT_EQ(f.ctx.SettingsPath, path) << name;
  }
}

TEST(Folders, ExistingDataFolderIsUsedSilently) {
  Fixture f;
  f.ctx.PackageTable.Header.SetName("Demo");
  // Adding the file makes the data folder exist before the call. The call must report no error and
  // leave the file's contents alone.
  f.fake.files.AddFile("C:\\WINDOWS\\Demo dir\\old.txt", "old");
  EXPECT_EQ(ComputeDataFolder(f.ctx), 0);
  EXPECT_TRUE(f.hooks.errors.empty());
  EXPECT_EQ(f.fake.files.Contents("C:\\WINDOWS\\Demo dir\\old.txt"), "old");
}

TEST(Folders, PackageNameThatWouldLeaveTheWindowsFolderIsRefused) {
  // Backslash and slash separators, parent references, a drive prefix and a name ending in a lone
  // high byte are each refused.
  for (const char* name : {"..\\..\\Users", "a\\b", "C:x", "sub/dir", "Demo\x81"}) {
    Fixture f;
    f.ctx.PackageTable.Header.SetName(name);
    EXPECT_EQ(ComputeDataFolder(f.ctx), err::kUnsafeEntryName) << name;
    // The single reported error carries the offending name, and DataFolder keeps the Fixture's
    // earlier value.
    EXPECT_EQ(f.hooks.errors, (std::vector<test::ReportedError>{{err::kUnsafeEntryName, name}}));
    EXPECT_EQ(f.ctx.DataFolder, "C:\\WINDOWS\\Demo dir\\") << "left as it was";
  }
}

TEST(Folders, WinDirFolderIsReadFromTheEnvironment) {
  Fixture f;
  f.fake.env.variables["WINDIR"] = "D:\\WIN";
  // WINDIR is read as given, and one trailing backslash is added, as for the system folders.
  EXPECT_EQ(GetWinDirFolder(f.fake.platform), "D:\\WIN\\");
}

}  // namespace
}  // namespace ssi
