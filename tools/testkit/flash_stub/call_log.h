// The call log of the stub control and the stub set-up program: one line appended per call or
// action, so a test can see what a host did to the control and in which order.
//
// Where: the file named by the environment variable SSI_FLASH_STUB_LOG, read at every line (a
// test may change it between calls). A value starting with "/" is a Unix path, translated by
// Wine to its DOS name (a Wine process inherits the variable from the Unix environment, so a
// script can set it to a Unix path); any other value is a Windows path. Unset or empty:
// %TEMP%\ssi_flash_stub.log. The file is created when missing and only ever appended to;
// several processes may write to it at once (lines are whole, in the order they were written).
//
// Format: UTF-8 text, one line per record ending in "\n", fields separated by one space:
//
//   <component> <variant> <process id> <event> [<argument>...]
//
//   component  "control" (the stub control, in whatever process loaded it) or "flashax"
//   variant    the control variant: "6.0.47.0", "6.0.46.0", "5.0.30.0" or "failing"; for
//              flashax the variant it installs
//   argument   a bare token (a decimal number, 0x-prefixed hex, a name, l,t,r,b for a rectangle,
//              "-" for none) or a string in double quotes, UTF-8, with '%', '"' and bytes below
//              0x20 written as %HH
//
// The events of each component are listed at the top of its main source file.
#pragma once

#include <windows.h>

#include <string>

namespace ssi::flashstub {

class LogLine {
 public:
  LogLine(const char* component, const char* variant, const char* event);

  LogLine& Word(const char* token);
  LogLine& Int(long long value);
  LogLine& Hex(unsigned long long value);
  LogLine& Text(const wchar_t* text);  // null is written as ""
  LogLine& Text(const std::wstring& text) { return Text(text.c_str()); }
  LogLine& Rect(const RECT* rect);  // l,t,r,b, or - for none

  // Appends the line to the log. A log that cannot be written loses the line and nothing else:
  // the stub must behave the same with or without a log.
  void Write();

 private:
  void Separate();

  std::string line_;
};

// The log file in effect now, as a Windows path.
std::wstring LogPath();

// UTF-16 to UTF-8.
std::string ToUtf8(const wchar_t* text);

}  // namespace ssi::flashstub
