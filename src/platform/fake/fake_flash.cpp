/*
 * Fake Flash controls that record each call as a line in their owner's calls log, in order. A
 * control throws FlashControlError when its operation matches the owner's failing name, and it
 * logs the call with " failed". Create refuses while no control is installed or scripted creation
 * failures remain, and the owner's live count tracks created controls that are not yet destroyed.
 */
#include "platform/fake/fake_flash.h"

#include <functional>

namespace ssi::fake {

namespace {

class FakeFlashControl : public FlashControl {
 public:
  explicit FakeFlashControl(FakeFlashControls& owner) : owner_(owner) { ++owner_.live; }
  // live is decremented exactly once per control: by Destroy if it ran, otherwise on destruction.
  ~FakeFlashControl() override {
    if (!destroyed_) --owner_.live;
  }

  void Place(Control& parent, Size size) override {
    Call("Place", parent.name() + " " + std::to_string(size.width) + "x" +
                      std::to_string(size.height));
  }
  void PutScaleMode(int mode) override { Call("ScaleMode", std::to_string(mode)); }
  void SetVariable(const std::string& name, const std::string& value) override {
    Call("SetVariable", name + " " + value);
  }
  void PutWMode(const std::string& mode) override { Call("WMode", mode); }
  void PutMenu(bool enabled) override { Call("Menu", enabled ? "1" : "0"); }
  void DoVerb(int verb) override { Call("Verb", std::to_string(verb)); }
  void PutMovie(const std::string& path) override { Call("Movie", path); }
  void Play() override { Call("Play"); }
  void StopPlay() override { Call("StopPlay"); }
  int FlashVersion() override {
    Call("FlashVersion");
    return 0x060000;
  }
  void Focus() override { Call("Focus"); }
  void Destroy() override {
    Call("Destroy");
    destroyed_ = true;
    // A failing Destroy throws inside Call before this point, so the control stays live and
    // usable.
    --owner_.live;
  }

 private:
  void Call(const std::string& operation, const std::string& arguments = "") {
    // Any call after Destroy throws a logic error without being logged.
    if (destroyed_) throw std::logic_error(operation + " on a destroyed Flash control");
    std::string line = arguments.empty() ? operation : operation + " " + arguments;
    if (owner_.failing == operation) {
      owner_.calls.push_back(line + " failed");
      throw FlashControlError(operation + " failed");
    }
    owner_.calls.push_back(line);
  }

  FakeFlashControls& owner_;
  bool destroyed_ = false;
};

}  // namespace

std::unique_ptr<FlashControl> FakeFlashControls::Create() {
  ++createAttempts;
  if (!installed || failCreations > 0) {
    // Each refused attempt uses up one scripted failure, even when none is installed.
    if (failCreations > 0) --failCreations;
    calls.push_back("Create failed");
    throw FlashControlError("class not registered");
  }
  calls.push_back("Create");
  return std::make_unique<FakeFlashControl>(*this);
}

}  // namespace ssi::fake
