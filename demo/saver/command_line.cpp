// Reading a screen saver's command line.
#include "command_line.h"

#include "path_text.h"

namespace ssi::demosaver {

namespace {

// Only space and tab separate tokens; any other character, a line break included, stays inside a
// token.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Splits on runs of blanks with no regard to quotes, so L"  /p  1234 " gives {L"/p", L"1234"};
// empty or all-blank text gives no tokens.
std::vector<std::wstring_view> Tokens(std::wstring_view text) {
  std::vector<std::wstring_view> tokens;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    // At the end of the text after trailing blanks, start equals at, so no empty token is added.
    if (at > start) tokens.push_back(text.substr(start, at - start));
  }
  return tokens;
}

// A window handle as Windows writes it: decimal, or hexadecimal after "0x". 0 for anything else,
// including a value too large for a handle.
std::uintptr_t ParseWindow(std::wstring_view text) {
  unsigned base = 10;
  // The prefix is taken only when a digit could follow: L"0x" alone stays base 10 and then fails
  // on 'x', giving 0.
  if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return 0;
  std::uintptr_t value = 0;
  for (wchar_t c : text) {
    unsigned digit;
    if (c >= L'0' && c <= L'9') {
      digit = static_cast<unsigned>(c - L'0');
    } else if (base == 16 && c >= L'a' && c <= L'f') {
      digit = static_cast<unsigned>(c - L'a' + 10);
    } else if (base == 16 && c >= L'A' && c <= L'F') {
      digit = static_cast<unsigned>(c - L'A' + 10);
    } else {
      return 0;
    }
    if (digit >= base) return 0;
    // Rejects before multiplying: value * base + digit fits exactly when value <= (UINTPTR_MAX -
    // digit) / base. L"0x1F" passes both digits and gives 1 * 16 + 15 = 31.
    if (value > (UINTPTR_MAX - digit) / base) return 0;
    value = value * base + digit;
  }
  return value;
}

}  // namespace

// Leading blanks go first. A quoted name returns everything after the closing quote, blanks
// included; an unclosed quote leaves no arguments at all.
std::wstring_view SkipProgramName(std::wstring_view command_line,
                                  const std::vector<std::wstring>& module_paths) {
  std::wstring_view line = command_line;
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  if (!line.empty() && line.front() == L'"') {
    size_t close = line.find(L'"', 1);
    return close == std::wstring_view::npos ? std::wstring_view() : line.substr(close + 1);
  }
  // Paths are tried in the given order; the blank-or-end test keeps a path from matching a longer
  // name such as "a.scr" inside "a.scrx". The returned rest still starts with its blank, which
  // Tokens drops.
  for (const std::wstring& path : module_paths) {
    if (path.empty() || !StartsWithNoCase(line, path)) continue;
    if (line.size() == path.size() || IsBlank(line[path.size()])) return line.substr(path.size());
  }
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(end);
}

// Any command that is not recognised falls back to the default: settings with no window.
SaverCommand ParseSaverCommand(std::wstring_view arguments) {
  std::vector<std::wstring_view> tokens = Tokens(arguments);
  SaverCommand command;
  if (tokens.empty()) return command;
  std::wstring_view token = tokens[0];
  // L"/" alone, or a first token such as L"s" without a slash or dash, means settings.
  if (token.size() < 2 || (token[0] != L'/' && token[0] != L'-')) return command;
  // The internal switches are compared whole, without regard to case, and only in their slash
  // form.
  if (EqualNoCase(token, kRemoveModuleSwitch)) return {SaverMode::kRemoveModule, 0};
  if (EqualNoCase(token, kRemoveModuleAloneSwitch)) return {SaverMode::kRemoveModuleAlone, 0};

  // One letter, then the window after a colon, directly after the letter, or as the next token.
  wchar_t letter = token[1];
  // L"/p:1234" and L"/p1234" both leave L"1234"; L"/p 1234" and L"/p:" followed by L"1234" take it
  // from the next token.
  std::wstring_view rest = token.substr(2);
  if (!rest.empty() && rest.front() == L':') rest.remove_prefix(1);
  if (rest.empty() && tokens.size() > 1) rest = tokens[1];
  switch (letter) {
    case L's':
    case L'S':
      // /s and /u accept nothing attached: L"/s:1" means settings, while a separate token after
      // L"/s" is ignored.
      return token.size() == 2 ? SaverCommand{SaverMode::kFullScreen, 0} : command;
    case L'u':
    case L'U':
      return token.size() == 2 ? SaverCommand{SaverMode::kUninstall, 0} : command;
    case L'c':
    case L'C':
      return {SaverMode::kSettings, ParseWindow(rest)};
    case L'p':
    case L'P':
      return {SaverMode::kPreview, ParseWindow(rest)};
    case L'a':
    case L'A':
      return {SaverMode::kPasswordChange, ParseWindow(rest)};
    default:
      return command;
  }
}

}  // namespace ssi::demosaver
