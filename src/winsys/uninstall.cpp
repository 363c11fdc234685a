#include "winsys/uninstall.h"

#include "core/error_codes.h"
#include "core/names.h"
#include "winsys/folders.h"

namespace ssi {

namespace {
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kDisplayName[] = "DisplayName";
const char kUninstallString[] = "UninstallString";
const char kUninstallSwitch[] = " /u";
constexpr uint32_t kWindowsFamilyPlatform = 1;
}  // namespace

bool GetWindowsFamily(InstallerContext& ctx) {
  SystemVersion version;
  if (!ctx.platform.system.QueryVersion(version)) return false;
  if (version.platformId != kWindowsFamilyPlatform || version.major != 4) return false;
  return version.minor == 0 || version.minor == 10 || version.minor == 90;
}

std::string UninstallCommand(InstallerContext& ctx, const std::string& name) {
  const std::string module = GetWinDirFolder(ctx.platform) + name + ".scr";
  if (GetWindowsFamily(ctx)) {
    // The module's path in its short form, then the switch: those systems run the command as it
    // stands, and a long path with blanks would not start.
    const std::string shortModule = ctx.files().ShortPath(module);
    if (!shortModule.empty()) return shortModule + kUninstallSwitch;
  }
  return module + kUninstallSwitch;
}

int32_t RegisterUninstall(InstallerContext& ctx, const std::string& name) {
  // With an empty name the key would be the Uninstall list itself, and deleting the user's twin
  // below would delete every program's entry.
  if (name.empty()) return err::kUnsafeEntryName;
  Registry& registry = ctx.platform.registry;
  const std::string key = kUninstallKey + name;
  registry.CreateKey(RegistryRoot::CurrentUser, key);
  const std::string display = MakeDisplayName(name);
  const std::string command = UninstallCommand(ctx, name);
  for (const auto& [value, text] :
       {std::pair{kDisplayName, display}, {kUninstallString, command}}) {
    if (int32_t result = registry.CreateKey(RegistryRoot::LocalMachine, key); result != 0)
      return result;
    if (int32_t result = registry.WriteString(RegistryRoot::LocalMachine, key, value, text);
        result != 0)
      return result;
  }
  registry.DeleteKeyTree(RegistryRoot::CurrentUser, key);
  return 0;
}

void RemoveUninstall(InstallerContext& ctx) {
  if (ctx.PackageName.empty()) return;
  Registry& registry = ctx.platform.registry;
  const std::string key = kUninstallKey + ctx.PackageName;
  if (registry.KeyExists(RegistryRoot::CurrentUser, key)) {
    registry.DeleteValue(RegistryRoot::CurrentUser, key, kDisplayName);
    registry.DeleteValue(RegistryRoot::CurrentUser, key, kUninstallString);
    registry.DeleteKeyTree(RegistryRoot::CurrentUser, key);
  }
  // The entry this installer writes, once the module it runs is gone (the rollback removes it
  // first): it could only ever fail. An entry that runs anything else, or a module that is still
  // there, belongs to someone else or to an installation that still works, and stays.
  const std::string module = GetWinDirFolder(ctx.platform) + ctx.PackageName + ".scr";
  if (registry.ReadString(RegistryRoot::LocalMachine, key, kUninstallString) ==
          UninstallCommand(ctx, ctx.PackageName) &&
      !ctx.files().FileExists(module)) {
    registry.DeleteKeyTree(RegistryRoot::LocalMachine, key);
  }
}

}  // namespace ssi
