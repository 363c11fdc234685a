// TInstallerForm: the installer window. Creating it lays out its controls and runs the start-up
// sequence; it implements the hooks through which the logic reports progress and errors.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/installer_context.h"
#include "core/installer_hooks.h"
#include "flash/flash_panel.h"
#include "package/saver_data.h"
#include "platform/control_table.h"
#include "platform/platform.h"

namespace ssi {

class TInstallerForm : public InstallerHooks {
 public:
  // Applies the layout and runs the window's creation handler (FormCreate with the start-up).
  TInstallerForm(Platform& platform, int32_t packageOffset);
  ~TInstallerForm() override;

  // The window's copies of the header fields; 0 until start-up takes them.
  uint8_t SplashKind = 0;
  uint8_t ShowLicence = 0;
  uint8_t HasAfterInstallDocument = 0;
  int32_t FlashMajor = 0;
  int32_t FlashRelease = 0;

  InstallerContext& context() { return ctx_; }
  Form& form() { return *form_; }
  // The start-up sequence's outcome: 0, or the code that stopped it.
  int32_t startupCode() const { return startupCode_; }
  bool silent() const { return SplashKind == 4; }

  void ShowStatus(const std::string& text) override;
  void StepProgress() override;
  void Pause() override;
  void ReportError(int32_t code, const std::string& path) override;
  void ReportSystemError(int32_t code, const std::string& text) override;
  void ErrorBox(const std::string& text) override;
  void InformationBox(const std::string& text) override;

  // Sizes the window once, at the end of a normal start-up.
  void InitialLayout();

  // The install sequence, and the Cancel button with the rollback.
  void installBtnClick();
  int32_t SilentInstall();
  int32_t RunInstall();
  int32_t ExtractInstallEntries(const std::string& path);
  void OpenAfterInstallDocument();
  void BeginInstallDisplay();
  void ShowInstallResult(int32_t code);
  void AskOpenDisplayProperties();
  void cancelBtnClick();
  void RollbackInstall();

 private:
  using StartupStep = std::function<int32_t()>;

  void FormCreate();
  void RunStartup();
  std::vector<StartupStep> StartupSteps();
  void ShowLicenceOrNot();
  void ShowSplash();
  // The start-up's Flash check: 0, 409 (the user cancelled) or -402.
  int32_t CheckFlashPlayer();
  void FormResize();
  bool FormCloseQuery();
  void FormClose();
  void FormShow();
  void doneBtnClick();
  void pauseTimerTimer();
  // The application's message filter: a right-button press reaches no window of the installer.
  bool ApplicationEvents1Message(const QueuedMessage& message);

  Platform& platform_;
  InstallerContext ctx_;
  std::unique_ptr<Form> form_;
  std::unique_ptr<ControlSet> controls_;

 public:
  // The controls, by their layout names.
  Memo& licenseScrollBox;
  Panel& contentPanel;
  PictureBox& bmpPanel;
  TFlashPanel moviePanel1;
  Panel& buttonPanel;
  Label& labFile;
  Label& labCopying;
  ProgressBar& progressBar;
  Button& installBtn;
  Button& doneBtn;
  Button& cancelBtn;

 private:
  TSaverDataState saverData_;
  std::unique_ptr<Timer> pauseTimer_;
  int messageHook_ = 0;
  int32_t startupCode_ = 0;
};

// The program: title "Install", the window, the event loop unless the package is silent.
void RunInstallerProgram(Platform& platform, int32_t packageOffset);

}  // namespace ssi
