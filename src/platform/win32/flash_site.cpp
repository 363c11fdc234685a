// The client site of a hosted Flash control: placement, in-place activation, frame, ambients.
#include "platform/win32/flash_site.h"

#include <cmath>

namespace ssi::win32 {

namespace {

// Hundredths of a millimetre in an inch: 25.4 mm.
constexpr int kHimetricPerInch = 2540;

struct PixelsPerInch {
  int x = 96;
  int y = 96;
};

// Asked anew on every call; an axis the screen cannot give, or gives as zero or less, stays at 96.
PixelsPerInch ScreenPixelsPerInch() {
  PixelsPerInch dpi;
  if (HDC screen = ::GetDC(nullptr)) {
    const int x = ::GetDeviceCaps(screen, LOGPIXELSX);
    const int y = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    if (x > 0) dpi.x = x;
    if (y > 0) dpi.y = y;
  }
  return dpi;
}

// The ambient properties a control asks its container for; every other one it takes as default.
bool AmbientValue(DISPID id, VARIANT& value) {
  // A VT_BOOL with the OLE values, -1 for true and 0 for false.
  auto boolean = [&](bool on) {
    value.vt = VT_BOOL;
    value.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
  };
  switch (id) {
    case DISPID_AMBIENT_USERMODE:  // running, not being designed
      boolean(true);
      return true;
    // None of these applies outside a designer, so each reads false.
    case DISPID_AMBIENT_UIDEAD:
    case DISPID_AMBIENT_SHOWGRABHANDLES:
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_DISPLAYASDEFAULT:
    case DISPID_AMBIENT_MESSAGEREFLECT:  // the parent does not hand messages back to the control
    case DISPID_AMBIENT_SUPPORTSMNEMONICS:
      boolean(false);
      return true;
    case DISPID_AMBIENT_LOCALEID:
      value.vt = VT_I4;
      value.lVal = static_cast<LONG>(::GetUserDefaultLCID());
      return true;
    // False sends Invoke to DISP_E_MEMBERNOTFOUND.
    default:
      return false;
  }
}

}  // namespace

// MulDiv rounds its 64-bit product: at 96 dpi a 320-pixel width is 320*2540/96 = 8466.67, so 8467.
SIZEL HimetricFromPixels(int width, int height) {
  const PixelsPerInch dpi = ScreenPixelsPerInch();
  return {::MulDiv(width, kHimetricPerInch, dpi.x), ::MulDiv(height, kHimetricPerInch, dpi.y)};
}

// The site holds the one reference the frame starts with; the ComRef gives it back when Release
// deletes the site.
FlashSite::FlashSite() : frame_(new FlashFrame()) {}

FlashSite::~FlashSite() = default;

void FlashSite::SetPlace(HWND parent, const RECT& bounds) {
  parent_ = parent;
  bounds_ = bounds;
  // The frame is the parent's top-level window, found by GA_ROOT; a null parent leaves the frame
  // with none, so its GetWindow fails.
  frame_->SetWindow(parent != nullptr ? ::GetAncestor(parent, GA_ROOT) : nullptr);
}

// The active object goes first, then the place, after which CanInPlaceActivate and
// GetWindowContext refuse; the in-place flag is cleared without the control being told.
void FlashSite::Disconnect() {
  frame_->DropActiveObject();
  SetPlace(nullptr, RECT{});
  inPlaceActive_ = false;
}

// Each interface is this cast to its own base, since the four bases have separate table pointers;
// IOleWindow is answered by the in-place site, which derives from it.
STDMETHODIMP FlashSite::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
    *object = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
    *object = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleControlSite)) {
    *object = static_cast<IOleControlSite*>(this);
  } else if (IsEqualIID(iid, IID_IDispatch)) {
    *object = static_cast<IDispatch*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) FlashSite::AddRef() {
  return static_cast<ULONG>(::InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) FlashSite::Release() {
  const LONG left = ::InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// --- IOleClientSite: nothing is stored, so there is nothing to save or name ---

STDMETHODIMP FlashSite::SaveObject() { return S_OK; }

// Out pointers are nulled even when the call fails.
STDMETHODIMP FlashSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FlashSite::GetContainer(IOleContainer** container) {
  if (container != nullptr) *container = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP FlashSite::ShowObject() { return S_OK; }

STDMETHODIMP FlashSite::OnShowWindow(BOOL) { return S_OK; }

STDMETHODIMP FlashSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// --- IOleWindow, IOleInPlaceSite ---

STDMETHODIMP FlashSite::GetWindow(HWND* window) {
  // The control's window is the parent, not the frame; with no place set the call fails.
  if (window == nullptr) return E_POINTER;
  *window = parent_;
  return parent_ != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP FlashSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// Allowed only once SetPlace gave a window.
STDMETHODIMP FlashSite::CanInPlaceActivate() { return parent_ != nullptr ? S_OK : S_FALSE; }

STDMETHODIMP FlashSite::OnInPlaceActivate() {
  // Read back through inPlaceActive(); OnInPlaceDeactivate and Disconnect clear it.
  inPlaceActive_ = true;
  return S_OK;
}

STDMETHODIMP FlashSite::OnUIActivate() { return S_OK; }

STDMETHODIMP FlashSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                         LPRECT position, LPRECT clip,
                                         LPOLEINPLACEFRAMEINFO frameInfo) {
  // frameInfo alone may be null.
  if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr)
    return E_POINTER;
  *frame = nullptr;
  *document = nullptr;  // the frame is the document window too
  // Without a place both outputs stay null.
  if (parent_ == nullptr) return E_FAIL;
  // The caller gets its own frame reference to release; bounds_ serves as position and clip alike,
  // so nothing of the place is clipped.
  frame_->AddRef();
  *frame = frame_.get();
  *position = bounds_;
  *clip = bounds_;
  if (frameInfo != nullptr) {
    frameInfo->fMDIApp = FALSE;
    // The top-level window SetPlace gave the frame.
    frame_->GetWindow(&frameInfo->hwndFrame);
    frameInfo->haccel = nullptr;
    frameInfo->cAccelEntries = 0;
  }
  return S_OK;
}

STDMETHODIMP FlashSite::Scroll(SIZE) { return S_FALSE; }

STDMETHODIMP FlashSite::OnUIDeactivate(BOOL) { return S_OK; }

STDMETHODIMP FlashSite::OnInPlaceDeactivate() {
  inPlaceActive_ = false;
  return S_OK;
}

STDMETHODIMP FlashSite::DiscardUndoState() { return S_OK; }

STDMETHODIMP FlashSite::DeactivateAndUndo() { return S_OK; }

// The installer decides the control's size; a control asking for another keeps the one it has.
STDMETHODIMP FlashSite::OnPosRectChange(LPCRECT) { return S_OK; }

// --- IOleControlSite ---

STDMETHODIMP FlashSite::OnControlInfoChanged() { return S_OK; }

STDMETHODIMP FlashSite::LockInPlaceActive(BOOL) { return S_OK; }

STDMETHODIMP FlashSite::GetExtendedControl(IDispatch** control) {
  if (control != nullptr) *control = nullptr;
  return E_NOTIMPL;
}

// The container's units are the screen's pixels.
STDMETHODIMP FlashSite::TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) {
  // Each direction reads one pointer and writes the other.
  if (himetric == nullptr || container == nullptr) return E_POINTER;
  const PixelsPerInch dpi = ScreenPixelsPerInch();
  // Checked first, so with both flags set this direction wins; at 96 dpi 1000 HIMETRIC is
  // 1000*96/2540 = 37.8 pixels, kept fractional.
  if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
    container->x = static_cast<float>(himetric->x) * static_cast<float>(dpi.x) / kHimetricPerInch;
    container->y = static_cast<float>(himetric->y) * static_cast<float>(dpi.y) / kHimetricPerInch;
    return S_OK;
  }
  // Rounded to whole units: 100 pixels at 120 dpi is 100*2540/120 = 2116.67, so 2117.
  if (flags & XFORMCOORDS_CONTAINERTOHIMETRIC) {
    himetric->x = std::lround(container->x * kHimetricPerInch / static_cast<float>(dpi.x));
    himetric->y = std::lround(container->y * kHimetricPerInch / static_cast<float>(dpi.y));
    return S_OK;
  }
  return E_INVALIDARG;
}

STDMETHODIMP FlashSite::TranslateAccelerator(MSG*, DWORD) { return S_FALSE; }

STDMETHODIMP FlashSite::OnFocus(BOOL) { return S_OK; }

STDMETHODIMP FlashSite::ShowPropertyFrame() { return E_NOTIMPL; }

// --- IDispatch: ambient properties by DISPID; there is no type information ---

STDMETHODIMP FlashSite::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP FlashSite::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return DISP_E_BADINDEX;
}

STDMETHODIMP FlashSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  if (ids != nullptr) {
    // The site maps no names, so each comes back unknown.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  }
  return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP FlashSite::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO*, UINT*) {
  // IDispatch reserves the interface argument, which must be IID_NULL.
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  // Only reads are answered; a put or a method call finds no member.
  if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
  // Ambients take no arguments.
  if (params != nullptr && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
  VARIANT value{};  // VT_EMPTY
  if (!AmbientValue(id, value)) return DISP_E_MEMBERNOTFOUND;
  if (result != nullptr) *result = value;  // plain values: nothing to copy or free
  // A known ambient succeeds even when the caller gave no place for its value.
  return S_OK;
}

}  // namespace ssi::win32
