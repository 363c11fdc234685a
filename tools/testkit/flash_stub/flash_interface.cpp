// The function table behind the control's default interface: one __stdcall entry per slot,
// each passing the call on to the control. The slots without a working method get one entry per
// position, so the log can say which position a host called.
#include <utility>

#include "stub_control.h"

namespace ssi::flashstub {

namespace {

FlashStubControl* Owner(IShockwaveFlash* self) {
  // The interface is the first member of FlashInterface (a standard-layout struct).
  return reinterpret_cast<FlashInterface*>(self)->owner;
}

HRESULT STDMETHODCALLTYPE QueryInterfaceEntry(IShockwaveFlash* self, REFIID iid, void** object) {
  return Owner(self)->QueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE AddRefEntry(IShockwaveFlash* self) { return Owner(self)->AddRef(); }

ULONG STDMETHODCALLTYPE ReleaseEntry(IShockwaveFlash* self) { return Owner(self)->Release(); }

// No type library: a host works from the DISPIDs it knows.
HRESULT STDMETHODCALLTYPE GetTypeInfoCountEntry(IShockwaveFlash*, UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GetTypeInfoEntry(IShockwaveFlash*, UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return DISP_E_BADINDEX;
}

HRESULT STDMETHODCALLTYPE GetIDsOfNamesEntry(IShockwaveFlash* self, REFIID iid, LPOLESTR* names,
                                             UINT count, LCID, DISPID* ids) {
  return Owner(self)->GetIDsOfNames(iid, names, count, ids);
}

HRESULT STDMETHODCALLTYPE InvokeEntry(IShockwaveFlash* self, DISPID id, REFIID iid, LCID,
                                      WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                      UINT* argument_error) {
  return Owner(self)->Invoke(id, iid, flags, params, result, argument_error);
}

HRESULT STDMETHODCALLTYPE PlayEntry(IShockwaveFlash* self) { return Owner(self)->Play(); }

HRESULT STDMETHODCALLTYPE StopPlayEntry(IShockwaveFlash* self) { return Owner(self)->StopPlay(); }

HRESULT STDMETHODCALLTYPE FlashVersionEntry(IShockwaveFlash* self, long* version) {
  return Owner(self)->FlashVersion(version);
}

HRESULT STDMETHODCALLTYPE SetVariableEntry(IShockwaveFlash* self, BSTR name, BSTR value) {
  return Owner(self)->SetVariable(name, value);
}

template <int Position>
HRESULT STDMETHODCALLTYPE NotImplementedEntry(IShockwaveFlash* self) {
  return Owner(self)->NotImplemented(Position);
}

template <int First, std::size_t... Offsets>
constexpr std::array<FlashUnimplemented, sizeof...(Offsets)> Entries(
    std::index_sequence<Offsets...>) {
  return {{&NotImplementedEntry<First + static_cast<int>(Offsets)>...}};
}

// Entries for the positions First to Last - 1.
template <int First, int Last>
constexpr auto EntriesFor() {
  return Entries<First>(std::make_index_sequence<static_cast<std::size_t>(Last - First)>());
}

}  // namespace

const IShockwaveFlashVtbl kFlashTable = {
    .QueryInterface = &QueryInterfaceEntry,
    .AddRef = &AddRefEntry,
    .Release = &ReleaseEntry,
    .GetTypeInfoCount = &GetTypeInfoCountEntry,
    .GetTypeInfo = &GetTypeInfoEntry,
    .GetIDsOfNames = &GetIDsOfNamesEntry,
    .Invoke = &InvokeEntry,
    .before_play = EntriesFor<0, kPlayPosition>(),
    .Play = &PlayEntry,
    .before_stop_play = EntriesFor<kPlayPosition + 1, kStopPlayPosition>(),
    .StopPlay = &StopPlayEntry,
    .before_flash_version = EntriesFor<kStopPlayPosition + 1, kFlashVersionPosition>(),
    .FlashVersion = &FlashVersionEntry,
    .before_set_variable = EntriesFor<kFlashVersionPosition + 1, kSetVariablePosition>(),
    .SetVariable = &SetVariableEntry,
    .after_set_variable = EntriesFor<kSetVariablePosition + 1, kFlashMethodCount>(),
};

}  // namespace ssi::flashstub
