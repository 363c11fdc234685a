/*
 * A library planted under a system library's name (comctl32.dll) beside a program, as a download
 * folder may hold one: loading it leaves a mark. It offers the names a program imports from the
 * real library, doing nothing useful, so that a program that does load it still starts.
 */
#include <windows.h>

#include "marker.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) LeaveMarker(instance, L".loaded");
  return TRUE;
}

BOOL WINAPI PlantedInitCommonControlsEx(const void* controls) {
  (void)controls;
  return TRUE;
}

void WINAPI PlantedInitCommonControls(void) {}

BOOL WINAPI PlantedSetWindowSubclass(HWND window, void* proc, UINT_PTR id, DWORD_PTR data) {
  (void)window, (void)proc, (void)id, (void)data;
  return FALSE;
}

LRESULT WINAPI PlantedDefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

BOOL WINAPI PlantedRemoveWindowSubclass(HWND window, void* proc, UINT_PTR id) {
  (void)window, (void)proc, (void)id;
  return FALSE;
}
