// /u: removing an installed screen saver.
#include "uninstall.h"

#include <windows.h>

#include "module_removal.h"
#include "path_text.h"
#include "tree_removal.h"

namespace ssi::demosaver {

namespace {

constexpr const wchar_t* kProfileFile = L"system.ini";
constexpr const wchar_t* kProfileSection = L"boot";
constexpr const wchar_t* kProfileKey = L"SCRNSAVE.EXE";
constexpr size_t kMaxListedFailures = 10;

// The installer is a 32-bit program: on 64-bit Windows its entry lies in the 32-bit view.
#ifdef _WIN64
constexpr REGSAM kRegistryView = KEY_WOW64_32KEY;
#else
constexpr REGSAM kRegistryView = 0;
#endif

std::wstring Title(const SaverInstall& install) {
  return install.package_name.empty() ? std::wstring(L"スクリーンセーバー") : install.package_name;
}

std::wstring ReadString(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size > 65536) {
    return {};
  }
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got) !=
      ERROR_SUCCESS) {
    return {};
  }
  value.resize(got / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

// Deletes parent\name with everything below it.
bool DeleteKeyTree(HKEY parent, const std::wstring& name) {
  HKEY key;
  if (::RegOpenKeyExW(parent, name.c_str(), 0,
                      KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE | kRegistryView,
                      &key) != ERROR_SUCCESS) {
    return false;
  }
  // Children first; the index stays 0 as each deletion moves the next child there.
  for (;;) {
    wchar_t child[256];
    DWORD length = 256;
    if (::RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS ||
        !DeleteKeyTree(key, child)) {
      break;
    }
  }
  ::RegCloseKey(key);
  return ::RegDeleteKeyW(parent, name.c_str()) == ERROR_SUCCESS;
}

// The uninstall entry, when it is this module's. False when it stays although it is.
bool RemoveUninstallEntry(const SaverInstall& install) {
  if (install.uninstall_key.empty()) return true;
  HKEY root;
  std::wstring root_path(kUninstallRoot);
  root_path.pop_back();  // without the trailing backslash
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, root_path.c_str(), 0,
                      KEY_ENUMERATE_SUB_KEYS | kRegistryView, &root) != ERROR_SUCCESS) {
    return true;
  }
  bool ok = true;
  HKEY entry;
  if (::RegOpenKeyExW(root, install.package_name.c_str(), 0, KEY_QUERY_VALUE | kRegistryView,
                      &entry) == ERROR_SUCCESS) {
    std::wstring command = ReadString(entry, L"UninstallString");
    ::RegCloseKey(entry);
    if (CommandNamesModule(command, install.module_path)) {
      ok = DeleteKeyTree(root, install.package_name);
    }
  }
  ::RegCloseKey(root);
  return ok;
}

// system.ini's screen saver, when it is this module. False when it stays although it is.
bool RemoveActiveSaver(const SaverInstall& install) {
  wchar_t value[1024] = {};
  ::GetPrivateProfileStringW(kProfileSection, kProfileKey, L"", value, 1024, kProfileFile);
  if (value[0] == L'\0' || !CommandNamesModule(value, install.module_path)) return true;
  if (!::WritePrivateProfileStringW(kProfileSection, kProfileKey, nullptr, kProfileFile)) {
    return false;
  }
  // The installer adds the section to a file that had none; left empty, it would be the last
  // trace of the installation.
  wchar_t rest[4] = {};
  if (::GetPrivateProfileSectionW(kProfileSection, rest, 4, kProfileFile) == 0) {
    ::WritePrivateProfileStringW(kProfileSection, nullptr, nullptr, kProfileFile);
  }
  return true;
}

std::wstring FailureText(const SaverInstall& install, const std::vector<std::wstring>& failures) {
  std::wstring text = L"「" + Title(install) +
                      L"」をアンインストールしましたが、次のものを削除できませんでした。\r\n";
  for (size_t i = 0; i < failures.size() && i < kMaxListedFailures; ++i) {
    text += L"\r\n" + failures[i];
  }
  if (failures.size() > kMaxListedFailures) {
    text += L"\r\nほか " + std::to_wstring(failures.size() - kMaxListedFailures) + L" 件";
  }
  return text;
}

}  // namespace

std::vector<std::wstring> RemoveInstalledThings(const SaverInstall& install) {
  std::vector<std::wstring> failures = RemoveFolderTree(install.data_folder);
  if (!RemoveUninstallEntry(install)) {
    failures.push_back(L"HKEY_LOCAL_MACHINE\\" + install.uninstall_key);
  }
  if (!RemoveActiveSaver(install)) {
    failures.push_back(std::wstring(kProfileFile) + L" [" + kProfileSection + L"] " + kProfileKey);
  }
  return failures;
}

int RunUninstall(const SaverInstall& install) {
  std::wstring title = Title(install) + L" のアンインストール";
  if (!IsWindowsFolder(install.folder)) {
    std::wstring text =
        L"このスクリーンセーバーは Windows フォルダにインストールされていないため、"
        L"アンインストールするものはありません。\r\n\r\n" +
        install.module_path;
    ::MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
    return kNotInstalled;
  }
  std::wstring question = L"「" + Title(install) +
                          L"」をアンインストールしますか？\r\n\r\n"
                          L"次のフォルダとその中のファイルもすべて削除されます。\r\n" +
                          install.data_folder;
  if (::MessageBoxW(nullptr, question.c_str(), title.c_str(),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    return kDeclined;
  }
  std::vector<std::wstring> failures = RemoveInstalledThings(install);
  if (failures.empty()) {
    std::wstring done = L"「" + Title(install) + L"」をアンインストールしました。";
    ::MessageBoxW(nullptr, done.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
  } else {
    ::MessageBoxW(nullptr, FailureText(install, failures).c_str(), title.c_str(),
                  MB_OK | MB_ICONWARNING);
  }
  // Last, so the copy's minute of retries starts when this process is about to end.
  if (!StartModuleRemoval(install)) failures.push_back(install.module_path);
  return failures.empty() ? kUninstalled : kPartlyRemoved;
}

}  // namespace ssi::demosaver
