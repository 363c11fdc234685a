// Appending lines to the call log; see call_log.h for where it goes and its format.
#include "call_log.h"

#include <cstdio>
#include <cstring>

namespace ssi::flashstub {

namespace {

// Read anew by LogPath on every Write, so a test can redirect the log between lines.
constexpr const wchar_t* kLogVariable = L"SSI_FLASH_STUB_LOG";
// Lines from several processes are serialised by this mutex as well as by the append mode.
constexpr const wchar_t* kLogMutex = L"ssi_flash_stub_log_mutex";

std::wstring EnvironmentValue(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD length = ::GetEnvironmentVariableW(name, buffer, 1024);
  // A value too long for the 1024-character buffer makes the call return the size it needs, which
  // is 1024 or more, so it counts as unset.
  if (length == 0 || length >= 1024) return {};
  return std::wstring(buffer, length);
}

// Wine maps Unix paths to DOS ones through an export of its kernel32; on Windows there is none.
std::wstring FromUnixPath(const std::wstring& unix_path) {
  using DosName = WCHAR*(CDECL*)(const char*);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  FARPROC entry = kernel ? ::GetProcAddress(kernel, "wine_get_dos_file_name") : nullptr;
  if (entry == nullptr) return unix_path;
  DosName convert;
  static_assert(sizeof(convert) == sizeof(entry));
  std::memcpy(&convert, &entry, sizeof(convert));
  WCHAR* dos = convert(ToUtf8(unix_path.c_str()).c_str());
  if (dos == nullptr) return unix_path;
  std::wstring result(dos);
  ::HeapFree(::GetProcessHeap(), 0, dos);
  return result;
}

}  // namespace

std::string ToUtf8(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string result(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.resize(static_cast<size_t>(size - 1));
  return result;
}

std::wstring LogPath() {
  std::wstring value = EnvironmentValue(kLogVariable);
  // A leading '/' marks a Unix path for Wine to translate; any other value is used as written.
  if (!value.empty()) return value[0] == L'/' ? FromUnixPath(value) : value;
  wchar_t temp[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  std::wstring folder = (length > 0 && length <= MAX_PATH) ? std::wstring(temp, length) : L".\\";
  // The name is joined to the folder without adding a separator, so it relies on the folder ending
  // in a backslash, as the ".\\" fallback does.
  return folder + L"ssi_flash_stub.log";
}

LogLine::LogLine(const char* component, const char* variant, const char* event) {
  line_ = component;
  Word(variant);
  Int(static_cast<long long>(::GetCurrentProcessId()));
  Word(event);
}

// Each field after the component is preceded by exactly one space, so a line never starts or ends
// with a space.
void LogLine::Separate() { line_ += ' '; }

LogLine& LogLine::Word(const char* token) {
  Separate();
  line_ += token;
  return *this;
}

LogLine& LogLine::Int(long long value) {
  Separate();
  line_ += std::to_string(value);
  return *this;
}

// For example, E_FAIL is written as "0x80004005". The 24-byte buffer holds "0x", up to 16 hex
// digits and the null.
LogLine& LogLine::Hex(unsigned long long value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%llx", value);
  return Word(buffer);
}

// A null text and an empty text both come out as "". A newline inside the text becomes %0A, so a
// record always stays on one line.
LogLine& LogLine::Text(const wchar_t* text) {
  Separate();
  line_ += '"';
  for (unsigned char byte : ToUtf8(text)) {
    if (byte < 0x20 || byte == '%' || byte == '"') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      line_ += escaped;
    } else {
      line_ += static_cast<char>(byte);
    }
  }
  line_ += '"';
  return *this;
}

// For example, {0,0,640,480} becomes "0,0,640,480", while a null rectangle is a bare "-".
LogLine& LogLine::Rect(const RECT* rect) {
  if (rect == nullptr) return Word("-");
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%ld,%ld,%ld,%ld", static_cast<long>(rect->left),
                static_cast<long>(rect->top), static_cast<long>(rect->right),
                static_cast<long>(rect->bottom));
  return Word(buffer);
}

// line_ is not cleared, so calling Write twice appends the same record twice.
void LogLine::Write() {
  std::string record = line_ + '\n';
  std::wstring path = LogPath();
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kLogMutex);
  // The wait gives up after 5 seconds, and the line is then written without serialisation.
  DWORD wait = mutex != nullptr ? ::WaitForSingleObject(mutex, 5000) : WAIT_FAILED;
  bool owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ::WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    ::CloseHandle(file);
  }
  // The mutex is released only when this call owns it, including the abandoned case; the handle is
  // closed whenever one was obtained.
  if (owned) ::ReleaseMutex(mutex);
  if (mutex != nullptr) ::CloseHandle(mutex);
}

}  // namespace ssi::flashstub
