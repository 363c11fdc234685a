/*
 * A program planted under a system program's name (rundll32.exe) beside an installer, as a
 * download folder may hold one: starting it leaves a mark, and it does nothing else.
 */
#include <windows.h>

#include "marker.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
  (void)previous, (void)commandLine, (void)show;
  LeaveMarker(instance, L".started");
  return 0;
}
