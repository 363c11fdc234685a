// Removing the module file after its process has ended.
#include "module_removal.h"

#include <windows.h>

#include <string>

#include "command_line.h"
#include "path_text.h"

namespace ssi::demosaver {

namespace {

// The copy's name inside its folder; the command line names it relative to %TEMP%.
constexpr const wchar_t* kHelperFileName = L"remove.scr";
constexpr DWORD kRetryMs = 100;
constexpr int kRetries = 600;  // a minute

// Lowercase digits without leading zeros; 16 characters hold the at most 8 digits of a 32-bit
// value and the terminator.
std::wstring Hex(unsigned long value) {
  wchar_t text[16];
  ::wsprintfW(text, L"%lx", value);
  return text;
}

std::wstring EnvironmentText(const wchar_t* name) {
  std::wstring value(256, L'\0');
  DWORD length = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  // A buffer too small makes the call return the needed size, terminator included, so the buffer
  // is grown to that and asked again. A missing variable, or one that grew in between, gives empty
  // text.
  if (length >= value.size()) {
    value.assign(length, L'\0');
    length = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  }
  if (length == 0 || length >= value.size()) return {};
  value.resize(length);
  return value;
}

std::wstring TempFolder() {
  wchar_t buffer[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  // A length above MAX_PATH means the buffer was too small, so no folder is used.
  if (length == 0 || length > MAX_PATH) return {};
  return WithTrailingBackslash(std::wstring(buffer, length));
}

// A new folder in %TEMP%; its bare name, or empty.
std::wstring MakeHelperFolder(const std::wstring& temp) {
  // For example the prefix followed by L"1a4-5f3e2"; when that exists, "-1" to "-99" are tried.
  // Any error other than an existing folder gives up at once.
  std::wstring base = std::wstring(kHelperFolderPrefix) + Hex(::GetCurrentProcessId()) + L"-" +
                      Hex(::GetTickCount());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name = attempt == 0 ? base : base + L"-" + std::to_wstring(attempt);
    if (::CreateDirectoryW((temp + name).c_str(), nullptr)) return name;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

// The command line is taken by value because CreateProcessW may write into its buffer. Both
// handles are closed at once: nothing waits for the process. Its current folder is given so that
// relative names resolve there.
bool Start(const std::wstring& application, std::wstring command_line, const std::wstring& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, folder.c_str(), &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

std::wstring SystemFolder() {
  wchar_t buffer[MAX_PATH + 1];
  UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return {};
  return WithTrailingBackslash(std::wstring(buffer, length));
}

}  // namespace

bool StartModuleRemoval(const SaverInstall& install) {
  std::wstring temp = TempFolder();
  std::wstring name = temp.empty() ? std::wstring() : MakeHelperFolder(temp);
  if (!name.empty()) {
    std::wstring folder = temp + name + L"\\";
    std::wstring helper = folder + kHelperFileName;
    // Copying fails if the file already exists. The variable is set in this process, and the child
    // inherits it because no environment block is passed.
    if (::CopyFileW(install.module_path.c_str(), helper.c_str(), TRUE) &&
        ::SetEnvironmentVariableW(kRemoveModuleVariable, install.module_path.c_str())) {
      // Only names of our own making, relative to %TEMP%, reach the command processor.
      std::wstring relative = name + L"\\" + kHelperFileName;
      std::wstring shell = SystemFolder() + L"cmd.exe";
      // With /wait, the command processor runs rd only after the copy has ended; the empty "" is
      // start's window title, so the path is not taken as one. /d skips AutoRun commands.
      std::wstring command = L"\"" + shell + L"\" /d /q /c start \"\" /wait " + relative + L" " +
                             std::wstring(kRemoveModuleSwitch) + L" & rd /s /q " + name;
      if (Start(shell, command, temp)) return true;
      std::wstring alone = L"\"" + helper + L"\" " + std::wstring(kRemoveModuleAloneSwitch);
      if (Start(helper, alone, temp)) return true;
    }
    ::DeleteFileW(helper.c_str());
    ::RemoveDirectoryW(folder.c_str());
  }
  ::MoveFileExW(install.module_path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return false;
}

int RunModuleRemoval(bool alone) {
  std::wstring target = EnvironmentText(kRemoveModuleVariable);
  // Only an installed module: a .scr file directly in the Windows folder.
  if (target.empty() || !EndsWithNoCase(target, L".scr") || !IsWindowsFolder(FolderOf(target))) {
    return 2;
  }
  bool removed = false;
  // A missing file counts as removed. Any other attribute error, or a failed delete, is retried
  // after a pause, about a minute in all.
  for (int attempt = 0; attempt < kRetries && !removed; ++attempt) {
    DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      removed = ::GetLastError() == ERROR_FILE_NOT_FOUND;
      if (removed) break;
    } else {
      // The read-only flag is cleared first, since DeleteFileW refuses read-only files.
      if (attributes & FILE_ATTRIBUTE_READONLY) {
        ::SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
      }
      removed = ::DeleteFileW(target.c_str()) != FALSE;
    }
    if (!removed) ::Sleep(kRetryMs);
  }
  if (!removed) ::MoveFileExW(target.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  if (alone) {
    // Nobody removes this copy after it ends: leave that to the next restart.
    std::wstring self = LongPath(ModuleFileName());
    // The trailing backslash is dropped so that FolderOf gives the parent. Both are scheduled only
    // if that parent is %TEMP% and the folder bears the prefix. The file is listed before its
    // folder so that the folder is empty when its turn comes.
    std::wstring folder = FolderOf(self);
    if (folder.size() > 1) folder.pop_back();
    std::wstring temp = TempFolder();
    if (!temp.empty() && SamePath(FolderOf(folder), temp) &&
        StartsWithNoCase(FileNameOf(folder), kHelperFolderPrefix)) {
      ::MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
      ::MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
  }
  return removed ? 0 : 3;
}

}  // namespace ssi::demosaver
