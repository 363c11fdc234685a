// The registry entries of the stub control under HKEY_CLASSES_ROOT: the class with its in-process
// server (apartment threaded), control flag and misc status, the ProgID, and the names of the
// default and event interfaces.
#pragma once

#include <windows.h>

#include <string>

namespace ssi::flashstub {

HRESULT RegisterControl(const std::wstring& module_path);

// Removes the class, the interface names, and the ProgID where it names this class; whichever
// file registered them.
HRESULT UnregisterControl();

}  // namespace ssi::flashstub
