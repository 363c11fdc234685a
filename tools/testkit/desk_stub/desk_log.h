// The log of the test-kit Display Properties: where it goes and how a record is appended. The
// location and the line format are described at the top of desk_applet.cpp.
#pragma once

#include <windows.h>

#include <string>

namespace ssi::deskstub {

// The variable naming the log file, and the file's name in %TEMP% when the variable is unset.
inline constexpr const wchar_t* kLogVariable = L"SSI_DESK_STUB_LOG";
inline constexpr const wchar_t* kDefaultLogName = L"ssi_desk_stub.log";

// The log file in effect now, as a Windows path.
std::wstring LogPath();

// Text as a log field: UTF-8 in double quotes, with '%', '"' and bytes below 0x20 as %HH; a null
// text is "-".
std::string QuotedField(const wchar_t* text);

// Appends one line (the newline is added). A log that cannot be written loses the line and
// nothing else: the dialog behaves the same with or without a log.
void AppendLogLine(const std::string& line);

}  // namespace ssi::deskstub
