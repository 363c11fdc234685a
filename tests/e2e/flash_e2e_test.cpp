// Flash under Wine: the player check with the test kit's set-up program and stub control (its
// call log shows what the installer did to them), the preparation prompt while an old control is
// in use, and splash movies played in the window's panel.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The preparation prompt's controls.
enum PromptId { kPromptMessage = 1101, kPromptContinue = 1102, kPromptCancel = 1103 };

// One line of the stub's log holds a component, a variant, a process id (read but discarded), an
// event, and the rest of the line as arguments, with its leading space kept.
struct LogRecord {
  std::string component;  // "control" or "flashax"
  std::string variant;
  std::string event;
  std::string arguments;
};

// Each scenario starts with no log file and no FlashPanel folders in TEMP. Because scenarios
// remove or replace the control, teardown puts the usual stub control back for the next one.
class Flash : public Window {
 protected:
  void SetUp() override {
    Window::SetUp();
    flashSetup_ = session_->windowsBin() / "flashax.exe";
    log_ = session_->scratch() / "flash-stub.log";
    // Removing the log means Find only ever sees records from this scenario's run.
    fs::remove(log_);
    RemovePanelFolders();
  }
  void TearDown() override {
    RemovePanelFolders();
    // The next scenario expects the usual control.
    session_->RemoveFlashControl();
    EXPECT_TRUE(session_->InstallFlashStub());
    Window::TearDown();
  }
  void RemovePanelFolders() {
    for (const fs::path& folder : PanelFolders()) fs::remove_all(folder);
  }
  // Only the top level of TEMP is searched, for entries whose names begin with FlashPanel.
  std::vector<fs::path> PanelFolders() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(session_->temp())) {
      if (entry.path().filename().string().starts_with("FlashPanel")) found.push_back(entry.path());
    }
    return found;
  }

  // The environment that sends the stub's log to this scenario's file, and more.
  std::string Environment(const std::string& more = "") const {
    // For example, Environment("SSI_FLASHAX_DELAY_MS=2000") gives "SSI_FLASH_STUB_LOG=<log>
    // SSI_FLASHAX_DELAY_MS=2000"; with no argument there is no trailing space.
    return "SSI_FLASH_STUB_LOG=" + log_.string() + (more.empty() ? "" : " " + more);
  }
  std::vector<LogRecord> Log() const {
    std::vector<LogRecord> records;
    if (!fs::exists(log_)) return records;
    std::istringstream lines(ReadFile(log_));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      LogRecord record;
      std::string pid;
      // The fields are split at whitespace. A short line leaves the later fields empty instead of
      // dropping the record, so the record indexes still follow the file's line order.
      fields >> record.component >> record.variant >> pid >> record.event;
      std::getline(fields, record.arguments);
      records.push_back(record);
    }
    return records;
  }
  // The index of the first record of component with event whose arguments contain text; -1.
  int Find(const std::string& component, const std::string& event,
           const std::string& text = "") const {
    const std::vector<LogRecord> records = Log();
    for (size_t i = 0; i < records.size(); ++i) {
      const LogRecord& r = records[i];
      if (r.component == component && r.event == event &&
          r.arguments.find(text) != std::string::npos) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  std::string LogText() const { return fs::exists(log_) ? ReadFile(log_) : "(no log)"; }

  fs::path BuildWithMovie(const std::string& name, const std::string& movie) {
    const fs::path file = session_->scratch() / name / "installer.swf";
    WriteFile(file, movie);
    return Build(name, file, {"--splash-kind", "swf"});
  }
  // The colour at (x, y) of the movie panel, from a screenshot with the window probed.
  ssi::test::Rgb PanelPixel(const SeenWindow& w, const std::string& shot, int x, int y) {
    const Screenshot picture = ReadShot(shot);
    // The side border is half the width the frame adds. The caption height plus the top border is
    // what is left of the frame's height. For example, width 640 with client 632 gives border 4,
    // and height 480 with client 450 gives captionBottom 26. The content's and movie's offsets are
    // then added on top.
    const int border = (w.width - w.clientWidth) / 2;
    const int captionBottom = w.height - w.clientHeight - border;
    const SeenControl& content = w.Control(kContent);
    const SeenControl& movie = w.Control(kMovie);
    return picture.At(border + content.left + movie.left + x,
                      captionBottom + content.top + movie.top + y);
  }
  // The old control, held open as by a program that uses it.
  std::future<bool> HoldControl(int ms) {
    // The control's path is built in Windows form from the system folder's name. The future
    // reports whether the file was there to hold.
    return session_->HoldFile("C:\\windows\\" + session_->systemFolder().filename().string() +
                                  "\\Macromed\\Flash\\Flash.ocx",
                              ms);
  }

  fs::path log_;
};

// With the control removed, the installer must run the set-up and wait for it before probing. The
// set-up is slowed by 2000 ms so that a probe made too early would find nothing.
TEST_F(Flash, WithoutAControlTheSetUpIsRunAndAwaitedBeforeTheControlIsProbed) {
  session_->RemoveFlashControl();
  const fs::path built = BuildWithMovie("NoFlash", ssi::test::MakeMovie(6, 0x336699));
  // A slow set-up: a probe that did not wait would find no control.
  DriverReport report =
      session_->DriveScript(built,
                            {"wait-window", "sleep 500", "probe", Shot("flash-installed"),
                             "click 1004", "rightclick 1004", "sleep 500", "close"},
                            {}, Environment("SSI_FLASHAX_DELAY_MS=2000"));
  ASSERT_TRUE(report.exited) << report.raw;
  EXPECT_TRUE(report.boxes.empty()) << report.raw;
  ASSERT_EQ(report.probes.size(), 1u) << report.raw;

  const int started = Find("flashax", "Start", "/Q");
  const int ended = Find("flashax", "Exit", "0");
  // Three index comparisons prove the order: the set-up started with /Q, it exited with 0, and
  // only after that was an instance created successfully.
  const int probed = Find("control", "Factory.CreateInstance", "ok");
  ASSERT_GE(started, 0) << LogText();
  ASSERT_GT(ended, started) << LogText();
  EXPECT_GT(probed, ended) << "the control was probed before the set-up ended\n" << LogText();
  EXPECT_TRUE(fs::exists(session_->flashFolder() / "Flash.ocx"));

  // The movie plays in the panel, and only the left button reaches it.
  EXPECT_GE(Find("control", "Movie", "NoFlash dir\\installer.swf\" 336699 tag"), 0) << LogText();
  EXPECT_GE(Find("control", "Window", "WM_LBUTTONDOWN"), 0) << LogText();
  EXPECT_LT(Find("control", "Window", "WM_RBUTTONDOWN"), 0) << LogText();
  // The pixel at (10, 10) inside the panel must match exactly, with tolerance 0, the 0x336699
  // background given to MakeMovie.
  const ssi::test::Rgb seen = PanelPixel(report.probes[0], "flash-installed", 10, 10);
  EXPECT_TRUE(Near(seen, {0x33, 0x66, 0x99}, 0)) << Describe(seen);
}

TEST_F(Flash, TheSetUpRunsOnlyWhenTheControlIsOlderThanSix47) {
  struct Case {
    const char* variant;
    bool onlyTheOlderFileName;  // the control as swflash.ocx, the older players' name
    bool setUpRuns;
  };
  const fs::path built = BuildWithMovie("Versions", ssi::test::MakeMovie(6));
  for (const Case& c : {Case{"6.0.47.0", false, false}, Case{"6.0.46.0", false, true},
                        Case{"5.0.30.0", true, true}}) {
    SCOPED_TRACE(std::string(c.variant) + (c.onlyTheOlderFileName ? " as swflash.ocx" : ""));
    session_->RemoveFlashControl();
    ASSERT_TRUE(session_->InstallFlashStub(c.variant));
    if (c.onlyTheOlderFileName) {
      fs::rename(session_->flashFolder() / "Flash.ocx", session_->flashFolder() / "swflash.ocx");
    }
    // The log is cleared for each case, so Find never sees an earlier case's Start record.
    fs::remove(log_);
    DriverReport report =
        session_->DriveScript(built, {"wait-window", "sleep 300", "close"}, {}, Environment());
    ASSERT_TRUE(report.exited) << report.raw;
    EXPECT_TRUE(report.boxes.empty()) << report.raw;
    EXPECT_EQ(Find("flashax", "Start") >= 0, c.setUpRuns) << LogText();
    if (c.setUpRuns) {
      EXPECT_GE(Find("flashax", "Install", "Flash.ocx"), 0) << LogText();
      EXPECT_FALSE(fs::exists(session_->flashFolder() / "swflash.ocx"))
          << "the old control is removed before the set-up runs";
    }
    EXPECT_GE(Find("control", "Movie", "installer.swf"), 0) << LogText();
  }
}

TEST_F(Flash, ASetUpThatLeavesNoWorkingControlEndsWithTheSummaryAlone) {
  const fs::path built = BuildWithMovie("BrokenFlash", ssi::test::MakeMovie(6));
  // The set-up fails in two different ways, with no control present beforehand. In both, the one
  // box must be the -402 summary, and the set-up must have been started.
  for (const char* setUp : {"SSI_FLASHAX_FAIL=1", "SSI_FLASHAX_VARIANT=failing"}) {
    SCOPED_TRACE(setUp);
    session_->RemoveFlashControl();
    fs::remove(log_);
    DriverReport report =
        session_->DriveScript(built, {"wait-window", "close"}, {}, Environment(setUp));
    ASSERT_TRUE(report.exited) << report.raw;
    ExpectErrorBoxes(report, {Summary("-402")});
    EXPECT_GE(Find("flashax", "Start"), 0) << LogText();
    EXPECT_FALSE(fs::exists(session_->temp() / "ZPX")) << "closing removes the working folder";
  }
}

TEST_F(Flash, AnOldControlInUseBringsThePromptUntilItIsFree) {
  ASSERT_TRUE(session_->InstallFlashStub("6.0.46.0"));
  const fs::path built = BuildWithMovie("Prompted", ssi::test::MakeMovie(6));
  std::future<bool> holder = HoldControl(9000);
  // Continue while the file is still held shows the prompt again; after the holder ends it goes
  // on with the set-up and the window.
  DriverReport report =
      session_->DriveScript(built,
                            {"wait-window", "probe", "click 1102", "sleep 700", "probe",
                             "sleep 9000", "click 1102", "sleep 4000", "probe", "close"},
                            {}, Environment());
  // Calling get waits for the holder to finish. A false result means the control file was missing,
  // so the prompt checks below would prove nothing.
  ASSERT_TRUE(holder.get()) << "the control was not there to hold";
  ASSERT_TRUE(report.exited) << report.raw;
  EXPECT_TRUE(report.boxes.empty()) << report.raw;
  ASSERT_EQ(report.probes.size(), 3u) << report.raw;
  for (int i : {0, 1}) {
    const SeenWindow& prompt = report.probes[static_cast<size_t>(i)];
    EXPECT_EQ(prompt.text, Cp932("インストールの準備中...")) << report.raw;
    EXPECT_TRUE(prompt.topmost);
    EXPECT_EQ(prompt.Control(kPromptMessage).text,
              Cp932("全てのアプリケーションを終了し、「続行」もしくは「キャンセル」をクリックして"
                    "インストールを中止してください"));
    EXPECT_EQ(prompt.Control(kPromptContinue).text, Cp932("続行"));
    EXPECT_EQ(prompt.Control(kPromptCancel).text, Cp932("キャンセル"));
  }
  // The third probe must find the movie control, which shows the prompt has given way to the
  // installer window.
  EXPECT_NO_THROW(report.probes[2].Control(kMovie)) << "the installer window came up\n"
                                                    << report.raw;
  EXPECT_GE(Find("flashax", "Install", "Flash.ocx"), 0) << LogText();
}

// Cancel is pressed while the old control is still held. No set-up may start, Flash.ocx must keep
// its bytes, and the working folder must be gone.
TEST_F(Flash, CancelOnThePromptEndsQuietlyAndLeavesTheOldControl) {
  ASSERT_TRUE(session_->InstallFlashStub("6.0.46.0"));
  const std::string before = ReadFile(session_->flashFolder() / "Flash.ocx");
  const fs::path built = BuildWithMovie("Declined", ssi::test::MakeMovie(6));
  std::future<bool> holder = HoldControl(6000);
  DriverReport report =
      session_->DriveScript(built, {"wait-window", "click 1103"}, {}, Environment());
  ASSERT_TRUE(holder.get()) << "the control was not there to hold";
  ASSERT_TRUE(report.exited) << report.raw;
  EXPECT_TRUE(report.boxes.empty()) << report.raw;
  EXPECT_LT(Find("flashax", "Start"), 0) << LogText();
  EXPECT_EQ(ReadFile(session_->flashFolder() / "Flash.ocx"), before);
  EXPECT_FALSE(fs::exists(session_->temp() / "ZPX")) << "closing removes the working folder";
}

struct MovieCase {
  const char* name;
  std::string movie;
  bool plays;
  ssi::test::Rgb background;
};

// Only versions 3 to 6 with the FWS or CWS signature may play. Version 2, version 7 and a
// lower-case signature must leave the panel empty, and their background fields are unused.
TEST_F(Flash, MoviesOfVersionsThreeToSixPlayPlainOrCompressedOthersLeaveThePanelEmpty) {
  const std::vector<MovieCase> cases = {
      {"Plain3", ssi::test::MakeMovie(3, 0xCC2200), true, {0xCC, 0x22, 0x00}},
      {"Plain6", ssi::test::MakeMovie(6, 0x000000), true, {0, 0, 0}},
      {"Packed6",
       ssi::test::CompressMovie(ssi::test::MakeMovie(6, 0x00AA44)),
       true,
       {0x00, 0xAA, 0x44}},
      {"Plain2", ssi::test::MakeMovie(2), false, {}},
      {"Plain7", ssi::test::MakeMovie(7), false, {}},
      {"LowerCase", "fws" + ssi::test::MakeMovie(6).substr(3), false, {}},
  };
  for (const MovieCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log_);
    const fs::path built = BuildWithMovie(c.name, c.movie);
    // A compressed movie is recognised by its CWS signature.
    const bool packed = c.movie.starts_with("CWS");
    // A compressed movie is inflated into a folder of its own while it plays.
    std::future<DriverReport> run = std::async(std::launch::async, [&] {
      return session_->DriveScript(
          built, {"wait-window", "sleep 700", "probe", Shot(c.name), "sleep 700", "close"}, {},
          Environment());
    });
    bool sawInflated = false;
    // Unlike the earlier working-copy poll, this one keeps polling until the run ends. sawInflated
    // is OR-ed, so a folder seen during even one poll counts.
    while (run.wait_for(200ms) != std::future_status::ready) {
      for (const fs::path& folder : PanelFolders()) {
        std::error_code ec;
        sawInflated = sawInflated || fs::exists(folder / "unCompressedSWF.swf", ec);
      }
    }
    DriverReport report = run.get();
    ASSERT_TRUE(report.exited) << report.raw;
    EXPECT_TRUE(report.boxes.empty()) << report.raw;
    ASSERT_EQ(report.probes.size(), 1u) << report.raw;
    EXPECT_EQ(sawInflated, packed);
    EXPECT_TRUE(PanelFolders().empty()) << "closing removes the inflated movie";
    if (c.plays) {
      // The control is given the file as it was installed, compressed or not.
      EXPECT_GE(Find("control", "Movie", c.name + std::string(" dir\\installer.swf\"")), 0)
          << LogText();
      const ssi::test::Rgb seen = PanelPixel(report.probes[0], c.name, 10, 10);
      EXPECT_TRUE(Near(seen, c.background, 0)) << Describe(seen);
    } else {
      // The player check's probe made a control; the panel made none and played nothing.
      EXPECT_LT(Find("control", "Movie"), 0) << LogText();
      EXPECT_LT(Find("control", "IOleObject.DoVerb"), 0) << LogText();
    }
  }
}

}  // namespace
}  // namespace e2e
