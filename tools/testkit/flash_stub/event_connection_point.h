// The connection point of the control's event interface. Hosts connect their event sinks to it;
// the stub never fires an event, but keeps the sinks until they are disconnected or the control
// goes. It is part of the control: its references are the control's.
#pragma once

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <utility>
#include <vector>

namespace ssi::flashstub {

class EventConnectionPoint final : public IConnectionPoint {
 public:
  // container: the control, which owns this object and counts its references.
  explicit EventConnectionPoint(IConnectionPointContainer* container) : container_(container) {}
  ~EventConnectionPoint() { DisconnectAll(); }
  EventConnectionPoint(const EventConnectionPoint&) = delete;
  EventConnectionPoint& operator=(const EventConnectionPoint&) = delete;

  void DisconnectAll();

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IConnectionPoint
  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

 private:
  IConnectionPointContainer* container_;
  std::vector<std::pair<DWORD, IUnknown*>> sinks_;
  DWORD next_cookie_ = 1;
};

}  // namespace ssi::flashstub
