// probe: reads and sets what end-to-end tests check outside the installer's windows, with the same
// wide API and code page 932 the installer uses, printing texts as hex of their CP932 bytes.
//
//   probe reg-get HKCU|HKLM KEY NAME          the string value, or "missing"
//   probe reg-set HKCU|HKLM KEY NAME HEX      creates the key and writes the value
//   probe reg-exists HKCU|HKLM KEY            "yes" or "no"
//   probe reg-delete HKCU|HKLM KEY            deletes the key with everything below it
//   probe short-path PATH                     the 8.3 form, or "missing"
//   probe ini-get FILE SECTION KEY            the profile value (empty when none)
//   probe screen-save-active                  "1" or "0"
//   probe reg-dump OUT [KEY]...               writes every key and value of HKLM (in its 64-bit
//                                             view, which holds the 32-bit one as Wow6432Node)
//                                             and HKCU, or only of the trees KEY ("HKLM\\..." or
//                                             "HKCU\\...") names, to the file OUT (a plain path),
//                                             one line each: "K ROOT KEY" and
//                                             "V ROOT KEY NAME TYPE SIZE DIGEST", KEY and NAME as
//                                             hex of their UTF-8 bytes ("-" when empty), the data
//                                             as a 64-bit FNV-1a digest
//
// KEY, NAME, PATH, FILE and SECTION are given as hex of their CP932 bytes too, so that Japanese
// names pass through any command line unchanged. Exit status 0, or 2 for a usage error.
#include "platform/win32/windows_api.h"

#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/encoding.h"

namespace {

using ssi::win32::FromWide;
using ssi::win32::ToWide;

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

std::string FromHex(const std::wstring& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::wstring(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// A hex argument as the wide text the API takes.
std::wstring Arg(const wchar_t* hex) { return ToWide(FromHex(hex)); }

HKEY Root(const std::wstring& name) {
  return name == L"HKLM" ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

LONG DeleteTree(HKEY root, const std::wstring& key) {
  HKEY open = nullptr;
  if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return 2;
  std::vector<std::wstring> children;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    if (::RegEnumKeyExW(open, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    children.emplace_back(name, length);
  }
  ::RegCloseKey(open);
  for (const std::wstring& child : children) DeleteTree(root, key + L"\\" + child);
  return ::RegDeleteKeyW(root, key.c_str());
}

std::string Utf8Hex(const std::wstring& text) {
  if (text.empty()) return "-";
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                        needed, nullptr, nullptr);
  return Hex(bytes);
}

uint64_t Fnv1a(const BYTE* data, DWORD size) {
  uint64_t hash = 14695981039346656037ull;
  for (DWORD i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

// Lists a key and everything below it. A key that cannot be opened is listed as such, so a change
// in what can be read shows in a comparison too.
class RegistryDump {
 public:
  explicit RegistryDump(std::FILE* out) : out_(out) {}

  void Key(const char* rootName, HKEY root, REGSAM view, const std::wstring& path) {
    const std::string pathHex = Utf8Hex(path);
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ | view, &key) !=
        ERROR_SUCCESS) {
      std::fprintf(out_, "K %s %s unreadable\n", rootName, pathHex.c_str());
      return;
    }
    std::fprintf(out_, "K %s %s\n", rootName, pathHex.c_str());
    for (DWORD i = 0;; ++i) {
      DWORD nameLength = static_cast<DWORD>(name_.size());
      DWORD type = 0;
      DWORD size = static_cast<DWORD>(data_.size());
      LONG result =
          ::RegEnumValueW(key, i, name_.data(), &nameLength, nullptr, &type, data_.data(), &size);
      if (result == ERROR_MORE_DATA) {
        data_.resize(size);
        nameLength = static_cast<DWORD>(name_.size());
        result =
            ::RegEnumValueW(key, i, name_.data(), &nameLength, nullptr, &type, data_.data(), &size);
      }
      if (result != ERROR_SUCCESS) break;
      std::fprintf(out_, "V %s %s %s %lu %lu %016llx\n", rootName, pathHex.c_str(),
                   Utf8Hex(std::wstring(name_.data(), nameLength)).c_str(), type, size,
                   static_cast<unsigned long long>(Fnv1a(data_.data(), size)));
    }
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
      DWORD length = 256;
      wchar_t child[256];
      if (::RegEnumKeyExW(key, i, child, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS)
        break;
      children.emplace_back(child, length);
    }
    ::RegCloseKey(key);
    for (const std::wstring& child : children)
      Key(rootName, root, view, path.empty() ? child : path + L"\\" + child);
  }

 private:
  std::FILE* out_;
  std::vector<wchar_t> name_ = std::vector<wchar_t>(32768);
  std::vector<BYTE> data_ = std::vector<BYTE>(65536);
};

int Usage() {
  std::fputs(
      "usage: probe reg-get|reg-set|reg-exists|reg-delete|short-path|ini-get|"
      "screen-save-active|reg-dump ...\n",
      stderr);
  return 2;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) return Usage();
  const std::wstring verb = argv[1];
  if (verb == L"reg-get" && argc == 5) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(Root(argv[2]), Arg(argv[3]).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
      std::puts("missing");
      return 0;
    }
    wchar_t value[4096] = {};
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result = ::RegQueryValueExW(key, Arg(argv[4]).c_str(), nullptr, &type,
                                           reinterpret_cast<BYTE*>(value), &bytes);
    ::RegCloseKey(key);
    std::puts(result == ERROR_SUCCESS && type == REG_SZ ? Hex(FromWide(value)).c_str() : "missing");
    return 0;
  }
  if (verb == L"reg-set" && argc == 6) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(Root(argv[2]), Arg(argv[3]).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS) {
      return 1;
    }
    const std::wstring value = Arg(argv[5]);
    ::RegSetValueExW(key, Arg(argv[4]).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    return 0;
  }
  if (verb == L"reg-exists" && argc == 4) {
    HKEY key = nullptr;
    const bool exists =
        ::RegOpenKeyExW(Root(argv[2]), Arg(argv[3]).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (exists) ::RegCloseKey(key);
    std::puts(exists ? "yes" : "no");
    return 0;
  }
  if (verb == L"reg-delete" && argc == 4) {
    DeleteTree(Root(argv[2]), Arg(argv[3]));
    return 0;
  }
  if (verb == L"short-path" && argc == 3) {
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length = ::GetShortPathNameW(Arg(argv[2]).c_str(), shortPath, MAX_PATH);
    std::puts(length == 0 || length >= MAX_PATH ? "missing" : Hex(FromWide(shortPath)).c_str());
    return 0;
  }
  if (verb == L"ini-get" && argc == 5) {
    wchar_t value[1024] = {};
    ::GetPrivateProfileStringW(Arg(argv[3]).c_str(), Arg(argv[4]).c_str(), L"", value, 1024,
                               Arg(argv[2]).c_str());
    std::puts(Hex(FromWide(value)).c_str());
    return 0;
  }
  if (verb == L"close-window" && argc == 4) {
    const std::wstring title = Arg(argv[2]);
    const int id = std::stoi(std::wstring(argv[3]));
    int closed = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      HWND window = ::FindWindowW(nullptr, title.c_str());
      if (window == nullptr) break;
      HWND control = ::GetDlgItem(window, id);
      DWORD_PTR unused = 0;
      if (control != nullptr) {
        ::SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &unused);
        ++closed;
      }
      ::Sleep(100);
    }
    std::printf("closed %d\n", closed);
    return 0;
  }
  if (verb == L"hold" && argc == 4) {
    HANDLE file = ::CreateFileW(Arg(argv[2]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::puts("missing");
      return 0;
    }
    ::Sleep(static_cast<DWORD>(std::stoul(std::wstring(argv[3]))));
    ::CloseHandle(file);
    std::puts("held");
    return 0;
  }
  if (verb == L"reg-dump" && argc >= 3) {
    std::FILE* out = ::_wfopen(argv[2], L"wb");
    if (out == nullptr) return 1;
    RegistryDump dump(out);
    if (argc == 3) {
      dump.Key("HKLM", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, L"");
      dump.Key("HKCU", HKEY_CURRENT_USER, 0, L"");
    }
    for (int i = 3; i < argc; ++i) {
      const std::wstring tree = Arg(argv[i]);
      const std::wstring root = tree.substr(0, tree.find(L'\\'));
      const std::wstring path = root.size() < tree.size() ? tree.substr(root.size() + 1) : L"";
      if (root == L"HKLM") {
        dump.Key("HKLM", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, path);
      } else if (root == L"HKCU") {
        dump.Key("HKCU", HKEY_CURRENT_USER, 0, path);
      } else {
        std::fclose(out);
        return Usage();
      }
    }
    return std::fclose(out) == 0 ? 0 : 1;
  }
  if (verb == L"screen-save-active" && argc == 2) {
    BOOL active = FALSE;
    ::SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    std::puts(active ? "1" : "0");
    return 0;
  }
  return Usage();
}
