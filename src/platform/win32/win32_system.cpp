#include "platform/win32/win32_system.h"

#include "platform/win32/windows_api.h"

#include <shellapi.h>

#include <vector>

#include "platform/win32/encoding.h"
#include "platform/win32/win32_toolkit.h"

namespace ssi::win32 {

namespace {
// A window of another program that does not answer must not hang the installer.
constexpr UINT kClickTimeoutMs = 5000;
}  // namespace

bool Win32SystemServices::WriteProfileValue(const std::string& file, const std::string& section,
                                            const std::string& key, const std::string& value) {
  return ::WritePrivateProfileStringW(ToWide(section).c_str(), ToWide(key).c_str(),
                                      ToWide(value).c_str(), ToWide(file).c_str()) != FALSE;
}

std::string Win32SystemServices::ReadProfileValue(const std::string& file,
                                                  const std::string& section,
                                                  const std::string& key) {
  std::vector<wchar_t> buffer(1024);
  const DWORD length =
      ::GetPrivateProfileStringW(ToWide(section).c_str(), ToWide(key).c_str(), L"", buffer.data(),
                                 static_cast<DWORD>(buffer.size()), ToWide(file).c_str());
  return FromWide(buffer.data(), length);
}

bool Win32SystemServices::SetScreenSaveActive() {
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
  version = {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
  return true;
}

int32_t Win32SystemServices::RunCommandLine(const std::string& commandLine, int showMode) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showMode);
  PROCESS_INFORMATION process = {};
  std::wstring line = ToWide(commandLine);
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return static_cast<int32_t>(::GetLastError());
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return 0;
}

int32_t Win32SystemServices::ShellOpen(const std::string& file, const std::string& parameters,
                                       int showMode, bool ownedByApplication) {
  HWND owner = ownedByApplication ? toolkit_.applicationWindow() : nullptr;
  const std::wstring wideParameters = ToWide(parameters);
  HINSTANCE result =
      ::ShellExecuteW(owner, nullptr, ToWide(file).c_str(),
                      wideParameters.empty() ? nullptr : wideParameters.c_str(), nullptr, showMode);
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(result));
}

WindowId Win32SystemServices::FindTopLevelWindow(const std::string& title) {
  return reinterpret_cast<WindowId>(::FindWindowW(nullptr, ToWide(title).c_str()));
}

void Win32SystemServices::ClickDialogControl(WindowId window, int controlId) {
  HWND control = ::GetDlgItem(reinterpret_cast<HWND>(window), controlId);
  if (control == nullptr) return;
  DWORD_PTR unused = 0;
  ::SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kClickTimeoutMs, &unused);
}

}  // namespace ssi::win32
