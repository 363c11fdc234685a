// Helpers for the Display Properties test kit's tests.
#include "desk_test_support.h"

#include <stdexcept>

namespace desktest {

namespace {

// The folder must end in a backslash, because the search pattern and each child's path are made by
// appending to it. Subfolders are emptied before the folder itself is removed, since
// RemoveDirectoryW only takes an empty folder.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      // Without this skip, the recursion would walk into the folder itself and its parent.
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + L"\\");
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

// Passed to CollectWindow through EnumWindows' LPARAM; a process_id of 0 matches windows of any
// process.
struct WindowSearch {
  const wchar_t* title;
  DWORD process_id;
  std::vector<HWND> found;
};

// Always returns TRUE, so EnumWindows goes on through every top-level window. Windows owned by
// another process are passed over before their text is read.
BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  if (search->process_id != 0) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->process_id) return TRUE;
  }
  if (WindowText(window) == search->title) search->found.push_back(window);
  return TRUE;
}

}  // namespace

// Keeps the module path up to and including its last backslash, e.g. "C:\t\desk_test.exe" gives
// "C:\t\".
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH + 1];
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  std::wstring program(path, length);
  return program.substr(0, program.find_last_of(L'\\') + 1);
}

std::wstring StubPath() { return ProgramFolder() + L"desk_stub.cpl"; }
std::wstring SetupPath() { return ProgramFolder() + L"deskstub_setup.exe"; }

std::wstring RundllPath() {
  wchar_t buffer[MAX_PATH + 1];
  UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
  // GetSystemDirectoryW gives the folder without a trailing backslash, so one is added here.
  return std::wstring(buffer, length) + L"\\rundll32.exe";
}

// The first conversion only measures the UTF-8 size and the second fills the string. Empty text
// returns early because a zero-length conversion reports failure.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(),
                        size, nullptr, nullptr);
  return result;
}

bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> ReadBytes(const std::wstring& path) {
  // The sharing flags let the file be read while another process still holds it open for writing
  // or deleting. Only a file that cannot be opened gives nullopt.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[65536];
  DWORD got = 0;
  // Reads in 64 KiB pieces until ReadFile fails or reports zero bytes, which marks the end of the
  // file.
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  ::CloseHandle(file);
  return content;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS replaces any existing content. A short or failed write throws like a failed
  // open.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + Utf8(path));
  DWORD written = 0;
  BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  if (!ok || written != bytes.size()) throw std::runtime_error("cannot write " + Utf8(path));
}

// A missing file gives no lines. A final newline adds no empty line because the loop stops once
// start reaches the size, so "open page=1 pid=42\nclose by=ok\n" gives {"open page=1", "close
// by=ok"}. A "\r" before the newline stays in the line.
std::vector<std::string> LogLines(const std::wstring& path) {
  std::vector<std::string> lines;
  std::string content = ReadBytes(path).value_or("");
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    size_t pid = line.rfind(" pid=");
    if (pid != std::string::npos) line.erase(pid);
    lines.push_back(line);
  }
  return lines;
}

ScratchFolder::ScratchFolder() {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  std::wstring base(temp, length);
  // The name joins the process id and an attempt number. Only an existing name moves on to the
  // next number; any other error stops at once, and after 1000 tries it throws.
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    std::wstring candidate = base + L"ssi-desk-stub-" + std::to_wstring(::GetCurrentProcessId()) +
                             L"-" + std::to_wstring(attempt);
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate + L"\\";
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("no scratch folder");
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

// A variable that is unset, empty or 1024 characters or longer leaves old_ empty, so the
// destructor then unsets it.
ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) {
  wchar_t buffer[1024];
  DWORD length = ::GetEnvironmentVariableW(name, buffer, 1024);
  if (length > 0 && length < 1024) old_ = std::wstring(buffer, length);
  ::SetEnvironmentVariableW(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  ::SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr);
}

StartedProgram::StartedProgram(const std::wstring& application, const std::wstring& command_line,
                               WORD show) {
  // CreateProcessW may write into its command-line buffer, so it gets a writable copy with a
  // terminating null.
  std::vector<wchar_t> command(command_line.begin(), command_line.end());
  command.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // STARTF_USESHOWWINDOW hands `show` to the child as the mode for its first ShowWindow call.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  if (!::CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process_)) {
    error_ = ::GetLastError();
    // Clears the handles so that started() is false and the destructor closes nothing.
    process_ = {};
  }
}

StartedProgram::~StartedProgram() {
  if (!started()) return;
  if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_.hProcess, 1);
    ::WaitForSingleObject(process_.hProcess, 10000);
  }
  ::CloseHandle(process_.hThread);
  ::CloseHandle(process_.hProcess);
}

std::optional<DWORD> StartedProgram::WaitForExit(DWORD timeout_ms) {
  if (!started() || ::WaitForSingleObject(process_.hProcess, timeout_ms) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD status = 0;
  ::GetExitCodeProcess(process_.hProcess, &status);
  return status;
}

std::optional<DWORD> RunProgram(const std::wstring& application, const std::wstring& arguments) {
  // The quoted application path becomes the first argument, as programs expect argv[0] to be.
  StartedProgram program(application, L"\"" + application + L"\" " + arguments, SW_HIDE);
  return program.WaitForExit(60000);
}

std::wstring WindowText(HWND window) {
  wchar_t text[256];
  int length = ::GetWindowTextW(window, text, 256);
  return std::wstring(text, length > 0 ? static_cast<size_t>(length) : 0);
}

std::vector<HWND> WindowsTitled(const wchar_t* title, DWORD process_id) {
  WindowSearch search{title, process_id, {}};
  ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForWindow(const wchar_t* title, DWORD process_id, DWORD timeout_ms, Seen seen) {
  // The unsigned difference of tick counts stays correct when GetTickCount wraps around.
  DWORD start = ::GetTickCount();
  for (;;) {
    for (HWND window : WindowsTitled(title, process_id)) {
      if (seen == Seen::kTitled || ::IsWindowVisible(window)) return window;
    }
    if (::GetTickCount() - start >= timeout_ms) return nullptr;
    // kTitled polls again at once, without sleeping, so the window is found as soon as it gets its
    // title.
    if (seen == Seen::kShown) ::Sleep(50);
  }
}

bool WaitUntilGone(HWND window, DWORD timeout_ms) {
  DWORD start = ::GetTickCount();
  while (::IsWindow(window)) {
    if (::GetTickCount() - start >= timeout_ms) return false;
    ::Sleep(20);
  }
  return true;
}

}  // namespace desktest
