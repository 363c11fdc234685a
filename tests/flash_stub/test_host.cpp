// The tests' host window, client site and event sink.
#include "test_host.h"

#include <stdexcept>

namespace flashtest {

HostWindow::HostWindow() {
  static const wchar_t* const kClass = L"SsiFlashStubTestHost";
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // The class is registered only when GetClassInfoExW does not find it, so several HostWindow
  // objects in one process share it. DefWindowProcW handles every message.
  if (!::GetClassInfoExW(::GetModuleHandleW(nullptr), kClass, &existing)) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = ::DefWindowProcW;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kClass;
    if (::RegisterClassExW(&window_class) == 0) throw std::runtime_error("RegisterClassEx");
  }
  // WS_CLIPCHILDREN keeps the host's painting off any child window the control creates.
  window_ =
      ::CreateWindowExW(0, kClass, L"flash stub host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                        480, 360, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) throw std::runtime_error("CreateWindowEx");
  ::ShowWindow(window_, SW_SHOW);
  ::UpdateWindow(window_);
}

HostWindow::~HostWindow() { ::DestroyWindow(window_); }

STDMETHODIMP TestSite::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // IOleWindow and IOleInPlaceSite share one pointer because IOleInPlaceSite derives from
  // IOleWindow. The out pointer is nulled first, so any failure leaves it null.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
    *object = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
    *object = static_cast<IOleInPlaceSite*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP TestSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  // The out pointer is nulled even on failure, so callers never read a stale value.
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP TestSite::GetContainer(IOleContainer** container) {
  if (container != nullptr) *container = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP TestSite::GetWindow(HWND* window) {
  // calls_ records the container calls in order, before any argument check, so a test also sees a
  // call made with a null pointer.
  calls_.push_back("GetWindow");
  if (window == nullptr) return E_POINTER;
  *window = window_;
  return S_OK;
}

STDMETHODIMP TestSite::CanInPlaceActivate() {
  calls_.push_back("CanInPlaceActivate");
  return S_OK;
}

STDMETHODIMP TestSite::OnInPlaceActivate() {
  calls_.push_back("OnInPlaceActivate");
  return S_OK;
}

STDMETHODIMP TestSite::OnUIActivate() {
  calls_.push_back("OnUIActivate");
  return S_OK;
}

STDMETHODIMP TestSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                        LPRECT position, LPRECT clip,
                                        LPOLEINPLACEFRAMEINFO frame_info) {
  calls_.push_back("GetWindowContext");
  // No frame or document window is offered. Position and clip are both position_, and the frame
  // info names the host window with no accelerators.
  if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr ||
      frame_info == nullptr)
    return E_POINTER;
  *frame = nullptr;
  *document = nullptr;
  *position = position_;
  *clip = position_;
  frame_info->fMDIApp = FALSE;
  frame_info->hwndFrame = window_;
  frame_info->haccel = nullptr;
  frame_info->cAccelEntries = 0;
  return S_OK;
}

STDMETHODIMP TestSite::OnUIDeactivate(BOOL) {
  calls_.push_back("OnUIDeactivate");
  return S_OK;
}

STDMETHODIMP TestSite::OnInPlaceDeactivate() {
  calls_.push_back("OnInPlaceDeactivate");
  return S_OK;
}

STDMETHODIMP TestSink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Only IUnknown and IDispatch are accepted; any other IID gets E_NOINTERFACE with a null out
  // pointer.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP TestSink::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

}  // namespace flashtest
