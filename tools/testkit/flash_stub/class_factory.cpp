// The class factory: makes stub controls, or refuses to in the failing variant.
#include "class_factory.h"

#include "module.h"
#include "stub_control.h"

namespace ssi::flashstub {

ClassFactory& ClassFactory::Instance() {
  // The factory is a function-local static, built on first use and never deleted, so its reference
  // calls need not count anything.
  static ClassFactory factory;
  return factory;
}

STDMETHODIMP ClassFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  *object = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

// Each AddRef locks the module and each Release unlocks it, so outstanding references keep the DLL
// loaded. The returned 2 and 1 are fixed values, not real counts.
STDMETHODIMP_(ULONG) ClassFactory::AddRef() {
  LockModule();
  return 2;
}

STDMETHODIMP_(ULONG) ClassFactory::Release() {
  UnlockModule();
  return 1;
}

// Aggregation is refused before the failing variant is checked, and only then is a control
// created. Every call logs exactly one line, "ok" or "fail" with the HRESULT, e.g. "fail
// 0x80004005".
STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  HRESULT result;
  if (outer != nullptr) {
    result = CLASS_E_NOAGGREGATION;
  } else if (kVariant.creationFails) {
    result = E_FAIL;
  } else {
    result = FlashStubControl::Create(iid, object);
  }
  LogLine line = ControlLog("Factory.CreateInstance");
  if (SUCCEEDED(result)) {
    line.Word("ok");
  } else {
    line.Word("fail").Hex(static_cast<ULONG>(result));
  }
  line.Write();
  return result;
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
  if (lock) {
    LockModule();
  } else {
    UnlockModule();
  }
  return S_OK;
}

}  // namespace ssi::flashstub
