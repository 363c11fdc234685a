// flashax: the stub Flash set-up program of the test kit. Given /Q it writes a stub control,
// carried inside this program as a resource, to <system folder>\Macromed\Flash\Flash.ocx
// (making the folders) and registers it by calling its DllRegisterServer. Without /Q it does
// nothing. A test shapes what it does through the environment, which a Wine process inherits
// from the Unix one and a child process from its parent:
//
//   SSI_FLASHAX_DELAY_MS  wait this many milliseconds first (at most 600000); a slow set-up
//   SSI_FLASHAX_VARIANT   the control to install: 6.0.47.0 (unset or empty), 6.0.46.0, 5.0.30.0
//                         or failing (a control whose creation always fails)
//   SSI_FLASHAX_FAIL      1: after the delay, install nothing and exit with status 1
//   SSI_FLASH_STUB_LOG    the log it appends to, shared with the stub control (call_log.h)
//
// Exit status: 0 installed and registered; 1 failure chosen by SSI_FLASHAX_FAIL; 2 no /Q, nothing
// done; 3 the control could not be written or registered; 4 unknown SSI_FLASHAX_VARIANT.
//
// Log events, each as "flashax <variant> <pid> <event> <arguments>":
//   Start "<command line>"     Delay <ms>     Fail
//   Install "<path>"           InstallFailed "<path>" <Windows error>
//   Register <hresult>         Exit <status>
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "call_log.h"

namespace {

using ssi::flashstub::LogLine;

constexpr DWORD kMaxDelayMs = 600000;

enum ExitStatus : int {
  kInstalled = 0,
  kChosenFailure = 1,
  kNotQuiet = 2,
  kInstallFailed = 3,
  kUnknownVariant = 4,
};

std::wstring Environment(const wchar_t* name) {
  wchar_t buffer[256];
  DWORD length = ::GetEnvironmentVariableW(name, buffer, 256);
  return (length == 0 || length >= 256) ? std::wstring() : std::wstring(buffer, length);
}

// The controls carried as RCDATA resources, named as the build's generated resource script
// names them.
struct Variant {
  const wchar_t* name;
  const char* log_name;
  const wchar_t* resource;
};

constexpr Variant kVariants[] = {
    {L"6.0.47.0", "6.0.47.0", L"FLASH_STUB_6_0_47_0"},
    {L"6.0.46.0", "6.0.46.0", L"FLASH_STUB_6_0_46_0"},
    {L"5.0.30.0", "5.0.30.0", L"FLASH_STUB_5_0_30_0"},
    {L"failing", "failing", L"FLASH_STUB_FAILING"},
};

class SetUp {
 public:
  explicit SetUp(const Variant& variant) : variant_(variant) {}

  LogLine Log(const char* event) const { return LogLine("flashax", variant_.log_name, event); }

  int Finish(int status) const {
    Log("Exit").Int(status).Write();
    return status;
  }

  int Install() const {
    std::wstring folder = SystemFolder() + L"Macromed";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\Flash";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring target = folder + L"\\Flash.ocx";
    DWORD error = WriteControl(target);
    if (error != ERROR_SUCCESS) {
      Log("InstallFailed").Text(target).Int(error).Write();
      return Finish(kInstallFailed);
    }
    Log("Install").Text(target).Write();
    HRESULT registered = Register(target);
    Log("Register").Hex(static_cast<ULONG>(registered)).Write();
    return Finish(SUCCEEDED(registered) ? kInstalled : kInstallFailed);
  }

 private:
  static std::wstring SystemFolder() {
    wchar_t buffer[MAX_PATH + 1];
    UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    std::wstring folder = (length > 0 && length <= MAX_PATH) ? std::wstring(buffer, length) : L"";
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
  }

  DWORD WriteControl(const std::wstring& target) const {
    HRSRC found = ::FindResourceW(nullptr, variant_.resource, RT_RCDATA);
    HGLOBAL loaded = found != nullptr ? ::LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    DWORD size = found != nullptr ? ::SizeofResource(nullptr, found) : 0;
    if (bytes == nullptr || size == 0) return ERROR_RESOURCE_DATA_NOT_FOUND;
    HANDLE file = ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
    DWORD written = 0;
    DWORD error = ERROR_SUCCESS;
    if (!::WriteFile(file, bytes, size, &written, nullptr)) {
      error = ::GetLastError();
    } else if (written != size) {
      error = ERROR_WRITE_FAULT;
    }
    if (!::CloseHandle(file) && error == ERROR_SUCCESS) error = ::GetLastError();
    // A partial control is worse than none.
    if (error != ERROR_SUCCESS) ::DeleteFileW(target.c_str());
    return error;
  }

  // As regsvr32 does: load the control and let it register itself.
  static HRESULT Register(const std::wstring& target) {
    HMODULE control = ::LoadLibraryExW(target.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (control == nullptr) return HRESULT_FROM_WIN32(::GetLastError());
    using RegisterServer = HRESULT(STDAPICALLTYPE*)();
    FARPROC entry = ::GetProcAddress(control, "DllRegisterServer");
    HRESULT result = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    if (entry != nullptr) {
      // Through void (*)(), which converts to and from any function pointer without a warning.
      auto call = reinterpret_cast<RegisterServer>(reinterpret_cast<void (*)()>(entry));
      result = call();
    }
    ::FreeLibrary(control);
    return result;
  }

  const Variant& variant_;
};

bool QuietSwitchGiven() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) return false;
  bool quiet = false;
  for (int i = 1; i < count; ++i) {
    if (::lstrcmpiW(arguments[i], L"/Q") == 0) quiet = true;
  }
  ::LocalFree(arguments);
  return quiet;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::wstring wanted = Environment(L"SSI_FLASHAX_VARIANT");
  const Variant* variant = &kVariants[0];
  bool known = wanted.empty();
  for (const Variant& candidate : kVariants) {
    if (wanted == candidate.name) {
      variant = &candidate;
      known = true;
    }
  }
  SetUp setup(*variant);
  setup.Log("Start").Text(::GetCommandLineW()).Write();
  if (!QuietSwitchGiven()) return setup.Finish(kNotQuiet);
  if (!known) return setup.Finish(kUnknownVariant);

  std::wstring delay_text = Environment(L"SSI_FLASHAX_DELAY_MS");
  if (!delay_text.empty()) {
    unsigned long delay = std::wcstoul(delay_text.c_str(), nullptr, 10);
    if (delay > kMaxDelayMs) delay = kMaxDelayMs;
    setup.Log("Delay").Int(static_cast<long long>(delay)).Write();
    ::Sleep(static_cast<DWORD>(delay));
  }
  if (Environment(L"SSI_FLASHAX_FAIL") == L"1") {
    setup.Log("Fail").Write();
    return setup.Finish(kChosenFailure);
  }
  return setup.Install();
}
