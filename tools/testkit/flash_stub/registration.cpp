// Writing and removing the stub control's registry entries.
#include "registration.h"

#include <shlwapi.h>

#include "flash_ids.h"

namespace ssi::flashstub {

namespace {

constexpr const wchar_t* kClassName = L"Shockwave Flash stub control";

LSTATUS SetString(const std::wstring& key_path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  LSTATUS status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, nullptr, 0,
                                     KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  return status;
}

std::wstring ReadString(const std::wstring& key_path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return {};
  wchar_t buffer[256] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);  // room for a terminator the data may lack
  DWORD type = 0;
  LSTATUS status =
      ::RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  return buffer;
}

LSTATUS DeleteTree(const std::wstring& key_path) {
  LSTATUS status = static_cast<LSTATUS>(::SHDeleteKeyW(HKEY_CLASSES_ROOT, key_path.c_str()));
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

HRESULT RegisterControl(const std::wstring& module_path) {
  const std::wstring class_key = std::wstring(L"CLSID\\") + kClassIdText;
  const std::wstring prog_id = kProgId;
  const struct {
    std::wstring key;
    const wchar_t* name;
    std::wstring value;
  } entries[] = {
      {class_key, nullptr, kClassName},
      {class_key + L"\\InprocServer32", nullptr, module_path},
      {class_key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {class_key + L"\\ProgID", nullptr, prog_id},
      {class_key + L"\\Control", nullptr, L""},
      {class_key + L"\\MiscStatus", nullptr, L"0"},
      {class_key + L"\\MiscStatus\\1", nullptr, std::to_wstring(kMiscStatus)},
      {prog_id, nullptr, kClassName},
      {prog_id + L"\\CLSID", nullptr, kClassIdText},
      {std::wstring(L"Interface\\") + kInterfaceIdText, nullptr, L"IShockwaveFlash"},
      {std::wstring(L"Interface\\") + kEventsIdText, nullptr, L"_IShockwaveFlashEvents"},
  };
  for (const auto& entry : entries) {
    LSTATUS status = SetString(entry.key, entry.name, entry.value);
    if (status != ERROR_SUCCESS) {
      UnregisterControl();
      return HRESULT_FROM_WIN32(status);
    }
  }
  return S_OK;
}

HRESULT UnregisterControl() {
  LSTATUS result = ERROR_SUCCESS;
  auto remove = [&result](const std::wstring& key_path) {
    LSTATUS status = DeleteTree(key_path);
    if (status != ERROR_SUCCESS) result = status;
  };
  remove(std::wstring(L"CLSID\\") + kClassIdText);
  remove(std::wstring(L"Interface\\") + kInterfaceIdText);
  remove(std::wstring(L"Interface\\") + kEventsIdText);
  // The ProgID may have been taken over by another class since; then it is not ours to remove.
  const std::wstring prog_id = kProgId;
  if (::lstrcmpiW(ReadString(prog_id + L"\\CLSID").c_str(), kClassIdText) == 0) remove(prog_id);
  return result == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(result);
}

}  // namespace ssi::flashstub
