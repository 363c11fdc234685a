/*
 * GetTickCount64 for Windows XP, i686 builds only.
 *
 * The compiler's runtime (its POSIX thread layer, pulled in by C++ exceptions) calls
 * GetTickCount64, which kernel32 has only from Vista on; imported directly, it would keep the
 * installer from starting on XP at all. This object defines the import's own pointer, so the
 * runtime's calls come here: the system's function where it exists, else a 64-bit count built from
 * GetTickCount that survives its wrap every 49.7 days (the runtime only measures short waits).
 */
#include <windows.h>

typedef ULONGLONG(WINAPI* TickCount64Function)(void);

static ULONGLONG WINAPI TickCount64(void) {
  static TickCount64Function system = NULL;
  static int looked = 0;
  static DWORD last = 0;
  static ULONGLONG high = 0;
  if (!looked) {
    system = (TickCount64Function)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                                         "GetTickCount64");
    looked = 1;
  }
  if (system != NULL) return system();
  DWORD now = GetTickCount();
  if (now < last) high += (ULONGLONG)1 << 32;
  last = now;
  return high + now;
}

/* The name the import library would give the pointer to kernel32's function. */
TickCount64Function ssi_tick_count64_import __asm__("__imp__GetTickCount64@0") = TickCount64;
