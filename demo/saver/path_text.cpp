// Comparing and taking apart wide path texts.
#include "path_text.h"

#include <windows.h>

namespace ssi::demosaver {

// CharUpperBuffW converts in place under the system's case rules; empty text is returned without a
// call.
std::wstring UpperCase(std::wstring_view text) {
  std::wstring upper(text);
  if (!upper.empty()) ::CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  // Texts of different length are unequal without converting either.
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
  return text.size() >= suffix.size() &&
         EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Only spaces and tabs are trimmed; all-blank text gives an empty view.
std::wstring_view Trim(std::wstring_view text) {
  constexpr std::wstring_view kBlanks = L" \t";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::wstring_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The separator is kept: L"C:\\a\\b.scr" gives L"C:\\a\\"; a path without a backslash gives empty
// text.
std::wstring FolderOf(std::wstring_view path) {
  size_t separator = path.find_last_of(L'\\');
  return separator == std::wstring_view::npos ? std::wstring()
                                              : std::wstring(path.substr(0, separator + 1));
}

// A trailing backslash gives an empty name; without a backslash the whole text is the name.
std::wstring FileNameOf(std::wstring_view path) {
  size_t separator = path.find_last_of(L'\\');
  return std::wstring(separator == std::wstring_view::npos ? path : path.substr(separator + 1));
}

std::wstring WithTrailingBackslash(std::wstring_view folder) {
  std::wstring result(folder);
  // Empty text stays empty, so a missing folder does not turn into L"\\".
  if (!result.empty() && result.back() != L'\\') result += L'\\';
  return result;
}

}  // namespace ssi::demosaver
