// Helpers for the demo screen saver's tests under Wine.
#include "saver_test_support.h"

#include <algorithm>
#include <cwchar>
#include <cstdint>
#include <set>
#include <stdexcept>

namespace savertest {

namespace {

// Ends in a backslash so that UninstallKey can append an entry name directly; DeleteUninstallEntry
// strips it again to open the parent key itself.
constexpr const wchar_t* kUninstallRoot =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// HelperFolders lists only those directories in the temp folder whose names start with this
// prefix.
constexpr const wchar_t* kHelperPrefix = L"ssdsaver-";

// An empty string stays empty, so a failed path query gives "" rather than a lone backslash;
// "C:\windows" becomes "C:\windows\".
std::wstring WithBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

// Drains this thread's queue without blocking, so that windows owned by the test thread keep
// responding while WaitFor polls.
void PumpMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

std::wstring ClassOf(HWND window) {
  // A failed call leaves the zeroed buffer, giving "", and names longer than 255 characters come
  // back truncated.
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return name;
}

// Passed to CollectWindow through EnumWindows' LPARAM; a null class_name matches every class.
struct WindowSearch {
  DWORD process_id;
  const wchar_t* class_name;
  std::vector<HWND> found;
};

// Window enumeration calls back __stdcall on i686, which a lambda is not.
BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
  // The context is the caller's WindowSearch, which lives on its stack for the whole synchronous
  // EnumWindows call.
  auto& search = *reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == search.process_id && ::IsWindowVisible(window) &&
      (search.class_name == nullptr || ClassOf(window) == search.class_name)) {
    search.found.push_back(window);
  }
  // TRUE keeps the enumeration going, so every top-level window is checked.
  return TRUE;
}

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH + 1];
  // The length excludes the terminator, so the string below holds no trailing null.
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  std::wstring program(path, length);
  // With no backslash, npos + 1 wraps to 0 and the result is empty; "C:\tests\run.exe" gives
  // "C:\tests\".
  return program.substr(0, program.find_last_of(L'\\') + 1);
}

std::wstring SaverModule() { return ProgramFolder() + L"demo_saver.scr"; }

std::wstring WindowsFolder() {
  wchar_t path[MAX_PATH + 1];
  UINT length = ::GetWindowsDirectoryW(path, MAX_PATH + 1);
  return WithBackslash(std::wstring(path, length));
}

std::wstring TempFolder() {
  wchar_t path[MAX_PATH + 1];
  // The temp path usually ends in a backslash already; WithBackslash adds one only when it is
  // missing.
  DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
  return WithBackslash(std::wstring(path, length));
}

bool Exists(const std::wstring& path) {
  // Any attributes count, so a directory also exists for this check.
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file; share mode 0 keeps others out while writing.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + Utf8(path));
  DWORD written = 0;
  // A short write counts as failure; the handle is closed before throwing, so no failure path
  // leaks it.
  bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  ::CloseHandle(file);
  if (!ok) throw std::runtime_error("cannot write " + Utf8(path));
}

std::string SettingsRecord(std::int32_t item_count) {
  // Zero-filled except bytes 212 to 215, which hold the count low byte first: 258 (0x102) gives 02
  // 01 00 00, and -1 gives FF FF FF FF through the unsigned cast.
  std::string record(1240, '\0');
  auto count = static_cast<std::uint32_t>(item_count);
  for (int i = 0; i < 4; ++i) record[212 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  return record;
}

void RemoveTree(const std::wstring& folder) {
  std::wstring prefix = WithBackslash(folder);
  WIN32_FIND_DATAW data;
  HANDLE search = ::FindFirstFileW((prefix + L"*").c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = prefix + name;
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A directory that is a reparse point is removed as a link and not descended into, so
      // content outside the tree is left alone.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(path);
      } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::RemoveDirectoryW(path.c_str());
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(prefix.c_str());
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call only measures the UTF-8 byte count and the second fills the string; empty input
  // returns earlier because a zero-length conversion reports failure.
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                        nullptr, nullptr);
  return result;
}

ScratchFolder::ScratchFolder() {
  // Tries "..._<pid>_0" up to "_99"; CreateDirectoryW fails on an existing name, so a folder left
  // by an earlier run is skipped, not reused.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::wstring candidate = TempFolder() + L"demo_saver_test_" +
                             std::to_wstring(::GetCurrentProcessId()) + L"_" +
                             std::to_wstring(attempt);
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) path_ = candidate + L"\\";
  }
  if (path_.empty()) throw std::runtime_error("cannot make a scratch folder");
}

// path_ is never empty here, because the constructor throws instead of finishing without a folder.
ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::wstring UninstallKey(const std::wstring& name) { return kUninstallRoot + name; }

void WriteUninstallEntry(const std::wstring& name, const std::wstring& display,
                         const std::wstring& command) {
  HKEY key;
  // KEY_WOW64_32KEY selects the 32-bit view whatever the test's own bitness; an existing key is
  // opened and overwritten.
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, UninstallKey(name).c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create the uninstall entry " + Utf8(name));
  }
  // Sizes are in bytes and include the terminator; failures of the individual writes are not
  // checked.
  for (auto [value_name, value] :
       {std::pair{L"DisplayName", &display}, std::pair{L"UninstallString", &command}}) {
    ::RegSetValueExW(key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                     static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
  }
  ::RegCloseKey(key);
}

std::optional<std::wstring> UninstallString(const std::wstring& name) {
  HKEY key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallKey(name).c_str(), 0,
                      KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  wchar_t value[1024] = {};
  // One character is held back in the zeroed buffer, so the value stays terminated even if the
  // stored string has no null of its own.
  DWORD size = sizeof value - sizeof(wchar_t);
  DWORD type = 0;
  LONG result = ::RegQueryValueExW(key, L"UninstallString", nullptr, &type,
                                   reinterpret_cast<BYTE*>(value), &size);
  ::RegCloseKey(key);
  // An entry that exists without a readable UninstallString gives an empty string, not nothing.
  return result == ERROR_SUCCESS ? std::wstring(value) : std::wstring();
}

namespace {

// Deletes children depth first, always at index 0 because each deletion shifts the rest down; the
// loop stops at the first child that cannot be deleted, so it cannot spin. Returns whether the key
// itself went.
bool DeleteKeyTree(HKEY parent, const std::wstring& name) {
  HKEY key;
  if (::RegOpenKeyExW(parent, name.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_32KEY, &key) ==
      ERROR_SUCCESS) {
    wchar_t child[256];
    DWORD length = 256;
    while (::RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS &&
           DeleteKeyTree(key, child)) {
      // RegEnumKeyExW overwrites length with the name's length, so the buffer size has to be
      // restored before the next call.
      length = 256;
    }
    ::RegCloseKey(key);
  }
  return ::RegDeleteKeyW(parent, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace

void DeleteUninstallEntry(const std::wstring& name) {
  HKEY root;
  std::wstring root_path = kUninstallRoot;
  root_path.pop_back();
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, root_path.c_str(), 0,
                      KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_32KEY, &root) != ERROR_SUCCESS) {
    // Without the Uninstall root there is nothing to delete.
    return;
  }
  DeleteKeyTree(root, name);
  ::RegCloseKey(root);
}

std::optional<std::wstring> ActiveSaver() {
  // A default that no real value has tells "absent" from "empty".
  constexpr const wchar_t* kAbsent = L"<absent>";
  wchar_t value[1024] = {};
  ::GetPrivateProfileStringW(L"boot", L"SCRNSAVE.EXE", kAbsent, value, 1024, L"system.ini");
  if (std::wstring(value) == kAbsent) return std::nullopt;
  return std::wstring(value);
}

// nothing passes a null value, which deletes the key; otherwise the value is written.
void SetActiveSaver(const std::optional<std::wstring>& value) {
  ::WritePrivateProfileStringW(L"boot", L"SCRNSAVE.EXE", value ? value->c_str() : nullptr,
                               L"system.ini");
}

bool HasBootSection() {
  wchar_t names[4096] = {};
  // The buffer holds names each ending in a null, with an empty name after the last; the loop
  // stops there or at the returned length. Section names compare case-insensitively.
  DWORD length = ::GetPrivateProfileSectionNamesW(names, 4096, L"system.ini");
  for (const wchar_t* name = names; name < names + length && *name != L'\0';
       name += std::wcslen(name) + 1) {
    if (::lstrcmpiW(name, L"boot") == 0) return true;
  }
  return false;
}

void RemoveEmptyBootSection() {
  wchar_t content[64] = {};
  // Only emptiness matters, so a small buffer is enough; 0 means no entries, and a null key
  // deletes the whole section.
  if (::GetPrivateProfileSectionW(L"boot", content, 64, L"system.ini") == 0) {
    ::WritePrivateProfileStringW(L"boot", nullptr, nullptr, L"system.ini");
  }
}

std::vector<std::wstring> HelperFolders() {
  std::vector<std::wstring> folders;
  WIN32_FIND_DATAW data;
  HANDLE search = ::FindFirstFileW((TempFolder() + kHelperPrefix + L"*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return folders;
  do {
    // Plain names, not paths, sorted so that tests can compare lists whatever order the search
    // returned.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(data.cFileName);
  } while (::FindNextFileW(search, &data));
  ::FindClose(search);
  std::sort(folders.begin(), folders.end());
  return folders;
}

bool WaitFor(const std::function<bool()>& condition, DWORD ms) {
  DWORD start = ::GetTickCount();
  for (;;) {
    PumpMessages();
    if (condition()) return true;
    // Unsigned subtraction stays right across the tick counter's wrap-around; the condition is
    // checked before the deadline, so ms = 0 still checks once.
    if (::GetTickCount() - start >= ms) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

std::vector<HWND> WindowsOf(DWORD process_id, const wchar_t* class_name) {
  WindowSearch search{process_id, class_name, {}};
  ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring WindowText(HWND window) {
  // One extra for the terminator; the reported length may overestimate, so the string is shrunk to
  // what was actually copied.
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ControlText(HWND control) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  // SMTO_ABORTIFHUNG and the 5 s limit make a hung target give "" instead of blocking the test;
  // copied is the character count, without the null.
  if (!::SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 5000, &copied)) {
    return {};
  }
  return std::wstring(text, copied);
}

SaverProcess::SaverProcess(const std::wstring& command_line) {
  // CreateProcessW may write into the command line, so it gets a mutable, terminated copy.
  std::vector<wchar_t> command(command_line.begin(), command_line.end());
  command.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
    // Zeroing leaves hProcess null, which started(), Wait and the destructor read as "never
    // started".
    process_ = {};
  }
}

SaverProcess::~SaverProcess() {
  if (process_.hProcess == nullptr) return;
  // Only a process still running is killed, with status 255; the wait up to 10 s lets it end
  // before the next test starts.
  if (::WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
    ::TerminateProcess(process_.hProcess, 255);
    ::WaitForSingleObject(process_.hProcess, 10000);
  }
  ::CloseHandle(process_.hThread);
  ::CloseHandle(process_.hProcess);
}

std::optional<DWORD> SaverProcess::Wait(DWORD ms) {
  if (process_.hProcess == nullptr) return std::nullopt;
  HANDLE process = process_.hProcess;
  // Polling through WaitFor keeps this thread's messages handled while waiting.
  if (!WaitFor([process] { return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, ms)) {
    return std::nullopt;
  }
  DWORD status = 0;
  ::GetExitCodeProcess(process_.hProcess, &status);
  return status;
}

std::vector<SaverProcess::Box> SaverProcess::AnswerBoxes(const std::vector<int>& buttons,
                                                         DWORD ms) {
  std::vector<Box> seen;
  std::set<HWND> answered;
  HANDLE process = process_.hProcess;
  if (process == nullptr) return seen;
  WaitFor(
      [&] {
        if (::WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return true;
        // "#32770" is the dialog class used by message boxes. The caption comes from the box; the
        // text is that of the last Static child with text, so a textless icon control is passed
        // over.
        for (HWND box : WindowsOf(process_.dwProcessId, L"#32770")) {
          if (answered.count(box) != 0) continue;
          Box shown{WindowText(box), {}};
          for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
               child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (ClassOf(child) == L"Static" && ::GetWindowTextLengthW(child) > 0) {
              shown.text = WindowText(child);
            }
          }
          seen.push_back(shown);
          answered.insert(box);
          // With buttons {IDYES}, the first box gets IDYES and the second is recorded and ends the
          // wait unanswered; with no buttons the first box does.
          if (seen.size() > buttons.size()) return true;  // left open for the test to see
          // The nth box seen gets buttons[n - 1]; the message is posted, not sent, so a busy box
          // cannot block this thread, and lParam carries the button's handle as a click would.
          int button = buttons[seen.size() - 1];
          ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
        }
        // Forget boxes that have gone, so a later box that gets the same handle counts.
        for (auto it = answered.begin(); it != answered.end();) {
          // erase returns the following iterator, so the loop advances in both branches.
          it = ::IsWindow(*it) ? std::next(it) : answered.erase(it);
        }
        return false;
      },
      ms);
  return seen;
}

}  // namespace savertest
