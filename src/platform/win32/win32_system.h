// Profile files, the screen saver switch, the system version, starting programs and documents,
// version resources (version.dll, loaded from the system folder on first use), and other
// programs' top-level windows, through the wide API.
#pragma once

#include "platform/system.h"

namespace ssi::win32 {

class Win32Toolkit;

class Win32SystemServices : public SystemServices {
 public:
  explicit Win32SystemServices(Win32Toolkit& toolkit) : toolkit_(toolkit) {}

  bool WriteProfileValue(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& value) override;
  std::string ReadProfileValue(const std::string& file, const std::string& section,
                               const std::string& key) override;
  bool SetScreenSaveActive() override;
  bool QueryVersion(SystemVersion& version) override;
  int32_t RunCommandLine(const std::string& commandLine, int showMode) override;
  int32_t ShellOpen(const std::string& file, const std::string& parameters, int showMode,
                    bool ownedByApplication) override;
  int32_t ShellOpenAndWait(const std::string& file, const std::string& parameters, int showMode,
                           bool ownedByApplication, uint32_t timeoutMs) override;
  std::optional<FileVersion> ReadFileVersion(const std::string& path) override;
  WindowId FindTopLevelWindow(const std::string& title) override;
  void ClickDialogControl(WindowId window, int controlId) override;

 private:
  Win32Toolkit& toolkit_;
};

}  // namespace ssi::win32
