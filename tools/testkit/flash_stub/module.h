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

// Whether a test asked the call named by its log event (e.g. "IOleObject.SetExtent",
// "IShockwaveFlash.21", "IDispatch.Invoke" for every property put) to fail with E_FAIL: the
// environment variable SSI_FLASH_STUB_FAIL lists such events, separated by commas. Read at every
// call, so a test may change it at any moment. A failed call does nothing else; its log line
// ends in "fail" (a put logs "rejected 0x80004005").
bool FailureRequested(const char* event);

}  // namespace ssi::flashstub
