// The start-up sequence run by creating the installer window, on the fake backend.
#include <gtest/gtest.h>

#include "app/fInstall.h"
#include "core/error_codes.h"
#include "platform/io_error.h"
#include "platform/fake/fake_platform.h"
#include "installer_fixture.h"

namespace ssi {
namespace {

using test::FileProblem;
using test::kCrLf2;
using test::kExe;
using test::kWorkCopy;
using test::Summary;

// The start-up tests' machine: the usual package unless a test says otherwise.
struct Startup : test::InstallerMachine {
  using InstallerMachine::InstallerMachine;
  // Tests copy this header to change one field, for example SplashKind, and keep the rest of the
  // usual package.
  static pkg::TPackageHeader AquariumHeader() { return test::AquariumHeader(); }
  // Tests that build their own slot list put this payload in slot 1, which the successful start-up
  // writes as C:\WINDOWS\impborl.dll.
  static inline const test::PayloadSpec kLibrary = test::kLibrary;
};

// With no package, start-up shows a file-problem box with empty system text and the work-copy
// path, then the summary "-31", and closes. Closing removes C:\TEMP\ZPX and puts the pointer back
// to Default.
TEST(Startup, AFileWithoutAPackageShowsTheMinus31ReportThenTheSummaryAndCloses) {
  Startup s(false);
  s.fake.ui.SetCursor(Cursor::Default);
  TInstallerForm window(s.fake.platform, s.image.offset);
  EXPECT_EQ(window.startupCode(), err::kNoPackage);
  EXPECT_EQ(s.BoxTexts(), (std::vector<std::string>{FileProblem("", kWorkCopy), Summary("-31")}));
  EXPECT_TRUE(s.Closed());
  EXPECT_FALSE(s.fake.files.FolderExists("C:\\TEMP\\ZPX"));  // closing removed the working folder
  EXPECT_EQ(s.fake.ui.CurrentCursor(), Cursor::Default);
}

// Every box from the failed start-up must use the same caption, icon and single &Abort button.
TEST(Startup, EveryBoxIsTheErrorBoxWithTheSingleAbortButton) {
  Startup s(false);
  TInstallerForm window(s.fake.platform, s.image.offset);
  ASSERT_FALSE(s.fake.ui.boxes.empty());
  for (const MessageBoxRequest& box : s.fake.ui.boxes) {
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, BoxIcon::Error);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"&Abort"});
  }
}

// An offset of 0 gives err::kNoPackage before the library would be written.
TEST(Startup, UnpatchedStubIsAFileWithoutAPackage) {
  Startup s(true);
  TInstallerForm window(s.fake.platform, 0);
  EXPECT_EQ(window.startupCode(), err::kNoPackage);
  EXPECT_FALSE(s.fake.files.FileExists("C:\\WINDOWS\\impborl.dll"));
}

// After a clean start-up the work copy is byte-identical to the image, and the library and "<name>
// dir" folder exist under C:\WINDOWS. SplashKind and PackageName come from the header, no box is
// shown, and the program keeps running.
TEST(Startup, APackageIsCopiedReadAndItsLibraryWritten) {
  Startup s(true);
  TInstallerForm window(s.fake.platform, s.image.offset);
  EXPECT_EQ(window.startupCode(), 0);
  EXPECT_TRUE(s.fake.ui.boxes.empty());
  EXPECT_EQ(s.fake.files.Contents(kWorkCopy), s.image.bytes);
  EXPECT_EQ(s.fake.files.Contents("C:\\WINDOWS\\impborl.dll"), "library");
  EXPECT_TRUE(s.fake.files.FolderExists("C:\\WINDOWS\\Aquarium dir"));
  EXPECT_EQ(window.SplashKind, pkg::kSplashFlash);
  EXPECT_EQ(window.context().PackageName, "Aquarium");
  EXPECT_FALSE(s.fake.ui.Terminated());
}

// ExePath is built from C:\Downloads, so the paths must be worked out before the current folder is
// switched to the system folder.
TEST(Startup, TheCurrentFolderBecomesTheSystemFolderOnceThePathsAreKnown) {
  Startup s(true);
  s.fake.env.currentFolder = "C:\\Downloads";
  TInstallerForm window(s.fake.platform, s.image.offset);
  EXPECT_EQ(s.fake.env.currentFolder, "C:\\WINDOWS\\system32\\");
  EXPECT_EQ(window.context().ExePath, "C:\\Downloads\\setup.exe") << "the paths came first";
}

// Centring uses the integer half of the spare screen space. For example, a 1024-wide screen and a
// 400-wide window put left at (1024 - 400) / 2 = 312.
TEST(Startup, TheCreationHandlerSetsTheFontTheBorderAndCentring) {
  Startup s(true);
  TInstallerForm window(s.fake.platform, s.image.offset);
  const fake::FakeWidget& form = s.Window();
  EXPECT_EQ(form.font, (FontSpec{"ＭＳ ゴシック", 128, 9}));
  EXPECT_EQ(form.border, BorderStyle::Single);
  EXPECT_TRUE(form.stayOnTop);
  EXPECT_EQ(s.fake.ui.Widget("installBtn").font, form.font) << "every control uses the window font";
  window.form().Show();
  EXPECT_EQ(s.Window().bounds.left, (fake::FakeToolkit::kScreen.width - form.bounds.width) / 2);
  EXPECT_EQ(s.Window().bounds.top, (fake::FakeToolkit::kScreen.height - form.bounds.height) / 2);
}

// The message posted at 0 is pending at start-up; the one posted at 1 is not yet. Start-up handles
// pending messages once, under the hourglass and before C:\TEMP\ZPX is made, so only the first
// runs.
TEST(Startup, StepOneShowsTheHourglassAndHandlesPendingMessagesOnce) {
  Startup s(true);
  s.fake.ui.SetCursor(Cursor::Default);
  Cursor during = Cursor::Default;
  std::string workCopyThen = "unset";
  bool laterRan = false;
  s.fake.ui.Post(0, [&] {
    during = s.fake.ui.CurrentCursor();
    workCopyThen = s.fake.files.FolderExists("C:\\TEMP\\ZPX") ? "made" : "not yet";
  });
  s.fake.ui.Post(1, [&] { laterRan = true; });
  TInstallerForm window(s.fake.platform, s.image.offset);
  EXPECT_EQ(during, Cursor::HourGlass);
  EXPECT_EQ(workCopyThen, "not yet") << "pending messages are handled before the folders";
  EXPECT_FALSE(laterRan) << "only what was pending, once";
  EXPECT_EQ(s.fake.ui.CurrentCursor(), Cursor::Default) << "the pointer is restored";
}

// An existing C:\TEMP\ZPX makes the run take ZPX1 and leaves the earlier contents untouched.
TEST(Startup, AnOldWorkFolderMakesTheRunUseTheNextName) {
  Startup s(true);
  s.fake.files.AddFile("C:\\TEMP\\ZPX\\temp.dat", "left by an earlier run");
  TInstallerForm window(s.fake.platform, s.image.offset);
  EXPECT_EQ(window.context().WorkCopyPath, "C:\\TEMP\\ZPX1\\temp.dat");
  EXPECT_EQ(s.fake.files.Contents("C:\\TEMP\\ZPX\\temp.dat"), "left by an earlier run");
}

// ZPX and ZPX1 to ZPX49 are all taken, so no fresh work folder is found. Start-up ends with
// syserr::kAlreadyExists; the file-problem box names the base folder and the summary shows 183.
// Closing deletes none of the occupied folders and not their neighbour.
TEST(Startup, NoFreshWorkFolderEndsStartupAndDeletesNothing) {
  Startup s(true);
  s.fake.files.AddFile("C:\\TEMP\\ZPX\\precious.doc", "keep");
  for (int i = 1; i <= 49; ++i)
    s.fake.files.AddFile("C:\\TEMP\\ZPX" + std::to_string(i) + "\\precious.doc", "keep");
  s.fake.files.AddFile("C:\\TEMP\\other.doc", "keep");
  TInstallerForm window(s.fake.platform, s.image.offset);
  EXPECT_EQ(window.startupCode(), syserr::kAlreadyExists);
  EXPECT_EQ(s.BoxTexts(),
            (std::vector<std::string>{
                FileProblem("Cannot create a file when that file already exists", "C:\\TEMP\\ZPX"),
                Summary("183")}));
  EXPECT_TRUE(s.Closed());
  EXPECT_EQ(s.fake.files.Contents("C:\\TEMP\\ZPX\\precious.doc"), "keep");
  EXPECT_EQ(s.fake.files.Contents("C:\\TEMP\\ZPX49\\precious.doc"), "keep");
  EXPECT_EQ(s.fake.files.Contents("C:\\TEMP\\other.doc"), "keep");
}

// The busy exe makes the working copy fail with a sharing violation. The first box is the
// install-error text naming the work copy, and the summary shows the underlying 32.
TEST(Startup, FailedWorkingCopyShows523ThenTheSummaryWithTheUnderlyingCode) {
  Startup s(true);
  s.fake.files.SetInUse(kExe, true);
  TInstallerForm window(s.fake.platform, s.image.offset);
  EXPECT_EQ(window.startupCode(), syserr::kSharingViolation);
  EXPECT_EQ(s.BoxTexts(),
            (std::vector<std::string>{
                "インストールエラー: " + std::string(kWorkCopy) + kCrLf2 +
                    "再度インストールしてください。このメッセージが再び表示される場合は、システ"
                    "ム管理者に権限を変更してもらってください。",
                Summary("32")}));
}

// "..\\..\\x" would put "<name> dir" outside C:\WINDOWS. Start-up refuses it with
// err::kUnsafeEntryName, the second box is the "-39" summary, and no such folder is made.
TEST(Startup, PackageNameThatWouldLeaveTheWindowsFolderStopsStartup) {
  pkg::TPackageHeader header;
  header.SetName("..\\..\\x");
  Startup s(header, {{1, Startup::kLibrary}});
  TInstallerForm window(s.fake.platform, s.image.offset);
  EXPECT_EQ(window.startupCode(), err::kUnsafeEntryName);
  ASSERT_EQ(s.fake.ui.boxes.size(), 2u);
  EXPECT_EQ(s.fake.ui.boxes[1].text, Summary("-39"));
  EXPECT_FALSE(s.fake.files.FolderExists("C:\\x dir"));
}

// The header flag alone decides whether slot 5's readme.txt is written into the default header's
// "ZPX dir"; the window copies the flag as is.
TEST(Startup, AfterInstallDocumentIsExtractedWhenTheHeaderAsksForIt) {
  for (bool wanted : {false, true}) {
    pkg::TPackageHeader header;
    header.HasAfterInstallDocument = wanted ? 1 : 0;
    Startup s(header, test::With(test::UsualSlots(), 5, {"readme.txt", "read me"}));
    TInstallerForm window(s.fake.platform, s.image.offset);
    EXPECT_EQ(window.startupCode(), 0);
    EXPECT_EQ(window.HasAfterInstallDocument, wanted ? 1 : 0);
    EXPECT_EQ(s.fake.files.FileExists("C:\\WINDOWS\\ZPX dir\\readme.txt"), wanted);
  }
}

// Asking for a document that slot 5 does not hold gives err::kEmptySlot. Only the "-531" summary
// box appears, with no file-problem box before it.
TEST(Startup, AskingForAnAbsentDocumentEndsWithOnlyTheSummary) {
  pkg::TPackageHeader header;
  header.HasAfterInstallDocument = 1;
  Startup s(header, {{1, Startup::kLibrary}});
  TInstallerForm window(s.fake.platform, s.image.offset);
  EXPECT_EQ(window.startupCode(), err::kEmptySlot);
  ASSERT_EQ(s.fake.ui.boxes.size(), 1u);
  EXPECT_EQ(s.fake.ui.boxes[0].text, Summary("-531"));
}

// RunInstallerProgram loops until the close box is pressed at 3000 ms, then terminates and removes
// the work folder. The clock stopping at 3000 shows the loop ended with that press, and the title
// carries the package name.
TEST(Program, RunsTheLoopUntilTheWindowClosesAndCleansUp) {
  Startup s(true);
  s.fake.ui.Post(3000, [&] { s.fake.ui.PressCloseBox("InstallerForm"); });
  RunInstallerProgram(s.fake.platform, s.image.offset);
  EXPECT_EQ(s.fake.ui.Title(), "インストールスクリーンセーバー: Aquarium");
  EXPECT_TRUE(s.fake.ui.Terminated());
  EXPECT_TRUE(s.fake.ui.boxes.empty());
  EXPECT_FALSE(s.fake.files.FolderExists("C:\\TEMP\\ZPX"));
  EXPECT_EQ(s.fake.ui.now(), 3000u);
}

// After a failed start-up only its two boxes appear and the program terminates at once, so the
// message posted at 10 ms never runs.
TEST(Program, EndsWithoutALoopAfterAFailedStartup) {
  Startup s(false);
  bool loopRan = false;
  s.fake.ui.Post(10, [&] { loopRan = true; });
  RunInstallerProgram(s.fake.platform, s.image.offset);
  EXPECT_EQ(s.fake.ui.boxes.size(), 2u);
  EXPECT_TRUE(s.fake.ui.Terminated());
  EXPECT_FALSE(loopRan);
}

// A silent package installs during start-up itself and then closes, so the loop never starts. Slot
// 2 holds a library-kind payload, and the run stops at the empty module slot.
TEST(Program, ASilentPackageClosesAtTheEndOfStartupAndNeverEntersTheLoop) {
  pkg::TPackageHeader header = Startup::AquariumHeader();
  header.SplashKind = pkg::kSplashSilent;
  Startup s(header,
            {{1, Startup::kLibrary}, {2, {"flashax.exe", "setup", pkg::kKindWindowsLibrary}}});
  bool loopRan = false;
  s.fake.ui.Post(10, [&] { loopRan = true; });
  RunInstallerProgram(s.fake.platform, s.image.offset);
  EXPECT_FALSE(loopRan);
  // The install ran at once and stopped at the empty module slot: its report, no summary.
  EXPECT_EQ(s.BoxTexts(), std::vector<std::string>{FileProblem("", "")});
  EXPECT_TRUE(s.fake.ui.Terminated());
  EXPECT_FALSE(s.fake.files.FolderExists("C:\\TEMP\\ZPX")) << "closing removed the working folder";
}

// A handler throwing something that is not a code yields one OK box captioned with the window
// title, with a period added to the text. The loop still reaches the close at 2000 ms and cleans
// up.
TEST(Program, AFailureInAHandlerIsShownAndTheWindowStillClosesAndCleansUp) {
  Startup s(true);
  // A handler of the window fails with something that is not a code while the loop runs.
  s.fake.ui.Post(1000, [&] { throw std::runtime_error("Out of memory"); });
  s.fake.ui.Post(2000, [&] { s.fake.ui.PressCloseBox("InstallerForm"); });
  RunInstallerProgram(s.fake.platform, s.image.offset);
  ASSERT_EQ(s.fake.ui.boxes.size(), 1u);
  EXPECT_EQ(s.fake.ui.boxes[0].caption, "インストールスクリーンセーバー: Aquarium");
  EXPECT_EQ(s.fake.ui.boxes[0].text, "Out of memory.");
  EXPECT_EQ(s.fake.ui.boxes[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(s.fake.ui.now(), 2000u) << "the loop went on after the failure";
  EXPECT_TRUE(s.fake.ui.Terminated());
  EXPECT_FALSE(s.fake.files.FolderExists("C:\\TEMP\\ZPX"));
}

// StepProgress moves the bar by one and pauses 1000 ms on the fake clock. The second Pause then
// runs from 1000 to 2000, and work posted for 500 runs inside it.
TEST(Hooks, StepProgressAdvancesTheBarAndPausesOneSecond) {
  Startup s(true);
  TInstallerForm window(s.fake.platform, s.image.offset);
  window.ShowStatus("status");
  window.StepProgress();
  EXPECT_EQ(s.fake.ui.Widget("labCopying").text, "status");
  EXPECT_TRUE(s.fake.ui.Widget("labCopying").visible);
  EXPECT_GE(s.fake.ui.Widget("labCopying").repaints, 1) << "repainted before ShowStatus returns";
  EXPECT_EQ(s.fake.ui.Widget("progressBar").position, 1);
  EXPECT_EQ(s.fake.ui.now(), 1000u);

  // Work posted during the pause runs inside it, as the window's buttons would.
  bool ranInside = false;
  s.fake.ui.Post(500, [&] { ranInside = true; });
  window.Pause();
  EXPECT_TRUE(ranInside);
  EXPECT_EQ(s.fake.ui.now(), 2000u);
}

// The inner Pause, called at 400, finds the shared timer already running, so both pauses end at
// 1000.
TEST(Hooks, ANestedPauseSharesTheTimerAndEndsTheOuterOne) {
  Startup s(true);
  TInstallerForm window(s.fake.platform, s.image.offset);
  s.fake.ui.Post(400, [&] { window.Pause(); });
  window.Pause();
  // The inner pause started at 400 but enabling a running timer does not restart it.
  EXPECT_EQ(s.fake.ui.now(), 1000u);
}

// With the silent splash kind, ShowStatus and StepProgress leave the label hidden, the bar at 0
// and the clock at 0.
TEST(Hooks, ASilentInstallNeitherShowsNorPauses) {
  Startup s(true);
  TInstallerForm window(s.fake.platform, s.image.offset);
  window.SplashKind = pkg::kSplashSilent;
  window.ShowStatus("ignored");
  window.StepProgress();
  EXPECT_FALSE(s.fake.ui.Widget("labCopying").visible);
  EXPECT_EQ(s.fake.ui.Widget("progressBar").position, 0);
  EXPECT_EQ(s.fake.ui.now(), 0u);
}

// The information box differs from the error box only in caption and icon; it keeps the single
// &Abort button.
TEST(Hooks, InformationBoxHasItsCaptionIconAndTheAbortButton) {
  Startup s(true);
  TInstallerForm window(s.fake.platform, s.image.offset);
  window.InformationBox("note");
  ASSERT_EQ(s.fake.ui.boxes.size(), 1u);
  EXPECT_EQ(s.fake.ui.boxes[0].caption, "Information");
  EXPECT_EQ(s.fake.ui.boxes[0].icon, BoxIcon::Information);
  EXPECT_EQ(s.fake.ui.boxes[0].text, "note");
  EXPECT_EQ(s.fake.ui.boxes[0].buttons, std::vector<std::string>{"&Abort"});
}

// After Show, a right press on the scroll box, the button or the movie panel must neither reach
// the control nor open a context menu.
TEST(Hooks, TheRightButtonPressReachesNoControl) {
  Startup s(true);
  TInstallerForm window(s.fake.platform, s.image.offset);
  window.form().Show();
  for (const char* name : {"licenseScrollBox", "installBtn", "moviePanel1"}) {
    s.fake.ui.RightClick(name);
    EXPECT_EQ(s.fake.ui.Widget(name).rightPresses, 0) << name;
    EXPECT_EQ(s.fake.ui.Widget(name).contextMenus, 0) << name;
  }
}

}  // namespace
}  // namespace ssi
