// Removing a folder with everything in it, links removed as links.
#include "tree_removal.h"

#include <windows.h>

#include "path_text.h"

namespace ssi::demosaver {

namespace {

// Deeper trees than this are not the installer's; what lies below is reported, not removed.
constexpr int kMaxDepth = 32;

// Read-only is cleared first, because DeleteFileW refuses read-only files.
bool RemoveFile(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  return ::DeleteFileW(path.c_str()) != FALSE;
}

bool RemoveEmptyFolder(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  return ::RemoveDirectoryW(path.c_str()) != FALSE;
}

// Depth first: each folder's content goes before the folder itself; a failure is recorded and the
// rest is still tried.
void RemoveTree(const std::wstring& folder, DWORD attributes, int depth,
                std::vector<std::wstring>& failures) {
  // A link to a folder: remove the link itself.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // RemoveDirectoryW on a junction or symbolic link to a folder removes only the link.
    if (!RemoveEmptyFolder(folder, attributes)) failures.push_back(folder);
    return;
  }
  // Depth 0 is the data folder itself; a folder at depth 33 is listed and not entered, so every
  // folder above it stays as well.
  if (depth > kMaxDepth) {
    failures.push_back(folder);
    return;
  }
  std::wstring prefix = WithTrailingBackslash(folder);
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((prefix + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = prefix + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path, found.dwFileAttributes, depth + 1, failures);
      } else if (!RemoveFile(path, found.dwFileAttributes)) {
        failures.push_back(path);
      }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  // Fails, and is listed, whenever anything was left inside.
  if (!RemoveEmptyFolder(folder, attributes)) failures.push_back(folder);
}

}  // namespace

std::vector<std::wstring> RemoveFolderTree(const std::wstring& folder) {
  std::vector<std::wstring> failures;
  std::wstring path = folder;
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = ::GetLastError();
    // A folder that is not there counts as removed; any other error is reported.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) failures.push_back(path);
    return failures;
  }
  // A file standing at the folder's path is reported, not deleted.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    failures.push_back(path);
    return failures;
  }
  RemoveTree(path, attributes, 0, failures);
  return failures;
}

}  // namespace ssi::demosaver
