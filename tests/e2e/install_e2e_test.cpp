// Whole installations under Wine: packages built with sspack (a stand-in module, settings with
// movies, libraries), the UI driver pressing Install and Cancel and answering the completion
// question, the test-kit Display Properties, and the registry, system.ini and the disk read back
// with the test kit's probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "movie_fixtures.h"

namespace e2e {
namespace {

enum Id { kStatus = 1007, kProgress = 1008, kInstall = 1009, kCancel = 1011 };

// A name whose second bytes are 0x5C ("表", "ソ").
const std::string kName = "表示ソフト";
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

std::string Failed(const std::string& code) {
  return Cp932("インストールに失敗しました。インストーラを再作成してください。" + code);
}

class Install : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    systemIni_ = session_->windowsFolder() / "system.ini";
    savedIni_ = fs::exists(systemIni_) ? ReadFile(systemIni_) : std::string();
    deskLog_ = session_->scratch() / "desk.log";
    fs::remove(deskLog_);
    docMarker_ = session_->temp() / "ssi-document-opened.txt";
    fs::remove(docMarker_);
    CloseDisplayProperties();  // one an interrupted earlier run may have left open
    ASSERT_EQ(session_->Run(Quote(session_->windowsBin() / "deskstub_setup.exe") + " install"), 0);
  }
  void TearDown() override {
    CloseDisplayProperties();
    session_->Run(Quote(session_->windowsBin() / "deskstub_setup.exe") + " uninstall");
    WriteFile(systemIni_, savedIni_);
    for (const char* root : {"HKLM", "HKCU"}) session_->RegDelete(root, Key());
    fs::remove(docMarker_);
    Installer::TearDown();
  }
  static std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }
  // A Display Properties a run opened is cancelled, so that nothing holds the stand-in.
  void CloseDisplayProperties() {
    session_->Run(Quote(session_->windowsBin() / "probe.exe") + " close-window " +
                  Hex(Cp932("プロパティを表示")) + " 2");
  }
  std::string Key() const { return Cp932(kUninstallKey) + Cp932(name_); }
  std::string WindowsPath(const std::string& name) const { return "C:\\windows\\" + name; }

  // Builds an installer of a stand-in screen saver named name_, its settings with two movies
  // (one imploded), a data file and two libraries; args add or change options.
  fs::path Build(const std::string& file, const std::vector<std::string>& args,
                 const std::vector<std::string>& settingsArgs = {}) {
    const fs::path dir = session_->scratch() / file;
    fs::remove_all(dir);
    WriteFile(dir / "flashax.exe", "flash set-up stand-in");
    WriteFile(dir / "installer.swf", ssi::test::MakeMovie(6));
    WriteFile(dir / (name_ + ".scr"), "MZ screen saver stand-in");
    WriteFile(dir / "data.dat", "screen saver data");
    WriteFile(dir / "fish.dll", "MZ fish");
    WriteFile(dir / "water.dll", "MZ water");
    WriteFile(dir / "reef.swf", "FWS reef");
    WriteFile(dir / "deep.swf", std::string(6000, 'd'));
    std::string settings =
        std::string(SSPACK_PATH) + " settings -o '" + (dir / "s.ssd").string() + "' --implode";
    for (const std::string& arg : settingsArgs) settings += " '" + arg + "'";
    settings +=
        " '" + (dir / "reef.swf").string() + "' '" + (dir / "deep.swf").string() + "' > /dev/null";
    EXPECT_EQ(std::system(settings.c_str()), 0) << settings;
    const fs::path built = dir / (file + ".exe");
    std::string command =
        std::string(SSPACK_PATH) + " build --stub '" + Stub().string() + "' -o '" + built.string() +
        "' --name '" + name_ + "' --dcl '" + (session_->windowsBin() / "impborl.dll").string() +
        "' --flash-setup '" + (dir / "flashax.exe").string() + "' --splash '" +
        (dir / "installer.swf").string() + "' --saver '" + (dir / (name_ + ".scr")).string() +
        "' --data '" + (dir / "data.dat").string() + "' --settings '" + (dir / "s.ssd").string() +
        "' --lib '" + (dir / "fish.dll").string() + "' --lib '" + (dir / "water.dll").string() +
        "' --implode";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    dataFolder_ = Leaves(session_->windowsFolder() / (name_ + " dir"));
    module_ = Leaves(session_->windowsFolder() / (name_ + ".scr"));
    return built;
  }
  std::string Environment() const {
    return "SSI_DESK_STUB_LOG='" + deskLog_.string() + "' WINEDLLOVERRIDES=desk.cpl=n";
  }
  // The stand-in's log, once it holds what is looked for (the dialog may open a moment after
  // the installer has ended), or as it is after a few seconds.
  std::string DeskLog(const std::string& awaited = "") const {
    for (int i = 0; i < 50; ++i) {
      const std::string log = fs::exists(deskLog_) ? ReadFile(deskLog_) : "";
      if (awaited.empty() ? i >= 10 : log.find(awaited) != std::string::npos) return log;
      session_->Run("cmd /c exit 0");
    }
    return fs::exists(deskLog_) ? ReadFile(deskLog_) : "";
  }
  std::string Boot() const { return session_->IniGet("system.ini", "boot", "SCRNSAVE.EXE"); }

  std::string name_ = kName;
  fs::path dataFolder_;
  fs::path module_;
  fs::path systemIni_;
  std::string savedIni_;
  fs::path deskLog_;
  fs::path docMarker_;
};

TEST_F(Install, AWholeInstallActivatesRegistersAndOpensTheDisplayPropertiesOnYes) {
  session_->RegSet("HKCU", Key() + "\\below", "x", "old twin");
  const fs::path built = Build("Whole", {"--offer-display-properties"});
  DriverReport report = session_->DriveScript(
      built, {"wait-window", "watch 1007", "watch 1008", "sleep 300", "click 1009"}, {0},
      Environment());
  ASSERT_TRUE(report.exited) << report.raw;
  // What the status line showed while the window was on screen (the window then goes).
  std::vector<std::string> statuses = report.watchedTexts[kStatus];
  while (statuses.size() > 1 && statuses.back().empty()) statuses.pop_back();
  EXPECT_EQ(statuses, (std::vector<std::string>{"", Cp932("インストールの準備中..."),
                                                Cp932("スクリーンセーバーファイルの書出し中..."),
                                                Cp932("ファイルを展開中..."),
                                                Cp932("スクリーンセーバーデータの書出し"),
                                                Cp932("スクリーンセーバーのインストール完了")}))
      << report.raw;
  const std::vector<int>& positions = report.watchedPositions[kProgress];
  ASSERT_FALSE(positions.empty()) << report.raw;
  EXPECT_EQ(*std::max_element(positions.begin(), positions.end() - 1), 10);
  EXPECT_NE(std::find(positions.begin(), positions.end(), 7), positions.end()) << report.raw;
  EXPECT_EQ(std::find(positions.begin(), positions.end(), 8), positions.end()) << report.raw;
  ASSERT_EQ(report.boxes.size(), 1u) << report.raw;
  EXPECT_EQ(report.boxes[0].caption, Cp932("インストールされました"));
  EXPECT_EQ(report.boxes[0].text,
            Cp932("スクリーンセーバーをインストールしました。画面のプロパティを開きますか？"));

  EXPECT_EQ(ReadFile(module_), "MZ screen saver stand-in");
  for (const auto& [file, bytes] :
       std::vector<std::pair<std::string, std::string>>{{"data.dat", "screen saver data"},
                                                        {"fish.dll", "MZ fish"},
                                                        {"water.dll", "MZ water"},
                                                        {"reef.swf", "FWS reef"},
                                                        {"deep.swf", std::string(6000, 'd')}}) {
    EXPECT_EQ(ReadFile(dataFolder_ / file), bytes) << file;
  }
  EXPECT_EQ(fs::file_size(dataFolder_ / "saver.dat"), 1240u);
  EXPECT_FALSE(fs::exists(dataFolder_ / "s.ssd")) << "the settings file goes";
  const std::string modulePath = WindowsPath(Cp932(name_) + ".scr");
  EXPECT_EQ(Boot(), session_->ShortPath(modulePath).value_or("?"));
  EXPECT_TRUE(session_->ScreenSaveActive());
  EXPECT_EQ(session_->RegGet("HKLM", Key(), "DisplayName"),
            Cp932(name_) + Cp932("スクリーンセーバー"));
  EXPECT_EQ(session_->RegGet("HKLM", Key(), "UninstallString"), modulePath + " /u");
  EXPECT_FALSE(session_->RegExists("HKCU", Key())) << "the user's twin is gone";
  EXPECT_NE(DeskLog("open page=1").find("open page=1"), std::string::npos) << DeskLog();
  EXPECT_FALSE(fs::exists(session_->temp() / "ZPX"));
}

TEST_F(Install, AnsweringNoLeavesTheDisplayPropertiesClosedAndADocumentIsOpened) {
  WriteFile(session_->scratch() / "doc" / "readme.bat",
            "@echo opened> \"%TEMP%\\ssi-document-opened.txt\"\r\n");
  const fs::path built = Build("Document", {"--offer-display-properties", "--document",
                                            (session_->scratch() / "doc" / "readme.bat").string()});
  DriverReport report = session_->DriveScript(
      built, {"wait-window", "watch 1008", "sleep 300", "click 1009"}, {1}, Environment());
  ASSERT_TRUE(report.exited) << report.raw;
  const std::vector<int>& positions = report.watchedPositions[kProgress];
  EXPECT_NE(std::find(positions.begin(), positions.end(), 8), positions.end()) << report.raw;
  EXPECT_TRUE(fs::exists(dataFolder_ / "readme.bat"));
  for (int i = 0; i < 50 && !fs::exists(docMarker_); ++i) {
    session_->Run("cmd /c exit 0");  // gives the document's program a moment
  }
  EXPECT_TRUE(fs::exists(docMarker_)) << "the document was opened with its program";
  EXPECT_EQ(DeskLog(), "") << "No: the Display Properties stay closed";
  EXPECT_TRUE(fs::exists(module_));
}

TEST_F(Install, CancelDuringTheDataFileRemovesWhatTheRunWrote) {
  const fs::path built = Build("Cancelled", {});
  const std::string bootBefore = Boot();
  DriverReport report =
      session_->DriveScript(built, {"wait-window", "watch 1007", "watch 1008", "sleep 300",
                                    "click 1009", "wait-pos 1008 3", "click 1011"});
  ASSERT_TRUE(report.exited) << report.raw;
  ASSERT_TRUE(report.scriptFinished) << report.raw;
  const std::vector<std::string>& statuses = report.watchedTexts[kStatus];
  ASSERT_FALSE(statuses.empty()) << report.raw;
  EXPECT_EQ(statuses.back(), Cp932(" インストールしたファイルを削除中...")) << "no result text";
  EXPECT_EQ(report.watchedPositions[kProgress].back(), 0);
  EXPECT_TRUE(report.boxes.empty()) << report.raw;
  EXPECT_FALSE(fs::exists(dataFolder_));
  EXPECT_FALSE(fs::exists(module_));
  EXPECT_FALSE(session_->RegExists("HKLM", Key()));
  EXPECT_EQ(Boot(), bootBefore);
}

TEST_F(Install, AFailedStepRollsBackShowsItsCodeAndLeavesOnlyCancel) {
  // The first item copies the splash movie, which this package does not call installer.swf.
  const fs::path built =
      Build("Failing", {"--slot-name", "3=intro.swf"}, {"--splash-copy", "first.swf"});
  DriverReport report = session_->DriveScript(
      built, {"wait-window", "watch 1007", "sleep 300", "click 1009", "wait-pos 1008 1",
              "wait-pos 1008 0", "sleep 500", "probe", "click 1011"});
  ASSERT_TRUE(report.exited) << report.raw;
  ASSERT_EQ(report.boxes.size(), 1u) << report.raw;
  EXPECT_EQ(report.boxes[0].text, FileProblem(WindowsPath(Cp932(name_ + " dir\\installer.swf"))));
  EXPECT_EQ(report.watchedTexts[kStatus].back(), Failed("-532"));
  ASSERT_EQ(report.probes.size(), 1u) << report.raw;
  EXPECT_FALSE(report.probes[0].Control(kInstall).enabled);
  EXPECT_TRUE(report.probes[0].Control(kCancel).visible);
  EXPECT_FALSE(fs::exists(dataFolder_));
  EXPECT_FALSE(fs::exists(module_));
  EXPECT_FALSE(session_->RegExists("HKLM", Key()));
}

TEST_F(Install, ASilentPackageInstallsWithoutAWindowAndOpensTheDisplayPropertiesDirectly) {
  const fs::path built = Build("Silent", {"--splash-kind", "silent", "--offer-display-properties"});
  DriverReport report = session_->DriveScript(built, {}, {}, Environment());
  ASSERT_TRUE(report.exited) << report.raw;
  EXPECT_TRUE(report.boxes.empty()) << report.raw;
  EXPECT_TRUE(report.mainWindows.empty()) << report.raw;
  EXPECT_TRUE(fs::exists(module_));
  EXPECT_EQ(session_->RegGet("HKLM", Key(), "UninstallString"),
            WindowsPath(Cp932(name_) + ".scr") + " /u");
  EXPECT_NE(DeskLog("open page=1").find("open page=1"), std::string::npos) << DeskLog();
}

TEST_F(Install, OnWindows98TheUninstallCommandNamesTheModuleByItsShortPath) {
  const fs::path built = Build("Win98", {});
  // Wine answers the version query as Windows 98 for this program only.
  const std::string appKey = "Software\\Wine\\AppDefaults\\Win98.exe";
  session_->RegSet("HKCU", appKey, "Version", "win98");
  DriverReport report = session_->DriveScript(built, {"wait-window", "sleep 300", "click 1009"});
  session_->RegDelete("HKCU", appKey);
  ASSERT_TRUE(report.exited) << report.raw;
  const std::string modulePath = WindowsPath(Cp932(name_) + ".scr");
  const std::optional<std::string> shortPath = session_->ShortPath(modulePath);
  ASSERT_TRUE(shortPath.has_value());
  EXPECT_NE(*shortPath, modulePath);
  EXPECT_EQ(session_->RegGet("HKLM", Key(), "UninstallString"), *shortPath + " /u");
}

// A download folder holding a library and a program under system names beside the installer (it
// is also the folder the installer starts in): neither may be loaded or started. The same folder
// with a program that looks them up the ordinary way shows that the marks would appear.
TEST_F(Install, NothingPlantedBesideTheInstallerIsLoadedOrStarted) {
  const fs::path built = Build("Planted", {"--offer-display-properties"});
  const fs::path folder = built.parent_path();
  const fs::path planted = session_->windowsBin() / "planted";
  for (const char* file : {"comctl32.dll", "rundll32.exe", "plant_victim.exe"})
    fs::copy_file(planted / file, folder / file, fs::copy_options::overwrite_existing);
  // The marks are named after the module's path as loaded, whose case follows the importer.
  auto marks = [&folder] {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".loaded") || name.ends_with(".started")) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  // Wine would otherwise prefer its own comctl32 wherever a copy is found.
  const std::string environment =
      "SSI_DESK_STUB_LOG='" + deskLog_.string() + "' WINEDLLOVERRIDES='comctl32=n,b;desk.cpl=n'";

  DriverReport control = session_->DriveScript(folder / "plant_victim.exe", {}, {}, environment);
  ASSERT_TRUE(control.exited) << control.raw;
  // The planted library is found by a plain import, the planted program by a bare name.
  const std::vector<std::string> controlMarks = marks();
  ASSERT_EQ(controlMarks.size(), 2u) << control.raw;
  for (const std::string& mark : controlMarks) fs::remove(folder / mark);

  DriverReport report =
      session_->DriveScript(built, {"wait-window", "sleep 300", "click 1009"}, {0}, environment);
  ASSERT_TRUE(report.exited) << report.raw;
  EXPECT_NE(DeskLog("open page=1").find("open page=1"), std::string::npos) << DeskLog();
  EXPECT_TRUE(fs::exists(module_)) << report.raw;
  EXPECT_EQ(marks(), std::vector<std::string>{}) << report.raw;
}

}  // namespace
}  // namespace e2e
