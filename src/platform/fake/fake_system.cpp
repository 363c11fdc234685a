/*
 * Fakes for the registry, profile files and system services. Each write to the machine is first
 * checked against the shared fault plan, which counts and records it. Registry keys, value names
 * and profile entries are matched case-insensitively. Programs and shell opens succeed only for
 * files on the fake disk. A scripted program's end work is posted to the toolkit's timers, and
 * ShellOpenAndWait pumps those timers until the work ends or the timeout passes.
 */
#include "platform/fake/fake_system.h"

#include <memory>

#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_toolkit.h"
#include "text/cp932.h"

namespace ssi::fake {

namespace {
constexpr int32_t kAccessDenied = 5;
constexpr int32_t kFileNotFound = 2;

std::string Lower(const std::string& text) { return cp932::ToAsciiLower(text); }
// "A\\B\\C" and its parents "A", "A\\B".
std::vector<std::string> KeyAndParents(const std::string& key) {
  std::vector<std::string> keys;
  for (size_t at = cp932::FindChar(key, '\\'); at != std::string::npos;
       at = cp932::FindChar(key, '\\', at + 1)) {
    keys.push_back(key.substr(0, at));
  }
  keys.push_back(key);
  return keys;
}
}  // namespace

int32_t FakeRegistry::Refusal(RegistryRoot root, const std::string& key) {
  // The local-machine denial is checked before the plan, so a refused write is not counted. The
  // plan records the target with an "HKLM\\" or "HKCU\\" prefix.
  if (denyLocalMachine && root == RegistryRoot::LocalMachine) return kAccessDenied;
  if (faults == nullptr) return 0;
  return faults->Check(OperationKind::RegistryWrite,
                       (root == RegistryRoot::LocalMachine ? "HKLM\\" : "HKCU\\") + key);
}

std::map<std::string, FakeRegistry::Key>& FakeRegistry::Tree(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? localMachine_ : currentUser_;
}

int32_t FakeRegistry::CreateKey(RegistryRoot root, const std::string& key) {
  if (int32_t refused = Refusal(root, key); refused != 0) return refused;
  // operator[] creates each missing key along the path and leaves existing keys and their values
  // untouched.
  for (const std::string& part : KeyAndParents(Lower(key))) Tree(root)[part];
  return 0;
}

bool FakeRegistry::KeyExists(RegistryRoot root, const std::string& key) {
  return Tree(root).count(Lower(key)) != 0;
}

int32_t FakeRegistry::WriteString(RegistryRoot root, const std::string& key,
                                  const std::string& name, const std::string& value) {
  // Refusal is checked and counted before the key's existence, so a write to a missing key still
  // uses up an ordinal before failing with not found.
  if (int32_t refused = Refusal(root, key + "\\" + name); refused != 0) return refused;
  auto it = Tree(root).find(Lower(key));
  if (it == Tree(root).end()) return kFileNotFound;
  // The value is stored under its lower-cased name, and its written spelling is kept for Snapshot.
  it->second.values[Lower(name)] = {name, value};
  return 0;
}

std::optional<std::string> FakeRegistry::ReadString(RegistryRoot root, const std::string& key,
                                                    const std::string& name) {
  auto it = Tree(root).find(Lower(key));
  if (it == Tree(root).end()) return std::nullopt;
  auto value = it->second.values.find(Lower(name));
  if (value == it->second.values.end()) return std::nullopt;
  return value->second.second;
}

int32_t FakeRegistry::DeleteValue(RegistryRoot root, const std::string& key,
                                  const std::string& name) {
  if (int32_t refused = Refusal(root, key + "\\" + name); refused != 0) return refused;
  auto it = Tree(root).find(Lower(key));
  if (it == Tree(root).end() || it->second.values.erase(Lower(name)) == 0) return kFileNotFound;
  return 0;
}

int32_t FakeRegistry::DeleteKeyTree(RegistryRoot root, const std::string& key) {
  if (int32_t refused = Refusal(root, key); refused != 0) return refused;
  const std::string lower = Lower(key);
  auto& tree = Tree(root);
  if (tree.count(lower) == 0) return kFileNotFound;
  std::erase_if(tree, [&](const auto& entry) {
    // The backslash in the prefix keeps "a\\b" from removing a sibling such as "a\\bc".
    return entry.first == lower || entry.first.starts_with(lower + "\\");
  });
  return 0;
}

std::map<std::string, std::map<std::string, std::string>> FakeRegistry::Snapshot(
    RegistryRoot root) const {
  std::map<std::string, std::map<std::string, std::string>> snapshot;
  const auto& tree = root == RegistryRoot::LocalMachine ? localMachine_ : currentUser_;
  for (const auto& [key, data] : tree) {
    auto& values = snapshot[key];
    // Snapshot reports value names in the spelling of their last write.
    for (const auto& [lower, named] : data.values) values[named.first] = named.second;
  }
  return snapshot;
}

WindowId FakeSystemServices::AddWindow(const std::string& title, std::function<void(int)> onClick) {
  const WindowId id = nextWindow_++;
  windows_[id] = {title, std::move(onClick)};
  return id;
}

void FakeSystemServices::RemoveWindow(WindowId window) { windows_.erase(window); }

bool FakeSystemServices::WriteProfileValue(const std::string& file, const std::string& section,
                                           const std::string& key, const std::string& value) {
  // The failure flag is checked before the plan, so a refused profile write is not counted.
  if (failProfileWrites) return false;
  if (faults != nullptr &&
      faults->Check(OperationKind::ProfileWrite, file + "\\" + section + "\\" + key) != 0)
    return false;
  profiles[Lower(file)][Lower(section)][Lower(key)] = value;
  return true;
}

std::string FakeSystemServices::ReadProfileValue(const std::string& file,
                                                 const std::string& section,
                                                 const std::string& key) {
  auto f = profiles.find(Lower(file));
  // A missing file, section or key reads as the empty string, the same as a stored empty value.
  if (f == profiles.end()) return {};
  auto s = f->second.find(Lower(section));
  if (s == f->second.end()) return {};
  auto k = s->second.find(Lower(key));
  return k == s->second.end() ? std::string() : k->second;
}

bool FakeSystemServices::SetScreenSaveActive() {
  if (failScreenSaveActive) return false;
  if (faults != nullptr && faults->Check(OperationKind::SystemCall, "SetScreenSaveActive") != 0)
    return false;
  screenSaveActive = true;
  return true;
}

bool FakeSystemServices::QueryVersion(SystemVersion& out) {
  if (failVersionQuery) return false;
  out = version;
  return true;
}

int32_t FakeSystemServices::RunCommandLine(const std::string& commandLine, int showMode) {
  // The program is the first word, or the quoted text at the start.
  std::string program;
  if (!commandLine.empty() && commandLine[0] == '"') {
    // For "\"C:\\a b\\x.exe\" /s" the program is "C:\\a b\\x.exe"; for "x.exe /s" it is "x.exe".
    program = commandLine.substr(1, commandLine.find('"', 1) - 1);
  } else {
    program = commandLine.substr(0, commandLine.find(' '));
  }
  if (faults != nullptr) {
    if (int32_t error = faults->Check(OperationKind::SystemCall, commandLine); error != 0)
      return error;
  }
  // The plan is consulted first. A missing program then returns 2 without recording the command or
  // calling onCommand.
  if (!files_.FileExists(program)) return kFileNotFound;
  commands.push_back({commandLine, showMode});
  if (onCommand) onCommand(commandLine);
  return 0;
}

int32_t FakeSystemServices::ShellOpen(const std::string& file, const std::string& parameters,
                                      int showMode, bool ownedByApplication) {
  // The open is recorded before any failure check, so failed opens appear in shellOpens too.
  shellOpens.push_back({file, parameters, showMode, ownedByApplication});
  constexpr int32_t kShellFileNotFound = 2;
  if (int32_t failed = FailedShellResult(file); failed != 0) return failed;
  const int32_t result = files_.FileExists(file) ? shellResult : kShellFileNotFound;
  // The shell reports success with values above 32, so onShellOpen runs only for a successful
  // open.
  if (result > 32 && onShellOpen) {
    FakeProgram program = onShellOpen(shellOpens.back());
    if (program.atEnd) toolkit_.Post(program.runMs, std::move(program.atEnd));
  }
  return result;
}

int32_t FakeSystemServices::ShellOpenAndWait(const std::string& file, const std::string& parameters,
                                             int showMode, bool ownedByApplication,
                                             uint32_t timeoutMs) {
  constexpr int32_t kShellFileNotFound = 2;
  shellOpens.push_back({file, parameters, showMode, ownedByApplication, true});
  if (int32_t failed = FailedShellResult(file); failed != 0) return failed;
  const int32_t result = files_.FileExists(file) ? shellResult : kShellFileNotFound;
  if (result <= 32 || !onShellOpen) return result;
  FakeProgram program = onShellOpen(shellOpens.back());
  // A program that outlives the wait still does its work when its time comes.
  auto ended = std::make_shared<bool>(false);
  // The posted task sets ended after atEnd runs, which is what stops the wait below.
  toolkit_.Post(program.runMs, [ended, atEnd = std::move(program.atEnd)] {
    if (atEnd) atEnd();
    *ended = true;
  });
  // The wait returns after timeoutMs even if the program has not ended; the task stays posted and
  // runs later.
  toolkit_.RunFor(timeoutMs, [ended] { return *ended; });
  return result;
}

int32_t FakeSystemServices::FailedShellResult(const std::string& file) {
  if (faults == nullptr) return 0;
  const int32_t error = faults->Check(OperationKind::SystemCall, "open " + file);
  if (error == 0) return 0;
  constexpr int32_t kShellLargestError = 32;
  // Planned errors within the shell's error range pass through unchanged. A larger system error,
  // such as 112, becomes 5, so the caller still sees a failure.
  return error <= kShellLargestError ? error : kAccessDenied;
}

// The file must exist on the fake disk and be listed in fileVersions. Both are compared
// case-insensitively, and the first match wins.
std::optional<FileVersion> FakeSystemServices::ReadFileVersion(const std::string& path) {
  if (!files_.FileExists(path)) return std::nullopt;
  for (const auto& [file, version] : fileVersions) {
    if (Lower(file) == Lower(path)) return version;
  }
  return std::nullopt;
}

WindowId FakeSystemServices::FindTopLevelWindow(const std::string& title) {
  ++findCalls;
  for (const auto& [id, window] : windows_) {
    if (window.title == title) return id;
  }
  // A toolkit form's window id is its widget's address, which ClickDialogControl turns back into
  // the widget.
  if (FakeWidget* form = toolkit_.FindForm(title)) return reinterpret_cast<WindowId>(form);
  return 0;
}

void FakeSystemServices::ClickDialogControl(WindowId window, int controlId) {
  auto it = windows_.find(window);
  if (it != windows_.end()) {
    if (it->second.onClick) {
      // Copying matters because erasing the window would destroy the stored function while it
      // runs.
      auto onClick = it->second.onClick;  // it may remove the window
      onClick(controlId);
    }
    return;
  }
  // Ids not among the registered windows are taken as toolkit forms from FindTopLevelWindow.
  toolkit_.ClickChild(reinterpret_cast<FakeWidget*>(window), controlId);
}

}  // namespace ssi::fake
