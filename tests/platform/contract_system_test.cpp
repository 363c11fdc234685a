// The platform contract for the registry, profile files, the screen saver switch, the system
// version, starting programs and documents, and finding and clicking other windows. The same tests
// run on the fake backend and on the real one under Wine (in the build's own prefix).
#include <string>

#include "contract_fixture.h"

namespace contract {
namespace {

using ssi::RegistryRoot;

class SystemContract : public PlatformContract {
 protected:
  ssi::Registry& registry() { return platform().registry; }
  ssi::SystemServices& system() { return platform().system; }
  // A key of this test's own, removed again.
  std::string TestKey() {
    // Keeps the low 20 bits of the fixture's address, e.g. an address ending in 0x4abcd gives
    // "Software\\SsiContract\\306125"; the value is stable for the whole test, so TearDown finds
    // the key the test made.
    return "Software\\SsiContract\\" + std::to_string(reinterpret_cast<uintptr_t>(this) & 0xFFFFF);
  }
  void TearDown() override {
    // Deletes the test key under both roots whether or not the test reached them, and ignores the
    // result because the key may not exist.
    for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
      registry().DeleteKeyTree(root, TestKey());
    }
  }
};

TEST_F(SystemContract, KeysAndStringValuesUnderBothRoots) {
  const std::string name = "表示名";
  const std::string value = "ソフト表示スクリーンセーバー";
  for (RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
    SCOPED_TRACE(root == RegistryRoot::LocalMachine ? "HKLM" : "HKCU");
    const std::string key = TestKey() + "\\Uninstall\\表示";
    EXPECT_FALSE(registry().KeyExists(root, key));
    // WriteString returns nonzero on failure; writing into a key that does not exist fails instead
    // of creating it.
    EXPECT_NE(registry().WriteString(root, key, name, value), 0) << "the key must exist first";
    ASSERT_EQ(registry().CreateKey(root, key), 0);
    EXPECT_TRUE(registry().KeyExists(root, key));
    // One CreateKey call makes every missing parent as well.
    EXPECT_TRUE(registry().KeyExists(root, TestKey() + "\\Uninstall")) << "parents are made";
    ASSERT_EQ(registry().WriteString(root, key, name, value), 0);
    EXPECT_EQ(registry().ReadString(root, key, name), value);
    ASSERT_EQ(registry().WriteString(root, key, name, "二度目"), 0);
    EXPECT_EQ(registry().ReadString(root, key, name), "二度目");
    EXPECT_EQ(registry().CreateKey(root, key), 0) << "opening an existing key is fine";
    EXPECT_EQ(registry().ReadString(root, key, name), "二度目") << "and keeps its values";

    EXPECT_EQ(registry().DeleteValue(root, key, name), 0);
    EXPECT_FALSE(registry().ReadString(root, key, name).has_value());
    // Deleting the same value a second time fails.
    EXPECT_NE(registry().DeleteValue(root, key, name), 0);

    ASSERT_EQ(registry().CreateKey(root, key + "\\below\\deeper"), 0);
    // DeleteKeyTree removes subkeys of any depth but leaves TestKey itself; a second delete of the
    // removed tree returns nonzero.
    EXPECT_EQ(registry().DeleteKeyTree(root, TestKey() + "\\Uninstall"), 0);
    EXPECT_FALSE(registry().KeyExists(root, key + "\\below"));
    EXPECT_FALSE(registry().KeyExists(root, key));
    EXPECT_TRUE(registry().KeyExists(root, TestKey()));
    EXPECT_NE(registry().DeleteKeyTree(root, TestKey() + "\\Uninstall"), 0);
  }
}

TEST_F(SystemContract, ProfileValuesAreWrittenAndReadBack) {
  const std::string file = Path("contract.ini");
  // A missing file, section or key reads as an empty string.
  EXPECT_EQ(system().ReadProfileValue(file, "boot", "SCRNSAVE.EXE"), "");
  // Profile files hold the system's ANSI code page; the value the installer writes is a short
  // path, which the system makes of characters that code page holds.
  ASSERT_TRUE(
      system().WriteProfileValue(file, "boot", "SCRNSAVE.EXE", "C:\\WINDOWS\\AQUARI~1.SCR"));
  EXPECT_EQ(system().ReadProfileValue(file, "boot", "SCRNSAVE.EXE"), "C:\\WINDOWS\\AQUARI~1.SCR");
  EXPECT_EQ(system().ReadProfileValue(file, "BOOT", "scrnsave.exe"), "C:\\WINDOWS\\AQUARI~1.SCR")
      << "sections and keys are found without regard to case";
  // A second write replaces the value.
  ASSERT_TRUE(system().WriteProfileValue(file, "boot", "SCRNSAVE.EXE", "C:\\OTHER.SCR"));
  EXPECT_EQ(system().ReadProfileValue(file, "boot", "SCRNSAVE.EXE"), "C:\\OTHER.SCR");
}

TEST_F(SystemContract, TheScreenSaverSwitchAndTheVersionAnswer) {
  EXPECT_TRUE(system().SetScreenSaveActive());
  ssi::SystemVersion version;
  ASSERT_TRUE(system().QueryVersion(version));
  // Two platform ids are accepted, and the major version must be at least 4.
  EXPECT_TRUE(version.platformId == 1 || version.platformId == 2);
  EXPECT_GE(version.major, 4u);
}

TEST_F(SystemContract, ProgramsStartByTheirFullPathAndDocumentsThroughTheShell) {
  // Builds "\"program\" arguments" so a program path with spaces stays one token.
  auto quoted = [](const std::string& program, const std::string& arguments) {
    std::string line(1, '"');
    line.append(program).append("\" ").append(arguments);
    return line;
  };
  const std::string cmd = platform().env.SystemDirectory() + "\\cmd.exe";
  // RunCommandLine returns 0 when the program ran and nonzero when the program file is missing.
  EXPECT_EQ(system().RunCommandLine(quoted(cmd, "/c exit 0"), 0), 0);
  EXPECT_NE(system().RunCommandLine(quoted(Path("missing.exe"), ""), 0), 0);

  WriteFile(Path("document.bat"), "@exit\r\n");
  // ShellOpen results above 32 count as success; a missing document gives a value from 1 to 32.
  EXPECT_GT(system().ShellOpen(Path("document.bat"), "", 0, false), 32);
  const int32_t missing = system().ShellOpen(Path("missing.txt"), "", 0, false);
  EXPECT_GT(missing, 0);
  EXPECT_LE(missing, 32);
}

TEST_F(SystemContract, ATopLevelWindowIsFoundByItsTitleAndItsControlClicked) {
  const std::string title = "プロパティを表示 contract";
  // No window has the title before the form is shown, so the match below can only be this form.
  EXPECT_EQ(system().FindTopLevelWindow(title), 0u);
  ssi::Form form(platform().ui, "dialog");
  form.SetBounds({10, 10, 200, 120});
  form.SetText(title);
  ssi::Button cancel(form, "cancel");
  cancel.SetId(2);
  cancel.SetBounds({10, 10, 80, 25});
  int clicks = 0;
  cancel.OnClick([&] { ++clicks; });
  form.Show();
  const ssi::WindowId found = system().FindTopLevelWindow(title);
  ASSERT_NE(found, 0u);
  // ClickDialogControl finds the child by the id given with SetId; by the time it returns the
  // handler has run once.
  system().ClickDialogControl(found, 2);
  EXPECT_EQ(clicks, 1);
  system().ClickDialogControl(found, 7);  // no such control: nothing happens
  EXPECT_EQ(clicks, 1);
}

TEST_F(SystemContract, AnOpenThatWaitsReturnsOnceTheProgramHasEnded) {
  const std::string marker = Path("ended.txt");
  const std::string document = backend().DocumentThatWrites(marker);
  // ShellOpenAndWait returns only after the program has ended, so the marker file already exists
  // right after the call.
  EXPECT_GT(system().ShellOpenAndWait(document, "", 0, false, 30000), 32);
  EXPECT_TRUE(files().FileExists(marker));
  const int32_t missing = system().ShellOpenAndWait(Path("missing.bat"), "", 0, false, 30000);
  EXPECT_GT(missing, 0);
  EXPECT_LE(missing, 32);
}

TEST_F(SystemContract, VersionResourcesGiveTheFixedFileVersion) {
  const std::optional<ssi::FileVersion> version = system().ReadFileVersion(backend().VersionedFile());
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->mostSignificant, 0x00060000u);
  EXPECT_EQ(version->leastSignificant, 0x002F0000u);
  WriteFile(Path("plain.dll"), "no resources here");
  // A file without a version resource and a missing file both give an empty optional.
  EXPECT_FALSE(system().ReadFileVersion(Path("plain.dll")).has_value());
  EXPECT_FALSE(system().ReadFileVersion(Path("missing.dll")).has_value());
}

}  // namespace
}  // namespace contract
