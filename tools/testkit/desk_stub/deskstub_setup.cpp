// deskstub_setup: installs the test kit's Display Properties into the Wine prefix (or Windows) it
// runs in, and removes it again; for test harnesses only. The stub is desk_stub.cpl beside this
// program; it goes into the system folder of this program's kind as desk.cpl (desk_install.h has
// the rules, desk_applet.cpp the stub's behaviour and log).
//
//   deskstub_setup install     exit 0 installed; 2 refused or failed
//   deskstub_setup uninstall   exit 0 removed, or nothing of the kit's was there; 2 failed
//   anything else              exit 1, usage
// One line on standard output says what was done; on failure, on standard error why not.
#include <windows.h>

#include <string>

#include "desk_install.h"

namespace {

void Print(DWORD stream, const std::wstring& text) {
  std::wstring line = text + L"\n";
  int size = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return;
  std::string bytes(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, bytes.data(), size, nullptr, nullptr);
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(stream), bytes.data(), static_cast<DWORD>(size - 1), &written,
              nullptr);
}

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH + 1];
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return {};
  std::wstring program(path, length);
  return program.substr(0, program.find_last_of(L'\\') + 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring action = argc == 2 ? argv[1] : L"";
  if (action != L"install" && action != L"uninstall") {
    Print(STD_ERROR_HANDLE, L"usage: deskstub_setup install|uninstall");
    return 1;
  }
  std::wstring folder = ssi::deskstub::SystemFolder();
  if (folder.empty()) {
    Print(STD_ERROR_HANDLE, L"deskstub_setup: cannot find the system folder");
    return 2;
  }
  ssi::deskstub::Outcome outcome =
      action == L"install" ? ssi::deskstub::Install(ProgramFolder() + L"desk_stub.cpl", folder)
                           : ssi::deskstub::Uninstall(folder);
  Print(outcome.ok ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE,
        (outcome.ok ? L"deskstub_setup: " : L"deskstub_setup: failed: ") + outcome.message);
  return outcome.ok ? 0 : 2;
}
