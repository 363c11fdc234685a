// Making the screen saver active, the Display Properties, and the uninstall entry, on the fake
// system.
#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "test_support.h"
#include "winsys/activation.h"
#include "winsys/uninstall.h"

namespace ssi {
namespace {

// Prefix of each program's uninstall entry; appending the package name gives the entry key, and
// the same path without the trailing backslash is the list itself, which the removal tests expect
// to survive.
const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Gives every test the package "Aquarium Saver" with a saver slot file of the same name, so the
// module path the code derives is "C:\WINDOWS\Aquarium Saver.scr" unless a test renames the
// package.
struct Machine : test::Fixture {
  Machine() {
    ctx.PackageName = "Aquarium Saver";
    ctx.PackageTable.Entries[pkg::kSlotSaver].Name = "Aquarium Saver.scr";
  }
  // Reads SCRNSAVE.EXE from the [boot] section of the fake system.ini, where activation records
  // the chosen saver.
  std::string Boot() { return fake.system.ReadProfileValue("system.ini", "boot", "SCRNSAVE.EXE"); }
  // Reads one value of this package's entry under the machine root, giving nullopt when the key or
  // value is absent.
  std::optional<std::string> Hklm(const std::string& name) {
    return fake.registry.ReadString(RegistryRoot::LocalMachine, kUninstall + ctx.PackageName, name);
  }
};

TEST(Activation, TheModulesShortPathGoesToSystemIniAndScreenSavingIsSwitchedOn) {
  Machine m;
  m.fake.files.AddFile("C:\\WINDOWS\\Aquarium Saver.scr", "MZ");
  EXPECT_EQ(ActivateScreenSaver(m.ctx), 0);
  EXPECT_EQ(m.Boot(), "C:\\WINDOWS\\AQUARI~1.SCR");
  // Ties the expected short form to the fake's own short-name rule, so the path passed on is the
  // file system's real short name and not one built by hand.
  EXPECT_EQ(m.Boot(), m.fake.files.ShortPath("C:\\WINDOWS\\Aquarium Saver.scr"));
  EXPECT_TRUE(m.fake.system.screenSaveActive);
}

TEST(Activation, FailuresGiveTheirCodesAndShowNothing) {
  struct Case {
    std::string what;
    bool module;
    bool failProfile;
    bool failSwitch;
    int32_t code;
    std::string boot;
  };
  // In the third case system.ini already holds the new short path, so the profile is written
  // before the switch is tried and is not rolled back when the switch fails.
  for (const Case& c : std::vector<Case>{
           {"no module", false, false, false, err::kNoOutputFile, "C:\\OLD.SCR"},
           {"system.ini not writable", true, true, false, err::kProfileNotWritten, "C:\\OLD.SCR"},
           {"the switch refused", true, false, true, err::kActivationFailed,
            "C:\\WINDOWS\\AQUARI~1.SCR"},
       }) {
    SCOPED_TRACE(c.what);
    Machine m;
    // Seeding an old value shows whether each failure happened before or after system.ini was
    // overwritten.
    m.fake.system.WriteProfileValue("system.ini", "boot", "SCRNSAVE.EXE", "C:\\OLD.SCR");
    if (c.module) m.fake.files.AddFile("C:\\WINDOWS\\Aquarium Saver.scr", "MZ");
    m.fake.system.failProfileWrites = c.failProfile;
    m.fake.system.failScreenSaveActive = c.failSwitch;
    EXPECT_EQ(ActivateScreenSaver(m.ctx), c.code);
    EXPECT_EQ(m.Boot(), c.boot);
    // Failures surface only as return codes; the caller decides whether to show anything.
    EXPECT_TRUE(m.hooks.boxes.empty());
    EXPECT_TRUE(m.hooks.errors.empty());
  }
}

TEST(DisplayProperties, AnOpenDialogIsCancelledAndNothingHappensWithoutOne) {
  Machine m;
  // With no matching window the call must simply return.
  CloseDisplayProperties(m.ctx);  // none open: nothing
  std::vector<int> clicked;
  m.fake.system.AddWindow("プロパティを表示", [&](int id) { clicked.push_back(id); });
  m.fake.system.AddWindow("Other", [&](int) { clicked.push_back(-1); });
  CloseDisplayProperties(m.ctx);
  // Only the window with the looked-for title gets a click, with id 2; the other window would have
  // recorded -1.
  EXPECT_EQ(clicked, std::vector<int>{2});
}

TEST(DisplayProperties, OpeningStartsTheSystemsRundll32AndLooksForTheDialog) {
  Machine m;
  m.fake.files.AddFile("C:\\WINDOWS\\system32\\rundll32.exe", "MZ");
  // OfferDisplayProperties is zero in a fresh table, so neither the command is started nor a
  // lookup made.
  OpenDisplayProperties(m.ctx);  // not offered
  EXPECT_TRUE(m.fake.system.commands.empty());
  EXPECT_EQ(m.fake.system.findCalls, 0);

  m.ctx.PackageTable.Header.OfferDisplayProperties = 1;
  OpenDisplayProperties(m.ctx);
  ASSERT_EQ(m.fake.system.commands.size(), 1u);
  // The rundll32 path is quoted because system paths may hold spaces.
  EXPECT_EQ(m.fake.system.commands[0].commandLine,
            "\"C:\\WINDOWS\\system32\\rundll32.exe\" shell32.dll,Control_RunDLL desk.cpl,,1");
  EXPECT_EQ(m.fake.system.commands[0].showMode, 1);
  // Without a dialog the search gives up after a fixed 1000 lookups instead of waiting forever.
  EXPECT_EQ(m.fake.system.findCalls, 1000) << "no dialog: exactly 1000 lookups";

  // The dialog shows up at once: the lookups stop at the first hit.
  m.fake.system.findCalls = 0;
  // The hook adds the dialog as soon as the command starts, so the first lookup finds it.
  m.fake.system.onCommand = [&](const std::string&) {
    m.fake.system.AddWindow("プロパティを表示");
  };
  OpenDisplayProperties(m.ctx);
  EXPECT_EQ(m.fake.system.findCalls, 1);
}

TEST(Uninstall, TheEntryIsWrittenUnderTheMachineOnlyAndItsUserTwinGoes) {
  Machine m;
  const std::string key = kUninstall + m.ctx.PackageName;
  // A user-root twin with a subkey and a value, which registering must remove with everything
  // below it.
  m.fake.registry.CreateKey(RegistryRoot::CurrentUser, key + "\\below");
  m.fake.registry.WriteString(RegistryRoot::CurrentUser, key, "DisplayName", "old");
  // Registering twice must succeed both times and leave the same entry, so a repeated install is
  // harmless.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(RegisterUninstall(m.ctx, m.ctx.PackageName), 0);
  }
  EXPECT_EQ(m.Hklm("DisplayName"), "Aquarium Saver");
  // The module file is not on the fake disk here, so there is no short form and the long path is
  // used.
  EXPECT_EQ(m.Hklm("UninstallString"), "C:\\WINDOWS\\Aquarium Saver.scr /u");
  EXPECT_FALSE(m.fake.registry.KeyExists(RegistryRoot::CurrentUser, key));
  EXPECT_FALSE(m.fake.registry.KeyExists(RegistryRoot::CurrentUser, key + "\\below"));
  EXPECT_TRUE(m.fake.registry.KeyExists(RegistryRoot::CurrentUser,
                                        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"))
      << "the list itself stays";
}

TEST(Uninstall, ANameWithoutTheSaverWordGetsItInTheDisplayName) {
  Machine m;
  // The DisplayName gets a suffix appended to this name, while the module file keeps the bare
  // name.
  m.ctx.PackageName = "アクアリウム";
  EXPECT_EQ(RegisterUninstall(m.ctx, m.ctx.PackageName), 0);
  EXPECT_EQ(m.Hklm("DisplayName"), "アクアリウムスクリーンセーバー");
  EXPECT_EQ(m.Hklm("UninstallString"), "C:\\WINDOWS\\アクアリウム.scr /u");
}

TEST(Uninstall, OnWindows95To98AndMeTheModulesPathIsShort) {
  struct Case {
    SystemVersion version;
    bool moduleThere;
    std::string command;
  };
  // Only the first two cases, with the module present, get the short path; without the module file
  // the long path is kept, and the version in the last case keeps it too.
  for (const Case& c : std::vector<Case>{
           {{1, 4, 10}, true, "C:\\WINDOWS\\AQUARI~1.SCR /u"},
           {{1, 4, 90}, true, "C:\\WINDOWS\\AQUARI~1.SCR /u"},
           {{1, 4, 0}, false, "C:\\WINDOWS\\Aquarium Saver.scr /u"},  // no short form: as it is
           {{2, 5, 1}, true, "C:\\WINDOWS\\Aquarium Saver.scr /u"},
       }) {
    Machine m;
    m.fake.system.version = c.version;
    if (c.moduleThere) m.fake.files.AddFile("C:\\WINDOWS\\Aquarium Saver.scr", "MZ");
    EXPECT_EQ(RegisterUninstall(m.ctx, m.ctx.PackageName), 0);
    EXPECT_EQ(m.Hklm("UninstallString"), c.command)
        << c.version.platformId << " " << c.version.minor;
  }
}

// An empty name would make the entry key the uninstall list itself, so registering refuses it and
// removing must touch neither root; the snapshots prove even the sibling "Other" survives.
TEST(Uninstall, AnEmptyNameIsRefusedAndTheListIsLeftAlone) {
  Machine m;
  m.fake.registry.CreateKey(RegistryRoot::CurrentUser, kUninstall + std::string("Other"));
  m.fake.registry.CreateKey(RegistryRoot::LocalMachine, kUninstall + std::string("Other"));
  const auto user = m.fake.registry.Snapshot(RegistryRoot::CurrentUser);
  const auto machine = m.fake.registry.Snapshot(RegistryRoot::LocalMachine);
  EXPECT_EQ(RegisterUninstall(m.ctx, ""), err::kUnsafeEntryName);
  m.ctx.PackageName.clear();
  RemoveUninstall(m.ctx);
  EXPECT_EQ(m.fake.registry.Snapshot(RegistryRoot::CurrentUser), user);
  EXPECT_EQ(m.fake.registry.Snapshot(RegistryRoot::LocalMachine), machine);
}

// The system's code 5 is passed through unchanged as the result, and nothing is written under the
// machine root.
TEST(Uninstall, WithoutRightsToTheMachineTheResultIsTheSystemsCodeNotAnException) {
  Machine m;
  m.fake.registry.denyLocalMachine = true;
  EXPECT_EQ(RegisterUninstall(m.ctx, m.ctx.PackageName), 5);
  EXPECT_FALSE(m.Hklm("DisplayName").has_value());
}

TEST(Uninstall, RemovalTakesOurGoneModulesEntryButNoOtherOne) {
  struct Case {
    std::string what;
    std::string command;
    bool moduleThere;
    bool removed;
  };
  // The machine entry goes only when its UninstallString names our module and that module is gone;
  // the user twin is deleted in every case.
  for (const Case& c : std::vector<Case>{
           {"ours, module gone", "C:\\WINDOWS\\Aquarium Saver.scr /u", false, true},
           {"ours, module still there", "C:\\WINDOWS\\Aquarium Saver.scr /u", true, false},
           {"someone else's", "C:\\Program Files\\Other\\uninst.exe", false, false},
       }) {
    SCOPED_TRACE(c.what);
    Machine m;
    const std::string key = kUninstall + m.ctx.PackageName;
    m.fake.registry.CreateKey(RegistryRoot::LocalMachine, key);
    m.fake.registry.WriteString(RegistryRoot::LocalMachine, key, "UninstallString", c.command);
    m.fake.registry.CreateKey(RegistryRoot::CurrentUser, key);
    m.fake.registry.WriteString(RegistryRoot::CurrentUser, key, "DisplayName", "x");
    if (c.moduleThere) m.fake.files.AddFile("C:\\WINDOWS\\Aquarium Saver.scr", "MZ");
    RemoveUninstall(m.ctx);
    EXPECT_EQ(m.fake.registry.KeyExists(RegistryRoot::LocalMachine, key), !c.removed);
    EXPECT_FALSE(m.fake.registry.KeyExists(RegistryRoot::CurrentUser, key));
  }
}

}  // namespace
}  // namespace ssi
