// The contract suite on the in-memory backend.
#include "backend.h"
#include "platform/fake/fake_platform.h"

namespace contract {

namespace {

// Answers every probe and simulated user action from the fake toolkit's recorded widget state,
// keyed by control name, rather than from real windows.
class FakeBackend : public Backend {
 public:
  FakeBackend() {
    // Puts the scratch folder and a cmd.exe stub into the fake file system before any test runs.
    fake_.files.AddFolder(scratch_);
    fake_.files.AddFile("C:\\WINDOWS\\system32\\cmd.exe", "MZ");
  }
  ssi::Platform& platform() override { return fake_.platform; }
  const std::string& scratch() const override { return scratch_; }
  void AnswerNextBox(int button) override {
    // 50 ms matches the delay of the real backend's answering timer.
    fake_.ui.boxOpenMs = 50;
    fake_.ui.answerBox = [button](const ssi::MessageBoxRequest&) { return button; };
  }
  SeenBox LastBox() const override {
    // With no box recorded yet, a default SeenBox is returned.
    if (fake_.ui.boxes.empty()) return {};
    const ssi::MessageBoxRequest& box = fake_.ui.boxes.back();
    // The last field is set when the recorded owner of that box is empty.
    return {box.caption, box.text, box.buttons, fake_.ui.boxOwners.back().empty()};
  }

  Probed Probe(ssi::Control& control) override {
    const ssi::fake::FakeWidget& widget = fake_.ui.Widget(control.name());
    Probed probed;
    probed.bounds = widget.bounds;
    probed.client = widget.client;
    probed.visible = widget.visible;
    probed.enabled = widget.enabled;
    probed.text = widget.text;
    probed.font = widget.font;
    probed.sizeable = widget.border == ssi::BorderStyle::Sizeable;
    // Any Form counts as having only a system menu, whatever its border.
    probed.systemMenuOnly = widget.kind == ssi::ControlKind::Form;
    probed.stayOnTop = widget.stayOnTop;
    probed.minTrack = widget.minSize;
    probed.rangeMin = widget.rangeMin;
    probed.rangeMax = widget.rangeMax;
    probed.position = widget.position;
    return probed;
  }
  std::string ApplicationTitle() override { return fake_.ui.Title(); }
  ssi::Size Screen() override { return ssi::fake::FakeToolkit::kScreen; }
  // Waiting advances the fake clock instead of the thread, so delayed fake events come due at
  // once.
  void Sleep(int ms) override { fake_.ui.AdvanceClock(static_cast<uint64_t>(ms)); }
  void UserClick(ssi::Control& control) override { fake_.ui.Click(control.name()); }
  RightClick UserRightClick(ssi::Control& control) override {
    const ssi::fake::FakeWidget& widget = fake_.ui.Widget(control.name());
    // The counters are copied before the click. widget is a reference, so reading it again
    // afterwards sees the new counts.
    const int presses = widget.rightPresses;
    const int menus = widget.contextMenus;
    fake_.ui.RightClick(control.name());
    return {widget.rightPresses != presses, widget.contextMenus != menus};
  }
  void UserPressCloseBox(ssi::Form& form) override { fake_.ui.PressCloseBox(form.name()); }
  void UserResize(ssi::Form& form, int width, int height) override {
    fake_.ui.UserResize(form.name(), width, height);
  }
  std::string VersionedFile() override {
    const std::string path = "C:\\testkit\\flash_stub_6.0.47.0.ocx";
    fake_.files.AddFile(path, "MZ");
    // The version words 0x00060000 and 0x002F0000 read as 6.0 and 47.0, matching the file name.
    fake_.system.fileVersions[path] = {0x00060000, 0x002F0000};
    return path;
  }
  std::string DocumentThatWrites(const std::string& marker) override {
    const std::string document = scratch_ + "writer.bat";
    fake_.files.AddFile(document, "");
    // Opening the document through the shell yields a FakeProgram whose callback writes the marker
    // file, as the real batch file does.
    fake_.system.onShellOpen = [this, marker](const ssi::fake::ShellOpened&) {
      return ssi::fake::FakeProgram{300, [this, marker] { fake_.files.AddFile(marker, "done"); }};
    };
    return document;
  }

 private:
  mutable ssi::fake::FakePlatform fake_;
  std::string scratch_ = "C:\\scratch\\";
};

}  // namespace

// This file's MakeBackend hands the suite the fake backend.
std::unique_ptr<Backend> MakeBackend() { return std::make_unique<FakeBackend>(); }

}  // namespace contract
