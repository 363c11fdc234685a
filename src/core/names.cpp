/*
 * Decides whether a package name already reads as a screen saver's name, and builds the window
 * title and display name from it, adding the screen saver word only when the name lacks it.
 */
#include "core/names.h"

#include "res/strings.h"
#include "text/cp932.h"

namespace ssi {

namespace {
constexpr std::string_view kSaver = "saver";
}

bool NameHasSaverWord(const std::string& name) {
  // Walked by character, so that a trail byte never starts a match.
  const std::string lower = cp932::ToAsciiLower(name);
  for (size_t i = 0; i < lower.size();) {
    if (lower.compare(i, kSaver.size(), kSaver) == 0) return true;
    // Steps over a CP932 lead byte and its trail byte together, but steps by one when a lead byte
    // is the last byte.
    i += cp932::IsLeadByte(static_cast<unsigned char>(lower[i])) && i + 1 < lower.size() ? 2 : 1;
  }
  return name.find(res::Str(res::kScreenSaverWord)) != std::string::npos;
}

std::string MakeWindowTitle(const std::string& name) {
  const std::string& install = res::Str(res::kInstall);
  if (NameHasSaverWord(name)) return install + ": " + name;
  return install + res::Str(res::kScreenSaverWord) + ": " + name;
}

std::string MakeDisplayName(const std::string& name) {
  return NameHasSaverWord(name) ? name : name + res::Str(res::kScreenSaverWord);
}

}  // namespace ssi
