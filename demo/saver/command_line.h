// What a screen saver module is asked to do, read from its command line. Windows starts a screen
// saver with /s (run), /c or /c:HWND (settings), /p HWND or /p:HWND (preview in a window) and, on
// the 95 family, /a HWND (password change); the installer's uninstall entry adds /u. The module
// also starts a copy of itself with an internal switch to remove the module file after it exits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ssi::demosaver {

enum class SaverMode {
  kSettings,           // no switch, /c, /c:HWND, or a switch the module does not know
  kFullScreen,         // /s
  kPreview,            // /p HWND
  kPasswordChange,     // /a HWND: the module has no password; nothing to do
  kUninstall,          // /u
  kRemoveModule,       // internal: delete the uninstalled module once its process has gone
  kRemoveModuleAlone,  // the same, when no command processor removes the helper's folder after it
};

struct SaverCommand {
  SaverMode mode = SaverMode::kSettings;
  // The window given with /c, /p or /a, 0 when none was given or it was not a number.
  std::uintptr_t window = 0;
};

// The internal switches, as the uninstalling module writes them.
inline constexpr std::wstring_view kRemoveModuleSwitch = L"/remove-module";
inline constexpr std::wstring_view kRemoveModuleAloneSwitch = L"/remove-module-alone";

// The arguments after the program's own name. The uninstall entry runs the module unquoted
// ("C:\WINDOWS\My saver.scr /u"), so a name with blanks is not one token: when the command line
// starts with one of the given paths of the module (compared without regard to case) followed by
// a blank or the end, that path is skipped; otherwise a quoted first token, or the first token.
std::wstring_view SkipProgramName(std::wstring_view command_line,
                                  const std::vector<std::wstring>& module_paths);

// Reads the arguments that follow the program name.
SaverCommand ParseSaverCommand(std::wstring_view arguments);

}  // namespace ssi::demosaver
