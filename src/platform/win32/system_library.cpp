#include "platform/win32/system_library.h"

#include <map>

#include "platform/win32/encoding.h"

namespace ssi::win32 {

namespace {

// Whether the process searches the system folder only (the call exists on Windows 8 and later,
// and on Vista and 7 with their security update).
bool g_searchRestricted = false;

std::wstring SystemFolderPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return name;
  return std::wstring(folder, length) + L"\\" + name;
}

}  // namespace

void RestrictLibrarySearch() {
  // kernel32 is always the system's own, so looking the call up there is safe.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) g_searchRestricted = true;
  // An empty string takes the current folder out of the search order everywhere.
  ::SetDllDirectoryW(L"");
}

HMODULE SystemLibrary(const wchar_t* name) {
  static std::map<std::wstring, HMODULE> loaded;
  if (auto it = loaded.find(name); it != loaded.end()) return it->second;
  // By name within the system folder, so that the manifest's side-by-side assemblies (common
  // controls 6) still apply; by full path where the system cannot restrict the search.
  HMODULE module = g_searchRestricted
                       ? ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)
                       : ::LoadLibraryW(SystemFolderPath(name).c_str());
  if (module == nullptr) {
    throw std::runtime_error("cannot load the system library " + FromWide(name) + " (error " +
                             std::to_string(::GetLastError()) + ")");
  }
  loaded[name] = module;
  return module;
}

}  // namespace ssi::win32
