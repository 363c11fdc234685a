// Helpers for the Display Properties test kit's tests: where the built kit lies, files, a scratch
// folder, environment variables, the kit's log, programs started for a test, and top-level
// windows found by title.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace desktest {

// What an installer looks for and runs, spelled here rather than taken from the kit.
inline constexpr const wchar_t* kTitle = L"プロパティを表示";
inline constexpr const wchar_t* kControlPanelCommand = L"rundll32.exe shell32.dll,Control_RunDLL ";

// The folder of the test program, where the build puts the kit too (ends in a backslash).
std::wstring ProgramFolder();
std::wstring StubPath();   // desk_stub.cpl
std::wstring SetupPath();  // deskstub_setup.exe
// rundll32.exe of the system folder, as a program of this kind names it.
std::wstring RundllPath();

std::string Utf8(const std::wstring& text);
bool Exists(const std::wstring& path);
std::optional<std::string> ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);

// The log's lines, each without its last field (" pid=<id>"), which changes from run to run.
std::vector<std::string> LogLines(const std::wstring& path);

// A new folder under %TEMP%, removed with its content afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& path() const { return path_; }  // ends in a backslash

 private:
  std::wstring path_;
};

// Sets an environment variable of this process (and so of the programs it starts) for the life
// of the object, then restores the old value.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const wchar_t* value);  // null value: unset
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

// A program started for a test with a show mode; ended by force if it still runs at the end.
class StartedProgram {
 public:
  StartedProgram(const std::wstring& application, const std::wstring& command_line, WORD show);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  bool started() const { return process_.hProcess != nullptr; }
  DWORD error() const { return error_; }  // why it did not start
  DWORD id() const { return process_.dwProcessId; }
  // Waits at most timeout_ms for the program to end; its exit status, or nothing.
  std::optional<DWORD> WaitForExit(DWORD timeout_ms);

 private:
  PROCESS_INFORMATION process_{};
  DWORD error_ = ERROR_SUCCESS;
};

// Runs a program to its end (at most a minute) and returns its exit status.
std::optional<DWORD> RunProgram(const std::wstring& application, const std::wstring& arguments);

// The top-level windows, of any class, titled exactly `title`; only those of the given process
// unless it is 0.
std::vector<HWND> WindowsTitled(const wchar_t* title, DWORD process_id);
// Waits at most timeout_ms for such a window of the process; null when none came. kTitled takes
// it the moment it has the title, looking again and again without a pause as an installer does;
// kShown waits until it is also visible.
enum class Seen { kTitled, kShown };
HWND WaitForWindow(const wchar_t* title, DWORD process_id, DWORD timeout_ms, Seen seen);
// Waits at most timeout_ms for the window to be destroyed.
bool WaitUntilGone(HWND window, DWORD timeout_ms);
std::wstring WindowText(HWND window);

}  // namespace desktest
