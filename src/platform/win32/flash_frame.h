// The in-place frame a hosted Flash control sees: the top-level window it lives in. The
// installer's windows have no menus, tool bars or status line, so border space is refused and
// the shared menu stays empty. The active object a control names is held until the control
// withdraws it or the host lets go of it.
#pragma once

#include "platform/win32/windows_api.h"

#include <ole2.h>

namespace ssi::win32 {

class FlashFrame final : public IOleInPlaceFrame {
 public:
  // Starts with one reference, the caller's.
  FlashFrame() = default;
  FlashFrame(const FlashFrame&) = delete;
  FlashFrame& operator=(const FlashFrame&) = delete;

  void SetWindow(HWND frame) { window_ = frame; }
  // Gives back the active object the control named, if any.
  void DropActiveObject();

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IOleWindow
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;

  // IOleInPlaceUIWindow
  STDMETHODIMP GetBorder(LPRECT border) override;
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS widths) override;
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS widths) override;
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) override;

  // IOleInPlaceFrame
  STDMETHODIMP InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
  STDMETHODIMP SetMenu(HMENU shared, HOLEMENU descriptor, HWND object) override;
  STDMETHODIMP RemoveMenus(HMENU shared) override;
  STDMETHODIMP SetStatusText(LPCOLESTR text) override;
  STDMETHODIMP EnableModeless(BOOL enable) override;
  STDMETHODIMP TranslateAccelerator(LPMSG message, WORD id) override;

 private:
  ~FlashFrame();

  LONG references_ = 1;
  HWND window_ = nullptr;
  IOleInPlaceActiveObject* active_ = nullptr;  // one reference while held
};

}  // namespace ssi::win32
