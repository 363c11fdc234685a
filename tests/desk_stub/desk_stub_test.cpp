// The test-kit Display Properties under Wine, installed into the prefix's system folder by
// deskstub_setup.exe for the suite and removed afterwards: rundll32.exe of the system folder,
// started as an installer starts it, opens the dialog an installer looks for at the page the
// command line names; a click on control 2 closes it; the log says so. Without the command line
// nothing appears and nothing is logged.
#include <gtest/gtest.h>
#include <windows.h>
#include <cpl.h>

#include <string>
#include <vector>

#include "desk_install.h"
#include "desk_test_support.h"

namespace desktest {
namespace {

using Lines = std::vector<std::string>;
using ssi::deskstub::Inspect;
using ssi::deskstub::Occupant;

constexpr DWORD kWindowWaitMs = 30000;

enum class CloseBy { kCancelButton, kOkButton, kCloseBox };

class DeskStubTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installed_ = Installed();
    // What the suite must leave: the slot as it was, but without a stub left by a run that was
    // cut short.
    if (Inspect(installed_) != Occupant::kStub) left_ = ReadBytes(installed_);
    std::optional<DWORD> status = RunProgram(SetupPath(), L"install");
    suite_ready_ = status == 0u && Inspect(installed_) == Occupant::kStub;
  }

  static void TearDownTestSuite() {
    EXPECT_EQ(RunProgram(SetupPath(), L"uninstall"), 0u);
    std::optional<std::string> after = ReadBytes(installed_);
    EXPECT_TRUE(after == left_) << Utf8(installed_) << " is "
                                << (after ? std::to_string(after->size()) + " bytes" : "absent")
                                << ", expected "
                                << (left_ ? std::to_string(left_->size()) + " bytes" : "absent");
    EXPECT_FALSE(Exists(ssi::deskstub::SystemFolder() + ssi::deskstub::kSavedName));
  }

  static std::wstring Installed() {
    return ssi::deskstub::SystemFolder() + ssi::deskstub::kInstalledName;
  }

  void SetUp() override {
    ASSERT_TRUE(suite_ready_) << "deskstub_setup.exe could not install " << Utf8(installed_)
                              << "; run it by hand to see why";
  }

  // Waits for the dialog of rundll32.exe started as an installer starts it.
  HWND Open(StartedProgram& program, Seen seen = Seen::kShown) {
    if (!program.started()) {
      ADD_FAILURE() << "cannot start " << Utf8(RundllPath()) << ": " << program.error();
      return nullptr;
    }
    HWND window = WaitForWindow(kTitle, program.id(), kWindowWaitMs, seen);
    if (window == nullptr) ADD_FAILURE() << "no window titled as the dialog came";
    return window;
  }

  // Closes the dialog as asked, and checks the window and then rundll32 go. Messages are sent
  // with a time limit: a dialog that hangs fails the test instead of stopping it.
  void Close(HWND window, StartedProgram& program, CloseBy how) {
    DWORD_PTR answer = 0;
    LRESULT sent = 0;
    switch (how) {
      case CloseBy::kCancelButton:
        // What an installer does to close the dialog without applying anything: BM_CLICK to the
        // control with id 2, as SendDlgItemMessage sends it.
        sent = ::SendMessageTimeoutW(::GetDlgItem(window, 2), BM_CLICK, 0, 0, SMTO_NORMAL, 10000,
                                     &answer);
        break;
      case CloseBy::kOkButton:
        sent = ::SendMessageTimeoutW(::GetDlgItem(window, IDOK), BM_CLICK, 0, 0, SMTO_NORMAL, 10000,
                                     &answer);
        break;
      case CloseBy::kCloseBox:
        sent =
            ::SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 10000, &answer);
        break;
    }
    EXPECT_NE(sent, 0) << "the dialog did not take the message: " << ::GetLastError();
    EXPECT_TRUE(WaitUntilGone(window, 10000)) << "the dialog did not close";
    // Control_RunDLL returns once the dialog is closed, and rundll32 ends.
    EXPECT_TRUE(program.WaitForExit(30000).has_value()) << "rundll32 did not end";
  }

  static inline std::wstring installed_;
  static inline std::optional<std::string> left_;
  static inline bool suite_ready_ = false;

  ScratchFolder scratch_;
  std::wstring log_ = scratch_.path() + L"desk.log";
  ScopedEnvironment log_variable_{L"SSI_DESK_STUB_LOG", log_.c_str()};
};

TEST_F(DeskStubTest, OpensAtPageOneAsAnInstallerAsksAndClosesByAClickOnControlTwo) {
  StartedProgram rundll(RundllPath(), std::wstring(kControlPanelCommand) + L"desk.cpl,,1",
                        SW_SHOWNORMAL);
  // Taken the moment it has its title, as an installer's lookup takes it: its Cancel button is
  // there already.
  HWND window = Open(rundll, Seen::kTitled);
  ASSERT_NE(window, nullptr);
  HWND cancel = ::GetDlgItem(window, 2);
  ASSERT_NE(cancel, nullptr);

  EXPECT_EQ(WindowText(window), kTitle);
  EXPECT_NE(::FindWindowW(nullptr, kTitle), nullptr);
  EXPECT_EQ(WindowText(cancel), L"キャンセル");
  EXPECT_NE(::GetDlgItem(window, IDOK), nullptr);
  EXPECT_EQ(WaitForWindow(kTitle, rundll.id(), kWindowWaitMs, Seen::kShown), window);
  // The record of the opening is there while the window is.
  EXPECT_EQ(LogLines(log_), (Lines{R"(open page=1 params="1" applet=0 show=1)"}));

  Close(window, rundll, CloseBy::kCancelButton);
  EXPECT_EQ(LogLines(log_),
            (Lines{R"(open page=1 params="1" applet=0 show=1)", "close by=cancel"}));
  EXPECT_TRUE(WindowsTitled(kTitle, rundll.id()).empty());
}

struct Session {
  const char* name;
  const wchar_t* arguments;  // after "Control_RunDLL "
  WORD show;
  CloseBy close;
  Lines expected;
};

class DeskStubSessionTest : public DeskStubTest, public ::testing::WithParamInterface<Session> {};

// The page comes from the command line, the show mode from the starter, the way of closing from
// what was done to the dialog.
TEST_P(DeskStubSessionTest, RecordsPageShowModeAndHowItClosed) {
  const Session& session = GetParam();
  StartedProgram rundll(RundllPath(), std::wstring(kControlPanelCommand) + session.arguments,
                        session.show);
  HWND window = Open(rundll);
  ASSERT_NE(window, nullptr);
  Close(window, rundll, session.close);
  EXPECT_EQ(LogLines(log_), session.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, DeskStubSessionTest,
    ::testing::Values(Session{"PageThreeClosedByOk",
                              L"desk.cpl,,3",
                              SW_SHOWNORMAL,
                              CloseBy::kOkButton,
                              {R"(open page=3 params="3" applet=0 show=1)", "close by=ok"}},
                      // An applet index of its own ("@0") and a page; shown without activating.
                      Session{"AppletAndPageClosedByTheCloseBox",
                              L"desk.cpl,@0,2",
                              SW_SHOWNOACTIVATE,
                              CloseBy::kCloseBox,
                              {R"(open page=2 params="2" applet=0 show=4)", "close by=close"}},
                      // No parameter text: the panel is started by CPL_DBLCLK at its first page.
                      Session{"NoParametersClosedByCancel",
                              L"desk.cpl",
                              SW_SHOWNORMAL,
                              CloseBy::kCancelButton,
                              {"open page=0 params=- applet=0 show=1", "close by=cancel"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeskStubTest, ShowsNothingAndLogsNothingUnlessTheCommandLineRuns) {
  EXPECT_TRUE(WindowsTitled(kTitle, 0).empty());

  // Loaded and asked about, as the Control Panel window does with every .cpl, but not started.
  HMODULE applet = ::LoadLibraryW(installed_.c_str());
  ASSERT_NE(applet, nullptr) << ::GetLastError();
  auto proc = reinterpret_cast<APPLET_PROC>(
      reinterpret_cast<void (*)()>(::GetProcAddress(applet, "CPlApplet")));
  ASSERT_NE(proc, nullptr);
  EXPECT_NE(proc(nullptr, CPL_INIT, 0, 0), 0);
  EXPECT_EQ(proc(nullptr, CPL_GETCOUNT, 0, 0), 1);
  CPLINFO info{};
  proc(nullptr, CPL_INQUIRE, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_NE(info.idName, 0);
  NEWCPLINFOW newinfo{};
  newinfo.dwSize = sizeof(NEWCPLINFOA);
  proc(nullptr, CPL_NEWINQUIRE, 0, reinterpret_cast<LPARAM>(&newinfo));
  EXPECT_EQ(newinfo.dwSize, sizeof(NEWCPLINFOW));
  EXPECT_NE(newinfo.hIcon, nullptr);
  // Control_RunDLL picks the applet whose name equals the parameter text: never "1".
  EXPECT_STREQ(newinfo.szName, L"画面");
  proc(nullptr, CPL_STOP, 0, newinfo.lData);
  proc(nullptr, CPL_EXIT, 0, 0);
  ::FreeLibrary(applet);

  EXPECT_TRUE(WindowsTitled(kTitle, 0).empty());
  EXPECT_FALSE(Exists(log_));
}

// Where the log goes: a Unix path as a script gives it, or %TEMP% of rundll32 when unset.
TEST_F(DeskStubTest, LogsToAUnixPathOrToTempWhenNoneIsGiven) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  FARPROC entry = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  if (entry == nullptr) GTEST_SKIP() << "not under Wine";
  auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(entry));
  char* unix_folder = unix_name(scratch_.path().c_str());
  ASSERT_NE(unix_folder, nullptr);
  std::wstring unix_log(MAX_PATH * 4, L'\0');
  int length = ::MultiByteToWideChar(CP_UTF8, 0, unix_folder, -1, unix_log.data(), MAX_PATH * 4);
  ::HeapFree(::GetProcessHeap(), 0, unix_folder);
  ASSERT_GT(length, 1);
  unix_log.resize(static_cast<size_t>(length - 1));
  if (unix_log.back() != L'/') unix_log += L'/';
  unix_log += L"unix.log";

  struct Case {
    std::wstring variable;  // empty: unset
    std::wstring expected_file;
  };
  const std::wstring temp = scratch_.path() + L"temp\\";
  ASSERT_TRUE(::CreateDirectoryW(temp.c_str(), nullptr));
  ScopedEnvironment tmp(L"TMP", temp.c_str());
  ScopedEnvironment temp_variable(L"TEMP", temp.c_str());
  for (const Case& place :
       {Case{unix_log, scratch_.path() + L"unix.log"}, Case{L"", temp + L"ssi_desk_stub.log"}}) {
    SCOPED_TRACE(Utf8(place.expected_file));
    ScopedEnvironment variable(L"SSI_DESK_STUB_LOG",
                               place.variable.empty() ? nullptr : place.variable.c_str());
    StartedProgram rundll(RundllPath(), std::wstring(kControlPanelCommand) + L"desk.cpl,,1",
                          SW_SHOWNORMAL);
    HWND window = Open(rundll);
    ASSERT_NE(window, nullptr);
    Close(window, rundll, CloseBy::kCancelButton);
    EXPECT_EQ(LogLines(place.expected_file),
              (Lines{R"(open page=1 params="1" applet=0 show=1)", "close by=cancel"}));
  }
  EXPECT_FALSE(Exists(log_));
}

}  // namespace
}  // namespace desktest
