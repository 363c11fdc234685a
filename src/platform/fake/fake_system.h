// The fake registry (one tree per root, keys and value names without regard to case, a switch
// that denies writing under HKEY_LOCAL_MACHINE as a user without administrator rights meets it)
// and the fake system services: profile files, the screen saver switch, a settable version,
// records of started programs and shell opens, and scripted top-level windows of other programs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_faults.h"
#include "platform/system.h"

namespace ssi::fake {

class FakeRegistry : public Registry {
 public:
  // Writing, creating and deleting under HKEY_LOCAL_MACHINE fail with access denied.
  bool denyLocalMachine = false;
  // Counts every change of keys and values, and fails the planned one.
  FaultPlan* faults = nullptr;

  int32_t CreateKey(RegistryRoot root, const std::string& key) override;
  bool KeyExists(RegistryRoot root, const std::string& key) override;
  int32_t WriteString(RegistryRoot root, const std::string& key, const std::string& name,
                      const std::string& value) override;
  std::optional<std::string> ReadString(RegistryRoot root, const std::string& key,
                                        const std::string& name) override;
  int32_t DeleteValue(RegistryRoot root, const std::string& key, const std::string& name) override;
  int32_t DeleteKeyTree(RegistryRoot root, const std::string& key) override;

  // Every key of a root with its values, for a test to compare before and after.
  std::map<std::string, std::map<std::string, std::string>> Snapshot(RegistryRoot root) const;

 private:
  struct Key {
    std::map<std::string, std::pair<std::string, std::string>> values;  // by lower name
  };
  // The error a change under root of key must fail with, or 0.
  int32_t Refusal(RegistryRoot root, const std::string& key);
  std::map<std::string, Key>& Tree(RegistryRoot root);
  std::map<std::string, Key> currentUser_;
  std::map<std::string, Key> localMachine_;
};

struct LaunchedCommand {
  std::string commandLine;
  int showMode;
};

struct ShellOpened {
  std::string file;
  std::string parameters;
  int showMode;
  bool ownedByApplication;
  bool waited = false;  // opened through ShellOpenAndWait
};

// A program a shell open starts: it runs for runMs of virtual time, then atEnd does its work.
struct FakeProgram {
  uint64_t runMs = 0;
  std::function<void()> atEnd;
};

class FakeFileSystem;
class FakeToolkit;

class FakeSystemServices : public SystemServices {
 public:
  // The installer's own forms are top-level windows too; shell opens look for their file.
  FakeSystemServices(FakeToolkit& toolkit, FakeFileSystem& files)
      : toolkit_(toolkit), files_(files) {}

  // profiles[file][section][key], all compared without case.
  std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> profiles;
  bool failProfileWrites = false;
  // Counts profile writes and system calls (the screen saver switch, started programs, shell
  // opens), and fails the planned one.
  FaultPlan* faults = nullptr;
  bool screenSaveActive = false;
  bool failScreenSaveActive = false;
  SystemVersion version = {2, 5, 1};  // Windows XP
  bool failVersionQuery = false;
  std::vector<LaunchedCommand> commands;
  std::vector<ShellOpened> shellOpens;
  int32_t shellResult = 42;  // above 32: started (a missing file gives 2, as the shell does)
  int findCalls = 0;
  // Runs after a command line was started: the started program's effect (a window appearing).
  std::function<void(const std::string& commandLine)> onCommand;
  // The program a successful shell open starts; none when unset.
  std::function<FakeProgram(const ShellOpened&)> onShellOpen;
  // Version resources by path (compared without case); a file without one has none.
  std::map<std::string, FileVersion> fileVersions;

  // A top-level window of another program; onClick runs when a control of it is clicked.
  WindowId AddWindow(const std::string& title, std::function<void(int controlId)> onClick = {});
  void RemoveWindow(WindowId window);
  bool WindowExists(WindowId window) const { return windows_.count(window) != 0; }

  bool WriteProfileValue(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& value) override;
  std::string ReadProfileValue(const std::string& file, const std::string& section,
                               const std::string& key) override;
  bool SetScreenSaveActive() override;
  bool QueryVersion(SystemVersion& out) override;
  int32_t RunCommandLine(const std::string& commandLine, int showMode) override;
  int32_t ShellOpen(const std::string& file, const std::string& parameters, int showMode,
                    bool ownedByApplication) override;
  int32_t ShellOpenAndWait(const std::string& file, const std::string& parameters, int showMode,
                           bool ownedByApplication, uint32_t timeoutMs) override;
  std::optional<FileVersion> ReadFileVersion(const std::string& path) override;
  WindowId FindTopLevelWindow(const std::string& title) override;
  void ClickDialogControl(WindowId window, int controlId) override;

 private:
  struct Window {
    std::string title;
    std::function<void(int)> onClick;
  };
  // The shell's result for an open the plan fails: its own small error numbers, or access denied.
  int32_t FailedShellResult(const std::string& file);
  FakeToolkit& toolkit_;
  FakeFileSystem& files_;
  std::map<WindowId, Window> windows_;
  WindowId nextWindow_ = 0x1000;
};

}  // namespace ssi::fake
