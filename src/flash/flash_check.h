// The Flash player check at start-up: whether the installed control is recent enough (6.0.x.47 or
// later by its file version), removing an old control file (asking the user to close programs
// while it is in use), running the package's Flash set-up program, and probing that a control can
// be created.
#pragma once

#include <cstdint>
#include <string>

#include "core/installer_context.h"

namespace ssi {

class FlashPlayerCheck {
 public:
  // The version numbers go to the window's FlashMajor and FlashRelease.
  FlashPlayerCheck(InstallerContext& ctx, int32_t& flashMajor, int32_t& flashRelease)
      : ctx_(ctx), FlashMajor(flashMajor), FlashRelease(flashRelease) {}

  bool FlashNeedsInstall();
  void ReadFlashVersion();
  // The first and third numbers of the file's version; both left alone when it has none.
  void GetFileVersion(const std::string& path, int32_t& first, int32_t& third);
  // True when a control file is present and could not be deleted.
  bool RemoveOldFlashControl();
  // 0, -32 (the old file is busy), -401 (no set-up program), or the shell's failure.
  int32_t RunFlashSetup();
  bool FlashControlWorks();
  // 0, 409 (the user cancelled the prompt) or -402.
  int32_t InstallFlashPlayer();

  std::string FlashOcxPath() const;
  std::string SwflashOcxPath() const;
  std::string FlashSetupPath() const;

  static constexpr int kProbeAttempts = 10000;
  // How long the set-up program may take before the probe runs anyway.
  static constexpr uint32_t kSetupWaitMs = 120000;

 private:
  InstallerContext& ctx_;
  int32_t& FlashMajor;
  int32_t& FlashRelease;
};

}  // namespace ssi
