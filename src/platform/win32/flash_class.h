// The Flash control as a COM class, as far as the installer uses it: the class and its default
// dual interface, the DISPIDs of the properties it puts and the positions of the methods it calls.
// Those methods are reached through the interface's function table by position, never by name,
// so the table's layout and the calling convention are written out here and checked when the
// product compiles: a slot off by one would otherwise show only as a crash on the user's machine.
#pragma once

#include "platform/win32/windows_api.h"

#include <oaidl.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace ssi::win32::flash {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
inline constexpr CLSID kClassId = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6C-AE6D-11CF-96B8-444553540000}: the default interface, a dual one (IDispatch first).
inline constexpr IID kInterfaceId = {
    0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Properties, put through IDispatch::Invoke.
inline constexpr DISPID kMovieDispId = 102;      // wide string
inline constexpr DISPID kScaleModeDispId = 120;  // integer
inline constexpr DISPID kWModeDispId = 133;      // wide string
inline constexpr DISPID kMenuDispId = 135;       // VARIANT_BOOL

// Positions among the interface's own methods, counted from 0 after IUnknown's and IDispatch's.
inline constexpr int kPlayPosition = 21;
inline constexpr int kStopPlayPosition = 26;
inline constexpr int kFlashVersionPosition = 32;
inline constexpr int kSetVariablePosition = 58;

// The interface's function table: three IUnknown and four IDispatch entries, then its own 73.
inline constexpr int kInheritedSlots = 7;
inline constexpr int kOwnMethods = 73;
using Slot = void (*)();  // any entry, before it is given its real type
struct MethodTable {
  Slot inherited[kInheritedSlots];
  Slot own[kOwnMethods];
};

// The methods called, with the object pointer first as COM passes it.
using PlayMethod = HRESULT(STDMETHODCALLTYPE*)(IDispatch* self);
using StopPlayMethod = HRESULT(STDMETHODCALLTYPE*)(IDispatch* self);
using FlashVersionMethod = HRESULT(STDMETHODCALLTYPE*)(IDispatch* self, long* version);
using SetVariableMethod = HRESULT(STDMETHODCALLTYPE*)(IDispatch* self, BSTR name, BSTR value);

// The entry at `position` of the object's table, typed as Method.
template <typename Method>
Method MethodAt(IDispatch* object, int position) {
  const MethodTable* table = nullptr;
  std::memcpy(&table, object, sizeof table);  // an interface pointer points at its table pointer
  return reinterpret_cast<Method>(table->own[position]);
}

// The table is one row of pointers with nothing in between.
static_assert(std::is_standard_layout_v<MethodTable>);
static_assert(sizeof(Slot) == sizeof(void*));
static_assert(offsetof(MethodTable, own) == kInheritedSlots * sizeof(void*));
static_assert(sizeof(MethodTable) == (kInheritedSlots + kOwnMethods) * sizeof(void*));
static_assert(kSetVariablePosition < kOwnMethods);
static_assert(sizeof(long) == 4);  // the version is a 32-bit integer on both targets

#if defined(__i386__)
// The product: 4-byte slots, and every method __stdcall (the callee pops the arguments; a
// __cdecl call would leave the stack unbalanced by every argument after the call).
static_assert(offsetof(MethodTable, own[kPlayPosition]) == 112);
static_assert(offsetof(MethodTable, own[kStopPlayPosition]) == 132);
static_assert(offsetof(MethodTable, own[kFlashVersionPosition]) == 156);
static_assert(offsetof(MethodTable, own[kSetVariablePosition]) == 260);
static_assert(!std::is_same_v<HRESULT(__stdcall*)(IDispatch*), HRESULT(__cdecl*)(IDispatch*)>);
static_assert(std::is_same_v<PlayMethod, HRESULT(__stdcall*)(IDispatch*)>);
static_assert(std::is_same_v<StopPlayMethod, HRESULT(__stdcall*)(IDispatch*)>);
static_assert(std::is_same_v<FlashVersionMethod, HRESULT(__stdcall*)(IDispatch*, long*)>);
static_assert(std::is_same_v<SetVariableMethod, HRESULT(__stdcall*)(IDispatch*, BSTR, BSTR)>);
static_assert(sizeof(void*) == 4 && sizeof(BSTR) == 4 && sizeof(long*) == 4);
#elif defined(__x86_64__)
static_assert(offsetof(MethodTable, own[kPlayPosition]) == 224);
static_assert(offsetof(MethodTable, own[kStopPlayPosition]) == 264);
static_assert(offsetof(MethodTable, own[kFlashVersionPosition]) == 312);
static_assert(offsetof(MethodTable, own[kSetVariablePosition]) == 520);
#endif

}  // namespace ssi::win32::flash
