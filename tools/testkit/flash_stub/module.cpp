// The DLL's entry points: DllMain, the class object, the unload check and self-registration.
// Registration and unregistration are logged as "DllRegisterServer "<path>" <hresult>" and
// "DllUnregisterServer <hresult>".
#include "module.h"

#include <ole2.h>

#include <string>

#include "class_factory.h"
#include "flash_ids.h"
#include "movie_window.h"
#include "registration.h"

namespace ssi::flashstub {

namespace {

HINSTANCE g_instance = nullptr;
LONG g_objects = 0;
LONG g_locks = 0;

}  // namespace

HINSTANCE ModuleInstance() { return g_instance; }

void ObjectCreated() { ::InterlockedIncrement(&g_objects); }

void ObjectDestroyed() {
  if (::InterlockedDecrement(&g_objects) == 0) MovieWindow::UnregisterClass();
}

void LockModule() { ::InterlockedIncrement(&g_locks); }

void UnlockModule() { ::InterlockedDecrement(&g_locks); }

bool FailureRequested(const char* event) {
  char list[1024];
  DWORD length = ::GetEnvironmentVariableA("SSI_FLASH_STUB_FAIL", list, sizeof list);
  if (length == 0 || length >= sizeof list) return false;
  const std::string wanted = std::string(",") + list + ",";
  return wanted.find(std::string(",") + event + ",") != std::string::npos;
}

namespace {

bool ModuleInUse() { return g_objects != 0 || g_locks != 0; }

std::wstring ModulePath() {
  wchar_t path[MAX_PATH + 1];
  DWORD length = ::GetModuleFileNameW(g_instance, path, MAX_PATH + 1);
  return (length == 0 || length > MAX_PATH) ? std::wstring() : std::wstring(path, length);
}

}  // namespace

}  // namespace ssi::flashstub

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    ssi::flashstub::g_instance = instance;
    ::DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID class_id, REFIID iid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsEqualCLSID(class_id, ssi::flashstub::kFlashClassId)) return CLASS_E_CLASSNOTAVAILABLE;
  return ssi::flashstub::ClassFactory::Instance().QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() { return ssi::flashstub::ModuleInUse() ? S_FALSE : S_OK; }

STDAPI DllRegisterServer() {
  std::wstring path = ssi::flashstub::ModulePath();
  HRESULT result = path.empty() ? HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)
                                : ssi::flashstub::RegisterControl(path);
  ssi::flashstub::ControlLog("DllRegisterServer")
      .Text(path)
      .Hex(static_cast<ULONG>(result))
      .Write();
  return result;
}

STDAPI DllUnregisterServer() {
  HRESULT result = ssi::flashstub::UnregisterControl();
  ssi::flashstub::ControlLog("DllUnregisterServer").Hex(static_cast<ULONG>(result)).Write();
  return result;
}
