// The Flash player check on the fake: the installed control's version, its removal with the
// preparation prompt while it is in use, the set-up program (waited for), the probe; and the
// check and the Flash splash inside the installer's start-up and close.
#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "flash/flash_check.h"
#include "installer_fixture.h"

namespace ssi {
namespace {

using test::InstallerMachine;
using test::kFlashOcx;

// Full path of the older control file, used when Flash.ocx is absent; the first test's cases show
// Flash.ocx is read first when both exist.
const char kSwflash[] = "C:\\WINDOWS\\system32\\Macromed\\Flash\\swflash.ocx";
// The set-up program's path; CheckMachine adds it as a file, and the test with the missing set-up
// deletes it.
const char kSetup[] = "C:\\WINDOWS\\flashax.exe";

// Packs four version parts into two 32-bit words, high part first in each: Version(6, 0, 47, 0)
// gives {6 << 16 | 0, 47 << 16 | 0}, so the first and third parts sit in the high halves.
FileVersion Version(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  return {static_cast<uint32_t>(a) << 16 | b, static_cast<uint32_t>(c) << 16 | d};
}

// A machine after start-up's folders and the set-up program's extraction: no Flash control file
// unless a test adds one; the set-up program, when run, installs the control after a while.
struct CheckMachine {
  CheckMachine() {
    ctx.WindowsFolder = "C:\\WINDOWS\\";
    ctx.SystemFolder = "C:\\WINDOWS\\system32\\";
    fake.files.AddFile(kSetup, "MZ set-up");
    fake.flash.installed = false;
    fake.system.onShellOpen = [this](const fake::ShellOpened&) {
      return fake::FakeProgram{setupMs, [this] {
                                 fake.files.AddFile(kFlashOcx, "MZ new control");
                                 fake.system.fileVersions[kFlashOcx] = Version(6, 0, 79, 0);
                                 fake.flash.installed = true;
                               }};
    };
  }
  // Gives the file both contents and a version resource; a file added without the version entry
  // reads as having none.
  void AddControl(const char* path, FileVersion version) {
    fake.files.AddFile(path, "MZ old control");
    fake.system.fileVersions[path] = version;
  }
  FlashPlayerCheck Check() { return FlashPlayerCheck(ctx, major, release); }
  // Returns null when no prompt exists, which is how tests check that it was destroyed.
  fake::FakeWidget* Prompt() { return fake.ui.Find("TtvrMessageBox"); }

  fake::FakePlatform fake;
  test::RecordingHooks hooks;
  // The hooks are declared before ctx, so they exist when ctx is built from them.
  InstallerContext ctx{fake.platform, hooks, 0};
  // Start at -1 so a test can tell whether the check wrote them; a missing control writes 0.
  int32_t major = -1;
  int32_t release = -1;
  // The set-up's running time in fake milliseconds; tests raise it past
  // FlashPlayerCheck::kSetupWaitMs to outlast the wait.
  uint64_t setupMs = 5000;
};

TEST(FlashCheck, TheVersionOfFlashOcxOrElseSwflashDecides) {
  struct Case {
    const char* what;
    std::optional<FileVersion> flashOcx;
    std::optional<FileVersion> swflash;
    bool needsInstall;
    int32_t major;
    int32_t release;
  };
  const std::vector<Case> cases = {
      {"no control file", {}, {}, true, 0, 0},
      {"6.0.47.0", Version(6, 0, 47, 0), {}, false, 6, 47},
      {"6.0.46.0", Version(6, 0, 46, 0), {}, true, 6, 46},
      {"6.5.0.0: the second number plays no part", Version(6, 5, 0, 0), {}, true, 6, 0},
      {"7.0.0.0", Version(7, 0, 0, 0), {}, false, 7, 0},
      {"only swflash.ocx 5.0.30.0", {}, Version(5, 0, 30, 0), true, 5, 30},
      {"Flash.ocx first", Version(6, 0, 47, 0), Version(5, 0, 30, 0), false, 6, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh machine for each case, so no control file or version carries over.
    CheckMachine m;
    if (c.flashOcx) m.AddControl(kFlashOcx, *c.flashOcx);
    if (c.swflash) m.AddControl(kSwflash, *c.swflash);
    EXPECT_EQ(m.Check().FlashNeedsInstall(), c.needsInstall);
    EXPECT_EQ(m.major, c.major);
    EXPECT_EQ(m.release, c.release);
  }
  CheckMachine m;
  // A control file with no version resource counts like a missing one: install needed and major 0.
  m.fake.files.AddFile(kFlashOcx, "no version resource");
  EXPECT_TRUE(m.Check().FlashNeedsInstall());
  EXPECT_EQ(m.major, 0);
}

TEST(FlashCheck, TheSetUpProgramRunsHiddenAndTheProbeWaitsForItsEnd) {
  CheckMachine m;
  m.AddControl(kFlashOcx, Version(6, 0, 46, 0));
  // Not in use, so no prompt: the old file is removed, the set-up runs, and then the probe creates
  // a control and finds it answers.
  EXPECT_EQ(m.Check().InstallFlashPlayer(), 0);
  ASSERT_EQ(m.fake.system.shellOpens.size(), 1u);
  const fake::ShellOpened& open = m.fake.system.shellOpens[0];
  EXPECT_EQ(open.file, kSetup);
  EXPECT_EQ(open.parameters, "/Q");
  // Show mode 0 means hidden; the result is also owned by the application and waited for.
  EXPECT_EQ(open.showMode, 0);
  EXPECT_TRUE(open.ownedByApplication);
  EXPECT_TRUE(open.waited);
  // The fake clock stands at exactly setupMs, so the probe ran only after the set-up's program
  // ended.
  EXPECT_EQ(m.fake.ui.now(), 5000u) << "the probe came once the set-up had ended";
  EXPECT_EQ(m.fake.files.Contents(kFlashOcx), "MZ new control") << "the old file went first";
  EXPECT_EQ(m.fake.flash.live, 0) << "the probe's control is destroyed";
  EXPECT_EQ(m.Prompt(), nullptr) << "nothing was in use";
}

TEST(FlashCheck, ASetUpThatOutlastsTheWaitOrIsMissingLeavesOnlyTheProbe) {
  {
    CheckMachine m;
    // The program outlasts the wait by a minute; the check stops waiting at kSetupWaitMs and
    // probes while nothing is installed.
    m.setupMs = FlashPlayerCheck::kSetupWaitMs + 60000;
    EXPECT_EQ(m.Check().InstallFlashPlayer(), err::kNoFlashControl);
    EXPECT_EQ(m.fake.ui.now(), FlashPlayerCheck::kSetupWaitMs);
    // Every probe attempt fails since the control never appears, so all kProbeAttempts are spent
    // before kNoFlashControl.
    EXPECT_EQ(m.fake.flash.createAttempts, FlashPlayerCheck::kProbeAttempts);
  }
  {
    CheckMachine m;
    m.fake.files.DeleteFile(kSetup);
    EXPECT_EQ(m.Check().RunFlashSetup(), err::kFlashSetupMissing);
    // A missing set-up does not stop InstallFlashPlayer; it still probes, and the probe's failure
    // gives the result.
    EXPECT_EQ(m.Check().InstallFlashPlayer(), err::kNoFlashControl);
    EXPECT_TRUE(m.fake.system.shellOpens.empty());
  }
  {
    CheckMachine m;
    // A shell result of 0 maps to kLaunchFailed, while 31 is passed back unchanged as the code.
    m.fake.system.shellResult = 0;
    EXPECT_EQ(m.Check().RunFlashSetup(), err::kLaunchFailed);
    m.fake.system.shellResult = 31;
    EXPECT_EQ(m.Check().RunFlashSetup(), 31);
  }
  {
    CheckMachine m;
    m.fake.flash.installed = true;  // some control answers although the set-up did nothing
    m.fake.system.onShellOpen = nullptr;
    // The result rests on the probe alone: with no set-up effect but a working control, install
    // reports 0.
    EXPECT_EQ(m.Check().InstallFlashPlayer(), 0);
  }
}

TEST(FlashCheck, TheProbeNeedsAnAnswerFromFlashVersion) {
  CheckMachine m;
  m.fake.flash.installed = true;
  // The first 9999 creations fail and the next succeeds, so the probe must try at least 10000
  // times.
  m.fake.flash.failCreations = 9999;
  EXPECT_TRUE(m.Check().FlashControlWorks()) << "the last of 10000 attempts";
  m.fake.flash.failCreations = 10000;
  EXPECT_FALSE(m.Check().FlashControlWorks());
  // Creation succeeds but the version query fails; the probe then gives up at once instead of
  // trying again, and destroys what it made.
  m.fake.flash.failing = "FlashVersion";
  const int before = m.fake.flash.createAttempts;
  EXPECT_FALSE(m.Check().FlashControlWorks());
  EXPECT_EQ(m.fake.flash.createAttempts, before + 1) << "a made control that fails ends it";
  EXPECT_EQ(m.fake.flash.live, 0);
}

TEST(FlashCheck, AControlFileInUseBringsThePromptUntilItIsFreedOrCancelled) {
  CheckMachine m;
  m.AddControl(kFlashOcx, Version(5, 0, 30, 0));
  m.fake.files.SetInUse(kFlashOcx, true);
  m.fake.ui.SetCursor(Cursor::HourGlass);
  // Counts how often the scripted user answers the prompt; each answer is posted 10 ms ahead on
  // the fake loop.
  int passes = 0;
  std::vector<Cursor> cursors;
  fake::FakeWidget* seenPrompt = nullptr;
  // The user presses Continue twice while the file is held, then frees it and continues.
  m.fake.ui.When([&] { return m.Prompt() != nullptr && m.Prompt()->visible; },
                 [&] { seenPrompt = m.Prompt(); });
  // The lambda reposts itself through the captured reference, so the variable must outlive the
  // check; on the third pass it frees the file before pressing Continue, so the prompt comes back
  // after the first two presses only.
  std::function<void()> answer = [&] {
    ++passes;
    cursors.push_back(m.fake.ui.CurrentCursor());
    if (passes == 3) m.fake.files.SetInUse(kFlashOcx, false);
    m.fake.ui.Click("continueBtn");
    if (passes < 3) m.fake.ui.Post(10, answer);
  };
  m.fake.ui.Post(10, answer);
  EXPECT_EQ(m.Check().InstallFlashPlayer(), 0);
  EXPECT_EQ(passes, 3);
  ASSERT_NE(seenPrompt, nullptr);
  // During every pass the cursor was the arrow, although the test set the hourglass before the
  // check.
  EXPECT_EQ(cursors, std::vector<Cursor>(3, Cursor::Arrow));
  EXPECT_EQ(m.fake.ui.CurrentCursor(), Cursor::HourGlass) << "restored";
  EXPECT_EQ(m.Prompt(), nullptr) << "destroyed before the set-up runs";
  EXPECT_EQ(m.fake.system.shellOpens.size(), 1u);
  EXPECT_EQ(m.fake.files.Contents(kFlashOcx), "MZ new control");
}

TEST(FlashCheck, ThePromptShowsItsTextsAndLayout) {
  CheckMachine m;
  m.AddControl(kFlashOcx, Version(5, 0, 30, 0));
  m.fake.files.SetInUse(kFlashOcx, true);
  bool checked = false;
  // Runs once the prompt's modal loop is turning, inspects its layout, then presses Cancel to end
  // the check.
  m.fake.ui.Post(10, [&] {
    fake::FakeWidget& prompt = m.fake.ui.Widget("TtvrMessageBox");
    EXPECT_TRUE(prompt.visible);
    EXPECT_TRUE(prompt.stayOnTop);
    EXPECT_EQ(prompt.bounds.width, 425);
    EXPECT_EQ(prompt.bounds.height, 112);
    EXPECT_EQ(prompt.text, "インストールの準備中...");
    EXPECT_EQ(prompt.font, (FontSpec{"ＭＳ ゴシック", 128, 9}));
    fake::FakeWidget& label = m.fake.ui.Widget("messageLabel");
    EXPECT_EQ(label.bounds, (Rect{16, 15, 387, 33}));
    EXPECT_TRUE(label.wordWrap);
    EXPECT_EQ(label.text,
              "全てのアプリケーションを終了し、「続行」もしくは「キャンセル」をクリックしてインスト"
              "ールを中止してください");
    fake::FakeWidget& next = m.fake.ui.Widget("continueBtn");
    EXPECT_EQ(next.bounds, (Rect{120, 53, 73, 22}));
    EXPECT_EQ(next.text, "続行");
    EXPECT_EQ(next.tabOrder, 0);
    fake::FakeWidget& cancel = m.fake.ui.Widget("cancelBtn");
    EXPECT_EQ(cancel.bounds, (Rect{208, 53, 73, 22}));
    EXPECT_EQ(cancel.text, "キャンセル");
    EXPECT_EQ(cancel.tabOrder, 1);
    checked = true;
    m.fake.ui.Click("cancelBtn");
  });
  // Cancel yields kUserDeclined, and the old control file is left in place.
  EXPECT_EQ(m.Check().InstallFlashPlayer(), err::kUserDeclined);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(m.fake.system.shellOpens.empty()) << "Cancel launches nothing";
  EXPECT_EQ(m.fake.files.Contents(kFlashOcx), "MZ old control");
}

TEST(FlashCheck, ClosingThePromptThroughItsFrameIsCancel) {
  CheckMachine m;
  m.AddControl(kSwflash, Version(5, 0, 30, 0));
  m.fake.files.SetInUse(kSwflash, true);
  // The frame's close box ends the prompt exactly as Cancel does, here for a swflash.ocx in use.
  m.fake.ui.Post(10, [&] { m.fake.ui.PressCloseBox("TtvrMessageBox"); });
  EXPECT_EQ(m.Check().InstallFlashPlayer(), err::kUserDeclined);
  EXPECT_TRUE(m.fake.system.shellOpens.empty());
}

// --- inside the installer -----------------------------------------------------------------------

TEST(FlashStartup, ARecentControlThatCannotBeCreatedEndsStartUpWithMinus402Only) {
  // The default machine has a 6.0.47 control, recent enough that no installation runs; with
  // installed false the probe fails anyway.
  InstallerMachine m;
  m.fake.flash.installed = false;
  TInstallerForm window(m.fake.platform, m.image.offset);
  EXPECT_EQ(window.startupCode(), err::kNoFlashControl);
  // The only message box is the summary for -402; no other message precedes or follows it.
  EXPECT_EQ(m.BoxTexts(), std::vector<std::string>{test::Summary("-402")});
  EXPECT_TRUE(m.fake.system.shellOpens.empty()) << "no installation is tried";
  EXPECT_EQ(window.FlashMajor, 6);
  EXPECT_EQ(window.FlashRelease, 47);
}

TEST(FlashStartup, CancelInThePromptEndsWithoutAnyMessageAlsoWhenSilent) {
  // Both splash kinds are run, so silent mode gets the same quiet ending on Cancel.
  for (uint8_t kind : {pkg::kSplashFlash, pkg::kSplashSilent}) {
    InstallerMachine m(test::AquariumHeader(kind), test::UsualSlots());
    // Version 6.0.21 needs installation, and the file in use makes the check show its prompt
    // during start-up.
    m.fake.system.fileVersions[kFlashOcx] = Version(6, 0, 21, 0);
    m.fake.files.SetInUse(kFlashOcx, true);
    // The prompt's own Cancel, not the hidden installer window's.
    m.fake.ui.Post(10, [&] { m.fake.ui.ClickChild(m.fake.ui.FindForm("インストールの準備中..."), 1103); });
    TInstallerForm window(m.fake.platform, m.image.offset);
    EXPECT_EQ(window.startupCode(), err::kUserDeclined);
    EXPECT_TRUE(m.fake.ui.boxes.empty());
    // The installer closes without its main form ever being shown.
    EXPECT_TRUE(m.Closed());
    EXPECT_FALSE(m.fake.ui.Widget("InstallerForm").everShown);
  }
}

TEST(FlashStartup, AFlashSplashPlaysInTheMoviePanelWithFocusAndClosingUnloadsIt) {
  InstallerMachine m;
  TInstallerForm window(m.fake.platform, m.image.offset);
  ASSERT_EQ(window.startupCode(), 0);
  const std::string movie = "C:\\WINDOWS\\Aquarium dir\\installer.swf";
  EXPECT_EQ(window.moviePanel1.swfFilename(), movie);
  // The panel colour comes from the movie header read during start-up.
  EXPECT_EQ(m.Widget("moviePanel1").color, 0x996633u);
  std::vector<std::string> calls = m.fake.flash.calls;
  ASSERT_GE(calls.size(), 3u);
  // The probe's control, then the movie's; the window is not on screen yet, so the movie cannot
  // take the focus.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
            (std::vector<std::string>{"Create", "FlashVersion", "Destroy"}));
  EXPECT_EQ(calls.back(), "Verb -1");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Movie " + movie), calls.end());

  // Cleared so that only the calls of closing are compared below.
  m.fake.flash.calls.clear();
  window.form().Show();
  m.fake.ui.RightClick("moviePanel1");
  EXPECT_EQ(m.Widget("moviePanel1").rightPresses, 0) << "the right button never reaches it";
  ASSERT_TRUE(m.fake.ui.Click("cancelBtn"));
  // Cancel stops and destroys the movie control, and unloading blackens the panel.
  EXPECT_EQ(m.fake.flash.calls, (std::vector<std::string>{"StopPlay", "Destroy"}));
  EXPECT_EQ(m.Widget("moviePanel1").color, 0u);
}

TEST(FlashStartup, AMovieThatCannotBePlayedLeavesThePanelEmptyAndStartUpGoesOn) {
  // A movie too new, one too old, and a four-byte file with a lower-case signature; none of them
  // halts start-up.
  for (const std::string& bytes : {test::MakeMovie(7), test::MakeMovie(2), std::string("fws\x06")}) {
    InstallerMachine m(test::AquariumHeader(),
                       test::With(test::UsualSlots(), 3, {"installer.swf", bytes}));
    TInstallerForm window(m.fake.platform, m.image.offset);
    EXPECT_EQ(window.startupCode(), 0);
    EXPECT_TRUE(m.fake.ui.boxes.empty());
    EXPECT_FALSE(window.moviePanel1.hasControl());
    // The header check rejects these before the colour is written, so the panel keeps its starting
    // white.
    EXPECT_EQ(m.Widget("moviePanel1").color, 0x00FFFFFFu);
  }
}

}  // namespace
}  // namespace ssi
