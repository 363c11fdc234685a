// Appending records to the test-kit Display Properties' log.
#include "desk_log.h"

#include <cstdio>
#include <cstring>

namespace ssi::deskstub {

namespace {

// Serialises lines of several processes, on top of the append mode.
constexpr const wchar_t* kLogMutex = L"ssi_desk_stub_log_mutex";

// Asks first for the size, which with a length of -1 counts the terminating null. So a size of 1
// or less means nothing to convert, or a failed call. For L"ab" the size is 3: the buffer gets
// "ab" plus the null, and the resize drops the null, leaving 2 bytes.
std::string Utf8(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string result(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  result.resize(static_cast<size_t>(size - 1));
  return result;
}

// When the value fits, the call returns its length without the null. When it is too long, it
// returns the size it would need, which is at least 1024. An over-long value is therefore treated
// like an unset or empty one.
std::wstring EnvironmentValue(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD length = ::GetEnvironmentVariableW(name, buffer, 1024);
  if (length == 0 || length >= 1024) return {};
  return std::wstring(buffer, length);
}

// A test script may give a Unix path: Wine names its DOS form through an export of its kernel32
// (Windows has none, and there the value is taken as it is).
std::wstring FromUnixPath(const std::wstring& unix_path) {
  using DosName = WCHAR*(CDECL*)(const char*);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  FARPROC entry = kernel != nullptr ? ::GetProcAddress(kernel, "wine_get_dos_file_name") : nullptr;
  if (entry == nullptr) return unix_path;
  DosName convert;
  static_assert(sizeof(convert) == sizeof(entry));
  // The looked-up address is copied bit for bit into the typed function pointer, which the
  // static_assert requires to be the same size.
  std::memcpy(&convert, &entry, sizeof(convert));
  WCHAR* dos = convert(Utf8(unix_path.c_str()).c_str());
  if (dos == nullptr) return unix_path;
  std::wstring result(dos);
  ::HeapFree(::GetProcessHeap(), 0, dos);
  return result;
}

}  // namespace

std::wstring LogPath() {
  std::wstring value = EnvironmentValue(kLogVariable);
  // Only a leading '/' selects conversion: "/tmp/d.log" goes through FromUnixPath, while
  // "C:\d.log" is returned unchanged.
  if (!value.empty()) return value[0] == L'/' ? FromUnixPath(value) : value;
  wchar_t temp[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
  // A length of 0 or above MAX_PATH means failure or too small a buffer; the log then goes to the
  // current folder.
  std::wstring folder = (length > 0 && length <= MAX_PATH) ? std::wstring(temp, length) : L".\\";
  if (folder.back() != L'\\') folder += L'\\';
  return folder + kDefaultLogName;
}

// A null text gives a bare "-" without quotes, while an empty text gives "". Bytes of 0x80 and
// above, from multibyte characters, are copied unescaped.
std::string QuotedField(const wchar_t* text) {
  if (text == nullptr) return "-";
  std::string field = "\"";
  for (unsigned char byte : Utf8(text)) {
    if (byte < 0x20 || byte == '%' || byte == '"') {
      char escaped[4];
      // For a '"', this gives "%22": the percent sign, two hex digits and the null fill all 4
      // bytes.
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      field += escaped;
    } else {
      field += static_cast<char>(byte);
    }
  }
  return field + '"';
}

void AppendLogLine(const std::string& line) {
  std::string record = line + '\n';
  std::wstring path = LogPath();
  // The named mutex is opened if another process made it, created otherwise.
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kLogMutex);
  // The wait is at most 5 seconds. After a timeout, or with no mutex, the line is still written,
  // only without serialisation.
  DWORD wait = mutex != nullptr ? ::WaitForSingleObject(mutex, 5000) : WAIT_FAILED;
  // WAIT_ABANDONED still grants ownership after an earlier holder exited without releasing it.
  bool owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  // FILE_APPEND_DATA alone makes each write land at the current end of the file. OPEN_ALWAYS
  // creates a missing log, and the share flags let other writers and readers open it meanwhile.
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ::WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    ::CloseHandle(file);
  }
  // The mutex is released only if this call acquired it, but its handle is always closed.
  if (owned) ::ReleaseMutex(mutex);
  if (mutex != nullptr) ::CloseHandle(mutex);
}

}  // namespace ssi::deskstub
