// The class factory of the stub control. The variant built to fail refuses every instance, as a
// broken or half-installed control would.
#pragma once

#include <unknwn.h>
#include <windows.h>

namespace ssi::flashstub {

class ClassFactory final : public IClassFactory {
 public:
  // The one factory of the DLL; its references keep the DLL loaded.
  static ClassFactory& Instance();

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  STDMETHODIMP LockServer(BOOL lock) override;
};

}  // namespace ssi::flashstub
