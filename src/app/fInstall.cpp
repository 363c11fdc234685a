// The installer window: start-up sequence, hooks, closing.
#include "app/fInstall.h"

#include "app/errors.h"
#include "core/error_codes.h"
#include "core/system_text.h"
#include "package/extract.h"
#include "package/package_table.h"
#include "res/installer_layout.h"
#include "res/strings.h"
#include "winsys/folders.h"
#include "winsys/removal.h"

namespace ssi {

namespace {
constexpr uint32_t kPauseMs = 1000;
constexpr int kJapaneseCharset = 128;
const char kInitialTitle[] = "Install";
constexpr uint32_t kRightButtonDown = 0x0204;
}  // namespace

namespace {
std::unique_ptr<Form> MakeInstallerForm(Toolkit& ui) {
  auto form = std::make_unique<Form>(ui, std::string(res::kInstallerForm.name));
  ApplyFormSpec(*form, res::kInstallerForm);
  return form;
}
}  // namespace

TInstallerForm::TInstallerForm(Platform& platform, int32_t packageOffset)
    : platform_(platform),
      ctx_(platform, *this, packageOffset),
      form_(MakeInstallerForm(platform.ui)),
      controls_(std::make_unique<ControlSet>(*form_, res::kInstallerControls)),
      labCopying(controls_->Get<Label>("labCopying")),
      progressBar(controls_->Get<ProgressBar>("progressBar")) {
  pauseTimer_ = platform_.ui.CreateTimer(kPauseMs, [this] { pauseTimerTimer(); });
  messageHook_ = platform_.ui.AddMessageHook(
      [this](const QueuedMessage& message) { return ApplicationEvents1Message(message); });
  form_->OnCloseQuery([this] { return FormCloseQuery(); });
  form_->OnClose([this] { FormClose(); });
  // A failure that is not a code leaves the creation handler; it is shown, and the window goes
  // on as far as it was prepared.
  platform_.ui.RunHandler([this] { FormCreate(); });
}

TInstallerForm::~TInstallerForm() {
  platform_.ui.RemoveMessageHook(messageHook_);
  form_->OnCloseQuery(nullptr);
  form_->OnClose(nullptr);
}

void TInstallerForm::FormCreate() {
  form_->SetFont({res::kWindowFontName, kJapaneseCharset, 9});
  form_->SetBorder(BorderStyle::Single);
  form_->SetCentred(true);
  RunStartup();
}

std::vector<TInstallerForm::StartupStep> TInstallerForm::StartupSteps() {
  return {
      [this] {
        ComputeSystemFolders(ctx_);
        TempSubFolder work = ComputeInstallerPaths(ctx_);
        // Without a folder of our own there is nowhere safe for the working copy.
        if (work.code != 0) ReportError(work.code, work.folder);
        return work.code;
      },
      [this] { return MakeWorkingCopy(ctx_); },
      [this] { return ReadPackageTable(ctx_); },
      [this] {
        int32_t code = ComputeDataFolder(ctx_);
        if (code == 0) SplashKind = ctx_.PackageTable.Header.SplashKind;
        return code;
      },
      [this] {
        HasAfterInstallDocument = ctx_.PackageTable.Header.HasAfterInstallDocument;
        return HasAfterInstallDocument != 0 ? ExtractAfterInstallDocument(ctx_) : 0;
      },
  };
}

void TInstallerForm::RunStartup() {
  Toolkit& ui = platform_.ui;
  const Cursor savedCursor = ui.CurrentCursor();
  ui.SetCursor(Cursor::HourGlass);
  ui.ProcessMessages();

  ctx_.Installing = false;
  ctx_.Cancelled = false;
  ShowLicence = 0;
  HasAfterInstallDocument = 0;

  int32_t code = 0;
  for (const StartupStep& step : StartupSteps()) {
    code = step();
    if (code != 0) break;
  }
  startupCode_ = code;

  ui.SetCursor(savedCursor);
  if (code != 0 && code != err::kUserDeclined) ErrorBox(ComposeSummaryMessage(code));
  if (code != 0 || silent()) {
    form_->Close();
    ui.Terminate();
  }
}

bool TInstallerForm::FormCloseQuery() { return !ctx_.Installing; }

void TInstallerForm::FormClose() {
  DeleteFolderTree(platform_, WorkFolder(ctx_));
  // The installer window is the main window: closing it ends the application.
  platform_.ui.Terminate();
}

void TInstallerForm::ShowStatus(const std::string& text) {
  if (silent()) return;
  labCopying.SetVisible(true);
  labCopying.SetText(text);
  labCopying.Repaint();
}

void TInstallerForm::StepProgress() {
  if (silent()) return;
  progressBar.StepIt();
  Pause();
}

void TInstallerForm::Pause() {
  // Nested pauses share the one timer: the inner wait ends the outer one too.
  pauseTimer_->SetEnabled(true);
  while (pauseTimer_->Enabled() && !platform_.ui.Terminated()) platform_.ui.HandleMessage();
}

void TInstallerForm::pauseTimerTimer() { pauseTimer_->SetEnabled(false); }

bool TInstallerForm::ApplicationEvents1Message(const QueuedMessage& message) {
  return message.id == kRightButtonDown;
}

void TInstallerForm::ReportError(int32_t code, const std::string& path) {
  ErrorBox(ComposeErrorMessage(code, path, SystemErrorText(platform_.env, code)));
}

void TInstallerForm::ReportSystemError(int32_t code, const std::string& text) {
  ErrorBox(ComposeSystemErrorMessage(text, SystemErrorText(platform_.env, code)));
}

void TInstallerForm::ErrorBox(const std::string& text) {
  platform_.ui.ShowBox({kErrorBoxCaption, text, BoxIcon::Error, {kAbortButton}});
}

void TInstallerForm::InformationBox(const std::string& text) {
  platform_.ui.ShowBox({kInformationBoxCaption, text, BoxIcon::Information, {kAbortButton}});
}

void RunInstallerProgram(Platform& platform, int32_t packageOffset) {
  Toolkit& ui = platform.ui;
  ui.SetTitle(kInitialTitle);
  TInstallerForm window(platform, packageOffset);
  // A start-up that ended (a failure, or a silent install) has closed the window already.
  if (ui.Terminated()) return;
  window.form().Show();
  if (window.silent()) return;
  while (!ui.Terminated()) ui.HandleMessage();
}

}  // namespace ssi
