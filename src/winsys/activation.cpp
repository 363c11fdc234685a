#include "winsys/activation.h"

#include "core/error_codes.h"
#include "res/strings.h"

namespace ssi {

namespace {
const char kProfileFile[] = "system.ini";
const char kBootSection[] = "boot";
const char kScreenSaverKey[] = "SCRNSAVE.EXE";
// The dialog's Cancel button.
constexpr int kCancelButtonId = 2;
constexpr int kShowNormal = 1;
constexpr int kDisplayLookups = 1000;
// Page 1 of the display control panel, started by the system folder's own rundll32.
const char kRundll32[] = "rundll32.exe";
const char kDisplayArguments[] = " shell32.dll,Control_RunDLL desk.cpl,,1";
}  // namespace

int32_t ActivateScreenSaver(InstallerContext& ctx) {
  const std::string path = ctx.WindowsFolder + ctx.PackageTable.Entries[pkg::kSlotSaver].Name;
  const std::string shortPath = ctx.files().ShortPath(path);
  if (shortPath.empty()) return err::kNoOutputFile;
  if (!ctx.platform.system.WriteProfileValue(kProfileFile, kBootSection, kScreenSaverKey,
                                             shortPath))
    return err::kProfileNotWritten;
  if (!ctx.platform.system.SetScreenSaveActive()) return err::kActivationFailed;
  return 0;
}

void CloseDisplayProperties(InstallerContext& ctx) {
  SystemServices& system = ctx.platform.system;
  if (WindowId dialog = system.FindTopLevelWindow(res::kDisplayPropertiesTitle); dialog != 0)
    system.ClickDialogControl(dialog, kCancelButtonId);
}

void OpenDisplayProperties(InstallerContext& ctx) {
  if (ctx.PackageTable.Header.OfferDisplayProperties == 0) return;
  // By its full path: a rundll32.exe beside the installer or in the current folder is never run.
  const std::string commandLine =
      "\"" + ctx.SystemFolder + kRundll32 + "\"" + std::string(kDisplayArguments);
  ctx.platform.system.RunCommandLine(commandLine, kShowNormal);
  for (int lookup = 0; lookup < kDisplayLookups; ++lookup) {
    if (ctx.platform.system.FindTopLevelWindow(res::kDisplayPropertiesTitle) != 0) break;
  }
}

}  // namespace ssi
