// The fake Flash control: scripted creation failures, one operation that fails, a set-up program
// that makes the control available, and a log of every call in the order the logic made them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/flash_control.h"

namespace ssi::fake {

class FakeFlashControls : public FlashControls {
 public:
  // --- the test's side -------------------------------------------------------------------------
  // Whether a control is registered on the machine; without one every creation fails.
  bool installed = true;
  // The next n creations fail although a control is installed.
  int failCreations = 0;
  // An operation that fails on every control: "Place", "ScaleMode", "SetVariable", "WMode",
  // "Menu", "Verb", "Movie", "Play", "StopPlay", "FlashVersion", "Focus" or "Destroy".
  std::string failing;
  // One line per call: "Create" (a failed creation is "Create failed"), "Place moviePanel1 300x200", "ScaleMode 0",
  // "SetVariable Align AlClient", "WMode Opaque", "Menu 0", "Verb -3", "Movie <path>", "Play",
  // "StopPlay", "FlashVersion", "Focus", "Destroy"; a failing call gets " failed".
  std::vector<std::string> calls;
  int createAttempts = 0;
  // Controls created and not destroyed yet.
  int live = 0;
  // --- FlashControls ---------------------------------------------------------------------------
  std::unique_ptr<FlashControl> Create() override;
};

}  // namespace ssi::fake
