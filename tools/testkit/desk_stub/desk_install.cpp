// Installing and removing the test kit's desk.cpl; the rules are in desk_install.h.
#include "desk_install.h"

#include <windows.h>

#include <cstring>

#include "desk_stub_ids.h"

namespace ssi::deskstub {

namespace {

// Any file or folder counts as present; a failed attribute query counts as absent.
bool Exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Reads GetLastError, so it must be called right after the failing call; the result has the form
// "cannot write <path> (error 5)".
std::wstring ErrorText(const wchar_t* what, const std::wstring& path) {
  return std::wstring(what) + L" " + path + L" (error " + std::to_wstring(::GetLastError()) + L")";
}

// Wine marks the libraries it places in a prefix with a text after the DOS header.
bool IsWineLibrary(const std::wstring& file) {
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The first 0x60 bytes cover the DOS header and the text Wine puts at offset 0x40; a file
  // shorter than that is not taken as a Wine library.
  char head[0x60] = {};
  DWORD read = 0;
  bool ok = ::ReadFile(handle, head, sizeof head, &read, nullptr) && read == sizeof head;
  ::CloseHandle(handle);
  if (!ok || head[0] != 'M' || head[1] != 'Z') return false;
  const char* mark = head + 0x40;
  // Only each marker's own length is compared, so whatever follows the text in the buffer does not
  // matter.
  return std::strncmp(mark, "Wine builtin DLL", 16) == 0 ||
         std::strncmp(mark, "Wine placeholder DLL", 20) == 0;
}

bool HasStubMark(const std::wstring& file) {
  // Loaded as a data file, so none of the library's code runs; only its resources are looked up.
  HMODULE image = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (image == nullptr) return false;
  bool marked = false;
  // The L"" prefix makes the macro's narrow literal into a wide resource name.
  HRSRC found = ::FindResourceW(image, L"" DESK_STUB_MARK_RESOURCE, RT_RCDATA);
  HGLOBAL loaded = found != nullptr ? ::LoadResource(image, found) : nullptr;
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes != nullptr) {
    // The mark text's length without its terminating null; a resource at least that long counts as
    // marked when it begins with that text.
    const size_t length = sizeof(DESK_STUB_MARK_TEXT) - 1;
    marked = ::SizeofResource(image, found) >= length &&
             std::memcmp(bytes, DESK_STUB_MARK_TEXT, length) == 0;
  }
  ::FreeLibrary(image);
  return marked;
}

}  // namespace

// Checks run cheapest first: a missing path is kNone, a folder is kOther, and a Wine-marked file
// is kWineBuiltin before its resources are opened.
Occupant Inspect(const std::wstring& file) {
  DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Occupant::kNone;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Occupant::kOther;
  if (IsWineLibrary(file)) return Occupant::kWineBuiltin;
  return HasStubMark(file) ? Occupant::kStub : Occupant::kOther;
}

Outcome Install(const std::wstring& stub, const std::wstring& folder) {
  // The source must itself carry the stub mark, so a wrong file is never copied into the slot.
  if (Inspect(stub) != Occupant::kStub) return {false, L"not the test kit's desk.cpl: " + stub};
  const std::wstring target = folder + kInstalledName;
  const std::wstring saved = folder + kSavedName;
  switch (Inspect(target)) {
    case Occupant::kNone:
      // The copy does not overwrite (TRUE), so a file that appears between the check and the copy
      // is left untouched.
      if (!::CopyFileW(stub.c_str(), target.c_str(), TRUE)) {
        return {false, ErrorText(L"cannot write", target)};
      }
      return {true, L"installed " + target};
    case Occupant::kStub:
      if (!::CopyFileW(stub.c_str(), target.c_str(), FALSE)) {
        return {false, ErrorText(L"cannot replace the earlier stub", target)};
      }
      return {true, L"installed " + target + L" (replacing an earlier copy of the stub)"};
    case Occupant::kWineBuiltin:
      // A file saved by an earlier run is never overwritten: it may be the only copy.
      if (Exists(saved)) return {false, L"Wine's desk.cpl is there and so is " + saved};
      if (!::MoveFileW(target.c_str(), saved.c_str())) {
        return {false, ErrorText(L"cannot move Wine's desk.cpl aside to", saved)};
      }
      if (!::CopyFileW(stub.c_str(), target.c_str(), TRUE)) {
        Outcome failed{false, ErrorText(L"cannot write", target)};
        ::MoveFileW(saved.c_str(), target.c_str());
        return failed;
      }
      return {true, L"installed " + target + L" (Wine's own saved as " + saved +
                        L"; run with WINEDLLOVERRIDES=desk.cpl=n)"};
    // Falls through to the refusal below, so nothing in the folder is touched.
    case Occupant::kOther:
      break;
  }
  return {false, L"a desk.cpl that is not the test kit's is in the way, left alone: " + target};
}

Outcome Uninstall(const std::wstring& folder) {
  const std::wstring target = folder + kInstalledName;
  const std::wstring saved = folder + kSavedName;
  std::wstring message;
  // Removing the stub and restoring a saved file are separate steps: a saved file is put back even
  // when the slot held no stub.
  switch (Inspect(target)) {
    case Occupant::kStub:
      if (!::DeleteFileW(target.c_str())) return {false, ErrorText(L"cannot remove", target)};
      message = L"removed " + target;
      break;
    case Occupant::kNone:
      message = L"no desk.cpl in " + folder;
      break;
    case Occupant::kWineBuiltin:
    case Occupant::kOther:
      message = L"desk.cpl is not the test kit's, left alone: " + target;
      break;
  }
  if (Exists(saved)) {
    // A saved file is never moved over anything still in the slot, such as a foreign desk.cpl; the
    // outcome then fails and keeps the first step's message.
    if (Exists(target)) return {false, message + L"; cannot put back " + saved};
    if (!::MoveFileW(saved.c_str(), target.c_str())) {
      return {false, message + L"; " + ErrorText(L"cannot put back", saved)};
    }
    message += L"; put Wine's desk.cpl back";
  }
  return {true, message};
}

std::wstring SystemFolder() {
  wchar_t buffer[MAX_PATH + 1];
  BOOL wow64 = FALSE;
  UINT length = 0;
  // A 32-bit process on 64-bit Windows gets syswow64, the folder its own kind of rundll32 loads
  // from; if IsWow64Process fails, the plain system folder is used.
  if (::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64) {
    length = ::GetSystemWow64DirectoryW(buffer, MAX_PATH + 1);
  } else {
    length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
  }
  // Zero means the call failed, and a length over MAX_PATH means the buffer was too small; both
  // give an empty string.
  if (length == 0 || length > MAX_PATH) return {};
  std::wstring folder(buffer, length);
  // A trailing backslash is ensured so that kInstalledName and kSavedName can be appended
  // directly.
  if (folder.back() != L'\\') folder += L'\\';
  return folder;
}

}  // namespace ssi::deskstub
