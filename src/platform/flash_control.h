// The Flash control as the installer uses it: created by its class identifier, placed in a panel,
// configured through a few property puts and methods, shown with OLE verbs, destroyed. The win32
// backend hosts the real ActiveX control; the fake one records calls and fails where a test says.
// Every operation fails by throwing FlashControlError.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/controls.h"

namespace ssi {

class FlashControlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace flash {
// The OLE verbs the installer gives the control.
constexpr int kVerbShow = -1;
constexpr int kVerbHide = -3;
}  // namespace flash

class FlashControl {
 public:
  // Destroys a control that Destroy did not reach, quietly.
  virtual ~FlashControl() = default;

  // Makes parent the control's parent window, sized width x height at the parent's top left.
  // A size change detaches the control from its parent, resizes it and re-attaches it, also when
  // the resizing fails.
  virtual void Place(Control& parent, Size size) = 0;
  virtual void PutScaleMode(int mode) = 0;                   // DISPID 120
  virtual void SetVariable(const std::string& name,          // method 58
                           const std::string& value) = 0;
  virtual void PutWMode(const std::string& mode) = 0;        // DISPID 133
  virtual void PutMenu(bool enabled) = 0;                    // DISPID 135
  // The verb, given the parent window and the control's bounds; the window that was active
  // before is active and focused again afterwards.
  virtual void DoVerb(int verb) = 0;
  // DISPID 102; path is CP932, widened with the system's code page.
  virtual void PutMovie(const std::string& path) = 0;
  virtual void Play() = 0;                                   // method 21
  virtual void StopPlay() = 0;                               // method 26
  virtual int FlashVersion() = 0;                            // method 32
  // The keyboard focus to the control's window.
  virtual void Focus() = 0;
  // Releases the control and its window; afterwards only the destructor may be called.
  virtual void Destroy() = 0;
};

class FlashControls {
 public:
  virtual ~FlashControls() = default;
  // A new control instance, not yet placed; throws FlashControlError when none can be created.
  virtual std::unique_ptr<FlashControl> Create() = 0;
};

}  // namespace ssi
