// Where an installed screen saver's things lie.
#include "saver_install.h"

#include <windows.h>

#include "path_text.h"

namespace ssi::demosaver {

namespace {

// DescribeInstall strips this ending without regard to case, so "STARS.SCR" and "Stars.scr" both
// give the package name "STARS" or "Stars".
constexpr std::wstring_view kModuleExtension = L".scr";
// The installer's data folder name for a package without a name.
constexpr std::wstring_view kUnnamedPackage = L"ZPX";
// Appended after the package name: folder "C:\WINDOWS\" and name "Stars" give "C:\WINDOWS\Stars
// dir\".
constexpr std::wstring_view kDataFolderSuffix = L" dir\\";

// Calls a system query that fills a buffer and answers the length it needs, growing the buffer
// until the answer fits. Empty when the query fails.
template <typename Query>
std::wstring QueryText(Query query) {
  // The first round offers MAX_PATH characters, so most paths need a single call.
  std::wstring text(MAX_PATH, L'\0');
  // At most eight rounds; a query whose needed length keeps growing ends with an empty answer.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // The queries answer the characters written, below the size, when the text fits, and otherwise
    // the size they need; 0 means failure.
    DWORD length = query(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return {};
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    // One more than asked, so a query that counts its closing NUL then answers below the size: 300
    // asked gives 301, and success answers 299.
    text.assign(static_cast<size_t>(length) + 1, L'\0');
  }
  return {};
}

std::wstring Expand(const std::wstring& text) {
  // ExpandEnvironmentStringsW counts the closing NUL in its answer, so the text QueryText keeps
  // still ends with it.
  std::wstring expanded = QueryText([&text](wchar_t* buffer, DWORD size) {
    return ::ExpandEnvironmentStringsW(text.c_str(), buffer, size);
  });
  // The answer counts the closing NUL.
  if (!expanded.empty() && expanded.back() == L'\0') expanded.pop_back();
  // When expansion fails, the text is used as it stands, variables and all.
  return expanded.empty() ? text : expanded;
}

// Volume serial number plus the 64-bit file index; two paths with equal triples lead to the same
// file or folder.
struct FileIdentity {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Which file or folder a path leads to, whatever its spelling (drive letter, short or long
// names, case): nothing when it does not exist or the system cannot tell.
std::optional<FileIdentity> IdentityOf(const std::wstring& path) {
  // Access 0 only reads attributes; backup semantics lets folders open too, and all three share
  // modes let files that others hold open be opened.
  HANDLE handle =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  bool ok = ::GetFileInformationByHandle(handle, &information) != FALSE;
  ::CloseHandle(handle);
  // Some network file systems give every file the index 0: that identifies nothing.
  if (!ok || (information.nFileIndexHigh == 0 && information.nFileIndexLow == 0)) {
    return std::nullopt;
  }
  return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                      information.nFileIndexLow};
}

}  // namespace

// Only text work here: no file or registry is touched, so any path gives an answer.
SaverInstall DescribeInstall(std::wstring_view module_path) {
  SaverInstall install;
  install.module_path = std::wstring(module_path);
  install.folder = FolderOf(module_path);
  std::wstring name = FileNameOf(module_path);
  // "Stars.scr" gives "Stars"; another ending is cut at the last dot ("Stars.exe" gives "Stars");
  // a name without a dot stays whole.
  if (EndsWithNoCase(name, kModuleExtension)) {
    name.resize(name.size() - kModuleExtension.size());
  } else if (size_t dot = name.find_last_of(L'.'); dot != std::wstring::npos) {
    name.resize(dot);
  }
  install.package_name = name;
  // A module named just ".scr" has an empty name, so its data folder takes the fixed name in its
  // place.
  install.data_folder = install.folder + (name.empty() ? std::wstring(kUnnamedPackage) : name) +
                        std::wstring(kDataFolderSuffix);
  // An empty name would make the key the list of every program's uninstall entry.
  if (!name.empty()) install.uninstall_key = std::wstring(kUninstallRoot) + name;
  return install;
}

std::wstring ModuleFileName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW answers the buffer size when it had to cut the path, so only an answer
    // below the size is whole.
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    // The buffer doubles from MAX_PATH up to 32768 characters; a path still cut there gives an
    // empty answer.
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  return path;
}

std::wstring LongPath(const std::wstring& path) {
  std::wstring result = QueryText([&path](wchar_t* buffer, DWORD size) {
    return ::GetLongPathNameW(path.c_str(), buffer, size);
  });
  return result.empty() ? path : result;
}

std::wstring ShortPath(const std::wstring& path) {
  std::wstring result = QueryText([&path](wchar_t* buffer, DWORD size) {
    return ::GetShortPathNameW(path.c_str(), buffer, size);
  });
  return result.empty() ? path : result;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  // An empty path never matches, not even another empty one.
  if (a.empty() || b.empty()) return false;
  // Cheap comparisons first: "C:\PROGRA~1\x.scr" and "C:\Program Files\x.scr" match once both are
  // in long form, without opening either file.
  if (EqualNoCase(a, b) || EqualNoCase(ShortPath(a), ShortPath(b)) ||
      EqualNoCase(LongPath(a), LongPath(b))) {
    return true;
  }
  std::optional<FileIdentity> first = IdentityOf(a);
  // Both paths must lead to existing files; when the first does not, the second is never opened.
  return first && first == IdentityOf(b);
}

bool IsWindowsFolder(const std::wstring& folder) {
  // Both sides get a trailing backslash, so "C:\WINDOWS" and "C:\WINDOWS\" are compared alike.
  std::wstring mine = WithTrailingBackslash(folder);
  std::wstring user =
      QueryText([](wchar_t* buffer, DWORD size) { return ::GetWindowsDirectoryW(buffer, size); });
  std::wstring shared = QueryText(
      [](wchar_t* buffer, DWORD size) { return ::GetSystemWindowsDirectoryW(buffer, size); });
  return (!user.empty() && SamePath(mine, WithTrailingBackslash(user))) ||
         (!shared.empty() && SamePath(mine, WithTrailingBackslash(shared)));
}

bool CommandNamesModule(std::wstring_view command, const std::wstring& module_path) {
  std::wstring_view text = Trim(command);
  std::wstring path;
  if (!text.empty() && text.front() == L'"') {
    // An opening quote without a closing one names nothing.
    size_t close = text.find(L'"', 1);
    if (close == std::wstring_view::npos) return false;
    std::wstring_view after = Trim(text.substr(close + 1));
    // Only "/u", in any case, may follow the closing quote: "\"C:\WINDOWS\Stars.scr\" /U" gives
    // C:\WINDOWS\Stars.scr.
    if (!after.empty() && !EqualNoCase(after, L"/u")) return false;
    path = std::wstring(text.substr(1, close - 1));
  } else {
    // Without quotes, "/u" is cut off only after a blank or tab: "C:\WINDOWS\STARS~1.SCR /u" gives
    // the path, while "C:\x/u" stays whole.
    if (text.size() > 2 && EndsWithNoCase(text, L"/u") &&
        (text[text.size() - 3] == L' ' || text[text.size() - 3] == L'\t')) {
      // The cut keeps the blank before "/u", which Trim then drops.
      text = Trim(text.substr(0, text.size() - 2));
    }
    path = std::wstring(text);
  }
  if (path.empty()) return false;
  return SamePath(Expand(path), module_path);
}

std::optional<std::int32_t> ReadItemCount(const std::wstring& data_folder) {
  std::wstring path = WithTrailingBackslash(data_folder) + std::wstring(kSettingsFileName);
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  // Only the first 216 bytes, up to the end of the count, are read.
  unsigned char record[kItemCountOffset + 4] = {};
  DWORD size_high = 0;
  DWORD size = ::GetFileSize(file, &size_high);
  DWORD read = 0;
  // The file must hold the whole 1240-byte record although less is read; a nonzero high size word
  // means over 4 GiB, which is long enough.
  bool ok = size != INVALID_FILE_SIZE && (size_high != 0 || size >= kSettingsRecordSize) &&
            ::ReadFile(file, record, sizeof record, &read, nullptr) && read == sizeof record;
  ::CloseHandle(file);
  if (!ok) return std::nullopt;
  const unsigned char* count = record + kItemCountOffset;
  // Little-endian: bytes 6D 00 00 00 give 109.
  auto value = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(count[0]) | (static_cast<std::uint32_t>(count[1]) << 8) |
      (static_cast<std::uint32_t>(count[2]) << 16) | (static_cast<std::uint32_t>(count[3]) << 24));
  // Bytes FF FF FF FF give -1, which is refused like anything above 109.
  if (value < 0 || value > kMaxItemCount) return std::nullopt;
  return value;
}

}  // namespace ssi::demosaver
