/*
 * Puts registry access under HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER on the wide-character
 * registry API. Writes and deletes return the Win32 error code as int32_t, where zero is success.
 * A read instead returns nullopt for an absent or non-string value. OpenKey opens a key for one
 * call and closes it on scope exit. DeleteKeyTree removes a key with everything beneath it,
 * deepest keys first.
 */
#include "platform/win32/win32_registry.h"

#include "platform/win32/windows_api.h"

#include <vector>

#include "platform/win32/encoding.h"

namespace ssi::win32 {

namespace {

// Any root other than LocalMachine is taken as the current user.
HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// An open key, closed when it goes.
class OpenKey {
 public:
  // The result is kept so that callers can test it, and the destructor closes the key only when
  // the open succeeded.
  OpenKey(RegistryRoot root, const std::wstring& path, REGSAM access) {
    result_ = ::RegOpenKeyExW(RootKey(root), path.c_str(), 0, access, &key_);
  }
  ~OpenKey() {
    if (result_ == ERROR_SUCCESS) ::RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  LONG result() const { return result_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  LONG result_;
};

// Child names are collected first and the key is closed before any deletion, because deleting
// while enumerating by index would shift the indices. The first failing child stops the walk and
// returns its code, leaving the keys already deleted deleted.
LONG DeleteTree(RegistryRoot root, const std::wstring& path) {
  std::vector<std::wstring> children;
  {
    OpenKey key(root, path, KEY_READ);
    if (key.result() != ERROR_SUCCESS) return key.result();
    // Registry key names are at most 255 characters, so 256 holds any name with its terminator.
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
      DWORD length = 256;
      LONG result =
          ::RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
      // Enumeration ends on any code other than success, ERROR_NO_MORE_ITEMS included.
      if (result != ERROR_SUCCESS) break;
      children.emplace_back(name, length);
    }
  }
  for (const std::wstring& child : children) {
    if (LONG result = DeleteTree(root, path + L"\\" + child); result != ERROR_SUCCESS)
      return result;
  }
  // RegDeleteKeyW removes only a key with no subkeys, so it runs after every child is gone.
  return ::RegDeleteKeyW(RootKey(root), path.c_str());
}

}  // namespace

// Opens the key when it already exists, which still counts as success; the handle is closed at
// once.
int32_t Win32Registry::CreateKey(RegistryRoot root, const std::string& key) {
  HKEY created = nullptr;
  LONG result = ::RegCreateKeyExW(RootKey(root), ToWide(key).c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &created, nullptr);
  if (result == ERROR_SUCCESS) ::RegCloseKey(created);
  return static_cast<int32_t>(result);
}

bool Win32Registry::KeyExists(RegistryRoot root, const std::string& key) {
  return OpenKey(root, ToWide(key), KEY_READ).result() == ERROR_SUCCESS;
}

int32_t Win32Registry::WriteString(RegistryRoot root, const std::string& key,
                                   const std::string& name, const std::string& value) {
  OpenKey open(root, ToWide(key), KEY_SET_VALUE);
  if (open.result() != ERROR_SUCCESS) return static_cast<int32_t>(open.result());
  const std::wstring wide = ToWide(value);
  // The size counts the terminating null: "abc" is four wide characters, eight bytes.
  const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
  return static_cast<int32_t>(::RegSetValueExW(open.get(), ToWide(name).c_str(), 0, REG_SZ,
                                               reinterpret_cast<const BYTE*>(wide.c_str()), bytes));
}

std::optional<std::string> Win32Registry::ReadString(RegistryRoot root, const std::string& key,
                                                     const std::string& name) {
  OpenKey open(root, ToWide(key), KEY_QUERY_VALUE);
  if (open.result() != ERROR_SUCCESS) return std::nullopt;
  const std::wstring wideName = ToWide(name);
  DWORD type = 0;
  DWORD bytes = 0;
  // The first query only asks the type and size; any type other than REG_SZ or REG_EXPAND_SZ is
  // treated as absent, and an expandable value is returned unexpanded.
  if (::RegQueryValueExW(open.get(), wideName.c_str(), nullptr, &type, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return std::nullopt;
  }
  // One extra character leaves room for a terminator, even for a value stored without one or with
  // an odd byte count.
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (::RegQueryValueExW(open.get(), wideName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(value.data()), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Trims to the bytes actually returned, then drops every trailing null.
  value.resize(bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return FromWide(value);
}

int32_t Win32Registry::DeleteValue(RegistryRoot root, const std::string& key,
                                   const std::string& name) {
  OpenKey open(root, ToWide(key), KEY_SET_VALUE);
  if (open.result() != ERROR_SUCCESS) return static_cast<int32_t>(open.result());
  return static_cast<int32_t>(::RegDeleteValueW(open.get(), ToWide(name).c_str()));
}

int32_t Win32Registry::DeleteKeyTree(RegistryRoot root, const std::string& key) {
  return static_cast<int32_t>(DeleteTree(root, ToWide(key)));
}

}  // namespace ssi::win32
