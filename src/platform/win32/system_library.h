// System libraries that are not loaded with the program but on first use, from the system folder
// only: a library of the same name planted beside the installer (say in a download folder) must
// never be loaded instead. The libraries the program imports statically are all ones Windows
// always takes from the system folder (kernel32, user32, gdi32, ole32, msvcrt); every other
// system library comes through here.
#pragma once

#include "platform/win32/windows_api.h"

#include <stdexcept>
#include <string>

namespace ssi::win32 {

// Restricts the process's library search to the system folder. Called first thing in the program
// entry; where the system lacks the call (Windows XP without its security update) the current
// folder is taken out of the search at least, and SystemFunction loads by full path.
void RestrictLibrarySearch();

// The library of that name from the system folder, loaded once; throws when it cannot be loaded.
HMODULE SystemLibrary(const wchar_t* name);

// An export of a system library, as a typed function pointer; throws when it is missing.
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  FARPROC proc = ::GetProcAddress(SystemLibrary(library), name);
  if (proc == nullptr) throw std::runtime_error(std::string("the system lacks ") + name);
  return reinterpret_cast<Function>(reinterpret_cast<void*>(proc));
}

}  // namespace ssi::win32
