// Helpers for the Flash test kit's tests: where the built kit lies, a scratch folder, the call
// log as lines, registration through the DLL's own exports, version resources, raw calls into
// the control's default interface by position, and movie files written on the spot.
#pragma once

#include <ole2.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flashtest {

// The class and interfaces the kit must answer to, spelled here rather than taken from the kit.
CLSID FlashClassId();
IID FlashInterfaceId();
IID FlashEventsId();
inline constexpr const wchar_t* kClassKey = L"CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}";

// The folder of the test program, where the build puts the kit too (ends in a backslash).
std::wstring ProgramFolder();
std::wstring VariantPath(const std::wstring& variant);  // flash_stub_<variant>.ocx
std::wstring SetupPath();                               // flashax.exe

// Loads the DLL, calls the named export (DllRegisterServer, DllUnregisterServer) and unloads it.
HRESULT CallExport(const std::wstring& dll, const char* name);

struct FileVersion {
  WORD major, minor, build, revision;
  bool operator==(const FileVersion&) const = default;
};
std::optional<FileVersion> ReadFileVersion(const std::wstring& path);

std::optional<std::wstring> RegistryString(const std::wstring& key, const wchar_t* name);

std::string Utf8(const std::wstring& text);
std::string HexHandle(const void* handle);  // as the log writes handles: 0x...
// Text as the log quotes it: UTF-8 in double quotes, with %, " and control characters as %HH.
std::string Quoted(const std::wstring& text);

// A new folder under %TEMP%, removed with its content afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& path() const { return path_; }  // ends in a backslash

 private:
  std::wstring path_;
};

// Sets an environment variable for the life of the object, then restores the old value.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const wchar_t* name, const wchar_t* value);  // null value: unset
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

// The call log in a scratch folder, named by SSI_FLASH_STUB_LOG while the object lives.
class CallLog {
 public:
  explicit CallLog(const std::wstring& path);
  const std::wstring& path() const { return path_; }
  // The lines written so far, each without its process id field: "control 6.0.47.0 Destroy".
  std::vector<std::string> Lines() const;
  // The lines that start with the prefix.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const;
  void Clear() const;

 private:
  std::wstring path_;
  ScopedEnvironment variable_;
};

// Lines read from a log file as CallLog reads them.
std::vector<std::string> ReadLogLines(const std::wstring& path);

// COM on this thread for the life of the object; leaving unloads the DLLs COM loaded.
class ComApartment {
 public:
  ComApartment() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool ok() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

// Holds one COM reference.
template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For out parameters: drops what is held.
  void** out() {
    Reset();
    return reinterpret_cast<void**>(&pointer_);
  }
  void Reset() {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = nullptr;
  }
  template <typename Other>
  ComRef<Other> As(REFIID iid) const {
    ComRef<Other> other;
    if (pointer_ != nullptr) pointer_->QueryInterface(iid, other.out());
    return other;
  }

 private:
  Interface* pointer_ = nullptr;
};

// Calls position `position` of the control's own methods (after IUnknown and IDispatch) the way
// a host does: through the object's function table, __stdcall, object pointer first.
template <typename... Arguments>
HRESULT CallFlashMethod(IUnknown* flash, int position, Arguments... arguments) {
  using Method = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Arguments...);
  void** table = *reinterpret_cast<void***>(flash);
  auto method = reinterpret_cast<Method>(reinterpret_cast<void (*)()>(table[7 + position]));
  return method(flash, arguments...);
}

// Movie files: the bytes after an uncompressed header's first eight.
std::string MovieBody(int field_width, const std::string& first_tag);
std::string BackgroundTag(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
std::string UncompressedMovie(int version, const std::string& body);
std::string CompressedMovie(int version, const std::string& body);
void WriteBytes(const std::wstring& path, const std::string& bytes);

}  // namespace flashtest
