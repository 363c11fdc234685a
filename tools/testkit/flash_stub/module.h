// Process-wide state of the stub control's DLL: its instance handle, the counts that decide
// whether it may be unloaded, and the log of the control component.
#pragma once

#include <windows.h>

#include "call_log.h"
#include "variant.h"

namespace ssi::flashstub {

HINSTANCE ModuleInstance();

void ObjectCreated();
void ObjectDestroyed();
void LockModule();
void UnlockModule();

inline LogLine ControlLog(const char* event) { return LogLine("control", kVariant.name, event); }

}  // namespace ssi::flashstub
