/*
 * The control experiment for the planting test: a program that does what an unprotected
 * installer would, importing comctl32 the ordinary way and starting rundll32.exe by its bare name.
 * Beside the planted files it must leave both marks, proving that the test can see planting.
 */
#include <windows.h>
#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
  (void)instance, (void)previous, (void)commandLine, (void)show;
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process;
  wchar_t line[] = L"rundll32.exe shell32.dll,Control_RunDLL desk.cpl,,1";
  if (CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return 0;
}
