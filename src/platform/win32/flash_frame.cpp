// The in-place frame of a hosted Flash control: no menus, no tool space, the active object.
#include "platform/win32/flash_frame.h"

#include <utility>

namespace ssi::win32 {

// Reached only through Release at a zero count.
FlashFrame::~FlashFrame() { DropActiveObject(); }

void FlashFrame::DropActiveObject() {
  // The field is cleared before Release runs, so the frame never keeps a pointer it has given
  // back.
  if (active_ != nullptr) std::exchange(active_, nullptr)->Release();
}

STDMETHODIMP FlashFrame::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // All four ids get the one IOleInPlaceFrame pointer, as the other three are its bases.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow) ||
      IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame)) {
    *object = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FlashFrame::AddRef() {
  return static_cast<ULONG>(::InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) FlashFrame::Release() {
  const LONG left = ::InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP FlashFrame::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = window_;
  // With no window set, the null handle comes with E_FAIL.
  return window_ != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP FlashFrame::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

STDMETHODIMP FlashFrame::GetBorder(LPRECT border) {
  if (border != nullptr) ::SetRectEmpty(border);
  // An empty rectangle with this code tells the control there is no room for tool bars.
  return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP FlashFrame::RequestBorderSpace(LPCBORDERWIDTHS widths) {
  // Answered as setting would be: only no space at all succeeds.
  return SetBorderSpace(widths) == S_OK ? S_OK : INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP FlashFrame::SetBorderSpace(LPCBORDERWIDTHS widths) {
  // None at all is what a control without tool bars asks for; anything more cannot be given.
  if (widths == nullptr ||
      (widths->left == 0 && widths->top == 0 && widths->right == 0 && widths->bottom == 0))
    return S_OK;
  return INPLACE_E_NOTOOLSPACE;
}

// AddRef comes before the drop, so naming the held object again never lets its count reach zero; a
// null object only withdraws the held one.
STDMETHODIMP FlashFrame::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) {
  if (object != nullptr) object->AddRef();
  DropActiveObject();
  active_ = object;
  return S_OK;
}

STDMETHODIMP FlashFrame::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS widths) {
  // The frame puts no menus of its own into the shared menu.
  if (widths != nullptr) {
    // Zero in every group count: the frame adds no items.
    for (LONG& width : widths->width) width = 0;
  }
  return S_OK;
}

STDMETHODIMP FlashFrame::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }

STDMETHODIMP FlashFrame::RemoveMenus(HMENU) { return S_OK; }

STDMETHODIMP FlashFrame::SetStatusText(LPCOLESTR) { return S_OK; }

STDMETHODIMP FlashFrame::EnableModeless(BOOL) { return S_OK; }

// S_FALSE: no accelerator of the frame's matched the key.
STDMETHODIMP FlashFrame::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

}  // namespace ssi::win32
