// The demo screen saver's own logic, called in this process: its command line, the install it
// derives from its file name, recognising its own uninstall command and system.ini value, the
// settings record's item count, and removing its data folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>

#include "command_line.h"
#include "module_removal.h"
#include "path_text.h"
#include "saver_install.h"
#include "saver_test_support.h"
#include "tree_removal.h"

namespace {

using namespace ssi::demosaver;
using savertest::Exists;
using savertest::ScratchFolder;
using savertest::Utf8;
using savertest::WriteBytes;

TEST(SaverCommandLine, ReadsEverySwitchWindowsAndTheUninstallEntryUse) {
  struct Case {
    const wchar_t* arguments;
    SaverMode mode;
    std::uintptr_t window;
  };
  const Case cases[] = {
      {L"", SaverMode::kSettings, 0},
      {L"   ", SaverMode::kSettings, 0},
      {L" /s", SaverMode::kFullScreen, 0},
      {L"-S", SaverMode::kFullScreen, 0},
      {L"/c", SaverMode::kSettings, 0},
      {L"/c:1234", SaverMode::kSettings, 1234},
      {L"/C:0x1A2b", SaverMode::kSettings, 0x1A2B},
      {L"/p 5678", SaverMode::kPreview, 5678},
      {L"/p:5678", SaverMode::kPreview, 5678},
      {L"/P5678", SaverMode::kPreview, 5678},
      {L"/p", SaverMode::kPreview, 0},
      {L"/p window", SaverMode::kPreview, 0},
      {L"/p 12x", SaverMode::kPreview, 0},
      {L"/p 999999999999999999999999999", SaverMode::kPreview, 0},
      {L"/a 42", SaverMode::kPasswordChange, 42},
      {L"/u", SaverMode::kUninstall, 0},
      {L"/U", SaverMode::kUninstall, 0},
      // Nothing destructive on a switch that only looks like /u.
      {L"/uninstall", SaverMode::kSettings, 0},
      {L"u", SaverMode::kSettings, 0},
      {L"/x", SaverMode::kSettings, 0},
      {L"/remove-module", SaverMode::kRemoveModule, 0},
      {L"/REMOVE-MODULE-ALONE", SaverMode::kRemoveModuleAlone, 0},
  };
  for (const Case& c : cases) {
    // Failures are labelled with the argument string converted to UTF-8, so a failing case can be
    // told apart from the others in the table.
    SCOPED_TRACE(Utf8(c.arguments));
    SaverCommand command = ParseSaverCommand(c.arguments);
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.window, c.window);
  }
}

// SkipProgramName gets the module's long and short spellings. It drops an unquoted name that
// contains blanks only when that name matches one of them, ignoring case, as the lower-case
// "windows" case shows. Otherwise only the first blank-separated token goes.
TEST(SaverCommandLine, SkipsAnUnquotedProgramNameWithBlanks) {
  // The long name has a blank, so an unquoted command splits inside it; the 8.3 form has none.
  const std::vector<std::wstring> paths = {L"C:\\WINDOWS\\表示 セーバー.scr",
                                           L"C:\\WINDOWS\\E8A1~1.SCR"};
  struct Case {
    const wchar_t* line;
    const wchar_t* arguments;
  };
  // A quoted name ends at its closing quote. A line that opens a quote and never closes it yields
  // no arguments at all, rather than treating the rest as a name.
  const Case cases[] = {
      // The uninstall entry's command, with the folder spelled as %WINDIR% spells it.
      {L"C:\\windows\\表示 セーバー.scr /u", L" /u"},
      {L"C:\\WINDOWS\\表示 セーバー.scr", L""},
      {L"\"C:\\WINDOWS\\表示 セーバー.scr\" /s", L" /s"},
      {L"  C:\\WINDOWS\\E8A1~1.SCR /p 100", L" /p 100"},
      // Another program's name that merely starts like this one: only its first token goes.
      {L"C:\\WINDOWS\\表示 セーバー.scr2 /u", L" セーバー.scr2 /u"},
      {L"other.scr /c:5", L" /c:5"},
      {L"\"unclosed /u", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.line));
    EXPECT_EQ(std::wstring(SkipProgramName(c.line, paths)), c.arguments);
  }
  // What the arguments of a longer name lead to: nothing destructive.
  EXPECT_EQ(ParseSaverCommand(SkipProgramName(cases[4].line, paths)).mode, SaverMode::kSettings);
}

TEST(SaverInstallTest, DerivesEverythingFromTheModuleName) {
  struct Case {
    const wchar_t* module;
    const wchar_t* name;
    const wchar_t* data_folder;
    const wchar_t* key;
  };
  const Case cases[] = {
      // 表 is 0x955C in code page 932: its second byte is the backslash's.
      {L"C:\\WINDOWS\\表示 セーバー.scr", L"表示 セーバー", L"C:\\WINDOWS\\表示 セーバー dir\\",
       L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\表示 セーバー"},
      {L"C:\\WINDOWS\\Night.SCR", L"Night", L"C:\\WINDOWS\\Night dir\\",
       L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Night"},
      {L"C:\\WINDOWS\\Ver.2.scr", L"Ver.2", L"C:\\WINDOWS\\Ver.2 dir\\",
       L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ver.2"},
      {L"D:\\build\\demo_saver.exe", L"demo_saver", L"D:\\build\\demo_saver dir\\",
       L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\demo_saver"},
      // A package without a name: the installer's "ZPX dir", and no key at all, since the key
      // would be the list of every program's uninstall entry.
      {L"C:\\WINDOWS\\.scr", L"", L"C:\\WINDOWS\\ZPX dir\\", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.module));
    // module_path must come back exactly as given, with no case change or short-name conversion.
    SaverInstall install = DescribeInstall(c.module);
    EXPECT_EQ(install.module_path, c.module);
    EXPECT_EQ(install.package_name, c.name);
    EXPECT_EQ(install.data_folder, c.data_folder);
    EXPECT_EQ(install.uninstall_key, c.key);
  }
}

// scratch_ is declared before module_ because members are initialised in declaration order.
// module_ reads scratch_.path(), so swapping the two lines would read an unconstructed folder.
class SaverFilesTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_;
  std::wstring module_ = scratch_.path() + L"表示 セーバー.scr";

  void SetUp() override {
    WriteBytes(module_, "module");
    // A sibling module whose name extends this one's. A prefix comparison would wrongly take it
    // for the installed module.
    WriteBytes(scratch_.path() + L"表示 セーバー2.scr", "another module");
  }
};

// CommandNamesModule accepts the module named in any spelling (long, upper-case, quoted, short or
// through an environment variable) followed by nothing or by /u. It rejects neighbouring names,
// any other switch, an unclosed quote, and a bare switch with no name.
TEST_F(SaverFilesTest, RecognisesItsOwnCommandHoweverSpelled) {
  std::wstring short_path = ShortPath(module_);
  ::SetEnvironmentVariableW(L"DEMO_SAVER_TEST_FOLDER", scratch_.path().c_str());
  std::wstring upper = UpperCase(module_);
  struct Case {
    std::wstring command;
    bool names_module;
  };
  const Case cases[] = {
      {module_ + L" /u", true},
      {upper + L" /U", true},
      {module_, true},
      {L"\"" + module_ + L"\" /u", true},
      {L"  \"" + module_ + L"\"  ", true},
      {short_path, true},
      {short_path + L" /u", true},
      {L"%DEMO_SAVER_TEST_FOLDER%表示 セーバー.scr /u", true},
      {scratch_.path() + L"表示 セーバー2.scr /u", false},
      {scratch_.path() + L"表示 セーバー /u", false},
      {scratch_.path() + L"表示 セーバー.scr.bak", false},
      {module_ + L" /x", false},
      {L"\"" + module_ + L"\" /x", false},
      {L"\"" + module_, false},
      {L"", false},
      {L" /u", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.command));
    EXPECT_EQ(CommandNamesModule(c.command, module_), c.names_module);
  }
  ::SetEnvironmentVariableW(L"DEMO_SAVER_TEST_FOLDER", nullptr);
}

// The Windows folder is matched with or without its trailing backslash, in any case and by its
// short form. A subfolder of it and the empty string are not matched.
TEST_F(SaverFilesTest, TellsTheWindowsFolderFromOthers) {
  std::wstring windows = savertest::WindowsFolder();
  EXPECT_TRUE(IsWindowsFolder(windows));
  EXPECT_TRUE(IsWindowsFolder(UpperCase(windows)));
  // WindowsFolder ends in a backslash, as the "system32\\" concatenation below relies on, so
  // dropping the last character tests the bare form.
  EXPECT_TRUE(IsWindowsFolder(windows.substr(0, windows.size() - 1)));
  EXPECT_TRUE(IsWindowsFolder(ShortPath(windows)));
  EXPECT_FALSE(IsWindowsFolder(windows + L"system32\\"));
  EXPECT_FALSE(IsWindowsFolder(scratch_.path()));
  EXPECT_FALSE(IsWindowsFolder(L""));
}

// ReadItemCount looks for saver.dat inside the given folder. A missing file, a count above 109, a
// negative count and a file cut short all give nullopt.
TEST_F(SaverFilesTest, ReadsTheItemCountOfTheSettingsRecord) {
  std::wstring data = scratch_.path();
  std::wstring record = data + L"saver.dat";
  // Checked before any record is written, so this case needs no cleanup.
  EXPECT_EQ(ReadItemCount(data), std::nullopt) << "no saver.dat";
  struct Case {
    std::string bytes;
    std::optional<std::int32_t> count;
  };
  std::string truncated = savertest::SettingsRecord(3).substr(0, 600);
  const Case cases[] = {
      {savertest::SettingsRecord(0), 0},
      {savertest::SettingsRecord(3), 3},
      {savertest::SettingsRecord(109), 109},
      {savertest::SettingsRecord(110), std::nullopt},
      {savertest::SettingsRecord(-1), std::nullopt},
      {truncated, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    WriteBytes(record, c.bytes);
    EXPECT_EQ(ReadItemCount(data), c.count);
  }
}

// RemoveFolderTree returns the paths it failed to remove, so an empty vector means the whole tree
// is gone. The read-only flag set below must not stop the deletion.
TEST_F(SaverFilesTest, RemovesTheDataFolderWithReadOnlyFilesAndSubfolders) {
  std::wstring data = scratch_.path() + L"表示 セーバー dir\\";
  ASSERT_TRUE(::CreateDirectoryW(data.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW((data + L"映像").c_str(), nullptr));
  WriteBytes(data + L"saver.dat", savertest::SettingsRecord(1));
  WriteBytes(data + L"夜桜.swf", "movie");
  WriteBytes(data + L"映像\\花火.swf", "movie");
  ASSERT_TRUE(::SetFileAttributesW((data + L"夜桜.swf").c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_EQ(RemoveFolderTree(data), std::vector<std::wstring>{});
  EXPECT_FALSE(Exists(data));
  EXPECT_TRUE(Exists(module_)) << "what lies beside the folder stays";
  // Running the removal a second time on the now-missing folder must also report nothing.
  EXPECT_EQ(RemoveFolderTree(data), std::vector<std::wstring>{})
      << "a missing folder is no failure";
}

TEST_F(SaverFilesTest, ReportsWhatItCannotRemove) {
  std::wstring data = scratch_.path() + L"busy dir\\";
  ASSERT_TRUE(::CreateDirectoryW(data.c_str(), nullptr));
  WriteBytes(data + L"open.swf", "movie");
  WriteBytes(data + L"closed.swf", "movie");
  // The file is opened with FILE_SHARE_READ only, without FILE_SHARE_DELETE, so deleting it fails
  // while this handle is open.
  HANDLE open = ::CreateFileW((data + L"open.swf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  // Removal runs while the handle is still held; the handle is closed only afterwards.
  std::vector<std::wstring> failures = RemoveFolderTree(data);
  ::CloseHandle(open);
  // Failures arrive file first, then the folder that could not be emptied. The folder is named
  // without its trailing backslash, hence the substr.
  EXPECT_EQ(failures,
            (std::vector<std::wstring>{data + L"open.swf", data.substr(0, data.size() - 1)}));
  // One failure does not stop the removal of the files beside it.
  EXPECT_FALSE(Exists(data + L"closed.swf"));
  EXPECT_TRUE(Exists(data + L"open.swf"));
}

// For each refused target RunModuleRemoval(false) returns 2. Refused targets are a module outside
// the Windows folder, a non-.scr file in it, a .scr in system32, and an unset variable.
TEST_F(SaverFilesTest, TheRemovalHelperDeletesOnlyAnInstalledModule) {
  // The helper deletes what its variable names; anything but a .scr file directly in the
  // Windows folder is refused at once and stays.
  std::wstring windows_file = savertest::WindowsFolder() + L"demo_saver_test_not_a_module.txt";
  WriteBytes(windows_file, "not a module");
  const std::wstring targets[] = {
      module_, windows_file, savertest::WindowsFolder() + L"system32\\demo_saver_test.scr", L""};
  for (const std::wstring& target : targets) {
    SCOPED_TRACE(Utf8(target));
    ::SetEnvironmentVariableW(kRemoveModuleVariable, target.empty() ? nullptr : target.c_str());
    EXPECT_EQ(RunModuleRemoval(false), 2);
  }
  ::SetEnvironmentVariableW(kRemoveModuleVariable, nullptr);
  EXPECT_TRUE(Exists(module_));
  EXPECT_TRUE(Exists(windows_file));
  ::DeleteFileW(windows_file.c_str());
}

// A junction from `link` (an empty folder) to `target`; false when the system cannot make one.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory.
  // FILE_FLAG_OPEN_REPARSE_POINT opens the folder itself rather than anything it points to.
  HANDLE folder = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  std::wstring substitute = L"\\??\\" + target;
  // The buffer holds an 8-byte header (tag, data length, reserved), 8 bytes of name offsets and
  // lengths, then both names with their nulls at 2 bytes per character. For a target "C:\x" the
  // substitute has 8 characters, giving 8+8+(9+5)*2 = 44 bytes.
  std::vector<unsigned char> buffer(8 + 8 + (substitute.size() + 1 + target.size() + 1) * 2);
  // Writes a 16-bit value low byte first, the byte order of the reparse header.
  auto put16 = [&buffer](size_t at, size_t value) {
    buffer[at] = static_cast<unsigned char>(value & 0xFF);
    buffer[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, 4);
  // The data length counts everything after the 8-byte header: 36 in the 44-byte example.
  put16(4, buffer.size() - 8);             // data length
  put16(8, 0);                             // substitute name offset
  put16(10, substitute.size() * 2);        // substitute name length
  // Offsets are relative to the name area at byte 16. The print name starts right after the
  // substitute's terminating null: 18 in the example.
  put16(12, (substitute.size() + 1) * 2);  // print name offset
  put16(14, target.size() * 2);            // print name length
  std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * 2);
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * 2, target.c_str(),
              (target.size() + 1) * 2);
  DWORD returned = 0;
  // FSCTL_SET_REPARSE_POINT turns the empty folder into a junction; any failure here makes
  // MakeJunction return false.
  bool ok = ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(),
                              static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  ::CloseHandle(folder);
  return ok;
}

// RemoveFolderTree must delete a junction inside the data folder as a link, without descending
// into it, so the folder it points to keeps its file.
TEST_F(SaverFilesTest, RemovesALinkInsideTheDataFolderWithoutEnteringIt) {
  std::wstring outside = scratch_.path() + L"outside";
  std::wstring data = scratch_.path() + L"linked dir\\";
  ASSERT_TRUE(::CreateDirectoryW(outside.c_str(), nullptr));
  WriteBytes(outside + L"\\keep.txt", "not the saver's");
  ASSERT_TRUE(::CreateDirectoryW(data.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW((data + L"link").c_str(), nullptr));
  // Systems that cannot create junctions skip this test instead of failing it.
  if (!MakeJunction(data + L"link", outside)) {
    GTEST_SKIP() << "this system makes no junctions: " << ::GetLastError();
  }
  // The file is reachable through the link before removal. Its survival afterwards therefore shows
  // the link was not entered.
  ASSERT_TRUE(Exists(data + L"link\\keep.txt"));

  EXPECT_EQ(RemoveFolderTree(data), std::vector<std::wstring>{});
  EXPECT_FALSE(Exists(data));
  EXPECT_TRUE(Exists(outside + L"\\keep.txt"));
}

}  // namespace
