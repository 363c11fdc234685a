/*
 * Builds the Flash preparation prompt from its stored form and control tables, connects both
 * buttons and the frame's close to the public Choice field, and shows it. A caller sets Choice to
 * kNoAnswer and handles messages until a click or a close changes it. Continue leaves the form
 * showing, while Cancel hides it.
 */
#include "flash/fMessageBox.h"

#include "res/flash_prompt_layout.h"
#include "res/strings.h"

namespace ssi {

namespace {
std::unique_ptr<Form> MakeForm(Toolkit& ui) {
  auto form = std::make_unique<Form>(ui, std::string(res::kFlashPromptForm.name));
  ApplyFormSpec(*form, res::kFlashPromptForm);
  form->SetCentred(true);
  return form;
}
}  // namespace

TtvrMessageBox::TtvrMessageBox(Toolkit& ui)
    : form_(MakeForm(ui)),
      controls_(std::make_unique<ControlSet>(*form_, res::kFlashPromptControls)),
      messageLabel(controls_->Get<Label>("messageLabel")),
      continueBtn(controls_->Get<Button>("continueBtn")),
      cancelBtn(controls_->Get<Button>("cancelBtn")) {
  continueBtn.OnClick([this] { continueBtnClick(); });
  cancelBtn.OnClick([this] { cancelBtnClick(); });
  // Closed through its frame, the prompt counts as Cancel: otherwise nothing would end the wait.
  form_->OnClose([this] {
    if (Choice == kNoAnswer) Choice = kCancel;
  });
  FormCreate();
  form_->Show();
}

// Detaches the close handler, which captures this, before the members are destroyed.
TtvrMessageBox::~TtvrMessageBox() { form_->OnClose(nullptr); }

void TtvrMessageBox::FormCreate() {
  form_->SetFont({res::kWindowFontName, kShiftJisCharset, 9});
  form_->SetText(res::Str(res::kPreparing));
  messageLabel.SetText(res::Str(res::kCloseApplications));
  continueBtn.SetText(res::Str(res::kContinue));
  cancelBtn.SetText(res::Str(res::kCancel));
  Choice = kNoAnswer;
}

// The form stays visible, so the same prompt can be shown again if the next delete also fails.
void TtvrMessageBox::continueBtnClick() { Choice = kContinue; }

void TtvrMessageBox::cancelBtnClick() {
  Choice = kCancel;
  form_->SetVisible(false);
}

}  // namespace ssi
