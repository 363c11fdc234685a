/*
 * Carries out the installer's requests to the operating system through the wide-character API.
 * Each CP932 string argument passes through ToWide before the call, and text comes back through
 * FromWide. Most methods are a single system call whose outcome is passed back as the system
 * reports it: a BOOL becomes a bool, and a shell code becomes an int32_t. The toolkit reference
 * supplies the owner window for shell launches. It also pumps the message queue while
 * ShellOpenAndWait waits, so the installer's windows keep working. The three version.dll functions
 * are looked up once, on the first call to ReadFileVersion, and kept for the rest of the run.
 */
#include "platform/win32/win32_system.h"

#include "platform/win32/windows_api.h"

#include <shellapi.h>
#include <winver.h>

#include <vector>

#include "platform/win32/encoding.h"
#include "platform/win32/system_library.h"
#include "platform/win32/win32_toolkit.h"

namespace ssi::win32 {

namespace {
// A window of another program that does not answer must not hang the installer.
constexpr UINT kClickTimeoutMs = 5000;
}  // namespace

bool Win32SystemServices::WriteProfileValue(const std::string& file, const std::string& section,
                                            const std::string& key, const std::string& value) {
  // Returns true only when the system call reports success.
  return ::WritePrivateProfileStringW(ToWide(section).c_str(), ToWide(key).c_str(),
                                      ToWide(value).c_str(), ToWide(file).c_str()) != FALSE;
}

std::string Win32SystemServices::ReadProfileValue(const std::string& file,
                                                  const std::string& section,
                                                  const std::string& key) {
  // The system truncates a longer value to fit, so at most 1023 characters plus the terminator
  // come back.
  std::vector<wchar_t> buffer(1024);
  const DWORD length =
      ::GetPrivateProfileStringW(ToWide(section).c_str(), ToWide(key).c_str(), L"", buffer.data(),
                                 static_cast<DWORD>(buffer.size()), ToWide(file).c_str());
  // length counts the characters copied without the terminator; a missing key yields the empty
  // default, so an empty string comes back.
  return FromWide(buffer.data(), length);
}

bool Win32SystemServices::SetScreenSaveActive() {
  // Passes 1 as the new state, switching the screen saver on, and broadcasts the change so running
  // programs see it.
  return ::SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, 1, nullptr, SPIF_SENDWININICHANGE) !=
         FALSE;
}

bool Win32SystemServices::QueryVersion(SystemVersion& version) {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The manifest names the systems up to Windows 10 and 11, so the answer is not a made-up one.
  if (!::GetVersionExW(&info)) return false;
#pragma GCC diagnostic pop
  // Only the platform id and the major and minor numbers are kept; the build number and service
  // pack text are dropped.
  version = {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
  return true;
}

int32_t Win32SystemServices::RunCommandLine(const std::string& commandLine, int showMode) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showMode);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into its command-line argument, so it gets this modifiable copy
  // rather than a const string.
  std::wstring line = ToWide(commandLine);
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    // A failed start returns the system's error code.
    return static_cast<int32_t>(::GetLastError());
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Closing both handles leaves the program running; the method never waits for it, so 0 means
  // only that it started.
  return 0;
}

int32_t Win32SystemServices::ShellOpen(const std::string& file, const std::string& parameters,
                                       int showMode, bool ownedByApplication) {
  // With the application window as owner, anything the shell shows for this launch sits over the
  // installer.
  HWND owner = ownedByApplication ? toolkit_.applicationWindow() : nullptr;
  const std::wstring wideParameters = ToWide(parameters);
  HINSTANCE result =
      ::ShellExecuteW(owner, nullptr, ToWide(file).c_str(),
                      wideParameters.empty() ? nullptr : wideParameters.c_str(), nullptr, showMode);
  // ShellExecuteW returns a handle-typed value that is above 32 on success and an error code of 32
  // or below on failure, so it is passed on as a number.
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(result));
}

int32_t Win32SystemServices::ShellOpenAndWait(const std::string& file,
                                              const std::string& parameters, int showMode,
                                              bool ownedByApplication, uint32_t timeoutMs) {
  const std::wstring wideFile = ToWide(file);
  const std::wstring wideParameters = ToWide(parameters);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // NOCLOSEPROCESS asks for the started process's handle to wait on; FLAG_NO_UI keeps the shell
  // from showing its own error boxes.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.hwnd = ownedByApplication ? toolkit_.applicationWindow() : nullptr;
  info.lpFile = wideFile.c_str();
  info.lpParameters = wideParameters.empty() ? nullptr : wideParameters.c_str();
  info.nShow = showMode;
  const BOOL started = ::ShellExecuteExW(&info);
  // hInstApp holds the same above-32-on-success code that ShellOpen returns.
  const auto result = static_cast<int32_t>(reinterpret_cast<intptr_t>(info.hInstApp));
  // When the start fails but hInstApp holds no error code (it is above 32), 0 is returned instead.
  if (!started) return result > 32 ? 0 : result;
  if (info.hProcess == nullptr) return result;  // handed to a program that was already running
  // The window stays responsive while the program runs: its messages are handled between waits.
  const DWORD begun = ::GetTickCount();
  for (;;) {
    // Unsigned subtraction keeps the elapsed time right across the tick counter's wrap: begun
    // 0xFFFFFF00 and now 0x00000100 give 0x200 ms.
    const DWORD elapsed = ::GetTickCount() - begun;
    if (elapsed >= timeoutMs) break;
    // Wakes on whichever comes first: the process ending, input arriving in this thread's queue,
    // or the time left running out.
    const DWORD woke = ::MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, timeoutMs - elapsed,
                                                   QS_ALLINPUT);
    if (woke != WAIT_OBJECT_0 + 1) break;  // ended, timed out or failed
    // After the messages are handled, the loop recomputes the time left, so the whole wait stays
    // within timeoutMs.
    toolkit_.ProcessMessages();
  }
  ::CloseHandle(info.hProcess);
  // After a timeout the program may still be running; only the handle is closed.
  return result;
}

std::optional<FileVersion> Win32SystemServices::ReadFileVersion(const std::string& path) {
  static const auto sizeOf = SystemFunction<decltype(&::GetFileVersionInfoSizeW)>(
      L"version.dll", "GetFileVersionInfoSizeW");
  static const auto read =
      SystemFunction<decltype(&::GetFileVersionInfoW)>(L"version.dll", "GetFileVersionInfoW");
  static const auto query =
      SystemFunction<decltype(&::VerQueryValueW)>(L"version.dll", "VerQueryValueW");
  const std::wstring widePath = ToWide(path);
  DWORD handle = 0;
  // A size of 0 means the file has no version resource or cannot be read.
  const DWORD size = sizeOf(widePath.c_str(), &handle);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> block(size);
  if (!read(widePath.c_str(), 0, size, block.data())) return std::nullopt;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  // Querying the root block, a single backslash, yields a pointer into block to the fixed version
  // structure; the size check rejects one that is too short.
  if (!query(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
      fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  // Each double word packs two 16-bit parts: major and minor sit in the high and low halves of MS,
  // build and revision in LS, so version 6.1.7601.0 gives MS 0x00060001 and LS 0x1DB10000.
  return FileVersion{fixed->dwFileVersionMS, fixed->dwFileVersionLS};
}

WindowId Win32SystemServices::FindTopLevelWindow(const std::string& title) {
  // Matches the whole title of a window of any class; when none matches, the null handle is
  // converted to the WindowId.
  return reinterpret_cast<WindowId>(::FindWindowW(nullptr, ToWide(title).c_str()));
}

void Win32SystemServices::ClickDialogControl(WindowId window, int controlId) {
  HWND control = ::GetDlgItem(reinterpret_cast<HWND>(window), controlId);
  // An unknown control id does nothing.
  if (control == nullptr) return;
  // BM_CLICK makes the button act as if clicked; the reply is discarded, and a hung target is
  // given up on rather than waited for.
  DWORD_PTR unused = 0;
  ::SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kClickTimeoutMs, &unused);
}

}  // namespace ssi::win32
