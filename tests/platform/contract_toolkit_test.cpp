// The platform contract for the window toolkit: controls as the system shows them (read back
// from the real windows, never from fields the backend keeps), input that goes through the
// system's queue and the pre-dispatch hooks, the failure box, timers and boxes. The same tests run
// on the in-memory backend and on the real one under Wine.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "contract_fixture.h"

namespace contract {
namespace {

using ssi::Rect;
using RightClick = Backend::RightClick;
using ssi::Size;
namespace anchor = ssi::anchor;

// The font every control here is expected to carry, in the order name, charset, points.
const ssi::FontSpec kGothic = {"ＭＳ ゴシック", 128, 9};

class ToolkitContract : public PlatformContract {
 protected:
  ssi::Toolkit& ui() { return platform().ui; }
  // A shown form of the given outer size with the installer's font.
  std::unique_ptr<ssi::Form> MakeForm(Size size, ssi::BorderStyle border) {
    // MakeForm does not call Show; it places the form at (40, 30), and each test adds children and
    // shows it itself.
    auto form = std::make_unique<ssi::Form>(ui(), "form");
    form->SetFont(kGothic);
    form->SetBorder(border);
    form->SetBounds({40, 30, size.width, size.height});
    return form;
  }
};

TEST_F(ToolkitContract, TheApplicationTitleIsWhatTheTaskBarShows) {
  for (const std::string title : {"Install", "インストールスクリーンセーバー: 表示"}) {
    ui().SetTitle(title);
    EXPECT_EQ(ui().Title(), title);
    // The title set through the toolkit must match both its own getter and what the backend reads
    // back from the system.
    EXPECT_EQ(backend_->ApplicationTitle(), title);
  }
  // The cursor is read back only through the toolkit, not probed.
  ui().SetCursor(ssi::Cursor::HourGlass);
  EXPECT_EQ(ui().CurrentCursor(), ssi::Cursor::HourGlass);
  ui().SetCursor(ssi::Cursor::Default);
  EXPECT_EQ(ui().CurrentCursor(), ssi::Cursor::Default);
}

TEST_F(ToolkitContract, FormSettingsReachTheWindow) {
  auto form = MakeForm({360, 347}, ssi::BorderStyle::Single);
  const std::string caption = "インストールスクリーンセーバー: 表示";
  form->SetText(caption);
  form->SetStayOnTop(true);
  // Probe reads the system's visibility, which stays false until Show.
  EXPECT_FALSE(backend_->Probe(*form).visible);
  form->Show();

  Probed probed = backend_->Probe(*form);
  EXPECT_TRUE(probed.visible);
  EXPECT_EQ(probed.text, caption);
  EXPECT_EQ(probed.font, kGothic);
  EXPECT_FALSE(probed.sizeable);
  // A Single border shows the system menu without minimise or maximise boxes and gives no
  // draggable frame.
  EXPECT_TRUE(probed.systemMenuOnly);
  EXPECT_TRUE(probed.stayOnTop);
  EXPECT_EQ(probed.bounds.width, 360);
  EXPECT_EQ(probed.bounds.height, 347);
  // The frame is the system's; the control knows the client area the system gives it.
  EXPECT_EQ(form->ClientSize(), probed.client);
  // The client area is strictly smaller than the 360 x 347 outer size, since the system's frame
  // takes space.
  EXPECT_LT(probed.client.width, 360);
  EXPECT_LT(probed.client.height, 347);

  // Changing the border on a shown form keeps the outer width, and the control's client size and
  // bounds follow what the system reports.
  form->SetBorder(ssi::BorderStyle::Sizeable);
  probed = backend_->Probe(*form);
  EXPECT_TRUE(probed.sizeable);
  EXPECT_TRUE(probed.systemMenuOnly);
  EXPECT_EQ(probed.bounds.width, 360);
  EXPECT_EQ(form->ClientSize(), probed.client);
  EXPECT_EQ(form->bounds(), probed.bounds);
}

TEST_F(ToolkitContract, AFormIsCentredOnTheScreenWhenFirstShown) {
  auto form = MakeForm({359, 240}, ssi::BorderStyle::Single);
  form->SetCentred(true);
  form->Show();
  const Probed probed = backend_->Probe(*form);
  const Size screen = backend_->Screen();
  // Centred means left = (screen width - 359) / 2, e.g. 332 on a 1024-wide screen, with one pixel
  // of slack for rounding.
  EXPECT_NEAR(probed.bounds.left, (screen.width - 359) / 2, 1);
  EXPECT_NEAR(probed.bounds.top, (screen.height - 240) / 2, 1);
  EXPECT_EQ(form->bounds(), probed.bounds);
}

TEST_F(ToolkitContract, ChildrenShowWhereAndHowTheyArePlaced) {
  auto form = MakeForm({360, 347}, ssi::BorderStyle::Single);
  ssi::Panel panel(*form, "panel");
  // A top of -1 and a label 419 wide inside a 350-wide panel must come back exactly as set,
  // without clipping.
  panel.SetBounds({0, -1, 352, 152});
  ssi::Panel buttons(*form, "buttons");
  buttons.SetBounds({0, 256, 350, 63});
  ssi::Label label(buttons, "label");
  label.SetBounds({1, 3, 419, 13});
  label.SetText("スクリーンセーバーファイルの書出し中...");
  ssi::Button button(buttons, "button");
  button.SetBounds({182, 36, 80, 25});
  button.SetText("インストール");
  button.SetEnabled(false);
  ssi::ProgressBar bar(buttons, "bar");
  bar.SetBounds({1, 20, 347, 11});
  bar.SetRange(0, 10);
  bar.SetPosition(3);
  bar.SetStep(1);
  ssi::Memo memo(*form, "memo");
  memo.SetBounds({0, 153, 350, 105});
  memo.SetText("一行目\r\n二行目表示\r\n");
  ssi::Label hidden(buttons, "hidden");
  hidden.SetBounds({-1, 2, 190, 18});
  // The hidden label still reports its bounds and enabled state; only its own visible flag is
  // false.
  hidden.SetVisible(false);
  form->Show();

  struct Case {
    ssi::Control* control;
    Rect bounds;
    bool visible;
    bool enabled;
  };
  for (const Case& c :
       {Case{&panel, {0, -1, 352, 152}, true, true}, Case{&label, {1, 3, 419, 13}, true, true},
        Case{&button, {182, 36, 80, 25}, true, false}, Case{&bar, {1, 20, 347, 11}, true, true},
        Case{&memo, {0, 153, 350, 105}, true, true},
        Case{&hidden, {-1, 2, 190, 18}, false, true}}) {
    SCOPED_TRACE(c.control->name());
    const Probed probed = backend_->Probe(*c.control);
    EXPECT_EQ(probed.bounds, c.bounds);
    EXPECT_EQ(probed.visible, c.visible);
    EXPECT_EQ(probed.enabled, c.enabled);
    // The probed text must equal the control's own text for every kind, panel and progress bar
    // included.
    EXPECT_EQ(probed.text, c.control->text());
    EXPECT_EQ(probed.font, kGothic) << "every control uses the window font";
  }
  const Probed probedBar = backend_->Probe(bar);
  EXPECT_EQ(probedBar.rangeMin, 0);
  EXPECT_EQ(probedBar.rangeMax, 10);
  EXPECT_EQ(probedBar.position, 3);
  // StepIt advances by the step given to SetStep, from 3 to 4 here.
  bar.StepIt();
  EXPECT_EQ(backend_->Probe(bar).position, 4);

  // A font set later reaches the children that use the form's.
  const ssi::FontSpec other = {"MS Sans Serif", 1, 8};
  form->SetFont(other);
  // The button was given no font of its own, so the form's new font reaches it.
  EXPECT_EQ(backend_->Probe(button).font, other);
}

TEST_F(ToolkitContract, AnchorsKeepTheirDistancesWhenTheUserResizes) {
  auto form = MakeForm({360, 300}, ssi::BorderStyle::Sizeable);
  // The client size before any resize is the reference the anchored bounds are built from.
  const Size client = form->ClientSize();
  ssi::Panel top(*form, "top");
  top.SetBounds({0, 0, client.width, 100});
  top.SetAnchors(anchor::kLeft | anchor::kTop | anchor::kRight);
  ssi::Button right(top, "right");
  right.SetBounds({client.width - 90, 10, 80, 25});
  right.SetAnchors(anchor::kRight | anchor::kTop);
  ssi::ProgressBar stretched(top, "stretched");
  stretched.SetBounds({5, 50, client.width - 10, 11});
  stretched.SetAnchors(anchor::kLeft | anchor::kTop | anchor::kRight);
  Size resizedTo;
  int resizes = 0;
  form->OnResize([&] {
    ++resizes;
    resizedTo = form->ClientSize();
  });
  form->Show();
  // Resizes from setup and Show are not counted.
  resizes = 0;

  backend_->UserResize(*form, 400, 330);
  const Probed probedForm = backend_->Probe(*form);
  EXPECT_EQ(probedForm.bounds.width, 400);
  EXPECT_EQ(probedForm.bounds.height, 330);
  EXPECT_GE(resizes, 1);
  EXPECT_EQ(resizedTo, probedForm.client);
  EXPECT_EQ(form->ClientSize(), probedForm.client);
  // The outer width grew by 40 and the frame kept its size, so the client width also grew by 40.
  const int grown = probedForm.client.width - client.width;
  EXPECT_EQ(grown, 40);
  // Left and right anchors stretch a child by the growth, right and top move it by the growth at
  // its own size; with no bottom anchor, tops and heights stay.
  EXPECT_EQ(backend_->Probe(top).bounds, (Rect{0, 0, client.width + grown, 100}));
  EXPECT_EQ(backend_->Probe(right).bounds, (Rect{client.width - 90 + grown, 10, 80, 25}));
  EXPECT_EQ(backend_->Probe(stretched).bounds, (Rect{5, 50, client.width - 10 + grown, 11}));
}

TEST_F(ToolkitContract, TheMinimumSizeHoldsForTheUserAndTheProgram) {
  auto form = MakeForm({400, 400}, ssi::BorderStyle::Sizeable);
  form->SetMinSize({359, 340});
  form->Show();
  // The minimum size reaches the system as the drag limit.
  EXPECT_EQ(backend_->Probe(*form).minTrack, (Size{359, 340}));
  // A drag below the minimum stops at 359 x 340.
  backend_->UserResize(*form, 200, 200);
  Probed probed = backend_->Probe(*form);
  EXPECT_EQ(probed.bounds.width, 359);
  EXPECT_EQ(probed.bounds.height, 340);
  // A size below the minimum set by the program is raised the same way, and the control's own
  // bounds follow what the system applied.
  form->SetBounds({form->bounds().left, form->bounds().top, 100, 100});
  probed = backend_->Probe(*form);
  EXPECT_EQ(probed.bounds.width, 359);
  EXPECT_EQ(probed.bounds.height, 340);
  EXPECT_EQ(form->bounds(), probed.bounds);
}

TEST_F(ToolkitContract, AClickReachesTheHandlerOfAnEnabledShownButton) {
  auto form = MakeForm({300, 200}, ssi::BorderStyle::Single);
  ssi::Button button(*form, "button");
  button.SetBounds({10, 10, 80, 25});
  button.SetText("&Install");
  int clicks = 0;
  button.OnClick([&] { ++clicks; });
  form->Show();

  backend_->UserClick(button);
  EXPECT_EQ(clicks, 1);
  // A disabled button and a hidden button both ignore the user's click.
  button.SetEnabled(false);
  backend_->UserClick(button);
  EXPECT_EQ(clicks, 1);
  button.SetEnabled(true);
  button.SetVisible(false);
  backend_->UserClick(button);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ToolkitContract, HooksSeeInputBeforeTheControlsAndCanDropIt) {
  auto form = MakeForm({300, 200}, ssi::BorderStyle::Single);
  ssi::Button button(*form, "button");
  button.SetBounds({10, 10, 80, 25});
  int clicks = 0;
  button.OnClick([&] { ++clicks; });
  form->Show();

  std::vector<uint32_t> seen;
  // The watcher records only ids aimed at the button and returns false, so it never drops
  // anything.
  const int watcher = ui().AddMessageHook([&](const ssi::QueuedMessage& message) {
    if (message.target == &button) seen.push_back(message.id);
    return false;
  });
  EXPECT_TRUE(backend_->UserRightClick(button).pressReached);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0x0204u), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0x0205u), seen.end());

  // The application's filter: the right button's press reaches no control; its release does.
  const int filter =
      ui().AddMessageHook([](const ssi::QueuedMessage& message) { return message.id == 0x0204; });
  seen.clear();
  EXPECT_FALSE(backend_->UserRightClick(button).pressReached);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0x0205u), seen.end());
  backend_->UserClick(button);
  EXPECT_EQ(clicks, 1) << "other messages pass";
  // Hooks are removed by the handle AddMessageHook returned; after removal the press is delivered
  // again.
  ui().RemoveMessageHook(filter);
  EXPECT_TRUE(backend_->UserRightClick(button).pressReached);
  ui().RemoveMessageHook(watcher);
}

TEST_F(ToolkitContract, AMemoOpensItsContextMenuOnlyForAPressItGot) {
  auto form = MakeForm({300, 200}, ssi::BorderStyle::Single);
  ssi::Memo memo(*form, "memo");
  memo.SetBounds({0, 0, 280, 100});
  memo.SetText("licence");
  form->Show();
  // With no filter, a right click on a memo reaches it and opens its context menu, which the
  // backend closes again.
  const RightClick plain = backend_->UserRightClick(memo);
  EXPECT_TRUE(plain.pressReached);
  EXPECT_TRUE(plain.menuOpened);

  const int filter =
      ui().AddMessageHook([](const ssi::QueuedMessage& message) { return message.id == 0x0204; });
  // With the press dropped, the memo gets only the release and must not open the menu.
  const RightClick filtered = backend_->UserRightClick(memo);
  EXPECT_FALSE(filtered.pressReached);
  EXPECT_FALSE(filtered.menuOpened) << "the release alone opens no menu";
  ui().RemoveMessageHook(filter);
}

TEST_F(ToolkitContract, AFailureInAHandlerIsShownAndTheLoopGoesOn) {
  ui().SetTitle("Install");
  auto form = MakeForm({300, 200}, ssi::BorderStyle::Single);
  ssi::Button button(*form, "button");
  button.SetBounds({10, 10, 80, 25});
  // The handler throws; the toolkit must show the failure in a box and keep its loop running.
  button.OnClick([] { throw std::runtime_error("Cannot open file \"licence.txt\""); });
  form->Show();

  // The box opens during UserClick, so its answer is arranged before the click.
  backend_->AnswerNextBox(0);
  backend_->UserClick(button);
  const SeenBox box = backend_->LastBox();
  EXPECT_EQ(box.caption, "Install");
  // The caption is the application title, and the exception's text gains a trailing period.
  EXPECT_EQ(box.text, "Cannot open file \"licence.txt\".");
  EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});

  // The loop still works: a timer fires.
  int fired = 0;
  std::unique_ptr<ssi::Timer> timer = ui().CreateTimer(20, [&] {
    ++fired;
    timer->SetEnabled(false);
  });
  timer->SetEnabled(true);
  // Up to 1000 loop turns wait for the timer; the handler disables it, which ends the loop after
  // the first firing.
  for (int i = 0; i < 1000 && timer->Enabled(); ++i) ui().HandleMessage();
  EXPECT_EQ(fired, 1);
}

TEST_F(ToolkitContract, TheCloseBoxAsksTheQueryHandlerThenRunsTheCloseHandler) {
  auto form = MakeForm({300, 200}, ssi::BorderStyle::Single);
  bool allow = false;
  int closes = 0;
  // While the query handler answers false the form stays visible and OnClose does not run.
  form->OnCloseQuery([&] { return allow; });
  form->OnClose([&] { ++closes; });
  form->Show();
  backend_->UserPressCloseBox(*form);
  EXPECT_TRUE(backend_->Probe(*form).visible);
  EXPECT_EQ(closes, 0);
  allow = true;
  backend_->UserPressCloseBox(*form);
  EXPECT_FALSE(backend_->Probe(*form).visible);
  EXPECT_EQ(closes, 1);
}

TEST_F(ToolkitContract, TimersFireWhileTheLoopWaitsAndStopWhenDisabled) {
  int fired = 0;
  std::unique_ptr<ssi::Timer> timer;
  // The handler reaches the timer through the captured reference, which is assigned before the
  // timer is enabled.
  timer = ui().CreateTimer(20, [&] {
    ++fired;
    timer->SetEnabled(false);
  });
  // A new timer starts disabled.
  EXPECT_FALSE(timer->Enabled());
  timer->SetEnabled(true);
  EXPECT_TRUE(timer->Enabled());
  for (int i = 0; i < 1000 && timer->Enabled(); ++i) ui().HandleMessage();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer->Enabled());
}

TEST_F(ToolkitContract, ProcessingPendingMessagesRunsTimersThatAreDue) {
  int fired = 0;
  std::unique_ptr<ssi::Timer> timer = ui().CreateTimer(20, [&] {
    ++fired;
    timer->SetEnabled(false);
  });
  timer->SetEnabled(true);
  // ProcessMessages handles only what is pending and returns, so the 20 ms timer is not due yet;
  // after the 80 ms sleep the next call runs it once.
  ui().ProcessMessages();
  EXPECT_EQ(fired, 0) << "not due yet";
  backend_->Sleep(80);
  ui().ProcessMessages();
  EXPECT_EQ(fired, 1);
}

TEST_F(ToolkitContract, ATimerFallingDueWhileABoxIsOpenFiresInsideIt) {
  int fired = 0;
  std::unique_ptr<ssi::Timer> timer = ui().CreateTimer(10, [&] { ++fired; });
  timer->SetEnabled(true);
  // The backend answers after about 50 ms, long enough for the 10 ms timer to fall due while the
  // box's own loop runs.
  backend_->AnswerNextBox(0);
  EXPECT_EQ(ui().ShowBox({"Information", "wait", ssi::BoxIcon::Information, {"&Abort"}}), 0);
  // Disabled before the check, so it fires no more after the box.
  timer->SetEnabled(false);
  EXPECT_GE(fired, 1);
}

TEST_F(ToolkitContract, BoxesBelongToTheApplicationUntilAFormIsActive) {
  const ssi::MessageBoxRequest request{"Error", "text", ssi::BoxIcon::Error, {"&Abort"}};
  backend_->AnswerNextBox(0);
  // With no form shown, the box is owned by the application's window.
  ui().ShowBox(request);
  EXPECT_TRUE(backend_->LastBox().ownedByApplication);

  auto form = MakeForm({300, 200}, ssi::BorderStyle::Single);
  form->Show();
  // Once a form is shown and brought forward, the next box belongs to it.
  ui().BringToFront();
  backend_->AnswerNextBox(0);
  ui().ShowBox(request);
  EXPECT_FALSE(backend_->LastBox().ownedByApplication);
}

TEST_F(ToolkitContract, TheYesNoQuestionAnswersTrueForYes) {
  const std::string caption = "インストールされました";
  const std::string text =
      "スクリーンセーバーをインストールしました。画面のプロパティを開きますか？";
  // Button index 0 answers yes and 1 answers no; the question box must show exactly two buttons.
  for (const auto& [button, yes] : std::vector<std::pair<int, bool>>{{0, true}, {1, false}}) {
    backend_->AnswerNextBox(button);
    EXPECT_EQ(ui().AskYesNo(caption, text), yes);
    const SeenBox seen = backend_->LastBox();
    EXPECT_EQ(seen.caption, caption);
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.buttons.size(), 2u);
  }
}

TEST_F(ToolkitContract, TerminateIsRemembered) {
  EXPECT_FALSE(ui().Terminated());
  ui().Terminate();
  EXPECT_TRUE(ui().Terminated());
  // Terminated stays true after the quit request has been handled.
  ui().ProcessMessages();  // takes the quit request off this thread's queue
  EXPECT_TRUE(ui().Terminated());
}

TEST_F(ToolkitContract, BoxesShowTheirTextsAndAnswerWithTheButtonIndex) {
  // The text's trailing period and space must come through unchanged, unlike the failure box,
  // which adds a period.
  const ssi::MessageBoxRequest request{"Error",
                                       "インストールエラー: \r\n\r\nファイルに問題あり表示. ",
                                       ssi::BoxIcon::Error,
                                       {"&Abort", "&Retry", "&Ignore"}};
  // Each answer index comes back as ShowBox's result, -1 meaning closed without a button; caption,
  // text and button labels must be shown as given.
  for (int answer : {0, 2, -1}) {
    SCOPED_TRACE(answer);
    backend_->AnswerNextBox(answer);
    EXPECT_EQ(ui().ShowBox(request), answer);
    SeenBox seen = backend_->LastBox();
    EXPECT_EQ(seen.caption, request.caption);
    EXPECT_EQ(seen.text, request.text);
    EXPECT_EQ(seen.buttons, request.buttons);
  }
}

}  // namespace
}  // namespace contract
