// Helpers for the Flash test kit's tests.
#include "flash_test_support.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace flashtest {

namespace {

// Parses a braced GUID string with CLSIDFromString and throws std::runtime_error when the text
// does not parse. The const_cast is there only because the API takes a non-const string.
GUID GuidFrom(const wchar_t* text) {
  GUID guid{};
  if (FAILED(::CLSIDFromString(const_cast<LPOLESTR>(text), &guid)))
    throw std::runtime_error("bad GUID text");
  return guid;
}

// Deletes a folder and everything below it, depth first. The folder must end in a backslash,
// because the search pattern and the child paths are built by plain appending. Delete failures are
// ignored, and the final RemoveDirectoryW succeeds only if every entry went.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE search = ::FindFirstFileW((folder + L"*").c_str(), &data);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      // Skipping the self and parent entries keeps the recursion from walking back up or looping
      // forever.
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + L"\\");
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
  }
  ::RemoveDirectoryW(folder.c_str());
}

// Writes the four bytes lowest first: 0x00000120 becomes 0x20, 0x01, 0x00, 0x00.
std::string LittleEndian32(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Eight header bytes: three signature bytes, one version byte, then the file length as 32-bit
// little endian. The length counts these eight bytes plus the uncompressed body, so a 20-byte body
// gives 28.
std::string MovieHeader(const char* signature, int version, std::size_t body_size) {
  return std::string(signature, 3) + static_cast<char>(version) +
         LittleEndian32(static_cast<std::uint32_t>(8 + body_size));
}

}  // namespace

// These texts must stay in step with kClassKey in the header, which spells the class ID again by
// hand.
CLSID FlashClassId() { return GuidFrom(L"{D27CDB6E-AE6D-11CF-96B8-444553540000}"); }
IID FlashInterfaceId() { return GuidFrom(L"{D27CDB6C-AE6D-11CF-96B8-444553540000}"); }
IID FlashEventsId() { return GuidFrom(L"{D27CDB6D-AE6D-11CF-96B8-444553540000}"); }

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH + 1];
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  std::wstring program(path, length);
  // Keeps everything up to and including the last backslash, so C:\t\a.exe gives C:\t\. With no
  // backslash, npos plus one wraps to 0 and the result is empty.
  return program.substr(0, program.find_last_of(L'\\') + 1);
}

std::wstring VariantPath(const std::wstring& variant) {
  return ProgramFolder() + L"flash_stub_" + variant + L".ocx";
}

std::wstring SetupPath() { return ProgramFolder() + L"flashax.exe"; }

HRESULT CallExport(const std::wstring& dll, const char* name) {
  // LOAD_WITH_ALTERED_SEARCH_PATH makes the loader look for the DLL's own dependencies in the
  // DLL's folder.
  HMODULE module = ::LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return HRESULT_FROM_WIN32(::GetLastError());
  FARPROC entry = ::GetProcAddress(module, name);
  // When the export is absent, the result stays ERROR_PROC_NOT_FOUND as an HRESULT, so callers can
  // tell a missing entry point from the export's own failure.
  HRESULT result = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  if (entry != nullptr) {
    using Export = HRESULT(STDAPICALLTYPE*)();
    result = reinterpret_cast<Export>(reinterpret_cast<void (*)()>(entry))();
  }
  ::FreeLibrary(module);
  return result;
}

std::optional<FileVersion> ReadFileVersion(const std::wstring& path) {
  DWORD handle = 0;
  DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> data(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return std::nullopt;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
      info == nullptr || length < sizeof(VS_FIXEDFILEINFO))
    return std::nullopt;
  // Each 32-bit half holds two 16-bit parts, high word first: dwFileVersionMS 0x00060000 with
  // dwFileVersionLS 0x002F0000 gives 6.0.47.0.
  return FileVersion{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                     HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
}

// Reads a value under HKEY_CLASSES_ROOT, where a null name reads the key's default value. A
// missing key, a missing value, a value too big for the buffer and any type but REG_SZ all give
// nullopt.
std::optional<std::wstring> RegistryString(const std::wstring& key_path, const wchar_t* name) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  wchar_t buffer[1024] = {};
  // One wchar_t is held back, so the zeroed buffer keeps a terminator even when the stored string
  // has none.
  DWORD size = sizeof buffer - sizeof(wchar_t);
  DWORD type = 0;
  LSTATUS status =
      ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::wstring(buffer);
}

// Converts in two passes: the first call only measures, and the second fills a string of that
// size. Passing the length explicitly keeps the terminator out of the count. Empty input returns
// early because a zero-length conversion reports failure.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(),
                        size, nullptr, nullptr);
  return result;
}

// A null handle prints as 0x0, and other values print in lowercase hex without padding.
std::string HexHandle(const void* handle) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
  return buffer;
}

// Bytes below 0x20, '%' and '"' become %HH in uppercase hex, so a quote becomes %22 and a line
// feed %0A. Every other byte passes through unchanged, including UTF-8 bytes of 0x80 and above.
std::string Quoted(const std::wstring& text) {
  std::string quoted = "\"";
  for (unsigned char byte : Utf8(text)) {
    if (byte < 0x20 || byte == '%' || byte == '"') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      quoted += escaped;
    } else {
      quoted += static_cast<char>(byte);
    }
  }
  quoted += '"';
  return quoted;
}

ScratchFolder::ScratchFolder() {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  std::wstring base(temp, length);
  // Tries names built from the process id and an attempt number from 0 to 999. Only
  // ERROR_ALREADY_EXISTS moves on to the next number; any other failure, or all 1000 names taken,
  // throws.
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    std::wstring candidate = base + L"ssi-flash-stub-" + std::to_wstring(::GetCurrentProcessId()) +
                             L"-" + std::to_wstring(attempt);
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      // The stored path ends in a backslash, as RemoveTree in the destructor needs.
      path_ = candidate + L"\\";
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("no scratch folder");
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) {
  wchar_t buffer[1024];
  // The call returns the length without the terminator when the value fits, the needed size when
  // 1024 is too small, and 0 when the variable is unset or empty. Only a value that fits and is
  // not empty is kept; in every other case old_ stays empty and the destructor unsets the
  // variable.
  DWORD length = ::GetEnvironmentVariableW(name, buffer, 1024);
  if (length > 0 && length < 1024) old_ = std::wstring(buffer, length);
  ::SetEnvironmentVariableW(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  ::SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr);
}

std::vector<std::string> ReadLogLines(const std::wstring& path) {
  std::vector<std::string> lines;
  // The shared read, write and delete flags let the log be read while a writer still holds it
  // open. A missing file gives no lines.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lines;
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  ::CloseHandle(file);
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    // Drop the third field, the process id.
    std::size_t first = line.find(' ');
    std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    std::size_t third = second == std::string::npos ? second : line.find(' ', second + 1);
    if (third != std::string::npos) line.erase(second, third - second);
    lines.push_back(line);
  }
  return lines;
}

// path_ is initialised before variable_, matching declaration order. variable_ points
// SSI_FLASH_STUB_LOG at this path until the CallLog is destroyed.
CallLog::CallLog(const std::wstring& path)
    : path_(path), variable_(L"SSI_FLASH_STUB_LOG", path.c_str()) {}

std::vector<std::string> CallLog::Lines() const { return ReadLogLines(path_); }

std::vector<std::string> CallLog::LinesStartingWith(const std::string& prefix) const {
  std::vector<std::string> matching;
  for (const std::string& line : Lines()) {
    if (line.compare(0, prefix.size(), prefix) == 0) matching.push_back(line);
  }
  return matching;
}

void CallLog::Clear() const { ::DeleteFileW(path_.c_str()); }

std::string MovieBody(int field_width, const std::string& first_tag) {
  // The rectangle is a 5-bit width field followed by four fields of field_width bits, rounded up
  // to whole bytes. Width 15 gives (5 + 60 + 7) / 8 = 9 bytes, and width 0 gives 1 byte.
  std::size_t rectangle = (5 + 4 * static_cast<std::size_t>(field_width) + 7) / 8;
  std::string body(rectangle, '\0');
  // The width fills the top five bits of the first byte, and every coordinate stays zero. Widths
  // above 31 do not fit those five bits.
  body[0] = static_cast<char>(field_width << 3);
  body += std::string("\x00\x0C\x01\x00", 4);  // frame rate 12, one frame
  body += first_tag;
  body += std::string("\x00\x00", 2);  // End tag
  return body;
}

std::string BackgroundTag(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Code 9 (SetBackgroundColor), body length 3.
  const unsigned code_and_length = (9u << 6) | 3u;
  // (9 << 6) | 3 is 579, which is written low byte first as 0x43 and then 0x02.
  return std::string{static_cast<char>(code_and_length & 0xFF),
                     static_cast<char>(code_and_length >> 8), static_cast<char>(red),
                     static_cast<char>(green), static_cast<char>(blue)};
}

std::string UncompressedMovie(int version, const std::string& body) {
  return MovieHeader("FWS", version, body.size()) + body;
}

std::string CompressedMovie(int version, const std::string& body) {
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string compressed(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(compressed.data()), &size,
               reinterpret_cast<const Bytef*>(body.data()),
               static_cast<uLong>(body.size())) != Z_OK)
    throw std::runtime_error("compress failed");
  compressed.resize(size);
  // The header still carries the uncompressed length taken from body.size(), not the compressed
  // size.
  return MovieHeader("CWS", version, body.size()) + compressed;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a movie file");
  DWORD written = 0;
  BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  if (!ok || written != bytes.size()) throw std::runtime_error("cannot write a movie file");
}

}  // namespace flashtest
