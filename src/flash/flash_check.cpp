/*
 * Decides at start-up whether the Flash control must be installed, and installs it.
 * InstallFlashPlayer reads the control file's version and deletes an outdated file, prompting the
 * user to close programs for as long as the delete fails. It then runs the package's set-up
 * program and probes that a control can be created. FlashMajor and FlashRelease refer to the
 * caller's fields, so the version read here is visible to the caller.
 */
#include "flash/flash_check.h"

#include <memory>

#include "core/error_codes.h"
#include "flash/fMessageBox.h"

namespace ssi {

namespace {
constexpr int kShowHidden = 0;
constexpr int32_t kShellLastError = 32;  // shell results up to this are failures
}  // namespace

std::string FlashPlayerCheck::FlashOcxPath() const {
  return ctx_.SystemFolder + "Macromed\\Flash\\Flash.ocx";
}

std::string FlashPlayerCheck::SwflashOcxPath() const {
  return ctx_.SystemFolder + "Macromed\\Flash\\swflash.ocx";
}

std::string FlashPlayerCheck::FlashSetupPath() const { return ctx_.WindowsFolder + "flashax.exe"; }

bool FlashPlayerCheck::FlashNeedsInstall() {
  ReadFlashVersion();
  return FlashMajor < 6 || (FlashMajor == 6 && FlashRelease < 47);
}

void FlashPlayerCheck::ReadFlashVersion() {
  FlashMajor = 0;
  FlashRelease = 0;
  FileSystem& files = ctx_.files();
  // Flash.ocx is read when both files exist; swflash.ocx is read only when Flash.ocx is absent.
  if (files.FileExists(FlashOcxPath())) {
    GetFileVersion(FlashOcxPath(), FlashMajor, FlashRelease);
  } else if (files.FileExists(SwflashOcxPath())) {
    GetFileVersion(SwflashOcxPath(), FlashMajor, FlashRelease);
  }
}

void FlashPlayerCheck::GetFileVersion(const std::string& path, int32_t& first, int32_t& third) {
  const std::optional<FileVersion> version = ctx_.platform.system.ReadFileVersion(path);
  if (!version) return;
  // Takes the high 16 bits of each 32-bit half, so mostSignificant 0x00060000 gives 6.
  first = static_cast<int32_t>(version->mostSignificant >> 16);
  third = static_cast<int32_t>(version->leastSignificant >> 16);
}

bool FlashPlayerCheck::RemoveOldFlashControl() {
  FileSystem& files = ctx_.files();
  for (const std::string& path : {FlashOcxPath(), SwflashOcxPath()}) {
    // Only the first file that exists is tried, so a successful delete returns false even when the
    // second file is still there.
    if (files.FileExists(path)) return !files.DeleteFile(path);
  }
  return false;
}

int32_t FlashPlayerCheck::RunFlashSetup() {
  if (RemoveOldFlashControl()) return err::kCannotDelete;
  if (!ctx_.files().FileExists(FlashSetupPath())) return err::kFlashSetupMissing;
  // The probe that follows must not race the set-up: it waits for the program to end (bounded,
  // handling the window's messages meanwhile).
  const int32_t result = ctx_.platform.system.ShellOpenAndWait(FlashSetupPath(), "/Q", kShowHidden,
                                                               true, kSetupWaitMs);
  ctx_.platform.ui.BringToFront();
  // A shell result of 0 is a failure of its own. Other results up to 32 are passed on unchanged,
  // and anything above 32 counts as success.
  if (result == 0) return err::kLaunchFailed;
  return result <= kShellLastError ? result : 0;
}

bool FlashPlayerCheck::FlashControlWorks() {
  std::unique_ptr<FlashControl> probe;
  bool works = false;
  // Retries only while Create throws before it returns a control; the loop ends as soon as probe
  // holds one.
  for (int attempt = 0; probe == nullptr && attempt < kProbeAttempts; ++attempt) {
    try {
      probe = ctx_.platform.flash.Create();
      probe->FlashVersion();
      works = true;
    } catch (const std::exception&) {
      // A control that was made but does not answer ends the probe.
      if (probe != nullptr) break;
    }
  }
  if (probe != nullptr) {
    try {
      probe->Destroy();
    } catch (const std::exception&) {
      // The probe has its answer; the instance goes with its owner.
    }
  }
  return works;
}

int32_t FlashPlayerCheck::InstallFlashPlayer() {
  if (!FlashNeedsInstall()) return 0;
  Toolkit& ui = ctx_.platform.ui;
  bool locked = RemoveOldFlashControl();
  std::unique_ptr<TtvrMessageBox> prompt;
  Cursor savedCursor = Cursor::Default;
  bool cancelled = false;
  // Each pass waits for an answer and then retries the delete. The prompt is made only once, and
  // the cursor is saved the first time it appears.
  while (locked) {
    if (prompt == nullptr) {
      prompt = std::make_unique<TtvrMessageBox>(ui);
      savedCursor = ui.CurrentCursor();
    }
    ui.SetCursor(Cursor::Arrow);
    prompt->Choice = TtvrMessageBox::kNoAnswer;
    // An application told to end takes the prompt's answer as Cancel.
    while (prompt->Choice == TtvrMessageBox::kNoAnswer && !ui.Terminated()) ui.HandleMessage();
    if (prompt->Choice != TtvrMessageBox::kContinue) {
      cancelled = true;
      break;
    }
    locked = RemoveOldFlashControl();
  }
  if (prompt != nullptr) ui.SetCursor(savedCursor);
  if (cancelled) return err::kUserDeclined;
  ui.ProcessMessages();
  prompt.reset();
  // The set-up's result is ignored; only the probe decides the return value.
  RunFlashSetup();
  return FlashControlWorks() ? 0 : err::kNoFlashControl;
}

}  // namespace ssi
