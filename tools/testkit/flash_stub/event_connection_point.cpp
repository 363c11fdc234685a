// The event connection point: keeps the sinks hosts connect, fires nothing.
#include "event_connection_point.h"

#include "flash_ids.h"
#include "module.h"

namespace ssi::flashstub {

// Each kept sink reference is released, and the list is emptied. Cookies handed out before the
// call then get CONNECT_E_NOCONNECTION from Unadvise.
void EventConnectionPoint::DisconnectAll() {
  for (auto& [cookie, sink] : sinks_) sink->Release();
  sinks_.clear();
}

STDMETHODIMP EventConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IConnectionPoint))
    return E_NOINTERFACE;
  *object = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

// There is no separate count: references to the connection point are references to the container,
// so holding it keeps the control alive.
STDMETHODIMP_(ULONG) EventConnectionPoint::AddRef() { return container_->AddRef(); }

STDMETHODIMP_(ULONG) EventConnectionPoint::Release() { return container_->Release(); }

STDMETHODIMP EventConnectionPoint::GetConnectionInterface(IID* iid) {
  ControlLog("IConnectionPoint.GetConnectionInterface").Write();
  if (iid == nullptr) return E_POINTER;
  *iid = kFlashEventsId;
  return S_OK;
}

STDMETHODIMP EventConnectionPoint::GetConnectionPointContainer(
    IConnectionPointContainer** container) {
  ControlLog("IConnectionPoint.GetConnectionPointContainer").Write();
  if (container == nullptr) return E_POINTER;
  *container = container_;
  container_->AddRef();
  return S_OK;
}

STDMETHODIMP EventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  // The cookie is zeroed before any check, so a caller sees 0 on every failure.
  if (cookie != nullptr) *cookie = 0;
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  // A sink must speak the event interface, or at least IDispatch, through which events arrive.
  IUnknown* events = nullptr;
  // The kept pointer is the one QueryInterface returned, holding its own reference, not the sink
  // passed in. The event interface is tried first, and IDispatch only when that fails.
  if (FAILED(sink->QueryInterface(kFlashEventsId, reinterpret_cast<void**>(&events))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&events)))) {
    ControlLog("IConnectionPoint.Advise").Word("refused").Write();
    return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = next_cookie_++;
  sinks_.emplace_back(*cookie, events);
  ControlLog("IConnectionPoint.Advise").Int(*cookie).Write();
  return S_OK;
}

STDMETHODIMP EventConnectionPoint::Unadvise(DWORD cookie) {
  ControlLog("IConnectionPoint.Unadvise").Int(cookie).Write();
  for (auto entry = sinks_.begin(); entry != sinks_.end(); ++entry) {
    if (entry->first == cookie) {
      IUnknown* sink = entry->second;
      // The entry leaves the list before the sink's Release runs, so a reentrant call from that
      // Release no longer finds it.
      sinks_.erase(entry);
      sink->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

STDMETHODIMP EventConnectionPoint::EnumConnections(IEnumConnections** connections) {
  ControlLog("IConnectionPoint.EnumConnections").Write();
  // The out pointer is nulled before the E_NOTIMPL return, so a caller never sees a stale value.
  if (connections != nullptr) *connections = nullptr;
  return E_NOTIMPL;
}

}  // namespace ssi::flashstub
