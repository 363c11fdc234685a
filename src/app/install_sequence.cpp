// The installer window's install sequence: the Install button and the silent install, the steps in
// their order, the display at the start and the end, the completion question; and the Cancel
// button with the rollback.
#include <exception>

#include "app/fInstall.h"
#include "core/error_codes.h"
#include "package/extract.h"
#include "package/saver_data.h"
#include "platform/io_error.h"
#include "res/strings.h"
#include "winsys/activation.h"
#include "winsys/removal.h"
#include "winsys/uninstall.h"

namespace ssi {

namespace {
constexpr int kShowNormal = 1;
}  // namespace

void TInstallerForm::installBtnClick() {
  if (ctx_.Installing) return;
  ctx_.Installing = true;
  int32_t r = 0;
  try {
    r = RunInstall();
  } catch (...) {
    // A failure that is not a code still ends the install: the window must be able to close.
    ctx_.Installing = false;
    throw;
  }
  if (!ctx_.Cancelled && r == 0) AskOpenDisplayProperties();
  ctx_.Installing = false;
  if (r == 0) {
    form_->Close();
    platform_.ui.Terminate();
  }
}

int32_t TInstallerForm::SilentInstall() {
  const int32_t r = RunInstall();
  if (r == 0) OpenDisplayProperties(ctx_);
  return r;
}

int32_t TInstallerForm::RunInstall() {
  Toolkit& ui = platform_.ui;
  const Cursor savedCursor = ui.CurrentCursor();
  ui.SetCursor(Cursor::HourGlass);
  BeginInstallDisplay();
  if (!ctx_.Cancelled) CloseDisplayProperties(ctx_);
  int32_t r = 0;
  int32_t a = 0;
  auto allowed = [&] { return !ctx_.Cancelled && r == 0; };
  if (allowed()) r = ExtractInstallEntries(ctx_.WorkCopyPath);
  if (allowed()) r = ReadSaverSettings(ctx_, saverData_);
  if (allowed()) r = ExtractSaverItems(ctx_, saverData_);
  if (allowed()) r = WriteSaverDat(ctx_, saverData_);
  if (allowed()) a = ActivateScreenSaver(ctx_);
  if (allowed()) OpenAfterInstallDocument();
  if (allowed()) {
    const int32_t b = RegisterUninstall(ctx_, ctx_.PackageName);
    if (a == 0) a = b;
  }
  // A settings file left open by a failed item would keep both its own deletion and the
  // rollback's removal of the data folder from happening.
  saverData_.file.reset();
  saverData_.SaverDataOpen = false;
  ForceDeleteFile(platform_, ctx_.SettingsPath);
  if (ctx_.Cancelled || r != 0) RollbackInstall();
  ui.SetCursor(savedCursor);
  if (!ctx_.Cancelled && a != 0) r = a;
  if (!ctx_.Cancelled) ShowInstallResult(r);
  return r;
}

int32_t TInstallerForm::ExtractInstallEntries(const std::string& path) {
  const int firstSlot = HasAfterInstallDocument != 0 ? pkg::kSlotDocument : pkg::kSlotSaver;
  std::unique_ptr<FileStream> stream;
  try {
    stream = platform_.files.OpenRead(path);
  } catch (const IoError& e) {
    ReportError(e.number(), path);
    return e.number();
  }
  int32_t result = 0;
  for (int slot = firstSlot; slot <= pkg::kSlotLibraryB && result == 0 && !ctx_.Cancelled; ++slot) {
    result = ExtractEntry(ctx_, *stream, slot, true);
  }
  return result;
}

void TInstallerForm::OpenAfterInstallDocument() {
  if (ctx_.PackageTable.Header.HasAfterInstallDocument == 0) return;
  platform_.system.ShellOpen(ctx_.DataFolder + ctx_.PackageTable.Entries[pkg::kSlotDocument].Name,
                             "", kShowNormal, false);
}

void TInstallerForm::BeginInstallDisplay() {
  if (silent()) return;
  labFile.SetVisible(false);
  installBtn.SetEnabled(false);
  cancelBtn.SetVisible(true);
  platform_.ui.ProcessMessages();
  ShowStatus(res::kPreparingInstall);
  StepProgress();
  platform_.ui.ProcessMessages();
}

void TInstallerForm::ShowInstallResult(int32_t code) {
  if (silent()) return;
  if (code == 0) progressBar.SetPosition(progressBar.max());
  Pause();
  Pause();
  progressBar.SetPosition(0);
  if (code == 0) {
    ShowStatus(res::kInstallComplete);
    doneBtn.SetVisible(true);
    doneBtn.SetFocus();
    installBtn.SetVisible(false);
    cancelBtn.SetVisible(false);
    platform_.ui.ProcessMessages();
    installBtn.SetEnabled(false);
  } else if (code == err::kActivationFailed) {
    ShowStatus(res::Str(res::kOpenDisplayProperties));
  } else {
    ShowStatus(res::Str(res::kInstallFailed) + std::to_string(code));
  }
}

void TInstallerForm::AskOpenDisplayProperties() {
  if (ctx_.PackageTable.Header.OfferDisplayProperties == 0) return;
  Toolkit& ui = platform_.ui;
  ui.BringToFront();
  if (ui.AskYesNo(res::kInstalledCaption, res::kOpenDisplayQuestion)) {
    ui.Minimize();
    OpenDisplayProperties(ctx_);
  }
}

void TInstallerForm::cancelBtnClick() {
  if (!ctx_.Installing) {
    form_->Close();
    platform_.ui.Terminate();
    return;
  }
  // The running install sees this before its next step, stops and rolls back.
  ctx_.Cancelled = true;
  ShowStatus(res::kRemovingInstalled);
  progressBar.SetPosition(0);
  platform_.ui.ProcessMessages();
  Pause();
  Pause();
}

void TInstallerForm::RollbackInstall() {
  DeleteFolderTree(platform_, ctx_.DataFolder);
  // The module only if this run began to replace it: a module an earlier installation left,
  // which this run never reached, is not this run's to remove.
  const std::string module = ctx_.WindowsFolder + ctx_.PackageTable.Entries[pkg::kSlotSaver].Name;
  if (ctx_.TouchedDestinations.count(module) != 0) ForceDeleteFile(platform_, module);
  RemoveUninstall(ctx_);
}

}  // namespace ssi
