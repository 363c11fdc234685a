// The install sequence, Cancel and the rollback, played by a scripted user on the fake system:
// pressing Install, cancelling at chosen moments, answering the completion question, and reading
// the status line, the progress bar, the buttons, the disk, the registry and system.ini.
#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "installer_fixture.h"

namespace ssi {
namespace {

using test::Slots;

const char kModule[] = "C:\\WINDOWS\\Aquarium.scr";
const char kData[] = "C:\\WINDOWS\\Aquarium dir\\";
const char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Aquarium";
// Used as the second movie's content and compared byte for byte after the install.
const std::string kMovie = std::string(3000, 'm');

// The usual package of a real screen saver: module, data file, settings with two movies (one
// imploded), two libraries.
Slots CompleteSlots(const std::string& settings) {
  // Slots 1 to 3 come from UsualSlots: the library, the Flash set-up and the splash. Slots 6 to 10
  // add the saver's own files.
  Slots slots = test::UsualSlots();
  slots.push_back({6, {"Aquarium.scr", "MZ the screen saver", pkg::kKindWindows}});
  slots.push_back({7, {"aquarium.dat", "saver data"}});
  // The settings kind marks slot 8 for parsing. The successful install also expects this file to
  // be gone from the data folder afterwards.
  slots.push_back({8, {"aquarium.ssd", settings, pkg::kKindSettings}});
  slots.push_back({9, {"fish.dll", "MZ fish"}});
  slots.push_back({10, {"water.dll", "MZ water"}});
  return slots;
}

std::string UsualSettings() {
  // Both movies are later expected in the data folder with exactly these bytes.
  return test::MakeSettings({{"reef.swf", "FWS reef"}, {"deep.swf", kMovie, 1, true}});
}

// Adds a window and readers for the fake's recorded histories to the installer machine. The
// Aquarium header and complete slots are used unless a test passes others.
struct Install : test::InstallerMachine {
  explicit Install(pkg::TPackageHeader header = test::AquariumHeader(),
                   const Slots& slots = CompleteSlots(UsualSettings()))
      : InstallerMachine(header, slots) {
    // Only the text is looked at here; the system gives "saver" files its short names.
    fake.system.WriteProfileValue("system.ini", "boot", "SCRNSAVE.EXE", "C:\\OLD.SCR");
  }
  // Creates the window and shows it, as the program would.
  TInstallerForm& Start() {
    // image.offset tells the form where the package starts inside the installer file.
    window = std::make_unique<TInstallerForm>(fake.platform, image.offset);
    window->form().Show();
    return *window;
  }
  // The fake records every text the label ever showed, so a test can check the whole order of
  // statuses, not only the last one.
  std::vector<std::string> Statuses() { return Widget("labCopying").textHistory; }
  // Every position the bar was set to, in order.
  std::vector<int> Positions() { return Widget("progressBar").positionHistory; }
  bool Has(const std::string& path) { return fake.files.FileExists(path); }
  std::optional<std::string> Hklm(const std::string& name) {
    return fake.registry.ReadString(RegistryRoot::LocalMachine, kKey, name);
  }
  // Kept after the run, so a test can inspect the form's context through window->context().
  std::unique_ptr<TInstallerForm> window;
};

const std::string kPreparing = "インストールの準備中...";
const std::string kWriting = "スクリーンセーバーファイルの書出し中...";
const std::string kExpanding = "ファイルを展開中...";
const std::string kSaverData = "スクリーンセーバーデータの書出し";
const std::string kComplete = "スクリーンセーバーのインストール完了";
// The leading space is part of the text that Statuses() is compared against.
const std::string kRemoving = " インストールしたファイルを削除中...";
// The code is appended directly to the text; for example, Failed("-30") ends in "-30".
std::string Failed(const std::string& code) {
  return "インストールに失敗しました。インストーラを再作成してください。" + code;
}

TEST(InstallSequence, ASuccessfulInstallWritesActivatesRegistersAndCloses) {
  Install m;
  // Creating the subkey also makes kKey exist under CurrentUser. The install is expected to remove
  // kKey there, subkey and all.
  m.fake.registry.CreateKey(RegistryRoot::CurrentUser, std::string(kKey) + "\\old");
  m.Start();
  // Taken after Start, so only changes made by the install click are compared.
  const auto machineBefore = m.fake.registry.Snapshot(RegistryRoot::LocalMachine);
  // Click runs the whole install on the fake clock before it returns. It returns false when the
  // button cannot be pressed, as the second click in the failed-step test shows.
  ASSERT_TRUE(m.fake.ui.Click("installBtn"));

  EXPECT_EQ(m.Statuses(),
            (std::vector<std::string>{kPreparing, kWriting, kExpanding, kSaverData, kComplete}));
  // Positions 1 to 7 are the seven steps and 10 is the full bar. The final 0 is the reset during
  // the end display.
  EXPECT_EQ(m.Positions(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 10, 0}))
      << "seven steps, then the end display";
  // The fake clock counts milliseconds: 7 × 1000 ms of step pauses plus 2 × 1000 ms at the end
  // gives 9000.
  EXPECT_EQ(m.fake.ui.now(), 9000u) << "seven one-second pauses and the two at the end";
  EXPECT_TRUE(m.fake.ui.boxes.empty());

  EXPECT_EQ(m.fake.files.Contents(kModule), "MZ the screen saver");
  for (const auto& [name, bytes] :
       std::vector<std::pair<std::string, std::string>>{{"aquarium.dat", "saver data"},
                                                        {"fish.dll", "MZ fish"},
                                                        {"water.dll", "MZ water"},
                                                        {"reef.swf", "FWS reef"},
                                                        {"deep.swf", kMovie}}) {
    EXPECT_EQ(m.fake.files.Contents(kData + name), bytes) << name;
  }
  // saver.dat comes from no slot and is written by the install itself, so only its length is
  // checked.
  EXPECT_EQ(m.fake.files.Contents(std::string(kData) + "saver.dat").size(), 1240u);
  EXPECT_FALSE(m.Has(std::string(kData) + "aquarium.ssd")) << "the settings file goes";
  // system.ini receives the short form of the module path, as the fake's ShortPath reports it.
  EXPECT_EQ(m.fake.system.ReadProfileValue("system.ini", "boot", "SCRNSAVE.EXE"),
            m.fake.files.ShortPath(kModule));
  EXPECT_TRUE(m.fake.system.screenSaveActive);
  EXPECT_EQ(m.Hklm("DisplayName"), "Aquariumスクリーンセーバー");
  EXPECT_EQ(m.Hklm("UninstallString"), "C:\\WINDOWS\\Aquarium.scr /u");
  EXPECT_FALSE(m.fake.registry.KeyExists(RegistryRoot::CurrentUser, kKey));
  // The uninstall entry is written under LocalMachine, so that hive must differ from the earlier
  // snapshot.
  EXPECT_NE(m.fake.registry.Snapshot(RegistryRoot::LocalMachine), machineBefore);

  // The succeeded state, then the window closed at once (no question was asked).
  EXPECT_TRUE(m.Widget("doneBtn").visible);
  EXPECT_FALSE(m.Widget("installBtn").visible);
  EXPECT_FALSE(m.Widget("installBtn").enabled);
  EXPECT_FALSE(m.Widget("cancelBtn").visible);
  // In the end state only the done button is shown and has focus; then the window hides, the
  // application is told to end and the TEMP work folder is deleted.
  EXPECT_EQ(m.fake.ui.focused(), "doneBtn");
  EXPECT_FALSE(m.Window().visible);
  EXPECT_TRUE(m.fake.ui.Terminated());
  EXPECT_FALSE(m.fake.files.FolderExists("C:\\TEMP\\ZPX"));
  EXPECT_FALSE(m.window->context().Installing);
}

TEST(InstallSequence, WithAnAfterInstallDocumentItIsExtractedAgainAndOpened) {
  pkg::TPackageHeader header = test::AquariumHeader();
  // The flag adds one step, 8 in the positions below, and the document in slot 5 is opened through
  // the shell after the install.
  header.HasAfterInstallDocument = 1;
  Install m(header, test::With(CompleteSlots(UsualSettings()), 5, {"readme.txt", "read me"}));
  m.Start();
  ASSERT_TRUE(m.fake.ui.Click("installBtn"));
  EXPECT_EQ(m.Positions(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 0}));
  ASSERT_EQ(m.fake.system.shellOpens.size(), 1u);
  EXPECT_EQ(m.fake.system.shellOpens[0].file, std::string(kData) + "readme.txt");
  EXPECT_EQ(m.fake.system.shellOpens[0].parameters, "");
  EXPECT_EQ(m.fake.system.shellOpens[0].showMode, 1);
  EXPECT_FALSE(m.fake.system.shellOpens[0].ownedByApplication);
}

TEST(InstallSequence, TheCompletionQuestionOpensTheDisplayPropertiesOnYes) {
  for (bool yes : {true, false}) {
    pkg::TPackageHeader header = test::AquariumHeader();
    header.OfferDisplayProperties = 1;
    Install m(header);
    m.fake.files.AddFile("C:\\WINDOWS\\system32\\rundll32.exe", "MZ");
    // In this fake, answer 0 stands for Yes and 1 for No.
    m.fake.ui.answerBox = [yes](const MessageBoxRequest&) { return yes ? 0 : 1; };
    m.Start();
    ASSERT_TRUE(m.fake.ui.Click("installBtn"));
    ASSERT_EQ(m.fake.ui.boxes.size(), 1u);
    EXPECT_EQ(m.fake.ui.boxes[0].caption, "インストールされました");
    EXPECT_EQ(m.fake.ui.boxes[0].text,
              "スクリーンセーバーをインストールしました。画面のプロパティを開きますか？");
    EXPECT_EQ(m.fake.ui.boxes[0].icon, BoxIcon::None);
    // Yes minimizes the window and runs one command to open the display properties. No does
    // neither, and the application ends in both cases.
    EXPECT_EQ(m.fake.ui.minimized(), yes);
    EXPECT_EQ(m.fake.system.commands.size(), yes ? 1u : 0u);
    EXPECT_TRUE(m.fake.ui.Terminated());
  }
}

TEST(InstallSequence, CancelAtEveryPauseStopsBeforeTheNextStepAndRollsBack) {
  // Pause 1 belongs to the preparation, 2 to 6 to the five slots, 7 to the items, 8 and 9 to the
  // end display of a finished install.
  for (int pause = 1; pause <= 9; ++pause) {
    SCOPED_TRACE(pause);
    Install m;
    // A module an earlier installation left: only a run that reached slot 6 may remove it.
    m.fake.files.AddFile(kModule, "an earlier module");
    m.Start();
    const auto machineBefore = m.fake.registry.Snapshot(RegistryRoot::LocalMachine);
    // The click lands half a second into the chosen pause; for example, pause 3 spans 2000 to 3000
    // ms and the click comes at 2500.
    m.fake.ui.Post(pause * 1000 - 500, [&] { EXPECT_TRUE(m.fake.ui.Click("cancelBtn")); });
    ASSERT_TRUE(m.fake.ui.Click("installBtn"));

    // Pauses 8 and 9 fall in the end display, after everything has been written.
    const bool finished = pause >= 8;
    // Every cancel, whether early or late, shows the removing status at some point.
    EXPECT_NE(std::find(m.Statuses().begin(), m.Statuses().end(), kRemoving), m.Statuses().end());
    EXPECT_TRUE(m.fake.ui.boxes.empty()) << "no question after a cancel";
    EXPECT_FALSE(m.Has(std::string(kData) + "aquarium.ssd"));
    EXPECT_TRUE(m.fake.ui.Terminated()) << "the window closes";
    EXPECT_FALSE(m.Window().visible);
    if (finished) {
      EXPECT_EQ(m.fake.files.Contents(kModule), "MZ the screen saver") << "nothing rolled back";
      EXPECT_TRUE(m.Has(std::string(kData) + "saver.dat"));
      EXPECT_TRUE(m.Hklm("UninstallString").has_value());
    } else {
      EXPECT_NE(m.Statuses().back(), kComplete) << "no result text";
      EXPECT_EQ(m.Statuses().back(), kRemoving);
      EXPECT_FALSE(m.fake.files.FolderExists(kData));
      // Only a cancel in pause 1 keeps the earlier module. From pause 2 on, the run has reached
      // the module, and the rollback deletes it.
      EXPECT_EQ(m.Has(kModule), pause == 1) << "the module goes once this run reached it";
      // An early cancel restores everything: the machine registry, the SCRNSAVE.EXE line and the
      // progress bar at 0.
      EXPECT_EQ(m.fake.registry.Snapshot(RegistryRoot::LocalMachine), machineBefore);
      EXPECT_EQ(m.fake.system.ReadProfileValue("system.ini", "boot", "SCRNSAVE.EXE"),
                "C:\\OLD.SCR");
      EXPECT_EQ(m.Widget("progressBar").position, 0);
    }
  }
}

TEST(InstallSequence, ACloseRequestDuringTheInstallIsRefused) {
  Install m;
  m.Start();
  bool stayed = false;
  // At 2500 ms the install is inside its third pause. Visibility is read right after the close
  // request, before the install continues.
  m.fake.ui.Post(2500, [&] {
    m.fake.ui.PressCloseBox("InstallerForm");
    stayed = m.Window().visible;
  });
  ASSERT_TRUE(m.fake.ui.Click("installBtn"));
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(m.Has(kModule)) << "the install went on to the end";
}

TEST(InstallSequence, FailingActivationKeepsTheFilesAndShowsItsOwnText) {
  Install m;
  // Only activation fails. The install still writes its files and uninstall entry, but it ends on
  // its own status text instead of kComplete.
  m.fake.system.failScreenSaveActive = true;
  m.Start();
  ASSERT_TRUE(m.fake.ui.Click("installBtn"));
  EXPECT_EQ(m.Statuses().back(), "画面のプロパティを開いてスクリーンセーバーを選択する");
  EXPECT_TRUE(m.Has(kModule));
  EXPECT_TRUE(m.Has(std::string(kData) + "saver.dat"));
  EXPECT_TRUE(m.Hklm("UninstallString").has_value()) << "the entry is still written";
  EXPECT_FALSE(m.Has(std::string(kData) + "aquarium.ssd"));
  EXPECT_TRUE(m.fake.ui.boxes.empty());
  EXPECT_TRUE(m.Window().visible) << "the window stays";
  EXPECT_FALSE(m.Widget("installBtn").enabled);
  EXPECT_TRUE(m.Widget("cancelBtn").visible);
  // In this state Cancel only closes the window; the installed files stay.
  ASSERT_TRUE(m.fake.ui.Click("cancelBtn"));
  EXPECT_FALSE(m.Window().visible);
  EXPECT_TRUE(m.Has(kModule)) << "Cancel after the install closes without undoing it";
}

TEST(InstallSequence, AFailedStepRollsBackAndLeavesOnlyCancel) {
  // The first item copies the splash movie, but the splash is not named installer.swf.
  Install m(test::AquariumHeader(),
            test::With(CompleteSlots(test::MakeSettings({{"intro.swf", "", 1}}, 3)), 3,
                       {"intro.swf", test::MakeMovie(6)}));
  m.Start();
  ASSERT_TRUE(m.fake.ui.Click("installBtn"));
  // The failed step reports exactly one box: a file problem with no system text for installer.swf
  // in the data folder.
  EXPECT_EQ(m.BoxTexts(), std::vector<std::string>{
                              test::FileProblem("", "C:\\WINDOWS\\Aquarium dir\\installer.swf")});
  EXPECT_EQ(m.Statuses().back(), Failed("-532"));
  // The rollback removes the data folder, the module and the uninstall entry, and restores the
  // system.ini line.
  EXPECT_FALSE(m.fake.files.FolderExists(kData));
  EXPECT_FALSE(m.Has(kModule));
  EXPECT_FALSE(m.Hklm("UninstallString").has_value());
  EXPECT_EQ(m.fake.system.ReadProfileValue("system.ini", "boot", "SCRNSAVE.EXE"), "C:\\OLD.SCR");
  EXPECT_TRUE(m.Window().visible);
  EXPECT_FALSE(m.Widget("installBtn").enabled);
  EXPECT_FALSE(m.fake.ui.Click("installBtn")) << "a run happens at most once";
  ASSERT_TRUE(m.fake.ui.Click("cancelBtn"));
  EXPECT_FALSE(m.Window().visible);
  EXPECT_TRUE(m.fake.ui.Terminated());
}

TEST(InstallSequence, AFailureBeforeTheModuleKeepsAnEarlierModuleAndItsEntry) {
  pkg::TPackageHeader header = test::AquariumHeader();
  header.HasAfterInstallDocument = 1;
  Install m(header, test::With(CompleteSlots(UsualSettings()), 5, {"readme.txt", "read me"}));
  m.fake.files.AddFile(kModule, "an earlier module");
  m.fake.registry.CreateKey(RegistryRoot::LocalMachine, kKey);
  m.fake.registry.WriteString(RegistryRoot::LocalMachine, kKey, "UninstallString",
                              "C:\\WINDOWS\\Aquarium.scr /u");
  m.Start();
  // The document cannot be replaced this time: slot 5 fails, slot 6 is never reached.
  m.fake.files.InjectShortWrite(std::string(kData) + "readme.txt", 2);
  ASSERT_TRUE(m.fake.ui.Click("installBtn"));
  // The failure comes before slot 6, so the rollback touches neither the earlier module nor its
  // uninstall entry.
  EXPECT_EQ(m.Statuses().back(), Failed("-30"));
  EXPECT_EQ(m.fake.files.Contents(kModule), "an earlier module");
  EXPECT_EQ(m.Hklm("UninstallString"), "C:\\WINDOWS\\Aquarium.scr /u");
}

TEST(InstallSequence, WithoutAPackageNameNoUninstallEntryIsMadeOrTouched) {
  pkg::TPackageHeader header = test::AquariumHeader();
  // The empty name still yields a data folder, so files get written. The run fails later, and no
  // CurrentUser uninstall key is created or changed.
  header.SetName("");
  Slots slots = CompleteSlots(UsualSettings());
  Install m(header, slots);
  // An unrelated key, whose survival the snapshot comparison checks.
  m.fake.registry.CreateKey(RegistryRoot::CurrentUser,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other");
  const auto user = m.fake.registry.Snapshot(RegistryRoot::CurrentUser);
  m.Start();
  ASSERT_TRUE(m.fake.ui.Click("installBtn"));
  EXPECT_EQ(m.Statuses().back(), Failed("-39"));
  EXPECT_EQ(m.fake.registry.Snapshot(RegistryRoot::CurrentUser), user);
  EXPECT_TRUE(m.Has(kModule)) << "a late failure undoes nothing";
}

TEST(InstallSequence, WithoutRightsToTheMachineTheFailureTextNamesTheSystemsCode) {
  Install m;
  // The fake denies writes under LocalMachine. The failure text then ends in the system's code 5
  // instead of an installer code, and the window stays open.
  m.fake.registry.denyLocalMachine = true;
  m.Start();
  ASSERT_TRUE(m.fake.ui.Click("installBtn"));
  EXPECT_EQ(m.Statuses().back(), Failed("5"));
  EXPECT_TRUE(m.Window().visible);
}

TEST(InstallSequence, AHostileSettingsFileFailsCleanly) {
  // A settings file the installer rejects. The run must fail with its code and roll back the data
  // folder, settings file included.
  Install m(test::AquariumHeader(), CompleteSlots(test::MakeSettings({{"a.swf", "x"}}, 0, 5000)));
  m.Start();
  ASSERT_TRUE(m.fake.ui.Click("installBtn"));
  EXPECT_EQ(m.Statuses().back(), Failed("-40"));
  EXPECT_FALSE(m.fake.files.FolderExists(kData)) << "rolled back, the settings file with it";
}

TEST(SilentInstall, InstallsWithoutWindowOrStatusAndOpensTheDisplayPropertiesWhenOffered) {
  // With the silent splash kind there is no window; RunInstallerProgram drives the whole program
  // instead of Start and Click.
  pkg::TPackageHeader header = test::AquariumHeader(pkg::kSplashSilent);
  header.OfferDisplayProperties = 1;
  Install m(header);
  m.fake.files.AddFile("C:\\WINDOWS\\system32\\rundll32.exe", "MZ");
  RunInstallerProgram(m.fake.platform, m.image.offset);
  EXPECT_TRUE(m.fake.ui.boxes.empty()) << "no question, no result";
  EXPECT_EQ(m.fake.files.Contents(kModule), "MZ the screen saver");
  EXPECT_EQ(m.Hklm("UninstallString"), "C:\\WINDOWS\\Aquarium.scr /u");
  ASSERT_EQ(m.fake.system.commands.size(), 1u);
  // The rundll32 path is quoted inside the command line.
  EXPECT_EQ(m.fake.system.commands[0].commandLine,
            "\"C:\\WINDOWS\\system32\\rundll32.exe\" shell32.dll,Control_RunDLL desk.cpl,,1");
  // A silent run takes no one-second pauses, so the fake clock stays at 0.
  EXPECT_EQ(m.fake.ui.now(), 0u) << "no pauses";
  EXPECT_FALSE(m.fake.files.FolderExists("C:\\TEMP\\ZPX"));
}

TEST(SilentInstall, AFailingStepShowsItsOwnReportOnly) {
  // An empty payload name removes slot 7 from the package. The run fails on it, shows only that
  // slot's report and rolls back the data folder.
  Install m(test::AquariumHeader(pkg::kSplashSilent),
            test::With(CompleteSlots(UsualSettings()), 7, {}));
  RunInstallerProgram(m.fake.platform, m.image.offset);
  EXPECT_EQ(m.BoxTexts(), std::vector<std::string>{test::FileProblem("", "")})
      << "the empty slot's report and no summary";
  EXPECT_FALSE(m.fake.files.FolderExists(kData));
}

}  // namespace
}  // namespace ssi
