// The demo package's whole life under Wine: built by demo/build-package, installed through its
// window (licence, Install, the completion question), the screen saver started as Windows starts
// it, then uninstalled by its own /u. Afterwards the prefix, files and registry, is as it was but
// for the two files the installer leaves by design.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_fixture.h"

namespace e2e {
namespace {

const std::string kName = "デモ スクリーンセーバー";
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr int kInstall = 1009;

// Changes a run makes in the prefix that are none of the package's doing, each with its reason.
struct Churn {
  std::regex entry;
  const char* reason;
};
const std::vector<Churn>& Churns() {
  static const std::vector<Churn> churns = {
      {std::regex(R"(^reg:\[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video\\)"),
       "Wine records a display adapter for every X display its server meets"},
      {std::regex(R"(^file:users/[^/]+/Temp/ssi_flash_stub\.log\t)"),
       "the test kit's stub Flash control logs its calls there"},
      {std::regex(
           R"(^reg:\[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\]$)"),
       "the installer opens the user's uninstall list (making it when missing) to clear a twin of "
       "its entry there; the list itself stays, as it does on Windows, where it always exists"},
  };
  return churns;
}

// UTF-16LE text (a registry export) as UTF-8.
std::string Utf8FromUtf16(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t unit = static_cast<unsigned char>(bytes[i]) |
                    static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const uint32_t low = static_cast<unsigned char>(bytes[i + 2]) |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 3])) << 8;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (unit == 0xFEFF) continue;
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x800) {
      out += static_cast<char>(0xC0 | unit >> 6);
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit < 0x10000) {
      out += static_cast<char>(0xE0 | unit >> 12);
      out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | unit >> 18);
      out += static_cast<char>(0x80 | (unit >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

class DemoPackage : public Installer {
 protected:
  void SetUp() override {
    Installer::SetUp();
    systemIni_ = session_->windowsFolder() / "system.ini";
    savedIni_ = fs::exists(systemIni_) ? ReadFile(systemIni_) : std::string();
    module_ = Leaves(session_->windowsFolder() / (kName + ".scr"));
    dataFolder_ = Leaves(session_->windowsFolder() / (kName + " dir"));
  }
  // What a run that failed half-way left.
  void TearDown() override {
    session_->RegDelete("HKLM", Cp932(kUninstallKey + kName));
    WriteFile(systemIni_, savedIni_);
    Installer::TearDown();
  }

  // Every file under drive C: (small ones by content, so that a file rewritten with the same
  // text counts as unchanged; large ones by size and time) and every key and value of both
  // registry roots, one entry each.
  std::set<std::string> Snapshot() const {
    std::set<std::string> entries;
    const fs::path driveC = session_->windowsFolder().parent_path();
    for (auto it = fs::recursive_directory_iterator(driveC); it != fs::end(it); ++it) {
      // The user's folders are links into the home folder, which is not the prefix's.
      if (it->is_symlink() || !it->is_regular_file()) continue;
      const uintmax_t size = it->file_size();
      std::string state = std::to_string(size) + "\t";
      state += size <= 65536 ? std::to_string(std::hash<std::string>{}(ReadFile(it->path())))
                             : std::to_string(it->last_write_time().time_since_epoch().count());
      entries.insert("file:" + fs::relative(it->path(), driveC).generic_string() + "\t" + state);
    }
    for (const char* root : {"HKLM", "HKCU"}) {
      const fs::path file = session_->scratch() / (std::string(root) + ".reg");
      fs::remove(file);
      EXPECT_EQ(session_->Run("reg export " + std::string(root) + " '" +
                              WineSession::WindowsPath(file) + "' /y"),
                0);
      std::istringstream lines(Utf8FromUtf16(fs::exists(file) ? ReadFile(file) : ""));
      std::string key;
      for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A long value goes on over lines that end in a backslash.
        while (!line.empty() && line.back() == '\\' && line.front() != '[') {
          std::string more;
          if (!std::getline(lines, more)) break;
          if (!more.empty() && more.back() == '\r') more.pop_back();
          line.pop_back();
          line += more.substr(more.find_first_not_of(' ') == std::string::npos
                                  ? more.size()
                                  : more.find_first_not_of(' '));
        }
        if (line.empty()) continue;
        if (line.front() == '[') {
          key = line;
          entries.insert("reg:" + key);
        } else if (!key.empty()) {
          entries.insert("reg:" + key + "\t" + line);
        }
      }
    }
    return entries;
  }

  static std::vector<std::string> Difference(const std::set<std::string>& a,
                                             const std::set<std::string>& b) {
    std::vector<std::string> only;
    for (const std::string& entry : a) {
      if (b.count(entry) != 0) continue;
      bool churn = false;
      for (const Churn& c : Churns()) churn = churn || std::regex_search(entry, c.entry);
      if (!churn) only.push_back(entry);
    }
    return only;
  }

  static std::string Listed(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) text += "  " + entry + "\n";
    return text;
  }

  fs::path module_;
  fs::path dataFolder_;
  fs::path systemIni_;
  std::string savedIni_;
};

TEST_F(DemoPackage, InstallRunAndUninstallLeaveOnlyTheLibraryAndTheFlashSetUp) {
  const fs::path dir = session_->scratch() / "demo";
  fs::remove_all(dir);
  const std::string build = "'" + std::string(SSINST_SOURCE_DIR) + "/demo/build-package' '" +
                            SSPACK_PATH + "' '" + session_->windowsBin().string() + "' '" +
                            dir.string() + "'";
  ASSERT_EQ(std::system(build.c_str()), 0) << build;
  const std::set<std::string> before = Snapshot();

  // Install through the window; No to the completion question (Yes opens the Display Properties).
  DriverReport install = session_->DriveScript(dir / "demo-installer.exe",
                                               {"wait-window", "sleep 300", "click 1009"}, {1});
  ASSERT_TRUE(install.exited) << install.raw;
  EXPECT_EQ(install.exitCode, 0) << install.raw;
  ASSERT_EQ(install.boxes.size(), 1u) << install.raw;
  EXPECT_EQ(install.boxes[0].caption, Cp932("インストールされました"));
  ASSERT_TRUE(fs::exists(module_));
  for (const char* item : {"saver.dat", "海.swf", "空.swf", "森.swf", "メモ.txt", "星.txt",
                           "月.txt", "licence.txt", "readme.txt"}) {
    EXPECT_TRUE(fs::exists(dataFolder_ / item)) << item;
  }
  const std::string saver = session_->IniGet("system.ini", "boot", "SCRNSAVE.EXE");
  ASSERT_FALSE(saver.empty());
  EXPECT_EQ(session_->RegGet("HKLM", Cp932(kUninstallKey + kName), "UninstallString"),
            Cp932("C:\\windows\\" + kName + ".scr /u"));

  // As Windows starts it, by the short path system.ini holds; a moment on screen, then closed.
  DriverReport shown =
      session_->DriveCommand("'" + saver + "' /s", {"wait-window", "sleep 1000", "close"});
  EXPECT_TRUE(shown.exited && shown.exitCode == 0) << shown.raw;
  EXPECT_EQ(shown.mainWindows.size(), 1u) << shown.raw;

  // A removal helper's folder that an interrupted earlier run left is not this run's to wait for.
  auto helperFolders = [this] {
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(session_->temp())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("ssdsaver-")) folders.insert(name);
    }
    return folders;
  };
  const std::set<std::string> staleHelpers = helperFolders();

  // Yes to the question, OK to the report; the module goes once its process has ended.
  DriverReport removed = session_->DriveCommand("'" + saver + "' /u", {}, {0, 0});
  EXPECT_TRUE(removed.exited && removed.exitCode == 0) << removed.raw;
  ASSERT_EQ(removed.boxes.size(), 2u) << removed.raw;
  EXPECT_EQ(removed.boxes[0].pressed, 0) << removed.raw;
  auto helperAtWork = [&] {
    for (const std::string& folder : helperFolders()) {
      if (!staleHelpers.contains(folder)) return true;
    }
    return fs::exists(module_);
  };
  for (int i = 0; i < 300 && helperAtWork(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_FALSE(helperAtWork()) << "the module or its removal helper's folder is still there";

  const std::set<std::string> after = Snapshot();
  std::vector<std::string> added = Difference(after, before);
  for (const char* kept : {"file:windows/impborl.dll\t", "file:windows/flashax.exe\t"}) {
    auto it = std::find_if(added.begin(), added.end(),
                           [&](const std::string& entry) { return entry.starts_with(kept); });
    EXPECT_NE(it, added.end()) << kept << " is left by design";
    if (it != added.end()) added.erase(it);
  }
  EXPECT_TRUE(added.empty()) << "left behind:\n" << Listed(added);
  const std::vector<std::string> lost = Difference(before, after);
  EXPECT_TRUE(lost.empty()) << "changed or gone:\n" << Listed(lost);
}

}  // namespace
}  // namespace e2e
