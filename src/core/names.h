// Names derived from the package name: whether it already reads as a screen saver's name, the
// window title and the display name of the uninstall entry.
#pragma once

#include <string>

namespace ssi {

// True when name contains "saver" (ASCII letters compared without case) or "スクリーンセーバー".
bool NameHasSaverWord(const std::string& name);
// "インストール" + ": " + name, with "スクリーンセーバー" before the colon when the name lacks it.
std::string MakeWindowTitle(const std::string& name);
// name, followed directly by "スクリーンセーバー" when it lacks the word.
std::string MakeDisplayName(const std::string& name);

}  // namespace ssi
