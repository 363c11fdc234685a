// The stub set-up program under Wine: /Q installs the chosen stub control as
// <system>\Macromed\Flash\Flash.ocx and registers it, after the delay the test asks for; without
// /Q, with a chosen failure, an unknown variant or a control file in use, it installs nothing.
// The tests leave the prefix as they found it: they refuse to start when a Flash.ocx is already
// installed, and remove the control, its registration and the folders they caused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash_test_support.h"

namespace flashtest {
namespace {

using Lines = std::vector<std::string>;

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring SystemFolder() {
  wchar_t buffer[MAX_PATH + 1];
  UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
  return std::wstring(buffer, length) + L"\\";
}

// Returned when flashax.exe cannot be started or has not ended within the minute; it is also the
// exit code handed to TerminateProcess.
constexpr DWORD kDidNotEnd = 0xFFFFFFFF;

// scratch_ is declared before log_, so its folder exists when log_ is built. log_ sets
// SSI_FLASH_STUB_LOG in this process, and flashax.exe inherits it because CreateProcessW gets a
// null environment.
class FlashSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    macromed_ = SystemFolder() + L"Macromed";
    flash_folder_ = macromed_ + L"\\Flash";
    control_ = flash_folder_ + L"\\Flash.ocx";
    // A failing ASSERT leaves SetUp before owns_control_ becomes true. TearDown then touches
    // neither the control it found nor the folders.
    ASSERT_FALSE(Exists(control_))
        << "a Flash.ocx is installed already; remove it first: " << Utf8(control_);
    // The folders' earlier state decides which of them TearDown may remove.
    had_macromed_ = Exists(macromed_);
    had_flash_folder_ = Exists(flash_folder_);
    owns_control_ = true;
  }

  void TearDown() override {
    if (!owns_control_) return;
    RemoveInstalled();
    // RemoveDirectoryW removes only empty folders. Flash goes before Macromed because a parent
    // cannot be removed while its child remains.
    if (!had_flash_folder_) ::RemoveDirectoryW(flash_folder_.c_str());
    if (!had_macromed_) ::RemoveDirectoryW(macromed_.c_str());
  }

  void RemoveInstalled() {
    if (!Exists(control_)) return;
    // Unregistering loads the file, so it must come before the delete.
    EXPECT_EQ(CallExport(control_, "DllUnregisterServer"), S_OK);
    EXPECT_TRUE(::DeleteFileW(control_.c_str())) << ::GetLastError();
  }

  // Runs flashax.exe and returns its exit status (kDidNotEnd after a minute).
  DWORD RunSetup(const std::wstring& arguments) {
    // Quoting keeps a path with spaces whole, and command_ keeps the exact line for comparison
    // with the logged Start entry.
    command_ = L"\"" + SetupPath() + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // CreateProcessW may write into its command line, so it gets a writable copy.
    std::vector<wchar_t> command(command_.begin(), command_.end());
    command.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
      ADD_FAILURE() << "cannot start flashax.exe: " << ::GetLastError();
      return kDidNotEnd;
    }
    DWORD status = kDidNotEnd;
    if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
      ::GetExitCodeProcess(process.hProcess, &status);
    } else {
      ::TerminateProcess(process.hProcess, kDidNotEnd);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
  }

  std::wstring macromed_, flash_folder_, control_;
  bool had_macromed_ = false, had_flash_folder_ = false, owns_control_ = false;
  std::wstring command_;
  ScratchFolder scratch_;
  CallLog log_{scratch_.path() + L"calls.log"};
};

TEST_F(FlashSetupTest, WithoutTheQuietSwitchDoesNothing) {
  // An empty line, an unknown switch and Q without its slash all count as not quiet.
  for (const wchar_t* arguments : {L"", L"/X", L"Q"}) {
    SCOPED_TRACE(Utf8(arguments));
    // Clearing on each pass leaves only this run's lines in the log.
    log_.Clear();
    EXPECT_EQ(RunSetup(arguments), 2u);
    EXPECT_FALSE(Exists(control_));
    EXPECT_EQ(log_.Lines(),
              (Lines{"flashax 6.0.47.0 Start " + Quoted(command_), "flashax 6.0.47.0 Exit 2"}));
  }
}

TEST_F(FlashSetupTest, InstallsAndRegistersTheControlAfterTheDelay) {
  ScopedEnvironment delay(L"SSI_FLASHAX_DELAY_MS", L"1500");
  DWORD started = ::GetTickCount();
  ASSERT_EQ(RunSetup(L"/Q"), 0u);
  // A slow set-up really is slow: whoever waits for it must wait this long.
  EXPECT_GE(::GetTickCount() - started, 1500u);

  ASSERT_TRUE(Exists(control_));
  EXPECT_EQ(ReadFileVersion(control_), (FileVersion{6, 0, 47, 0}));
  std::optional<std::wstring> server =
      RegistryString(std::wstring(kClassKey) + L"\\InprocServer32", nullptr);
  ASSERT_TRUE(server.has_value());
  EXPECT_EQ(::lstrcmpiW(server->c_str(), control_.c_str()), 0) << Utf8(*server);
  {
    ComApartment com;
    ComRef<IUnknown> control;
    // The object is created through the registry entry just checked, so this shows the
    // registration works end to end.
    ASSERT_EQ(::CoCreateInstance(FlashClassId(), nullptr, CLSCTX_INPROC_SERVER, FlashInterfaceId(),
                                 control.out()),
              S_OK);
    long version = 0;
    // Position 32 lands on table[39], and 0x60000 is the 393216 in the log's FlashVersion line.
    EXPECT_EQ(CallFlashMethod(control.get(), 32, &version), S_OK);
    EXPECT_EQ(version, 0x60000);
  }
  const std::string path = Quoted(control_);
  // The last three lines come from this process rather than flashax.exe: creation, the call above,
  // then Destroy. Destroy comes when control is released, which happens before com ends because
  // locals are destroyed in reverse order.
  EXPECT_EQ(log_.Lines(), (Lines{"flashax 6.0.47.0 Start " + Quoted(command_),
                                 "flashax 6.0.47.0 Delay 1500", "flashax 6.0.47.0 Install " + path,
                                 "control 6.0.47.0 DllRegisterServer " + path + " 0x0",
                                 "flashax 6.0.47.0 Register 0x0", "flashax 6.0.47.0 Exit 0",
                                 "control 6.0.47.0 Factory.CreateInstance ok",
                                 "control 6.0.47.0 IShockwaveFlash.32 FlashVersion 393216",
                                 "control 6.0.47.0 Destroy"}));
}

TEST_F(FlashSetupTest, TheTestChoosesTheVariantOrAFailure) {
  struct Case {
    const wchar_t* variant;  // SSI_FLASHAX_VARIANT, null: unset
    const wchar_t* fail;     // SSI_FLASHAX_FAIL, null: unset
    DWORD status;
    std::optional<FileVersion> installed;
    bool creatable;
    const char* last_line;
  };
  // The "failing" variant installs a file that cannot be created. SSI_FLASHAX_FAIL of "1" installs
  // nothing and gives status 1. An unknown variant gives status 4 and logs under 6.0.47.0.
  const Case cases[] = {
      {L"6.0.46.0", nullptr, 0, FileVersion{6, 0, 46, 0}, true, "flashax 6.0.46.0 Exit 0"},
      {L"5.0.30.0", nullptr, 0, FileVersion{5, 0, 30, 0}, true, "flashax 5.0.30.0 Exit 0"},
      {L"failing", nullptr, 0, FileVersion{6, 0, 47, 0}, false, "flashax failing Exit 0"},
      {nullptr, L"1", 1, std::nullopt, false, "flashax 6.0.47.0 Exit 1"},
      {L"7.0.0.0", nullptr, 4, std::nullopt, false, "flashax 6.0.47.0 Exit 4"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.last_line);
    log_.Clear();
    {
      // Both variables are restored before the checks, so each case starts from the environment as
      // it was.
      ScopedEnvironment variant(L"SSI_FLASHAX_VARIANT", test.variant);
      ScopedEnvironment fail(L"SSI_FLASHAX_FAIL", test.fail);
      EXPECT_EQ(RunSetup(L"/Q"), test.status);
    }
    EXPECT_EQ(Exists(control_), test.installed.has_value());
    if (test.installed) {
      EXPECT_EQ(ReadFileVersion(control_), test.installed);
    }
    {
      ComApartment com;
      ComRef<IUnknown> control;
      HRESULT created = ::CoCreateInstance(FlashClassId(), nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IUnknown, control.out());
      EXPECT_EQ(SUCCEEDED(created), test.creatable) << std::hex << created;
    }
    // Only the set-up's own lines are checked, because the control's lines differ from case to
    // case.
    Lines lines = log_.LinesStartingWith("flashax");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), test.last_line);
    // Each case removes its control so the next one starts clean; TearDown then finds nothing
    // left.
    RemoveInstalled();
  }
}

TEST_F(FlashSetupTest, AControlFileInUseIsReportedAndKept) {
  ::CreateDirectoryW(macromed_.c_str(), nullptr);
  ::CreateDirectoryW(flash_folder_.c_str(), nullptr);
  ASSERT_TRUE(::CopyFileW(VariantPath(L"6.0.46.0").c_str(), control_.c_str(), TRUE));
  // Share mode 0 makes the set-up's write fail with ERROR_SHARING_VIOLATION, the code the expected
  // line records.
  HANDLE held = ::CreateFileW(control_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunSetup(L"/Q"), 3u);
  ::CloseHandle(held);
  EXPECT_EQ(ReadFileVersion(control_), (FileVersion{6, 0, 46, 0}));
  const std::string failed = "flashax 6.0.47.0 InstallFailed " + Quoted(control_) + " " +
                             std::to_string(ERROR_SHARING_VIOLATION);
  // The prefix matches both Install and InstallFailed, so a single expected line also shows that
  // no Install line was logged.
  EXPECT_EQ(log_.LinesStartingWith("flashax 6.0.47.0 I"), (Lines{failed}));
  EXPECT_EQ(log_.Lines().back(), "flashax 6.0.47.0 Exit 3");
  // Never registered, so only the file goes.
  EXPECT_TRUE(::DeleteFileW(control_.c_str()));
}

}  // namespace
}  // namespace flashtest
