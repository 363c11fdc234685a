// The client site a hosted Flash control talks to: where it is placed (a parent window and a
// rectangle in it), whether it is in-place active, the frame it may use, and the ambient
// properties a control reads from its container (it runs in user mode, not in a designer).
// The site never holds a reference to the control itself, so the host's release is the last one.
#pragma once

#include "platform/win32/windows_api.h"

#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>

#include "platform/win32/com_ref.h"
#include "platform/win32/flash_frame.h"

namespace ssi::win32 {

// Pixels of the screen in HIMETRIC units (hundredths of a millimetre), as OLE sizes are given.
SIZEL HimetricFromPixels(int width, int height);

class FlashSite final : public IOleClientSite,
                        public IOleInPlaceSite,
                        public IOleControlSite,
                        public IDispatch {
 public:
  // Starts with one reference, the caller's.
  FlashSite();
  FlashSite(const FlashSite&) = delete;
  FlashSite& operator=(const FlashSite&) = delete;

  // The window the control is to be in place in and its rectangle there; a null window: none.
  void SetPlace(HWND parent, const RECT& bounds);
  HWND parent() const { return parent_; }
  bool inPlaceActive() const { return inPlaceActive_; }
  // Lets go of what the control handed over (its active object) and forgets the place; for a
  // control that is going away.
  void Disconnect();

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IOleClientSite
  STDMETHODIMP SaveObject() override;
  STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  STDMETHODIMP GetContainer(IOleContainer** container) override;
  STDMETHODIMP ShowObject() override;
  STDMETHODIMP OnShowWindow(BOOL show) override;
  STDMETHODIMP RequestNewObjectLayout() override;

  // IOleWindow
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override;
  STDMETHODIMP OnInPlaceActivate() override;
  STDMETHODIMP OnUIActivate() override;
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO frameInfo) override;
  STDMETHODIMP Scroll(SIZE extent) override;
  STDMETHODIMP OnUIDeactivate(BOOL undoable) override;
  STDMETHODIMP OnInPlaceDeactivate() override;
  STDMETHODIMP DiscardUndoState() override;
  STDMETHODIMP DeactivateAndUndo() override;
  STDMETHODIMP OnPosRectChange(LPCRECT position) override;

  // IOleControlSite
  STDMETHODIMP OnControlInfoChanged() override;
  STDMETHODIMP LockInPlaceActive(BOOL lock) override;
  STDMETHODIMP GetExtendedControl(IDispatch** control) override;
  STDMETHODIMP TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override;
  STDMETHODIMP TranslateAccelerator(MSG* message, DWORD modifiers) override;
  STDMETHODIMP OnFocus(BOOL focus) override;
  STDMETHODIMP ShowPropertyFrame() override;

  // IDispatch: the ambient properties
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                             DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

 private:
  ~FlashSite();

  LONG references_ = 1;
  ComRef<FlashFrame> frame_;
  HWND parent_ = nullptr;
  RECT bounds_{};
  bool inPlaceActive_ = false;
};

}  // namespace ssi::win32
