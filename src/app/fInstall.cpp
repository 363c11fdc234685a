// The installer window: start-up sequence, hooks, closing.
#include "app/fInstall.h"

#include <algorithm>
#include <stdexcept>

#include "app/errors.h"
#include "core/error_codes.h"
#include "core/names.h"
#include "core/system_text.h"
#include "flash/flash_check.h"
#include "platform/io_error.h"
#include "package/extract.h"
#include "package/package_table.h"
#include "res/installer_layout.h"
#include "res/strings.h"
#include "winsys/folders.h"
#include "winsys/removal.h"

namespace ssi {

namespace {
constexpr uint32_t kPauseMs = 1000;
const char kInitialTitle[] = "Install";
const char kCorruptFileMessage[] = "CorruptFile: ";
constexpr uint32_t kRightButtonDown = 0x0204;
constexpr int kProgressSteps = 10;
// The window's sizes, in pixels.
constexpr int kInitialWidth = 359;
constexpr int kMinimumWidth = 359;
constexpr int kMinimumHeight = 340;
constexpr int kMemoHeight = 103;
constexpr int kMemoMinimumHeight = 103;
constexpr int kMemoGap = 4;
constexpr int kButtonPanelHeight = 63;
constexpr int kButtonWidth = 80;
constexpr int kButtonGap = 6;

std::unique_ptr<Form> MakeInstallerForm(Toolkit& ui) {
  auto form = std::make_unique<Form>(ui, std::string(res::kInstallerForm.name));
  ApplyFormSpec(*form, res::kInstallerForm);
  return form;
}

// The lines of a text file, as a memo shows them: CR LF, LF or CR end a line, the last line may
// have no end, and the text is given to the control in one piece.
std::string ReadTextLines(Platform& platform, const std::string& path) {
  std::string bytes;
  try {
    auto stream = platform.files.OpenRead(path);
    const int64_t size = stream->Size();
    bytes.resize(static_cast<size_t>(size));
    if (size > 0) bytes.resize(stream->Read(bytes.data(), static_cast<uint32_t>(size)));
    stream->Close();
  } catch (const IoError& e) {
    // Not a code: the failure box shows it, as the runtime's file-open failure reads.
    throw std::runtime_error("Cannot open file \"" + path + "\". " +
                             SystemErrorText(platform.env, e.number()));
  }
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      if (i + 1 < bytes.size()) text += "\r\n";  // no empty line after the last one
    } else {
      text += c;
    }
  }
  return text;
}
}  // namespace

TInstallerForm::TInstallerForm(Platform& platform, int32_t packageOffset)
    : platform_(platform),
      ctx_(platform, *this, packageOffset),
      form_(MakeInstallerForm(platform.ui)),
      controls_(std::make_unique<ControlSet>(*form_, res::kInstallerControls)),
      licenseScrollBox(controls_->Get<Memo>("licenseScrollBox")),
      contentPanel(controls_->Get<Panel>("contentPanel")),
      bmpPanel(controls_->Get<PictureBox>("bmpPanel")),
      moviePanel1(controls_->Get<Panel>("moviePanel1"), platform),
      buttonPanel(controls_->Get<Panel>("buttonPanel")),
      labFile(controls_->Get<Label>("labFile")),
      labCopying(controls_->Get<Label>("labCopying")),
      progressBar(controls_->Get<ProgressBar>("progressBar")),
      installBtn(controls_->Get<Button>("installBtn")),
      doneBtn(controls_->Get<Button>("doneBtn")),
      cancelBtn(controls_->Get<Button>("cancelBtn")) {
  pauseTimer_ = platform_.ui.CreateTimer(kPauseMs, [this] { pauseTimerTimer(); });
  messageHook_ = platform_.ui.AddMessageHook(
      [this](const QueuedMessage& message) { return ApplicationEvents1Message(message); });
  form_->OnResize([this] { FormResize(); });
  form_->OnCloseQuery([this] { return FormCloseQuery(); });
  form_->OnClose([this] { FormClose(); });
  form_->OnShow([this] { FormShow(); });
  installBtn.OnClick([this] { installBtnClick(); });
  doneBtn.OnClick([this] { doneBtnClick(); });
  cancelBtn.OnClick([this] { cancelBtnClick(); });
  // A failure that is not a code leaves the creation handler; it is shown, and the window goes
  // on as far as it was prepared.
  platform_.ui.RunHandler([this] { FormCreate(); });
}

TInstallerForm::~TInstallerForm() {
  platform_.ui.RemoveMessageHook(messageHook_);
  form_->OnResize(nullptr);
  form_->OnCloseQuery(nullptr);
  form_->OnClose(nullptr);
  form_->OnShow(nullptr);
}

void TInstallerForm::FormCreate() {
  form_->SetFont({res::kWindowFontName, kShiftJisCharset, 9});
  form_->SetBorder(BorderStyle::Single);
  form_->SetCentred(true);
  RunStartup();
}

std::vector<TInstallerForm::StartupStep> TInstallerForm::StartupSteps() {
  return {
      [this] {
        ComputeSystemFolders(ctx_);
        TempSubFolder work = ComputeInstallerPaths(ctx_);
        // From here on, nothing bare-named can be found in the folder the installer was started
        // from: a download folder may hold anything under a system program's name.
        ctx_.env().SetCurrentFolder(ctx_.SystemFolder);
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
      [this] {
        int32_t code = ExtractFlashSetup(ctx_);
        return code == 0 ? CheckFlashPlayer() : code;
      },
      [this] {
        if (!silent()) {
          form_->SetText(MakeWindowTitle(ctx_.PackageTable.Header.NameText()));
          platform_.ui.SetTitle(form_->text());
        }
        return 0;
      },
      [this] {
        if (silent()) return 0;
        ShowLicence = ctx_.PackageTable.Header.ShowLicence;
        int32_t code = ShowLicence != 0 ? ExtractLicence(ctx_) : 0;
        if (code == 0) ShowLicenceOrNot();
        // Whatever the licence did, the buttons get their places and captions.
        installBtn.SetLeft(cancelBtn.bounds().left - kButtonGap - installBtn.bounds().width);
        cancelBtn.SetText(res::Str(res::kCancel));
        doneBtn.SetText(res::Str(res::kClose));
        return code;
      },
      [this] { return silent() ? 0 : ExtractSplash(ctx_); },
      [this] {
        if (!silent()) ShowSplash();
        return 0;
      },
      [this] {
        if (!silent()) {
          progressBar.SetRange(0, kProgressSteps);
          form_->SetWindowState(WindowState::Normal);
          InitialLayout();
        }
        return 0;
      },
      [this] {
        // Its result is not looked at: the steps have shown their own failures.
        if (silent()) SilentInstall();
        return 0;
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

void TInstallerForm::ShowLicenceOrNot() {
  if (ShowLicence != 0) {
    licenseScrollBox.SetText(ReadTextLines(
        platform_, ctx_.DataFolder + ctx_.PackageTable.Entries[pkg::kSlotLicence].Name));
    licenseScrollBox.SetVisible(true);
    form_->SetBorder(BorderStyle::Sizeable);
    form_->SetMinSize({kMinimumWidth, kMinimumHeight});
    licenseScrollBox.SetHeight(kMemoHeight);
    installBtn.SetWidth(kButtonWidth);
    installBtn.SetText(res::Str(res::kInstallWithLicence));
    cancelBtn.SetVisible(true);
  } else {
    installBtn.SetWidth(kButtonWidth);
    installBtn.SetText(res::Str(res::kInstall));
    licenseScrollBox.SetVisible(false);
    form_->SetBorder(BorderStyle::Single);
  }
}

void TInstallerForm::ShowSplash() {
  const std::string path = ctx_.DataFolder + ctx_.PackageTable.Entries[pkg::kSlotSplash].Name;
  switch (SplashKind) {
    case pkg::kSplashBmp:
    case pkg::kSplashJpeg:
      moviePanel1.panel().SetVisible(false);
      try {
        bmpPanel.LoadPicture(path);
      } catch (const std::exception&) {
        ErrorBox(kCorruptFileMessage);
      }
      // Shown and in front even when loading failed: the area is then empty.
      bmpPanel.SetVisible(true);
      bmpPanel.BringToFront();
      break;
    case pkg::kSplashFlash:
    case pkg::kSplashFlashAlt:
      // Its code is not acted on: a movie that cannot be played leaves the panel empty.
      moviePanel1.LoadSWF(path);
      platform_.ui.BringToFront();
      platform_.ui.ProcessMessages();
      if (platform_.ui.IsActive()) moviePanel1.FocusMovie();
      break;
    default:
      // Anything else shows the empty movie panel.
      break;
  }
}

int32_t TInstallerForm::CheckFlashPlayer() {
  FlashPlayerCheck check(ctx_, FlashMajor, FlashRelease);
  if (check.FlashNeedsInstall()) return check.InstallFlashPlayer();
  return check.FlashControlWorks() ? 0 : err::kNoFlashControl;
}

void TInstallerForm::InitialLayout() {
  const Rect outer = form_->bounds();
  const int decorations = outer.height - form_->ClientSize().height;
  int height = decorations + contentPanel.bounds().top + contentPanel.bounds().height +
               buttonPanel.bounds().height;
  if (ShowLicence != 0) height += licenseScrollBox.bounds().height + kMemoGap;
  form_->SetBounds({outer.left, outer.top, kInitialWidth, height});
}

void TInstallerForm::FormResize() {
  const Rect outer = form_->bounds();
  const Size client = form_->ClientSize();
  const int decorations = outer.height - client.height;
  const Rect content = contentPanel.bounds();
  contentPanel.SetBounds({content.left, content.top, client.width, content.height});
  const int buttonsTop = outer.height - (decorations + kButtonPanelHeight);
  buttonPanel.SetBounds({0, buttonsTop, client.width, kButtonPanelHeight});
  const int contentBottom = content.top + content.height;
  const int memoHeight = std::max(buttonsTop - 2 - (contentBottom + 4), kMemoMinimumHeight);
  licenseScrollBox.SetBounds({0, contentBottom + 2, client.width, memoHeight});
}

bool TInstallerForm::FormCloseQuery() { return !ctx_.Installing; }

void TInstallerForm::FormClose() {
  if (!silent()) moviePanel1.UnloadSWF();
  // A second pass takes whatever the first could not remove at once.
  const std::string workFolder = WorkFolder(ctx_);
  DeleteFolderTree(platform_, workFolder);
  DeleteFolderTree(platform_, workFolder);
  // The installer window is the main window: closing it ends the application.
  platform_.ui.Terminate();
}

void TInstallerForm::FormShow() {}

void TInstallerForm::doneBtnClick() {
  form_->Close();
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
