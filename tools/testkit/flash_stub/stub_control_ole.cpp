// The stub control as an OLE control: client site, verbs and in-place activation through the
// host's IOleInPlaceSite, the in-place interfaces, persistence (nothing is kept), IOleControl
// and the connection point container.
#include "module.h"
#include "stub_control.h"

namespace ssi::flashstub {

namespace {

// The GUID in its braced registry form as UTF-8 for the log, or "?" when StringFromGUID2 writes
// nothing; 40 wide characters hold the 38 characters of that form and the terminator.
std::string GuidText(REFGUID guid) {
  wchar_t text[40];
  return ::StringFromGUID2(guid, text, 40) > 0 ? ToUtf8(text) : std::string("?");
}

// Releases a held COM pointer and nulls the member, so a later call on the same member neither
// releases twice nor touches a gone object; a null pointer is left as it is.
template <typename Interface>
void ReleaseAndClear(Interface*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

}  // namespace

// --- IOleObject ---

STDMETHODIMP FlashStubControl::SetClientSite(IOleClientSite* site) {
  ControlLog("IOleObject.SetClientSite").Word(site != nullptr ? "set" : "null").Write();
  // AddRef the new site before releasing the old one: when the host passes the site already held,
  // releasing first could drop its last reference before it is stored again.
  if (site != nullptr) site->AddRef();
  ReleaseAndClear(client_site_);
  client_site_ = site;
  return S_OK;
}

STDMETHODIMP FlashStubControl::GetClientSite(IOleClientSite** site) {
  ControlLog("IOleObject.GetClientSite").Write();
  if (site == nullptr) return E_POINTER;
  *site = client_site_;
  if (client_site_ != nullptr) client_site_->AddRef();
  return S_OK;
}

STDMETHODIMP FlashStubControl::SetHostNames(LPCOLESTR application, LPCOLESTR document) {
  ControlLog("IOleObject.SetHostNames").Text(application).Text(document).Write();
  return S_OK;
}

STDMETHODIMP FlashStubControl::Close(DWORD save_option) {
  // The failure check comes before any work, so a requested failure leaves the control active and
  // sends no OnClose.
  if (FailureRequested("IOleObject.Close")) {
    ControlLog("IOleObject.Close").Int(save_option).Word("fail").Write();
    return E_FAIL;
  }
  ControlLog("IOleObject.Close").Int(save_option).Write();
  // Close leaves in-place activity first, then notifies the sinks registered through Advise;
  // without an earlier Advise there is no holder and nothing is sent.
  Deactivate();
  if (advise_holder_ != nullptr) advise_holder_->SendOnClose();
  return S_OK;
}

STDMETHODIMP FlashStubControl::SetMoniker(DWORD, IMoniker*) {
  ControlLog("IOleObject.SetMoniker").Write();
  return E_NOTIMPL;
}

STDMETHODIMP FlashStubControl::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  ControlLog("IOleObject.GetMoniker").Write();
  if (moniker != nullptr) *moniker = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FlashStubControl::InitFromData(IDataObject*, BOOL, DWORD) {
  ControlLog("IOleObject.InitFromData").Write();
  return E_NOTIMPL;
}

STDMETHODIMP FlashStubControl::GetClipboardData(DWORD, IDataObject** data) {
  ControlLog("IOleObject.GetClipboardData").Write();
  if (data != nullptr) *data = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FlashStubControl::DoVerb(LONG verb, LPMSG, IOleClientSite* active_site, LONG,
                                      HWND parent, LPCRECT position) {
  // The line is built before the failure check, so both outcomes log the verb, parent window and
  // position, and only the failing one adds "fail".
  LogLine line = ControlLog("IOleObject.DoVerb");
  line.Int(verb).Hex(reinterpret_cast<UINT_PTR>(parent)).Rect(position);
  if (FailureRequested("IOleObject.DoVerb")) {
    line.Word("fail").Write();
    return E_FAIL;
  }
  line.Write();
  // Show and in-place activate only place and show the window; the primary verb (0) and UI
  // activate also take focus and register with the frame.
  switch (verb) {
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
      return ActivateInPlace(active_site, false);
    case OLEIVERB_PRIMARY:
    case OLEIVERB_UIACTIVATE:
      return ActivateInPlace(active_site, true);
    // Hide drops UI activation but keeps the window and the in-place site, so a later show only
    // shows the window again.
    case OLEIVERB_HIDE:
      DeactivateUI();
      window_.Show(false);
      return S_OK;
    default:
      // Other negative verbs are standard verbs the stub lacks (E_NOTIMPL); a positive verb such
      // as 1 gets OLEOBJ_S_INVALIDVERB, which is a success code.
      return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
  }
}

// The first call runs the whole handshake with the site; later calls find in_place_site_ set and
// only show the window and perhaps UI-activate, so show then UI-activate yields one window.
HRESULT FlashStubControl::ActivateInPlace(IOleClientSite* via, bool ui_activate) {
  if (in_place_site_ == nullptr) {
    // The site passed to DoVerb wins over the one from SetClientSite; with neither there is
    // nothing to ask for IOleInPlaceSite.
    IOleClientSite* site = via != nullptr ? via : client_site_;
    if (site == nullptr) return E_UNEXPECTED;
    IOleInPlaceSite* in_place = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&in_place))) ||
        in_place == nullptr)
      return E_NOINTERFACE;
    // CanInPlaceActivate must answer exactly S_OK, so S_FALSE counts as a refusal;
    // OnInPlaceActivate runs only after that answer.
    if (in_place->CanInPlaceActivate() != S_OK || FAILED(in_place->OnInPlaceActivate())) {
      in_place->Release();
      return E_FAIL;
    }
    HWND parent = nullptr;
    RECT position{};
    RECT clip{};
    OLEINPLACEFRAMEINFO frame_info{};
    // cb must be set before GetWindowContext, which fills the frame information of that size.
    frame_info.cb = sizeof frame_info;
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* ui_window = nullptr;
    // Each step runs only when the one before it succeeded; a null parent counts as failure
    // because the movie window is created as its child at the rectangle GetWindowContext returned.
    bool placed =
        SUCCEEDED(in_place->GetWindow(&parent)) && parent != nullptr &&
        SUCCEEDED(in_place->GetWindowContext(&frame, &ui_window, &position, &clip, &frame_info)) &&
        window_.Create(parent, position);
    // Undo in reverse order: release whatever GetWindowContext returned (either may be null), then
    // send OnInPlaceDeactivate because OnInPlaceActivate already succeeded, then drop the site
    // reference.
    if (!placed) {
      ReleaseAndClear(frame);
      ReleaseAndClear(ui_window);
      in_place->OnInPlaceDeactivate();
      in_place->Release();
      return E_FAIL;
    }
    // The members are set only after every step succeeded, so a non-null in_place_site_ means the
    // window exists and activation was announced; Deactivate relies on this.
    in_place_site_ = in_place;
    frame_ = frame;
    ui_window_ = ui_window;
  }
  window_.Show(true);
  // ui_active_ makes a repeated UI-activate verb skip OnUIActivate and the SetActiveObject calls.
  if (ui_activate && !ui_active_) {
    ui_active_ = true;
    in_place_site_->OnUIActivate();
    // Frame and document window receive the IOleInPlaceActiveObject base of this object.
    IOleInPlaceActiveObject* active = this;
    if (frame_ != nullptr) {
      frame_->SetActiveObject(active, L"Shockwave Flash");
      // SetBorderSpace with null asks for no toolbar space; ui_window_ may be null when the host
      // has no separate document window.
      frame_->SetBorderSpace(nullptr);
    }
    if (ui_window_ != nullptr) {
      ui_window_->SetActiveObject(active, L"Shockwave Flash");
      ui_window_->SetBorderSpace(nullptr);
    }
    ::SetFocus(window_.handle());
  }
  return S_OK;
}

// Undoes UI activation in reverse order of ActivateInPlace; when not UI active it does nothing, so
// repeated calls are harmless.
void FlashStubControl::DeactivateUI() {
  if (!ui_active_) return;
  ui_active_ = false;
  if (ui_window_ != nullptr) ui_window_->SetActiveObject(nullptr, nullptr);
  if (frame_ != nullptr) frame_->SetActiveObject(nullptr, nullptr);
  if (in_place_site_ != nullptr) in_place_site_->OnUIDeactivate(FALSE);
}

// Does nothing unless in-place active, which lets Close, InPlaceDeactivate and teardown all call
// it; UI deactivation runs first while the site and frame are still held.
void FlashStubControl::Deactivate() {
  if (in_place_site_ == nullptr) return;
  DeactivateUI();
  window_.Destroy();
  IOleInPlaceSite* site = in_place_site_;
  // The member is cleared before OnInPlaceDeactivate, so a call back into InPlaceDeactivate during
  // that notification returns early instead of tearing down twice.
  in_place_site_ = nullptr;
  ReleaseAndClear(frame_);
  ReleaseAndClear(ui_window_);
  site->OnInPlaceDeactivate();
  site->Release();
}

STDMETHODIMP FlashStubControl::EnumVerbs(IEnumOLEVERB** verbs) {
  ControlLog("IOleObject.EnumVerbs").Write();
  // Verbs, like the user type below, come from the registry entries of kFlashClassId, so they
  // depend on the control being registered.
  return ::OleRegEnumVerbs(kFlashClassId, verbs);
}

STDMETHODIMP FlashStubControl::Update() {
  ControlLog("IOleObject.Update").Write();
  return S_OK;
}

STDMETHODIMP FlashStubControl::IsUpToDate() {
  ControlLog("IOleObject.IsUpToDate").Write();
  return S_OK;
}

STDMETHODIMP FlashStubControl::GetUserClassID(CLSID* class_id) {
  ControlLog("IOleObject.GetUserClassID").Write();
  if (class_id == nullptr) return E_POINTER;
  *class_id = kFlashClassId;
  return S_OK;
}

STDMETHODIMP FlashStubControl::GetUserType(DWORD form, LPOLESTR* type) {
  ControlLog("IOleObject.GetUserType").Int(form).Write();
  return ::OleRegGetUserType(kFlashClassId, form, type);
}

STDMETHODIMP FlashStubControl::SetExtent(DWORD aspect, SIZEL* size) {
  LogLine line = ControlLog("IOleObject.SetExtent");
  line.Int(aspect);
  if (size != nullptr) line.Int(size->cx).Int(size->cy);
  if (FailureRequested("IOleObject.SetExtent")) {
    line.Word("fail").Write();
    return E_FAIL;
  }
  line.Write();
  // The aspect check follows the log, so rejected aspects still show; the extent is kept as given,
  // e.g. 2540 x 2540 HIMETRIC for one inch square.
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (size == nullptr) return E_POINTER;
  extent_ = *size;
  return S_OK;
}

STDMETHODIMP FlashStubControl::GetExtent(DWORD aspect, SIZEL* size) {
  ControlLog("IOleObject.GetExtent").Int(aspect).Write();
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (size == nullptr) return E_POINTER;
  *size = extent_;
  return S_OK;
}

STDMETHODIMP FlashStubControl::Advise(IAdviseSink* sink, DWORD* cookie) {
  ControlLog("IOleObject.Advise").Write();
  // The advise holder is made on the first Advise and then kept; any failure to create it is
  // reported as E_OUTOFMEMORY.
  if (advise_holder_ == nullptr && FAILED(::CreateOleAdviseHolder(&advise_holder_)))
    return E_OUTOFMEMORY;
  return advise_holder_->Advise(sink, cookie);
}

STDMETHODIMP FlashStubControl::Unadvise(DWORD cookie) {
  ControlLog("IOleObject.Unadvise").Int(cookie).Write();
  // Without an earlier Advise there is no connection to remove.
  if (advise_holder_ == nullptr) return OLE_E_NOCONNECTION;
  return advise_holder_->Unadvise(cookie);
}

STDMETHODIMP FlashStubControl::EnumAdvise(IEnumSTATDATA** advises) {
  ControlLog("IOleObject.EnumAdvise").Write();
  if (advises == nullptr) return E_POINTER;
  *advises = nullptr;
  // No holder means no sinks: success with a null enumerator.
  if (advise_holder_ == nullptr) return S_OK;
  return advise_holder_->EnumAdvise(advises);
}

STDMETHODIMP FlashStubControl::GetMiscStatus(DWORD aspect, DWORD* status) {
  ControlLog("IOleObject.GetMiscStatus").Int(aspect).Write();
  if (status == nullptr) return E_POINTER;
  *status = kMiscStatus;
  return S_OK;
}

STDMETHODIMP FlashStubControl::SetColorScheme(LOGPALETTE*) {
  ControlLog("IOleObject.SetColorScheme").Write();
  return E_NOTIMPL;
}

// --- IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject ---

STDMETHODIMP FlashStubControl::GetWindow(HWND* window) {
  ControlLog("IOleWindow.GetWindow").Write();
  if (window == nullptr) return E_POINTER;
  *window = window_.handle();
  // Before activation, or after Deactivate destroyed the window, the handle is null and the call
  // fails with *window null.
  return *window != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP FlashStubControl::ContextSensitiveHelp(BOOL) {
  ControlLog("IOleWindow.ContextSensitiveHelp").Write();
  return E_NOTIMPL;
}

STDMETHODIMP FlashStubControl::InPlaceDeactivate() {
  ControlLog("IOleInPlaceObject.InPlaceDeactivate").Write();
  Deactivate();
  return S_OK;
}

STDMETHODIMP FlashStubControl::UIDeactivate() {
  ControlLog("IOleInPlaceObject.UIDeactivate").Write();
  DeactivateUI();
  return S_OK;
}

STDMETHODIMP FlashStubControl::SetObjectRects(LPCRECT position, LPCRECT clip) {
  ControlLog("IOleInPlaceObject.SetObjectRects").Rect(position).Rect(clip).Write();
  // Only the position moves the window; the clip rectangle is logged but not applied.
  if (position == nullptr) return E_POINTER;
  window_.Move(*position);
  return S_OK;
}

STDMETHODIMP FlashStubControl::ReactivateAndUndo() {
  ControlLog("IOleInPlaceObject.ReactivateAndUndo").Write();
  return INPLACE_E_NOTUNDOABLE;
}

STDMETHODIMP FlashStubControl::TranslateAccelerator(LPMSG message) {
  LogLine line = ControlLog("IOleInPlaceActiveObject.TranslateAccelerator");
  if (message != nullptr) {
    line.Hex(message->message).Hex(static_cast<ULONG_PTR>(message->wParam));
  } else {
    line.Word("-");
  }
  line.Write();
  // S_FALSE tells the host the message was not translated, so it goes on processing it.
  return S_FALSE;  // the stub has no accelerators of its own
}

STDMETHODIMP FlashStubControl::OnFrameWindowActivate(BOOL activate) {
  ControlLog("IOleInPlaceActiveObject.OnFrameWindowActivate").Int(activate).Write();
  return S_OK;
}

STDMETHODIMP FlashStubControl::OnDocWindowActivate(BOOL activate) {
  ControlLog("IOleInPlaceActiveObject.OnDocWindowActivate").Int(activate).Write();
  return S_OK;
}

STDMETHODIMP FlashStubControl::ResizeBorder(LPCRECT border, IOleInPlaceUIWindow*, BOOL) {
  ControlLog("IOleInPlaceActiveObject.ResizeBorder").Rect(border).Write();
  return S_OK;
}

STDMETHODIMP FlashStubControl::EnableModeless(BOOL enable) {
  ControlLog("IOleInPlaceActiveObject.EnableModeless").Int(enable).Write();
  return S_OK;
}

// --- IPersistStreamInit: the stub keeps no state between sessions ---

STDMETHODIMP FlashStubControl::GetClassID(CLSID* class_id) {
  ControlLog("IPersistStreamInit.GetClassID").Write();
  if (class_id == nullptr) return E_POINTER;
  *class_id = kFlashClassId;
  return S_OK;
}

STDMETHODIMP FlashStubControl::IsDirty() {
  ControlLog("IPersistStreamInit.IsDirty").Write();
  // Never dirty, so a host need not save; Load and Save read and write nothing and only check the
  // stream pointer.
  return S_FALSE;
}

STDMETHODIMP FlashStubControl::Load(LPSTREAM stream) {
  ControlLog("IPersistStreamInit.Load").Write();
  return stream != nullptr ? S_OK : E_POINTER;
}

STDMETHODIMP FlashStubControl::Save(LPSTREAM stream, BOOL) {
  ControlLog("IPersistStreamInit.Save").Write();
  return stream != nullptr ? S_OK : E_POINTER;
}

STDMETHODIMP FlashStubControl::GetSizeMax(ULARGE_INTEGER* size) {
  ControlLog("IPersistStreamInit.GetSizeMax").Write();
  if (size == nullptr) return E_POINTER;
  // Nothing is written, so the largest size is zero bytes.
  size->QuadPart = 0;
  return S_OK;
}

STDMETHODIMP FlashStubControl::InitNew() {
  ControlLog("IPersistStreamInit.InitNew").Write();
  return S_OK;
}

// --- IOleControl ---

STDMETHODIMP FlashStubControl::GetControlInfo(CONTROLINFO* info) {
  ControlLog("IOleControl.GetControlInfo").Write();
  if (info == nullptr) return E_POINTER;
  // No accelerator table and no flags, so the host has no keys to route to OnMnemonic.
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

STDMETHODIMP FlashStubControl::OnMnemonic(MSG* message) {
  ControlLog("IOleControl.OnMnemonic").Hex(message != nullptr ? message->message : 0).Write();
  return S_OK;
}

STDMETHODIMP FlashStubControl::OnAmbientPropertyChange(DISPID id) {
  ControlLog("IOleControl.OnAmbientPropertyChange").Int(id).Write();
  return S_OK;
}

STDMETHODIMP FlashStubControl::FreezeEvents(BOOL freeze) {
  ControlLog("IOleControl.FreezeEvents").Int(freeze).Write();
  return S_OK;
}

// --- IConnectionPointContainer ---

STDMETHODIMP FlashStubControl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  ControlLog("IConnectionPointContainer.EnumConnectionPoints").Write();
  // FindConnectionPoint is the only way to reach the event connection point.
  if (points != nullptr) *points = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP FlashStubControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  // Only the event interface has a connection point; any other IID logs "none" and gets
  // CONNECT_E_NOCONNECTION with *point null.
  bool events = IsEqualIID(iid, kFlashEventsId);
  ControlLog("IConnectionPointContainer.FindConnectionPoint")
      .Word(GuidText(iid).c_str())
      .Word(events ? "ok" : "none")
      .Write();
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  if (!events) return CONNECT_E_NOCONNECTION;
  *point = &events_;
  events_.AddRef();
  return S_OK;
}

}  // namespace ssi::flashstub
