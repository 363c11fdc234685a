// What the installer's fuzz targets share: hooks that show nothing, and the checks of the fake
// disk after a run (files that were there are untouched, new files lie directly in an allowed
// folder and stay within a size bound). A failed check aborts, which libFuzzer reports.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/installer_hooks.h"
#include "platform/fake/fake_file_system.h"
#include "text/cp932.h"

namespace ssi::fuzz {

class QuietHooks : public InstallerHooks {
 public:
  void ShowStatus(const std::string&) override {}
  void StepProgress() override {}
  void Pause() override {}
  void ReportError(int32_t, const std::string&) override {}
  void ReportSystemError(int32_t, const std::string&) override {}
  void ErrorBox(const std::string&) override {}
  void InformationBox(const std::string&) override {}
};

[[noreturn]] inline void Fail(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "fuzz check failed: %s: %s\n", what.c_str(), path.c_str());
  std::abort();
}

// The disk's key of a folder path ("C:\\WINDOWS\\" gives "c:\\windows").
inline std::string FolderKey(const std::string& folder) {
  std::string key = cp932::ToAsciiLower(folder);
  while (cp932::EndsWithBackslash(key)) key.pop_back();
  return key;
}

inline bool DirectlyIn(const std::string& key, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    const std::string prefix = FolderKey(folder) + "\\";
    if (key.starts_with(prefix) && cp932::FindChar(key, '\\', prefix.size()) == std::string::npos)
      return true;
  }
  return false;
}

// Files outside the allowed folders keep their bytes; new files and folders lie directly in an
// allowed folder (or are one); no new file holds more than maxFileSize bytes.
inline void CheckDisk(const fake::FakeFileSystem::Snapshot& before,
                      const fake::FakeFileSystem::Snapshot& after,
                      const std::vector<std::string>& allowedFolders, size_t maxFileSize) {
  for (const auto& [key, bytes] : before.files) {
    if (DirectlyIn(key, allowedFolders)) continue;
    auto now = after.files.find(key);
    if (now == after.files.end()) Fail("a file outside the allowed folders went", key);
    if (now->second != bytes) Fail("a file outside the allowed folders changed", key);
  }
  for (const std::string& key : before.folders) {
    if (!after.folders.count(key) && !DirectlyIn(key, allowedFolders))
      Fail("a folder outside the allowed folders went", key);
  }
  for (const auto& [key, bytes] : after.files) {
    if (before.files.count(key)) continue;
    if (!DirectlyIn(key, allowedFolders))
      Fail("a file was written outside the allowed folders", key);
    if (bytes.size() > maxFileSize) Fail("a file grew past its bound", key);
  }
  for (const std::string& key : after.folders) {
    if (before.folders.count(key)) continue;
    bool allowed = DirectlyIn(key, allowedFolders);
    for (const std::string& folder : allowedFolders) allowed = allowed || key == FolderKey(folder);
    if (!allowed) Fail("a folder was made outside the allowed folders", key);
  }
}

}  // namespace ssi::fuzz
