// Putting the test kit's desk.cpl where "rundll32.exe shell32.dll,Control_RunDLL desk.cpl" finds
// it, and taking it away again, touching nothing else.
//
// rundll32.exe lives in the system folder, which is also the first folder its LoadLibrary
// searches, so the stub goes there as desk.cpl. A 32-bit rundll32 on 64-bit Windows (or a 64-bit
// Wine prefix) sees syswow64 as its system folder; SystemFolder() gives the folder of this
// program's own kind, so a set-up built with the stub installs it for the matching rundll32.
//
// What may already be in the slot:
//   nothing              the stub is copied there; removing it empties the slot again
//   the kit's own stub   (left by an interrupted run) replaced; removed as usual
//   Wine's own desk.cpl  (a "Wine builtin DLL" file, which newer Wine versions place there) moved
//                        aside to desk.cpl.ssi-desk-stub-saved and moved back, unchanged, when the
//                        stub is removed. Wine prefers its built-in library to a file in the
//                        system folder, so runs must then set WINEDLLOVERRIDES=desk.cpl=n.
//   anything else        left alone: installing refuses, removing leaves it
#pragma once

#include <string>

namespace ssi::deskstub {

inline constexpr const wchar_t* kInstalledName = L"desk.cpl";
inline constexpr const wchar_t* kSavedName = L"desk.cpl.ssi-desk-stub-saved";

enum class Occupant { kNone, kStub, kWineBuiltin, kOther };

// What the file is: missing, a build of this stub (by the mark in its resources), a library of
// Wine's own, or anything else.
Occupant Inspect(const std::wstring& file);

struct Outcome {
  bool ok = false;
  std::wstring message;  // what was done, or why not
};

// Installs the stub file `stub` into `folder` (ending in a backslash) as desk.cpl.
Outcome Install(const std::wstring& stub, const std::wstring& folder);
// Removes the stub from `folder` and puts back what Install moved aside.
Outcome Uninstall(const std::wstring& folder);

// The folder from which rundll32.exe of this program's kind loads desk.cpl, ending in a
// backslash.
std::wstring SystemFolder();

}  // namespace ssi::deskstub
