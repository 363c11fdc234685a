// Helpers for the demo screen saver's tests under Wine: files and folders, the registry's
// uninstall entries, system.ini, and a child process of the module whose message boxes and
// windows a test can find and answer.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace savertest {

// The test program's folder, where the build puts demo_saver.scr too (ends in a backslash).
std::wstring ProgramFolder();
std::wstring SaverModule();    // the built demo_saver.scr
std::wstring WindowsFolder();  // ends in a backslash
std::wstring TempFolder();     // ends in a backslash

bool Exists(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
// A settings record of 1240 bytes holding this item count.
std::string SettingsRecord(std::int32_t item_count);
// Removes a folder that a test made, with its content.
void RemoveTree(const std::wstring& folder);
std::string Utf8(const std::wstring& text);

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

// HKEY_LOCAL_MACHINE uninstall entries, in the 32-bit view, where the 32-bit installer writes
// them on any Windows.
std::wstring UninstallKey(const std::wstring& name);
void WriteUninstallEntry(const std::wstring& name, const std::wstring& display,
                         const std::wstring& command);
std::optional<std::wstring> UninstallString(const std::wstring& name);  // nothing: no entry
void DeleteUninstallEntry(const std::wstring& name);

// system.ini [boot] SCRNSAVE.EXE; nothing when the key is absent.
std::optional<std::wstring> ActiveSaver();
void SetActiveSaver(const std::optional<std::wstring>& value);
// Whether system.ini has a [boot] section; removing it only when it is empty.
bool HasBootSection();
void RemoveEmptyBootSection();

// The folders of module removal helpers in %TEMP%.
std::vector<std::wstring> HelperFolders();

// Waits up to `ms` for the condition, handling this thread's window messages meanwhile.
bool WaitFor(const std::function<bool()>& condition, DWORD ms);

// Visible top-level windows of a process, of a class when one is given.
std::vector<HWND> WindowsOf(DWORD process_id, const wchar_t* class_name = nullptr);
std::wstring WindowText(HWND window);
// A control's text, asked of the control itself (WindowText of another process's edit control
// gives only what the system stored at creation).
std::wstring ControlText(HWND control);

// The module running as a child process, ended by force if the test leaves it running.
class SaverProcess {
 public:
  // Starts `command_line` as given (the program name unquoted when the test wants it so).
  explicit SaverProcess(const std::wstring& command_line);
  ~SaverProcess();
  SaverProcess(const SaverProcess&) = delete;
  SaverProcess& operator=(const SaverProcess&) = delete;

  bool started() const { return process_.hProcess != nullptr; }
  DWORD id() const { return process_.dwProcessId; }
  // Waits for the end, handling this thread's messages; the exit status, or nothing.
  std::optional<DWORD> Wait(DWORD ms);

  struct Box {
    std::wstring caption, text;
  };
  // Answers the process's message boxes one after another with the given button ids until it
  // ends (at most `ms`); returns the boxes seen. A box beyond the answers is recorded, left open,
  // and ends the wait.
  std::vector<Box> AnswerBoxes(const std::vector<int>& buttons, DWORD ms);

 private:
  PROCESS_INFORMATION process_{};
};

}  // namespace savertest
