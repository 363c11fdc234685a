// Where an installed screen saver's things lie, all found from the module's own file: the
// installer writes the module as <Windows folder><package name>.scr, its files into
// <Windows folder><package name> dir\ (with saver.dat, the settings record), points system.ini's
// [boot] SCRNSAVE.EXE at the module's short path, and registers an uninstall entry named after
// the package.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ssi::demosaver {

inline constexpr std::wstring_view kUninstallRoot =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr std::wstring_view kSettingsFileName = L"saver.dat";
// saver.dat: the settings record, with the number of the saver's items at this offset.
inline constexpr std::uint32_t kSettingsRecordSize = 1240;
inline constexpr std::uint32_t kItemCountOffset = 212;
inline constexpr std::int32_t kMaxItemCount = 109;

struct SaverInstall {
  std::wstring module_path;    // the module's full long path
  std::wstring folder;         // the module's folder, ending in a backslash
  std::wstring package_name;   // the module's name without ".scr"; may be empty
  std::wstring data_folder;    // folder + package name (or "ZPX" when empty) + " dir\"
  std::wstring uninstall_key;  // under HKEY_LOCAL_MACHINE; empty when the package name is empty
};

// Pure: what the installer would have made for a module at this full path.
SaverInstall DescribeInstall(std::wstring_view module_path);

// The running module's own file as the system loaded it: Windows starts a screen saver by the
// short path that system.ini holds, so take LongPath of it before deriving the package name.
std::wstring ModuleFileName();

// The long and the short form of a path of an existing file or folder; the path itself when
// the system cannot give that form.
std::wstring LongPath(const std::wstring& path);
std::wstring ShortPath(const std::wstring& path);

// Whether two paths name the same file or folder: equal without regard to case, equal once both
// are in their short or long forms, or leading to the same existing file (another drive letter
// for the same folder, for instance).
bool SamePath(const std::wstring& a, const std::wstring& b);

// Whether the folder is the system's Windows folder (the user's own under Terminal Services,
// or the shared one).
bool IsWindowsFolder(const std::wstring& folder);

// Whether a registry command or a profile value names the module: the text, without quotes
// around it and without a trailing /u switch, with environment variables expanded, is a path of
// the module.
bool CommandNamesModule(std::wstring_view command, const std::wstring& module_path);

// The saver's item count from the settings record in the data folder, nothing when saver.dat is
// missing, too short or holds a count outside 0 to 109.
std::optional<std::int32_t> ReadItemCount(const std::wstring& data_folder);

}  // namespace ssi::demosaver
