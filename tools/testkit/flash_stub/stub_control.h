// The stub Flash control: one COM object with the control's default dual interface (through
// the table of shockwave_flash.h), the OLE interfaces a host of a windowed control uses, and a
// connection point for the event interface. Every call it receives is logged (module.h); the
// events, each written as "control <variant> <pid> <event> <arguments>":
//
//   Factory.CreateInstance ok | fail <hresult>     (class_factory.cpp)
//   Destroy                                        the last reference went
//   IDispatch.GetIDsOfNames "<name>"
//   IDispatch.Invoke <dispid> put <Name> <value>   puts of Movie (102, "string"), ScaleMode (120,
//                                                  number), WMode (133, "string"), Menu (135,
//                                                  true|false)
//   IDispatch.Invoke <dispid> put <Name> rejected <hresult>
//   IDispatch.Invoke <dispid> get <Name>           property get, or method call without arguments
//   IDispatch.Invoke <dispid> unknown <flags>
//   IShockwaveFlash.21 Play | .26 StopPlay | .32 FlashVersion <answer> |
//   IShockwaveFlash.58 SetVariable "<name>" "<value>" | .<position> E_NOTIMPL
//   Movie "<path>" <rrggbb> tag|default            the background read from the movie header
//   IOleObject.<method> ...                        e.g. DoVerb <verb> <parent hwnd> <l,t,r,b|->
//   IOleWindow.GetWindow, IOleInPlaceObject.<method>, IOleInPlaceActiveObject.<method>
//                                                  (TranslateAccelerator <message> <wparam>)
//   IPersistStreamInit.<method>, IOleControl.<method>,
//   IConnectionPointContainer.FindConnectionPoint <iid> ok|none, IConnectionPoint.<method>
//   Window create <hwnd> <l,t,r,b> | destroy | show | hide | WM_SETFOCUS | WM_KILLFOCUS |
//   Window WM_LBUTTONDOWN <x> <y> (and every other button message, WM_RBUTTONDOWN included)
//   DllRegisterServer "<path>" <hresult> | DllUnregisterServer <hresult>    (module.cpp)
//
// A test can make SetExtent, DoVerb, Close, the property puts and the four working methods fail
// with E_FAIL (FailureRequested in module.h); their lines then end in "fail" (puts: "rejected").
#pragma once

#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>
#include <windows.h>

#include <string>

#include "event_connection_point.h"
#include "movie_window.h"
#include "shockwave_flash.h"

namespace ssi::flashstub {

class FlashStubControl;

// The default interface's object pointer, and the way back from it to the control.
struct FlashInterface {
  IShockwaveFlash iface;
  FlashStubControl* owner;
};
static_assert(std::is_standard_layout_v<FlashInterface>);

extern const IShockwaveFlashVtbl kFlashTable;  // flash_interface.cpp

class FlashStubControl final : public IOleObject,
                               public IOleInPlaceObject,
                               public IOleInPlaceActiveObject,
                               public IPersistStreamInit,
                               public IOleControl,
                               public IConnectionPointContainer {
 public:
  static HRESULT Create(REFIID iid, void** object);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IDispatch and the control's methods, reached through the table of flash_interface.cpp.
  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, DISPID* ids);
  HRESULT Invoke(DISPID id, REFIID iid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 UINT* argument_error);
  HRESULT Play();
  HRESULT StopPlay();
  HRESULT FlashVersion(long* version);
  HRESULT SetVariable(BSTR name, BSTR value);
  HRESULT NotImplemented(int position);

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override;
  STDMETHODIMP GetClientSite(IOleClientSite** site) override;
  STDMETHODIMP SetHostNames(LPCOLESTR application, LPCOLESTR document) override;
  STDMETHODIMP Close(DWORD save_option) override;
  STDMETHODIMP SetMoniker(DWORD which, IMoniker* moniker) override;
  STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  STDMETHODIMP InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  STDMETHODIMP GetClipboardData(DWORD reserved, IDataObject** data) override;
  STDMETHODIMP DoVerb(LONG verb, LPMSG message, IOleClientSite* active_site, LONG index,
                      HWND parent, LPCRECT position) override;
  STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override;
  STDMETHODIMP Update() override;
  STDMETHODIMP IsUpToDate() override;
  STDMETHODIMP GetUserClassID(CLSID* class_id) override;
  STDMETHODIMP GetUserType(DWORD form, LPOLESTR* type) override;
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
  STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
  STDMETHODIMP Advise(IAdviseSink* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** advises) override;
  STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
  STDMETHODIMP SetColorScheme(LOGPALETTE* palette) override;

  // IOleWindow, shared by IOleInPlaceObject and IOleInPlaceActiveObject
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enter) override;

  // IOleInPlaceObject
  STDMETHODIMP InPlaceDeactivate() override;
  STDMETHODIMP UIDeactivate() override;
  STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT clip) override;
  STDMETHODIMP ReactivateAndUndo() override;

  // IOleInPlaceActiveObject
  STDMETHODIMP TranslateAccelerator(LPMSG message) override;
  STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
  STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
  STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override;
  STDMETHODIMP EnableModeless(BOOL enable) override;

  // IPersistStreamInit
  STDMETHODIMP GetClassID(CLSID* class_id) override;
  STDMETHODIMP IsDirty() override;
  STDMETHODIMP Load(LPSTREAM stream) override;
  STDMETHODIMP Save(LPSTREAM stream, BOOL clear_dirty) override;
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;
  STDMETHODIMP InitNew() override;

  // IOleControl
  STDMETHODIMP GetControlInfo(CONTROLINFO* info) override;
  STDMETHODIMP OnMnemonic(MSG* message) override;
  STDMETHODIMP OnAmbientPropertyChange(DISPID id) override;
  STDMETHODIMP FreezeEvents(BOOL freeze) override;

  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

 private:
  FlashStubControl();
  ~FlashStubControl();

  HRESULT ActivateInPlace(IOleClientSite* via, bool ui_activate);
  // The work of InPlaceDeactivate and UIDeactivate, also done when the control goes.
  void Deactivate();
  void DeactivateUI();
  HRESULT PutProperty(DISPID id, DISPPARAMS* params, UINT* argument_error);
  HRESULT GetProperty(DISPID id, DISPPARAMS* params, VARIANT* result);
  void SetMovie(const std::wstring& path);

  LONG references_ = 1;
  FlashInterface flash_;
  EventConnectionPoint events_;

  IOleClientSite* client_site_ = nullptr;
  IOleAdviseHolder* advise_holder_ = nullptr;
  // Held while in-place active.
  IOleInPlaceSite* in_place_site_ = nullptr;
  IOleInPlaceFrame* frame_ = nullptr;
  IOleInPlaceUIWindow* ui_window_ = nullptr;
  bool ui_active_ = false;
  MovieWindow window_;
  SIZEL extent_;  // HIMETRIC

  // Property values as the host last put them.
  std::wstring movie_;
  long scale_mode_ = 0;
  std::wstring wmode_ = L"Window";
  bool menu_ = true;
};

}  // namespace ssi::flashstub
