// The fault matrix: a whole installation on the fake machine (start-up, Install, the completion
// question, closing) is run once to record every operation that changes the machine; then, for
// each recorded operation and each way it can fail, the run is played again with only that one
// failing. Each run must end as the installer's rules say for the step that failed (code,
// messages, the window's state) and lose nothing: every file, key and value that was there before
// and is not the run's to replace is still there, unchanged.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes the program holds (its allocator interface).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "core/error_codes.h"
#include "core/system_text.h"
#include "installer_fixture.h"
#include "platform/io_error.h"
#include "res/strings.h"
#include "text/cp932.h"

namespace ssi {
namespace {

using fake::Operation;
using fake::OperationKind;

const char kWindows[] = "C:\\WINDOWS\\";
const char kData[] = "C:\\WINDOWS\\Aquarium dir\\";
const char kWork[] = "C:\\TEMP\\ZPX1\\";  // C:\TEMP\ZPX is someone else's
const char kModule[] = "C:\\WINDOWS\\Aquarium.scr";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kMovie = std::string(2000, 'm');
const std::string kPackedData = std::string(1500, 'd');

// Files whose payload is imploded: their writes go through the library's output callback.
const std::set<std::string> kImplodedFiles = {"aquarium.dat", "deep.swf"};
// The settings file's items, written by the settings-file unit with its own messages.
const std::set<std::string> kItems = {"reef.swf", "deep.swf"};

pkg::TPackageHeader FullHeader() {
  pkg::TPackageHeader header = test::AquariumHeader();
  header.HasAfterInstallDocument = 1;
  header.ShowLicence = 1;
  header.OfferDisplayProperties = 1;
  return header;
}

// Every slot in use, a compressed splash movie (the panel inflates it into TEMP), stored and
// imploded entries and items.
test::Slots FullSlots() {
  test::Slots slots =
      test::With(test::UsualSlots(), 3, {"installer.swf", test::CompressMovie(test::MakeMovie(6))});
  slots.push_back({4, {"licence.txt", "terms\r\nof use"}});
  slots.push_back({5, {"readme.txt", "read me"}});
  slots.push_back({6, {"Aquarium.scr", "MZ the screen saver", pkg::kKindWindows}});
  slots.push_back({7,
                   {"aquarium.dat", test::Implode(kPackedData), pkg::kKindDataFile, true,
                    static_cast<int32_t>(kPackedData.size())}});
  slots.push_back({8,
                   {"aquarium.ssd",
                    test::MakeSettings({{"reef.swf", "FWS reef"}, {"deep.swf", kMovie, 1, true}}),
                    pkg::kKindSettings}});
  slots.push_back({9, {"fish.dll", "MZ fish"}});
  slots.push_back({10, {"water.dll", "MZ water"}});
  return slots;
}

enum class Phase { Startup, Install, Closing };

struct RecordedStep {
  Operation operation;
  Phase phase;
};

// What a run left behind, as the user and the machine see it.
struct RunResult {
  std::vector<std::string> boxes;
  std::vector<std::string> statuses;
  bool windowShown = false;  // still open after the run
  bool installVisible = false;
  bool installEnabled = false;
  bool cancelVisible = false;
  bool doneVisible = false;
  bool terminated = false;
  bool faultFired = false;
  std::vector<RecordedStep> steps;
  std::vector<std::string> lost;  // what existed before and is gone or changed
  bool moduleInstalled = false;
  bool dataFolderExists = false;
  std::optional<std::string> uninstallCommand;
};

// The machine of every run: an earlier version's library and module (the run's to replace),
// someone's folder under the working folder's name, and files, keys and values of others.
struct FaultMachine : test::InstallerMachine {
  FaultMachine() : InstallerMachine(FullHeader(), FullSlots()) {
    fake.files.AddFile("C:\\WINDOWS\\impborl.dll", "MZ old library");
    fake.files.AddFile(kModule, "MZ old module");
    fake.files.AddFile("C:\\TEMP\\ZPX\\keep.txt", "someone's file");
    fake.files.AddFile("C:\\TEMP\\notes.txt", "the user's notes");
    fake.files.AddFile("C:\\WINDOWS\\win.ini", "[windows]");
    fake.files.AddFile("C:\\WINDOWS\\system32\\user32.dll", "MZ user");
    fake.files.AddFile("C:\\WINDOWS\\system32\\rundll32.exe", "MZ rundll32");
    fake.registry.CreateKey(RegistryRoot::LocalMachine, std::string(kUninstallKey) + "Other");
    fake.registry.WriteString(RegistryRoot::LocalMachine, std::string(kUninstallKey) + "Other",
                              "DisplayName", "Another program");
    fake.registry.CreateKey(RegistryRoot::CurrentUser, "Software\\Other");
    fake.registry.WriteString(RegistryRoot::CurrentUser, "Software\\Other", "Setting", "1");
    fake.system.WriteProfileValue("system.ini", "boot", "SCRNSAVE.EXE", "C:\\OLD.SCR");
  }
};

// Files the run may replace or remove by design: what its entries and items are written over,
// and the working folder's contents.
bool RunsToReplace(const std::string& key) {
  const std::string lowerWindows = cp932::ToAsciiLower(kWindows);
  const std::string lowerData = cp932::ToAsciiLower(kData);
  if (key.starts_with(lowerData)) return true;
  for (const char* name : {"impborl.dll", "flashax.exe", "aquarium.scr"})
    if (key == lowerWindows + name) return true;
  return false;
}

std::vector<std::string> Lost(const fake::FakeFileSystem::Snapshot& before,
                              const fake::FakeFileSystem::Snapshot& after,
                              const std::map<std::string, std::map<std::string, std::string>>& hklm,
                              const std::map<std::string, std::map<std::string, std::string>>& hkcu,
                              fake::FakePlatform& fake) {
  std::vector<std::string> lost;
  for (const auto& [key, bytes] : before.files) {
    if (RunsToReplace(key)) continue;
    auto now = after.files.find(key);
    if (now == after.files.end() || now->second != bytes) lost.push_back(key);
  }
  for (const auto& [root, snapshot] :
       {std::pair{RegistryRoot::LocalMachine, &hklm}, {RegistryRoot::CurrentUser, &hkcu}}) {
    const auto now = fake.registry.Snapshot(root);
    for (const auto& [key, values] : *snapshot) {
      auto still = now.find(key);
      if (still == now.end()) {
        lost.push_back("key " + key);
        continue;
      }
      for (const auto& [name, value] : values) {
        // The uninstall entry of this package is the run's to write.
        if (key.find("\\uninstall\\aquarium") != std::string::npos) continue;
        auto kept = still->second.find(name);
        if (kept == still->second.end() || kept->second != value)
          lost.push_back("value " + key + "\\" + name);
      }
    }
  }
  return lost;
}

// One whole installation, with the planned fault if any: start-up, Install when the window
// offers it, the completion question answered Yes, then the window released.
RunResult RunInstallation(const std::optional<std::pair<Operation, int32_t>>& fault) {
  FaultMachine m;
  m.fake.faults.Restart();  // the machine's own set-up is not the run's
  if (fault) m.fake.faults.FailNth(fault->first.kind, fault->first.ordinal, fault->second);
  const auto before = m.fake.files.TakeSnapshot();
  const auto hklm = m.fake.registry.Snapshot(RegistryRoot::LocalMachine);
  const auto hkcu = m.fake.registry.Snapshot(RegistryRoot::CurrentUser);

  RunResult result;
  size_t startupEnd = 0;
  size_t installEnd = 0;
  {
    auto window = std::make_unique<TInstallerForm>(m.fake.platform, m.image.offset);
    if (!m.fake.ui.Terminated()) window->form().Show();
    startupEnd = m.fake.faults.operations().size();
    if (m.Window().visible && m.Widget("installBtn").visible && m.Widget("installBtn").enabled)
      m.fake.ui.Click("installBtn");
    installEnd = m.fake.faults.operations().size();
    result.windowShown = m.Window().visible;
    result.installVisible = m.Widget("installBtn").visible;
    result.installEnabled = m.Widget("installBtn").enabled;
    result.cancelVisible = m.Widget("cancelBtn").visible;
    result.doneVisible = m.Widget("doneBtn").visible;
    result.terminated = m.fake.ui.Terminated();
    result.statuses = m.Widget("labCopying").textHistory;
    // A failed install leaves Cancel as the way out; it closes the window.
    if (result.windowShown) m.fake.ui.Click("cancelBtn");
  }
  result.boxes = m.BoxTexts();
  result.faultFired = m.fake.faults.fired();
  const auto& operations = m.fake.faults.operations();
  for (size_t i = 0; i < operations.size(); ++i) {
    const Phase phase = i < startupEnd   ? Phase::Startup
                        : i < installEnd ? Phase::Install
                                         : Phase::Closing;
    result.steps.push_back({operations[i], phase});
  }
  result.lost = Lost(before, m.fake.files.TakeSnapshot(), hklm, hkcu, m.fake);
  result.moduleInstalled =
      m.fake.files.FileExists(kModule) && m.fake.files.Contents(kModule) == "MZ the screen saver";
  result.dataFolderExists = m.fake.files.FolderExists(kData);
  result.uninstallCommand = m.fake.registry.ReadString(
      RegistryRoot::LocalMachine, std::string(kUninstallKey) + "Aquarium", "UninstallString");
  return result;
}

const RunResult& Recording() {
  static const RunResult recording = RunInstallation(std::nullopt);
  return recording;
}

// --- what the rules give for a failing step --------------------------------------------------

enum class Ending {
  StartupFailed,     // the window never opened; the summary message ends the run
  StartupBroken,     // a failure that is not a code left start-up; its text is shown, the window
                     // opens as far as it was prepared
  InstallFailed,     // rolled back, the failure text with the code in the status line
  LateStepFailed,    // activation or registration: nothing rolled back, failure text
  ActivationFailed,  // the system parameter call: its own text, nothing rolled back
  Succeeded,
};

struct Expected {
  Ending ending;
  int32_t code = 0;
  std::vector<std::string> boxes;  // the messages before any summary
};

std::string SystemText(int32_t number) {
  fake::FakeEnvironment env;
  return SystemErrorText(env, number);
}
std::string Report(int32_t code, const std::string& path) {
  if (code == err::kWorkCopyFailed)
    return res::Str(res::kInstallError) + path + test::kCrLf2 + res::Str(res::kInstallAgainAdvice);
  return test::FileProblem(SystemText(code), path);
}

std::string NameOf(const std::string& path) { return cp932::FileNamePart(path); }
bool In(const std::string& path, const std::string& folder) {
  return cp932::EqualsIgnoreAsciiCase(cp932::WithTrailingBackslash(cp932::FolderPart(path)),
                                      folder);
}

// The first file the run writes into the data folder at start-up: where a data folder that could
// not be made is noticed.
std::string FirstStartupWriteIntoData() {
  for (const RecordedStep& step : Recording().steps) {
    if (step.phase == Phase::Startup && step.operation.kind == OperationKind::FileWrite &&
        In(step.operation.target, kData))
      return step.operation.target;
  }
  return {};
}

Expected ExpectedFor(const RecordedStep& step, int32_t error) {
  const std::string& target = step.operation.target;
  const bool diskFull = error == syserr::kDiskFull;
  switch (step.operation.kind) {
    case OperationKind::FileDelete:
    case OperationKind::FolderRemoval:
      // Every delete is tried again after the attributes are cleared, and the working folder is
      // removed twice: one refusal changes nothing.
      return {Ending::Succeeded, 0, {}};
    case OperationKind::FolderCreation:
      if (In(target, "C:\\TEMP\\") && NameOf(target).starts_with("ZPX"))
        return {Ending::StartupFailed, error, {Report(error, target)}};
      if (cp932::EqualsIgnoreAsciiCase(cp932::WithTrailingBackslash(target), kData)) {
        const std::string first = FirstStartupWriteIntoData();
        return {
            Ending::StartupFailed, syserr::kPathNotFound, {Report(syserr::kPathNotFound, first)}};
      }
      // The movie panel's own folder: the movie stays unplayed, the installation goes on.
      return {Ending::Succeeded, 0, {}};
    case OperationKind::FileWrite: {
      const std::string name = cp932::ToAsciiLower(NameOf(target));
      if (In(target, kWork))
        return {Ending::StartupFailed, error, {Report(err::kWorkCopyFailed, target)}};
      if (!In(target, kWindows) && !In(target, kData)) {
        // The movie panel's inflated copy: the failure is not a code and leaves start-up.
        return {Ending::StartupBroken, error, {IoError(error).what() + std::string(".")}};
      }
      if (step.phase == Phase::Startup)
        return {Ending::StartupFailed, error, {Report(error, target)}};
      if (kImplodedFiles.count(name)) {
        // The library's output callback cannot fail: a file it could not create is missing, one
        // it could not fill has the wrong size.
        if (diskFull) return {Ending::InstallFailed, err::kSizeMismatch, {}};
        return {Ending::InstallFailed,
                err::kNoOutputFile,
                {res::Str(res::kUnzipError) + test::kCrLf2 + SystemText(error)}};
      }
      if (kItems.count(name)) {
        return {Ending::InstallFailed,
                error,
                {res::Str(res::kTavrinError) + res::Str(res::kSaverDataFileReadError) +
                 SystemText(error)}};
      }
      return {Ending::InstallFailed, error, {Report(error, target)}};
    }
    case OperationKind::RegistryWrite:
      // The user's key is a stand-in that goes again; only the machine's entry counts.
      if (target.starts_with("HKCU")) return {Ending::Succeeded, 0, {}};
      return {Ending::LateStepFailed, error, {}};
    case OperationKind::ProfileWrite:
      return {Ending::LateStepFailed, err::kProfileNotWritten, {}};
    case OperationKind::SystemCall:
      if (target == "SetScreenSaveActive")
        return {Ending::ActivationFailed, err::kActivationFailed, {}};
      // Opening the document and starting the Display Properties: their outcome is not looked at.
      return {Ending::Succeeded, 0, {}};
  }
  return {Ending::Succeeded, 0, {}};
}

// --- the matrix --------------------------------------------------------------------------------

struct FaultCase {
  RecordedStep step;
  int32_t error;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
  *out << fake::OperationKindName(fault.step.operation.kind) << " #" << fault.step.operation.ordinal
       << " (" << fault.step.operation.target << ") failing with " << fault.error;
}

std::vector<int32_t> ErrorsFor(OperationKind kind) {
  switch (kind) {
    case OperationKind::FileWrite:
      return {syserr::kDiskFull, syserr::kAccessDenied, syserr::kSharingViolation};
    case OperationKind::FileDelete:
      return {syserr::kAccessDenied, syserr::kSharingViolation};
    case OperationKind::FolderCreation:
      return {syserr::kAccessDenied, syserr::kDiskFull};
    case OperationKind::FolderRemoval:
      return {syserr::kAccessDenied};
    case OperationKind::RegistryWrite:
      return {syserr::kAccessDenied};
    case OperationKind::ProfileWrite:
    case OperationKind::SystemCall:
      return {syserr::kAccessDenied};
  }
  return {};
}

std::vector<FaultCase> AllFaults() {
  std::vector<FaultCase> cases;
  for (const RecordedStep& step : Recording().steps)
    for (int32_t error : ErrorsFor(step.operation.kind)) cases.push_back({step, error});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<FaultCase>& info) {
  std::string name = fake::OperationKindName(info.param.step.operation.kind);
  name += "_" + std::to_string(info.param.step.operation.ordinal) + "_error" +
          std::to_string(info.param.error);
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

TEST(FaultMatrix, TheRecordingCoversEveryKindOfChangeOfAWholeInstallation) {
  const RunResult& run = Recording();
  ASSERT_TRUE(run.terminated) << "the fault-free run ends with the window closed";
  EXPECT_EQ(run.boxes, std::vector<std::string>{res::kOpenDisplayQuestion})
      << "only the completion question";
  EXPECT_TRUE(run.lost.empty()) << testing::PrintToString(run.lost);
  EXPECT_TRUE(run.moduleInstalled);
  std::set<OperationKind> kinds;
  std::set<Phase> phases;
  for (const RecordedStep& step : run.steps) {
    kinds.insert(step.operation.kind);
    phases.insert(step.phase);
  }
  EXPECT_EQ(kinds.size(), 7u) << "every kind of operation occurs";
  EXPECT_EQ(phases.size(), 3u) << "start-up, the install and closing all change the machine";
}

class FaultMatrix : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, OneFailingOperationEndsAsItsStepRulesAndLosesNothing) {
  const FaultCase& fault = GetParam();
  const Operation& operation = fault.step.operation;
  SCOPED_TRACE(std::string(fake::OperationKindName(operation.kind)) + " #" +
               std::to_string(operation.ordinal) + " on " + operation.target + " fails with " +
               std::to_string(fault.error));
  const RunResult run = RunInstallation(std::pair{operation, fault.error});
  const Expected expected = ExpectedFor(fault.step, fault.error);
  ASSERT_TRUE(run.faultFired) << "the run reaches the same operation";

  EXPECT_TRUE(run.lost.empty()) << testing::PrintToString(run.lost);
  const std::string failedText = "インストールに失敗しました。インストーラを再作成してください。" +
                                 std::to_string(expected.code);
  std::vector<std::string> boxes = expected.boxes;
  switch (expected.ending) {
    case Ending::StartupFailed:
      boxes.push_back(test::Summary(std::to_string(expected.code)));
      EXPECT_EQ(run.boxes, boxes);
      EXPECT_FALSE(run.windowShown);
      EXPECT_TRUE(run.terminated);
      EXPECT_FALSE(run.moduleInstalled);
      break;
    case Ending::StartupBroken:
      // Shown, then the window works as far as it was prepared: Install still installs.
      boxes.push_back(res::kOpenDisplayQuestion);
      EXPECT_EQ(run.boxes, boxes);
      ASSERT_FALSE(run.statuses.empty());
      EXPECT_EQ(run.statuses.back(), res::kInstallComplete);
      EXPECT_TRUE(run.terminated);
      EXPECT_TRUE(run.moduleInstalled);
      break;
    case Ending::InstallFailed:
      EXPECT_EQ(run.boxes, boxes);
      ASSERT_FALSE(run.statuses.empty());
      EXPECT_EQ(run.statuses.back(), failedText);
      EXPECT_TRUE(run.windowShown && run.installVisible && !run.installEnabled &&
                  run.cancelVisible && !run.doneVisible)
          << "the failed state: Install visible and disabled, Cancel visible, Close hidden";
      EXPECT_FALSE(run.dataFolderExists) << "rolled back";
      EXPECT_FALSE(run.moduleInstalled) << "rolled back";
      EXPECT_FALSE(run.uninstallCommand.has_value());
      break;
    case Ending::LateStepFailed:
    case Ending::ActivationFailed:
      EXPECT_EQ(run.boxes, boxes);
      ASSERT_FALSE(run.statuses.empty());
      EXPECT_EQ(run.statuses.back(), expected.ending == Ending::ActivationFailed
                                         ? res::Str(res::kOpenDisplayProperties)
                                         : failedText);
      EXPECT_TRUE(run.windowShown && run.installVisible && !run.installEnabled &&
                  run.cancelVisible && !run.doneVisible);
      EXPECT_TRUE(run.moduleInstalled) << "nothing is rolled back after activation";
      EXPECT_TRUE(run.dataFolderExists);
      break;
    case Ending::Succeeded:
      boxes.push_back(res::kOpenDisplayQuestion);
      EXPECT_EQ(run.boxes, boxes);
      ASSERT_FALSE(run.statuses.empty());
      EXPECT_EQ(run.statuses.back(), res::kInstallComplete);
      EXPECT_FALSE(run.windowShown);
      EXPECT_TRUE(run.terminated);
      EXPECT_TRUE(run.moduleInstalled);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRecordedOperation, FaultMatrix, testing::ValuesIn(AllFaults()),
                         CaseName);

// --- faults of the machine rather than of one operation ----------------------------------------

TEST(MachineFaults, EachEndsWithItsCodeAndMessagesAndLosesNothing) {
  struct Case {
    const char* what;
    std::function<void(FaultMachine&)> arrange;
    Ending ending;
    int32_t code;
    std::vector<std::string> boxes;
  };
  constexpr int32_t kNoVariable = 203;  // the system's "environment variable not found"
  const std::vector<Case> cases = {
      {"TEMP unset",
       [](FaultMachine& m) { m.fake.env.variables.erase("TEMP"); },
       Ending::StartupFailed,
       kNoVariable,
       {Report(kNoVariable, "")}},
      {"TEMP read-only",
       [](FaultMachine& m) { m.fake.files.DenyWriting("C:\\TEMP"); },
       Ending::StartupFailed,
       syserr::kAccessDenied,
       {Report(syserr::kAccessDenied, "C:\\TEMP\\ZPX1")}},
      {"no writing under HKEY_LOCAL_MACHINE",
       [](FaultMachine& m) { m.fake.registry.denyLocalMachine = true; },
       Ending::LateStepFailed,
       syserr::kAccessDenied,
       {}},
      {"the system parameter call refused",
       [](FaultMachine& m) { m.fake.system.failScreenSaveActive = true; },
       Ending::ActivationFailed,
       err::kActivationFailed,
       {}},
      {"the Windows folder read-only",
       [](FaultMachine& m) { m.fake.files.DenyWriting("C:\\WINDOWS"); },
       Ending::StartupFailed,
       syserr::kAccessDenied,
       {Report(syserr::kAccessDenied, "C:\\WINDOWS\\Aquarium dir\\readme.txt")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultMachine m;
    c.arrange(m);
    const auto before = m.fake.files.TakeSnapshot();
    const auto hklm = m.fake.registry.Snapshot(RegistryRoot::LocalMachine);
    const auto hkcu = m.fake.registry.Snapshot(RegistryRoot::CurrentUser);
    {
      auto window = std::make_unique<TInstallerForm>(m.fake.platform, m.image.offset);
      if (!m.fake.ui.Terminated()) window->form().Show();
      if (m.Window().visible) m.fake.ui.Click("installBtn");
      std::vector<std::string> boxes = c.boxes;
      const auto& statuses = m.Widget("labCopying").textHistory;
      if (c.ending == Ending::StartupFailed) {
        boxes.push_back(test::Summary(std::to_string(c.code)));
        EXPECT_TRUE(m.Closed());
      } else {
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(),
                  c.ending == Ending::ActivationFailed
                      ? res::Str(res::kOpenDisplayProperties)
                      : "インストールに失敗しました。インストーラを再作成してください。" +
                            std::to_string(c.code));
        EXPECT_TRUE(m.Window().visible && m.Widget("installBtn").visible &&
                    !m.Widget("installBtn").enabled && m.Widget("cancelBtn").visible &&
                    !m.Widget("doneBtn").visible);
        m.fake.ui.Click("cancelBtn");
      }
      EXPECT_EQ(m.BoxTexts(), boxes);
    }
    EXPECT_EQ(Lost(before, m.fake.files.TakeSnapshot(), hklm, hkcu, m.fake),
              std::vector<std::string>{});
  }
}

// --- many start-ups in a row on one machine ----------------------------------------------------

// Bytes the program holds on the heap now (the sanitizer's count in the test build).
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

int FromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// Everything on the machine by name: files with their contents, folders, keys with their values.
struct MachineState {
  fake::FakeFileSystem::Snapshot disk;
  std::map<std::string, std::map<std::string, std::string>> hklm;
  std::map<std::string, std::map<std::string, std::string>> hkcu;
};

// What differs between two states, one line per file, folder or key.
std::vector<std::string> Differences(const MachineState& a, const MachineState& b) {
  std::vector<std::string> lines;
  auto compare = [&lines](const auto& left, const auto& right, const std::string& what) {
    for (const auto& entry : left) {
      if (!right.count(entry.first))
        lines.push_back(what + " gone: " + entry.first);
      else if (right.at(entry.first) != entry.second)
        lines.push_back(what + " changed: " + entry.first);
    }
    for (const auto& entry : right)
      if (!left.count(entry.first)) lines.push_back(what + " new: " + entry.first);
  };
  compare(a.disk.files, b.disk.files, "file");
  compare(a.hklm, b.hklm, "HKLM key");
  compare(a.hkcu, b.hkcu, "HKCU key");
  for (const std::string& folder : a.disk.folders)
    if (!b.disk.folders.count(folder)) lines.push_back("folder gone: " + folder);
  for (const std::string& folder : b.disk.folders)
    if (!a.disk.folders.count(folder)) lines.push_back("folder new: " + folder);
  return lines;
}

MachineState StateOf(FaultMachine& m) {
  return {m.fake.files.TakeSnapshot(), m.fake.registry.Snapshot(RegistryRoot::LocalMachine),
          m.fake.registry.Snapshot(RegistryRoot::CurrentUser)};
}

// One start-up on the machine, Install pressed when the window offers it and install is set,
// the window closed and released.
void StartOnce(FaultMachine& m, bool install) {
  // The fake's own logs of the last run would count as the program's memory.
  m.fake.ui.boxes.clear();
  m.fake.ui.boxOwners.clear();
  m.fake.system.shellOpens.clear();
  m.fake.system.commands.clear();
  m.fake.flash.calls.clear();
  auto window = std::make_unique<TInstallerForm>(m.fake.platform, m.image.offset);
  if (!m.fake.ui.Terminated()) window->form().Show();
  if (install && m.Window().visible && m.Widget("installBtn").enabled)
    m.fake.ui.Click("installBtn");
  if (m.Window().visible) m.fake.ui.Click("cancelBtn");
  if (m.Window().visible) m.fake.ui.PressCloseBox("InstallerForm");
  window.reset();
  m.fake.ui.ResetTermination();
}

// SSI_FAULT_RUNS start-ups (default 40; 1000 for the long run) on one machine, each with one
// random operation failing in a random way (SSI_FAULT_SEED picks the sequence), between two
// fault-free installations: the second must leave the machine exactly as the first did, and
// nothing that was there before may be lost on the way.
TEST(RepeatedStartups, RandomFaultsLeaveNothingBehindAndLoseNothing) {
  const int runs = FromEnvironment("SSI_FAULT_RUNS", 40);
  const unsigned seed = static_cast<unsigned>(FromEnvironment("SSI_FAULT_SEED", 20261213));
  SCOPED_TRACE("seed " + std::to_string(seed) + " (SSI_FAULT_SEED repeats the sequence)");
  std::mt19937 random(seed);
  const std::vector<RecordedStep>& steps = Recording().steps;

  FaultMachine m;
  m.fake.faults.Restart();
  const auto filesBefore = m.fake.files.TakeSnapshot();
  const auto hklm = m.fake.registry.Snapshot(RegistryRoot::LocalMachine);
  const auto hkcu = m.fake.registry.Snapshot(RegistryRoot::CurrentUser);
  StartOnce(m, true);
  const MachineState first = StateOf(m);
  const size_t heapFirst = HeapInUse();
  for (int run = 1; run <= runs; ++run) {
    const RecordedStep& step = steps[random() % steps.size()];
    const std::vector<int32_t> errors = ErrorsFor(step.operation.kind);
    const int32_t error = errors[random() % errors.size()];
    const bool install = random() % 4 != 0;
    m.fake.faults.Restart();
    m.fake.faults.FailNth(step.operation.kind, step.operation.ordinal, error);
    StartOnce(m, install);
    const std::vector<std::string> lost =
        Lost(filesBefore, m.fake.files.TakeSnapshot(), hklm, hkcu, m.fake);
    ASSERT_TRUE(lost.empty()) << "run " << run << ": "
                              << fake::OperationKindName(step.operation.kind) << " #"
                              << step.operation.ordinal << " failing with " << error << " lost "
                              << testing::PrintToString(lost);
  }
  m.fake.faults.Clear();
  StartOnce(m, true);
  const size_t heapLast = HeapInUse();
  EXPECT_EQ(Differences(first, StateOf(m)), std::vector<std::string>{})
      << "a fault-free run after " << runs << " faulty ones leaves the machine as the first did";
  std::cout << "heap in use after the first run: " << heapFirst << " bytes, after run " << runs + 1
            << ": " << heapLast << " bytes\n";
  RecordProperty("heap_first", std::to_string(heapFirst));
  RecordProperty("heap_last", std::to_string(heapLast));
}

}  // namespace
}  // namespace ssi
