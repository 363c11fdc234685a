/* Writes "<this module's path>.<what>" beside the module, the mark a test looks for. */
#ifndef PLANTED_MARKER_H
#define PLANTED_MARKER_H

#include <windows.h>

static void LeaveMarker(HMODULE module, const wchar_t* what) {
  wchar_t path[MAX_PATH + 32];
  DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  lstrcatW(path, what);
  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

#endif
