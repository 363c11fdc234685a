// Comparing and taking apart wide path texts. Paths on Windows compare without regard to case;
// the comparison folds letters with the system's own case table, so full-width and accented
// letters fold as Windows folds them and Japanese characters stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace ssi::demosaver {

std::wstring UpperCase(std::wstring_view text);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix);
bool EndsWithNoCase(std::wstring_view text, std::wstring_view suffix);

// The text without blanks and tabs at either end.
std::wstring_view Trim(std::wstring_view text);

// The folder part with its trailing backslash ("C:\WINDOWS\"), empty for a bare name.
std::wstring FolderOf(std::wstring_view path);
// The part after the last backslash.
std::wstring FileNameOf(std::wstring_view path);
// Appends a backslash unless the text is empty or already ends with one.
std::wstring WithTrailingBackslash(std::wstring_view folder);

}  // namespace ssi::demosaver
