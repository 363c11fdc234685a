// Identities of the Flash control that the stub registers and answers to: class, interfaces,
// property DISPIDs and the positions of the working methods in the default interface. Shared by
// the stub, the stub set-up program and their tests.
#pragma once

#include <windows.h>
#include <oleidl.h>

namespace ssi::flashstub {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
inline constexpr GUID kFlashClassId = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6C-AE6D-11CF-96B8-444553540000}: the default dual interface.
inline constexpr GUID kFlashInterfaceId = {
    0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6D-AE6D-11CF-96B8-444553540000}: the event interface of the connection point.
inline constexpr GUID kFlashEventsId = {
    0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

inline constexpr const wchar_t* kClassIdText = L"{D27CDB6E-AE6D-11CF-96B8-444553540000}";
inline constexpr const wchar_t* kInterfaceIdText = L"{D27CDB6C-AE6D-11CF-96B8-444553540000}";
inline constexpr const wchar_t* kEventsIdText = L"{D27CDB6D-AE6D-11CF-96B8-444553540000}";
inline constexpr const wchar_t* kProgId = L"ShockwaveFlash.ShockwaveFlash";

// Methods of the default interface after the seven of IUnknown and IDispatch.
inline constexpr int kDispatchSlots = 7;
inline constexpr int kFlashMethodCount = 73;
inline constexpr int kPlayPosition = 21;
inline constexpr int kStopPlayPosition = 26;
inline constexpr int kFlashVersionPosition = 32;
inline constexpr int kSetVariablePosition = 58;

// Properties reachable through IDispatch::Invoke.
inline constexpr DISPID kMovieDispId = 102;      // BSTR
inline constexpr DISPID kScaleModeDispId = 120;  // integer
inline constexpr DISPID kWModeDispId = 133;      // BSTR
inline constexpr DISPID kMenuDispId = 135;       // VARIANT_BOOL

// How the control wants to be hosted: a windowed control, given its site before it is loaded,
// in-place active whenever it is visible.
inline constexpr DWORD kMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE |
                                     OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE |
                                     OLEMISC_SETCLIENTSITEFIRST;

}  // namespace ssi::flashstub
