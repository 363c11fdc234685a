// The Flash control on Windows: the ActiveX control created by its class identifier and hosted
// by us as a windowed control. It is in place in its parent's window at the parent's top left;
// property puts go through IDispatch by DISPID, methods through the default interface's table by
// position. Everything runs on the user-interface thread, which has OLE initialised. A failure
// of any step is a FlashControlError naming the step and the HRESULT.
#pragma once

#include "platform/win32/windows_api.h"

#include <ole2.h>

#include <memory>
#include <string>

#include "platform/flash_control.h"
#include "platform/win32/com_ref.h"
#include "platform/win32/flash_site.h"

namespace ssi::win32 {

class Win32FlashControl final : public FlashControl {
 public:
  // Creates and initialises the control; throws FlashControlError when it cannot.
  Win32FlashControl();
  ~Win32FlashControl() override;
  Win32FlashControl(const Win32FlashControl&) = delete;
  Win32FlashControl& operator=(const Win32FlashControl&) = delete;

  void Place(Control& parent, Size size) override;
  void PutScaleMode(int mode) override;
  void SetVariable(const std::string& name, const std::string& value) override;
  void PutWMode(const std::string& mode) override;
  void PutMenu(bool enabled) override;
  void DoVerb(int verb) override;
  void PutMovie(const std::string& path) override;
  void Play() override;
  void StopPlay() override;
  int FlashVersion() override;
  void Focus() override;
  void Destroy() override;

 private:
  // The first failure of a teardown: what failed and its result.
  struct Failure {
    const char* step = nullptr;
    HRESULT result = S_OK;
  };

  void CheckAlive() const;
  RECT Bounds() const;
  // Leaves in-place activation; the control's window goes.
  void Detach();
  // In-place activation in the parent at the current bounds.
  void Attach();
  void Put(DISPID id, VARIANT& value, const char* name);
  HWND ControlWindow() const;
  // Deactivates, closes and lets go of the control; every step is tried, the first failure kept.
  Failure Teardown();

  ComRef<FlashSite> site_;
  ComRef<IOleObject> object_;
  ComRef<IDispatch> flash_;  // the default interface: IDispatch and the control's own methods
  bool siteGiven_ = false;
  HWND parent_ = nullptr;
  Size size_;
  bool placed_ = false;
  bool destroyed_ = false;
};

class Win32FlashControls final : public FlashControls {
 public:
  std::unique_ptr<FlashControl> Create() override;
};

}  // namespace ssi::win32
