// The demo screen saver module: the ".scr" a package carries, named by the package builder after
// the package (<package name>.scr). It finds its data folder, settings record, uninstall entry
// and system.ini value from its own file name.
//
//   /s            full screen until a key, a click or a mouse movement
//   /p HWND       preview inside the given window until that window goes away (also /p:HWND)
//   /c[:HWND]     the settings box, owned by the given window; no switch does the same
//   /a HWND       password change of the 95 family: the demo has no password, nothing happens
//   /u            uninstall after a Yes/No question
//
// Exit status: 0 done; 1 /u declined, or a window could not be made; 2 /p without a window, or
// /u of a module that is not installed in the Windows folder; 3 /u left something behind (the
// user is told what).
#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "module_removal.h"
#include "saver_install.h"
#include "saver_window.h"
#include "settings_box.h"
#include "uninstall.h"

using namespace ssi::demosaver;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  std::wstring loaded = ModuleFileName();
  std::wstring module = LongPath(loaded);
  SaverCommand command =
      ParseSaverCommand(SkipProgramName(::GetCommandLineW(), {loaded, module, ShortPath(module)}));
  SaverInstall install = DescribeInstall(module);
  HWND window = reinterpret_cast<HWND>(command.window);
  switch (command.mode) {
    case SaverMode::kFullScreen:
      return RunFullScreen(instance, install);
    case SaverMode::kPreview:
      return RunPreview(instance, install, window);
    case SaverMode::kPasswordChange:
      return 0;
    case SaverMode::kUninstall:
      return RunUninstall(install);
    case SaverMode::kRemoveModule:
      return RunModuleRemoval(false);
    case SaverMode::kRemoveModuleAlone:
      return RunModuleRemoval(true);
    case SaverMode::kSettings:
      break;
  }
  return RunSettingsBox(instance, install, window);
}
