// TtvrMessageBox: the Flash preparation prompt. It asks the user to close other programs while
// the old Flash control file is in use, and records the answer in Choice.
#pragma once

#include <memory>

#include "platform/control_table.h"
#include "platform/toolkit.h"

namespace ssi {

class TtvrMessageBox {
 public:
  enum : int { kNoAnswer = 0, kContinue = 1, kCancel = 2 };

  // Creates the prompt centred on the screen, on top of every window, and shows it.
  explicit TtvrMessageBox(Toolkit& ui);
  ~TtvrMessageBox();
  TtvrMessageBox(const TtvrMessageBox&) = delete;
  TtvrMessageBox& operator=(const TtvrMessageBox&) = delete;

  int Choice = kNoAnswer;
  Form& form() { return *form_; }

  void FormCreate();
  void continueBtnClick();
  void cancelBtnClick();

 private:
  std::unique_ptr<Form> form_;
  std::unique_ptr<ControlSet> controls_;

 public:
  Label& messageLabel;
  Button& continueBtn;
  Button& cancelBtn;
};

}  // namespace ssi
