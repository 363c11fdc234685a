// The default interface of the Flash control as a binary COM layout: an object whose first member
// points at a table of __stdcall functions, IUnknown and IDispatch first, then the 73 methods of
// the control. The table is written out as a struct rather than as C++ virtual functions so that
// the positions of the working methods can be checked at compile time; a host calls them by
// position, and a slot off by one would only show up as a crash at run time.
//
// Only the four working methods have their real signatures. Every other slot takes nothing but
// the object pointer and answers E_NOTIMPL; a caller that passes arguments to one of them would
// unbalance the stack on i686, which is why hosts of the stub call only the working positions.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <array>
#include <cstddef>
#include <type_traits>

#include "flash_ids.h"

namespace ssi::flashstub {

struct IShockwaveFlash;

using FlashUnimplemented = HRESULT(STDMETHODCALLTYPE*)(IShockwaveFlash* self);

struct IShockwaveFlashVtbl {
  // IUnknown
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IShockwaveFlash* self, REFIID iid, void** object);
  ULONG(STDMETHODCALLTYPE* AddRef)(IShockwaveFlash* self);
  ULONG(STDMETHODCALLTYPE* Release)(IShockwaveFlash* self);
  // IDispatch
  HRESULT(STDMETHODCALLTYPE* GetTypeInfoCount)(IShockwaveFlash* self, UINT* count);
  HRESULT(STDMETHODCALLTYPE* GetTypeInfo)
  (IShockwaveFlash* self, UINT index, LCID locale, ITypeInfo** info);
  HRESULT(STDMETHODCALLTYPE* GetIDsOfNames)
  (IShockwaveFlash* self, REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids);
  HRESULT(STDMETHODCALLTYPE* Invoke)
  (IShockwaveFlash* self, DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
   VARIANT* result, EXCEPINFO* exception, UINT* argument_error);
  // The control's own methods, positions 0 to 72.
  std::array<FlashUnimplemented, kPlayPosition> before_play;
  HRESULT(STDMETHODCALLTYPE* Play)(IShockwaveFlash* self);
  std::array<FlashUnimplemented, kStopPlayPosition - kPlayPosition - 1> before_stop_play;
  HRESULT(STDMETHODCALLTYPE* StopPlay)(IShockwaveFlash* self);
  std::array<FlashUnimplemented, kFlashVersionPosition - kStopPlayPosition - 1>
      before_flash_version;
  HRESULT(STDMETHODCALLTYPE* FlashVersion)(IShockwaveFlash* self, long* version);
  std::array<FlashUnimplemented, kSetVariablePosition - kFlashVersionPosition - 1>
      before_set_variable;
  HRESULT(STDMETHODCALLTYPE* SetVariable)(IShockwaveFlash* self, BSTR name, BSTR value);
  std::array<FlashUnimplemented, kFlashMethodCount - kSetVariablePosition - 1> after_set_variable;
};

struct IShockwaveFlash {
  const IShockwaveFlashVtbl* vtbl;
};

// The table must be exactly a row of pointers, in COM order, with no padding anywhere.
constexpr std::size_t SlotOffset(int position) {
  return static_cast<std::size_t>(kDispatchSlots + position) * sizeof(void*);
}
static_assert(std::is_standard_layout_v<IShockwaveFlashVtbl>);
static_assert(sizeof(FlashUnimplemented) == sizeof(void*));
static_assert(offsetof(IShockwaveFlashVtbl, QueryInterface) == 0);
static_assert(offsetof(IShockwaveFlashVtbl, Invoke) == 6 * sizeof(void*));
static_assert(offsetof(IShockwaveFlashVtbl, before_play) == SlotOffset(0));
static_assert(offsetof(IShockwaveFlashVtbl, Play) == SlotOffset(kPlayPosition));
static_assert(offsetof(IShockwaveFlashVtbl, StopPlay) == SlotOffset(kStopPlayPosition));
static_assert(offsetof(IShockwaveFlashVtbl, FlashVersion) == SlotOffset(kFlashVersionPosition));
static_assert(offsetof(IShockwaveFlashVtbl, SetVariable) == SlotOffset(kSetVariablePosition));
static_assert(sizeof(IShockwaveFlashVtbl) == SlotOffset(kFlashMethodCount));
static_assert(offsetof(IShockwaveFlash, vtbl) == 0 && sizeof(IShockwaveFlash) == sizeof(void*));

#if defined(__i386__)
// On i686 COM methods are __stdcall (the callee pops its arguments); a __cdecl slot would leave
// the host's stack unbalanced. On x86_64 there is one convention and the check is moot.
static_assert(!std::is_same_v<HRESULT(STDMETHODCALLTYPE*)(IShockwaveFlash*),
                              HRESULT(__cdecl*)(IShockwaveFlash*)>);
static_assert(
    std::is_same_v<decltype(IShockwaveFlashVtbl::Play), HRESULT(__stdcall*)(IShockwaveFlash*)>);
static_assert(std::is_same_v<decltype(IShockwaveFlashVtbl::FlashVersion),
                             HRESULT(__stdcall*)(IShockwaveFlash*, long*)>);
static_assert(std::is_same_v<decltype(IShockwaveFlashVtbl::SetVariable),
                             HRESULT(__stdcall*)(IShockwaveFlash*, BSTR, BSTR)>);
static_assert(std::is_same_v<decltype(IShockwaveFlashVtbl::Invoke),
                             HRESULT(__stdcall*)(IShockwaveFlash*, DISPID, REFIID, LCID, WORD,
                                                 DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)>);
static_assert(sizeof(long) == 4 && sizeof(void*) == 4);
#endif

}  // namespace ssi::flashstub
