// The stub control's lifetime, interface lookup, its IDispatch properties and the working
// methods of the default interface.
#include "stub_control.h"

#include <cstdio>
#include <new>
#include <string>

#include "module.h"

namespace ssi::flashstub {

namespace {

struct Property {
  DISPID id;
  const wchar_t* name;
  const char* log_name;
  VARTYPE type;
};

constexpr Property kProperties[] = {
    {kMovieDispId, L"Movie", "Movie", VT_BSTR},
    {kScaleModeDispId, L"ScaleMode", "ScaleMode", VT_I4},
    {kWModeDispId, L"WMode", "WMode", VT_BSTR},
    {kMenuDispId, L"Menu", "Menu", VT_BOOL},
};

const Property* FindProperty(DISPID id) {
  for (const Property& property : kProperties) {
    if (property.id == id) return &property;
  }
  return nullptr;
}

std::string FlashEvent(int position) { return "IShockwaveFlash." + std::to_string(position); }

// Pixels at the usual 96 dots per inch, in HIMETRIC units (hundredths of a millimetre).
LONG HimetricFromPixels(int pixels) { return ::MulDiv(pixels, 2540, 96); }

}  // namespace

HRESULT FlashStubControl::Create(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  auto* control = new (std::nothrow) FlashStubControl();
  if (control == nullptr) return E_OUTOFMEMORY;
  HRESULT result = control->QueryInterface(iid, object);
  control->Release();
  return result;
}

FlashStubControl::FlashStubControl()
    : flash_{{&kFlashTable}, this}, events_(static_cast<IConnectionPointContainer*>(this)) {
  extent_.cx = HimetricFromPixels(320);
  extent_.cy = HimetricFromPixels(240);
  ObjectCreated();
}

FlashStubControl::~FlashStubControl() {
  Deactivate();
  events_.DisconnectAll();
  if (advise_holder_ != nullptr) advise_holder_->Release();
  if (client_site_ != nullptr) client_site_->Release();
  ControlLog("Destroy").Write();
  ObjectDestroyed();
}

STDMETHODIMP FlashStubControl::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject)) {
    *object = static_cast<IOleObject*>(this);
  } else if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kFlashInterfaceId)) {
    *object = &flash_.iface;
  } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceObject)) {
    *object = static_cast<IOleInPlaceObject*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceActiveObject)) {
    *object = static_cast<IOleInPlaceActiveObject*>(this);
  } else if (IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IPersistStreamInit)) {
    *object = static_cast<IPersistStreamInit*>(this);
  } else if (IsEqualIID(iid, IID_IOleControl)) {
    *object = static_cast<IOleControl*>(this);
  } else if (IsEqualIID(iid, IID_IConnectionPointContainer)) {
    *object = static_cast<IConnectionPointContainer*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) FlashStubControl::AddRef() {
  return static_cast<ULONG>(::InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) FlashStubControl::Release() {
  LONG left = ::InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT FlashStubControl::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (names == nullptr || ids == nullptr) return E_POINTER;
  ControlLog("IDispatch.GetIDsOfNames").Text(names[0]).Write();
  HRESULT result = S_OK;
  ids[0] = DISPID_UNKNOWN;
  for (const Property& property : kProperties) {
    if (names[0] != nullptr && ::lstrcmpiW(names[0], property.name) == 0) ids[0] = property.id;
  }
  if (ids[0] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
  // The properties take no named arguments.
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

HRESULT FlashStubControl::Invoke(DISPID id, REFIID iid, WORD flags, DISPPARAMS* params,
                                 VARIANT* result, UINT* argument_error) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const Property* property = FindProperty(id);
  constexpr WORD kKnownFlags =
      DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF | DISPATCH_PROPERTYGET | DISPATCH_METHOD;
  if (property == nullptr || (flags & kKnownFlags) == 0) {
    ControlLog("IDispatch.Invoke").Int(id).Word("unknown").Hex(flags).Write();
    return DISP_E_MEMBERNOTFOUND;
  }
  if (params == nullptr) return E_INVALIDARG;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
    return PutProperty(id, params, argument_error);
  return GetProperty(id, params, result);
}

HRESULT FlashStubControl::PutProperty(DISPID id, DISPPARAMS* params, UINT* argument_error) {
  const Property& property = *FindProperty(id);
  auto reject = [&](HRESULT error) {
    ControlLog("IDispatch.Invoke")
        .Int(id)
        .Word("put")
        .Word(property.log_name)
        .Word("rejected")
        .Hex(static_cast<ULONG>(error))
        .Write();
    return error;
  };
  if (FailureRequested("IDispatch.Invoke")) return reject(E_FAIL);
  if (params->cArgs != 1) return reject(DISP_E_BADPARAMCOUNT);
  // A put names its value DISPID_PROPERTYPUT, as IDispatch requires.
  if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
      params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
    return reject(DISP_E_PARAMNOTOPTIONAL);
  VARIANT value;
  ::VariantInit(&value);
  if (FAILED(::VariantChangeType(&value, &params->rgvarg[0], 0, property.type))) {
    if (argument_error != nullptr) *argument_error = 0;
    return reject(DISP_E_TYPEMISMATCH);
  }
  LogLine line = ControlLog("IDispatch.Invoke");
  line.Int(id).Word("put").Word(property.log_name);
  switch (id) {
    case kMovieDispId:
      line.Text(value.bstrVal).Write();
      SetMovie(value.bstrVal != nullptr ? value.bstrVal : L"");
      break;
    case kScaleModeDispId:
      scale_mode_ = value.lVal;
      line.Int(scale_mode_).Write();
      break;
    case kWModeDispId:
      wmode_ = value.bstrVal != nullptr ? value.bstrVal : L"";
      line.Text(value.bstrVal).Write();
      break;
    case kMenuDispId:
      menu_ = value.boolVal != VARIANT_FALSE;
      line.Word(menu_ ? "true" : "false").Write();
      break;
    default:
      break;
  }
  ::VariantClear(&value);
  return S_OK;
}

HRESULT FlashStubControl::GetProperty(DISPID id, DISPPARAMS* params, VARIANT* result) {
  const Property& property = *FindProperty(id);
  ControlLog("IDispatch.Invoke").Int(id).Word("get").Word(property.log_name).Write();
  if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
  if (result == nullptr) return S_OK;
  ::VariantInit(result);
  switch (id) {
    case kMovieDispId:
    case kWModeDispId:
      result->vt = VT_BSTR;
      result->bstrVal = ::SysAllocString(id == kMovieDispId ? movie_.c_str() : wmode_.c_str());
      if (result->bstrVal == nullptr) {
        result->vt = VT_EMPTY;
        return E_OUTOFMEMORY;
      }
      break;
    case kScaleModeDispId:
      result->vt = VT_I4;
      result->lVal = scale_mode_;
      break;
    case kMenuDispId:
      result->vt = VT_BOOL;
      result->boolVal = menu_ ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    default:
      break;
  }
  return S_OK;
}

void FlashStubControl::SetMovie(const std::wstring& path) {
  movie_ = path;
  MovieBackground background = ReadMovieBackground(path);
  char colour[8];
  std::snprintf(colour, sizeof colour, "%02x%02x%02x", background.red, background.green,
                background.blue);
  ControlLog("Movie").Text(path).Word(colour).Word(background.fromTag ? "tag" : "default").Write();
  window_.SetMovie(path, background);
}

HRESULT FlashStubControl::Play() {
  const std::string event = FlashEvent(kPlayPosition);
  const bool fail = FailureRequested(event.c_str());
  LogLine line = ControlLog(event.c_str());
  line.Word("Play");
  if (fail) line.Word("fail");
  line.Write();
  return fail ? E_FAIL : S_OK;
}

HRESULT FlashStubControl::StopPlay() {
  const std::string event = FlashEvent(kStopPlayPosition);
  const bool fail = FailureRequested(event.c_str());
  LogLine line = ControlLog(event.c_str());
  line.Word("StopPlay");
  if (fail) line.Word("fail");
  line.Write();
  return fail ? E_FAIL : S_OK;
}

HRESULT FlashStubControl::FlashVersion(long* version) {
  long answer = FlashVersionNumber(kVariant);
  const std::string event = FlashEvent(kFlashVersionPosition);
  if (FailureRequested(event.c_str())) {
    ControlLog(event.c_str()).Word("FlashVersion").Word("fail").Write();
    return E_FAIL;
  }
  ControlLog(event.c_str()).Word("FlashVersion").Int(answer).Write();
  if (version == nullptr) return E_POINTER;
  *version = answer;
  return S_OK;
}

HRESULT FlashStubControl::SetVariable(BSTR name, BSTR value) {
  const std::string event = FlashEvent(kSetVariablePosition);
  const bool fail = FailureRequested(event.c_str());
  LogLine line = ControlLog(event.c_str());
  line.Word("SetVariable").Text(name).Text(value);
  if (fail) line.Word("fail");
  line.Write();
  return fail ? E_FAIL : S_OK;
}

HRESULT FlashStubControl::NotImplemented(int position) {
  ControlLog(FlashEvent(position).c_str()).Word("E_NOTIMPL").Write();
  return E_NOTIMPL;
}

}  // namespace ssi::flashstub
