// The platform contract for files and the environment: what the installer's logic relies on.
// The same tests run on the in-memory backend and on the real one under Wine, so the fake cannot
// drift from what the system does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "contract_fixture.h"
#include "core/system_text.h"
#include "platform/io_error.h"
#include "winsys/removal.h"

namespace contract {
namespace {

namespace attr = ssi::attr;
namespace syserr = ssi::syserr;

// Collects the entry names in the order they were given, so assertions compare plain string
// vectors; a List result is already sorted by name.
std::vector<std::string> Names(const std::vector<ssi::DirEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

// Runs the action and returns the number of the IoError it threw, or 0 when it finished without
// one; any other exception passes through to the test.
int32_t IoErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ssi::IoError& e) {
    return e.number();
  }
  return 0;
}

// --- files -------------------------------------------------------------------------------------

TEST_F(PlatformContract, ExistenceAndSizeTellFilesFromFolders) {
  // "12345" is five bytes, the size the file.bin case expects back.
  WriteFile(Path("file.bin"), "12345");
  ASSERT_TRUE(files().CreateFolder(Path("folder")));
  struct Case {
    std::string name;
    bool file;
    bool folder;
    int64_t size;
  };
  // The "folder\\" case checks that a trailing backslash still names the folder; FileSize gives -1
  // for anything that is not a file, a missing path included.
  for (const Case& c : {Case{"file.bin", true, false, 5}, Case{"folder", false, true, -1},
                        Case{"folder\\", false, true, -1}, Case{"missing", false, false, -1}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files().FileExists(Path(c.name)), c.file);
    EXPECT_EQ(files().FolderExists(Path(c.name)), c.folder);
    EXPECT_EQ(files().FileSize(Path(c.name)), c.size);
  }
  // Attribute lookup on a missing path answers kInvalid and leaves the not-found code in
  // LastError, read right after the failing call.
  EXPECT_EQ(files().GetAttributes(Path("missing")), attr::kInvalid);
  EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kFileNotFound));
}

TEST_F(PlatformContract, ReadOnlyHiddenAndSystemFilesGoAfterTheAttributeReset) {
  struct Case {
    uint32_t attribute;
    bool firstDeleteFails;
  };
  // Only the read-only bit blocks the first delete; hidden or system alone does not, and the
  // combined case fails because read-only is among its bits.
  for (const Case& c :
       {Case{attr::kReadOnly, true}, Case{attr::kHidden, false}, Case{attr::kSystem, false},
        Case{attr::kReadOnly | attr::kHidden | attr::kSystem, true}}) {
    SCOPED_TRACE(c.attribute);
    // The same path is reused each round; every round ends with the file gone, so the next
    // WriteFile creates it fresh.
    const std::string path = Path("guarded.txt");
    WriteFile(path, "x");
    ASSERT_TRUE(files().SetAttributes(path, c.attribute));
    // Only the three guarding bits are compared, so other attribute bits the backend reports do
    // not matter.
    EXPECT_EQ(files().GetAttributes(path) & (attr::kReadOnly | attr::kHidden | attr::kSystem),
              c.attribute);
    EXPECT_TRUE(files().FileExists(path));

    bool deleted = files().DeleteFile(path);
    EXPECT_EQ(deleted, !c.firstDeleteFails);
    if (!deleted) {
      EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kAccessDenied));
      EXPECT_TRUE(files().FileExists(path));
      // Clearing to kNormal is the attribute reset; after it the second delete must succeed.
      ASSERT_TRUE(files().SetAttributes(path, attr::kNormal));
      EXPECT_EQ(files().GetAttributes(path) & (attr::kReadOnly | attr::kHidden | attr::kSystem),
                0u);
      EXPECT_TRUE(files().DeleteFile(path));
    }
    EXPECT_FALSE(files().FileExists(path));
  }
}

TEST_F(PlatformContract, AFileOpenForReadingCannotBeDeletedUntilClosed) {
  const std::string path = Path("held.dat");
  WriteFile(path, "contents");
  // The stream stays open until Close below, and while it is held deletion fails with a sharing
  // violation.
  auto stream = files().OpenRead(path);
  EXPECT_FALSE(files().DeleteFile(path));
  EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kSharingViolation));
  EXPECT_TRUE(files().FileExists(path));
  // Another reader is fine: reading shares with readers.
  EXPECT_EQ(ReadFile(path), "contents");
  // Only after Close releases the handle does the delete go through.
  stream->Close();
  EXPECT_TRUE(files().DeleteFile(path));
  EXPECT_FALSE(files().FileExists(path));
}

TEST_F(PlatformContract, CreateReplacesAnExistingFile) {
  const std::string path = Path("replaced.txt");
  // Writing the longer text first shows that Create truncates: the second write leaves exactly 5
  // bytes, not "short" followed by the tail of the first text.
  WriteFile(path, "a longer first version");
  WriteFile(path, "short");
  EXPECT_EQ(ReadFile(path), "short");
  EXPECT_EQ(files().FileSize(path), 5);
}

TEST_F(PlatformContract, StreamsReadSeekAndReportTheirSize) {
  const std::string path = Path("stream.bin");
  WriteFile(path, "0123456789");
  auto stream = files().OpenRead(path);
  EXPECT_EQ(stream->Size(), 10);
  // Seek(7) in a 10-byte file leaves 3 bytes, so an 8-byte read returns 3 and the buffer holds
  // "789".
  stream->Seek(7);
  char buffer[8] = {};
  EXPECT_EQ(stream->Read(buffer, 8), 3u);  // fewer bytes only at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(stream->Read(buffer, 8), 0u);
  stream->Seek(20);  // past the end is allowed; reading there gives nothing
  EXPECT_EQ(stream->Read(buffer, 8), 0u);
  // A negative position raises an IoError with its own fixed number, writing to a read stream
  // raises access denied, and a read after Close raises another fixed number.
  EXPECT_EQ(IoErrorOf([&] { stream->Seek(-1); }), 131);
  EXPECT_EQ(IoErrorOf([&] { stream->Write("x", 1); }), syserr::kAccessDenied);
  stream->Close();
  EXPECT_EQ(IoErrorOf([&] { stream->Read(buffer, 1); }), 6);
}

TEST_F(PlatformContract, OpenAndCreateFailWithTheSystemsNumbers) {
  ASSERT_TRUE(files().CreateFolder(Path("folder")));
  WriteFile(Path("locked.txt"), "keep");
  // The read-only file makes Create over it fail; afterwards the file still holds "keep", so the
  // failed attempt did not truncate it.
  ASSERT_TRUE(files().SetAttributes(Path("locked.txt"), attr::kReadOnly));
  struct Case {
    std::string what;
    std::function<void()> action;
    int32_t number;
  };
  // A missing file and a missing parent folder give different numbers, and opening a folder as a
  // file is access denied, not not-found.
  const std::vector<Case> cases = {
      {"open a missing file", [&] { files().OpenRead(Path("missing.txt")); },
       syserr::kFileNotFound},
      {"open in a missing folder", [&] { files().OpenRead(Path("nowhere\\file.txt")); },
       syserr::kPathNotFound},
      {"open a folder", [&] { files().OpenRead(Path("folder")); }, syserr::kAccessDenied},
      {"create in a missing folder", [&] { files().Create(Path("nowhere\\file.txt")); },
       syserr::kPathNotFound},
      {"create over a read-only file", [&] { files().Create(Path("locked.txt")); },
       syserr::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IoErrorOf(c.action), c.number);
  }
  files().SetAttributes(Path("locked.txt"), attr::kNormal);
  EXPECT_EQ(ReadFile(Path("locked.txt")), "keep");
}

TEST_F(PlatformContract, EnumerationListsEntriesWithAttributesFilteredByTheMask) {
  WriteFile(Path("plain.txt"), "p");
  WriteFile(Path("hidden.dat"), "h");
  ASSERT_TRUE(files().SetAttributes(Path("hidden.dat"), attr::kHidden));
  ASSERT_TRUE(files().CreateFolder(Path("sub")));

  // kAnyEntry lists everything, the "." and ".." entries included; List sorts by name, so the
  // expected vector is in byte order.
  auto all = List(attr::kAnyEntry);
  EXPECT_EQ(Names(all), (std::vector<std::string>{".", "..", "hidden.dat", "plain.txt", "sub"}));
  for (const auto& entry : all) {
    SCOPED_TRACE(entry.name);
    bool folder = entry.name == "." || entry.name == ".." || entry.name == "sub";
    EXPECT_EQ((entry.attributes & attr::kDirectory) != 0, folder);
    EXPECT_EQ((entry.attributes & attr::kHidden) != 0, entry.name == "hidden.dat");
  }

  struct Case {
    uint32_t mask;
    std::vector<std::string> names;
  };
  // In these cases mask 0 gives only normal files, kDirectory adds folders and the dot entries,
  // and hidden.dat appears only when the mask has kHidden.
  for (const Case& c :
       {Case{0, {"plain.txt"}}, Case{attr::kDirectory, {".", "..", "plain.txt", "sub"}},
        Case{attr::kHidden, {"hidden.dat", "plain.txt"}}}) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(Names(List(c.mask)), c.names);
  }
  // A missing folder yields an empty list rather than an exception.
  EXPECT_TRUE(files().Enumerate(Path("missing\\*.*"), attr::kAnyEntry).empty());
}

TEST_F(PlatformContract, CopyFileOverAnExistingFile) {
  WriteFile(Path("source.txt"), "new contents");
  struct Case {
    bool failIfExists;
    bool copied;
    std::string result;
  };
  // The target is rewritten to "old" each round, so each case starts with an existing target; with
  // failIfExists true the copy fails with kFileExists and the target stays "old".
  for (const Case& c : {Case{true, false, "old"}, Case{false, true, "new contents"}}) {
    SCOPED_TRACE(c.failIfExists);
    WriteFile(Path("target.txt"), "old");
    EXPECT_EQ(files().CopyFile(Path("source.txt"), Path("target.txt"), c.failIfExists), c.copied);
    if (!c.copied) {
      EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kFileExists));
    }
    EXPECT_EQ(ReadFile(Path("target.txt")), c.result);
  }
  // A missing source makes CopyFile return false with not-found in LastError.
  EXPECT_FALSE(files().CopyFile(Path("missing.txt"), Path("copy.txt"), false));
  EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kFileNotFound));
}

TEST_F(PlatformContract, FoldersAreMadeOneLevelAtATimeAndRemovedOnlyWhenEmpty) {
  // Creating "a\\b" before "a" exists fails with path-not-found, because CreateFolder makes one
  // level only.
  EXPECT_FALSE(files().CreateFolder(Path("a\\b")));
  EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kPathNotFound));
  ASSERT_TRUE(files().CreateFolder(Path("a")));
  EXPECT_FALSE(files().CreateFolder(Path("a")));
  EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kAlreadyExists));
  WriteFile(Path("a\\inside.txt"), "i");

  // A non-empty folder is refused with dir-not-empty, and its contents stay in place.
  EXPECT_FALSE(files().RemoveFolder(Path("a")));
  EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kDirNotEmpty));
  EXPECT_TRUE(files().FileExists(Path("a\\inside.txt")));

  ASSERT_TRUE(files().DeleteFile(Path("a\\inside.txt")));
  // The trailing backslash is accepted on removal as well.
  EXPECT_TRUE(files().RemoveFolder(Path("a\\")));
  EXPECT_FALSE(files().FolderExists(Path("a")));
}

TEST_F(PlatformContract, ShortPathOfALongNameWithASpaceRefersToTheSameFile) {
  const std::string path = Path("Long File Name.text");
  WriteFile(path, "long");
  // ShortPath must give an 8.3 form: the checks below require no space, at most 8 characters
  // before the dot and at most 3 after it.
  const std::string shortPath = files().ShortPath(path);
  ASSERT_FALSE(shortPath.empty());
  const size_t slash = shortPath.rfind('\\');
  ASSERT_NE(slash, std::string::npos);
  const std::string name = shortPath.substr(slash + 1);
  EXPECT_EQ(name.find(' '), std::string::npos) << name;
  const size_t dot = name.find('.');
  // With no dot the whole name counts as the base, and the extension length is taken as 0.
  EXPECT_LE(dot == std::string::npos ? name.size() : dot, 8u) << name;
  EXPECT_LE(dot == std::string::npos ? 0 : name.size() - dot - 1, 3u) << name;
  EXPECT_TRUE(files().FileExists(shortPath));
  EXPECT_EQ(ReadFile(shortPath), "long");
  // A path that does not exist gets an empty short path, not an exception.
  EXPECT_EQ(files().ShortPath(Path("missing file.text")), "");
}

TEST_F(PlatformContract, JapaneseNamesWithABackslashTrailByteWork) {
  // "表" is 0x95 0x5C in code page 932: its second byte is the backslash byte.
  const std::string folder = "ソフト表示";
  const std::string name = "表示.txt";
  // Guards that the sample really holds the backslash byte, so a path split at every such byte
  // would cut the name here.
  ASSERT_NE(name.find('\x5C'), std::string::npos);
  ASSERT_TRUE(files().CreateFolder(Path(folder)));
  const std::string path = Path(folder + "\\" + name);
  WriteFile(path, "japanese");

  // No plain file lies at the top level, so kDirectory lists only the dot entries and the folder,
  // whose Japanese name must come back unchanged.
  EXPECT_EQ(Names(List(attr::kDirectory)), (std::vector<std::string>{".", "..", folder}));
  // Mask 0 inside the folder returns just the one file, under its exact name.
  auto inside = files().Enumerate(Path(folder + "\\*.*"), 0);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].name, name);
  EXPECT_TRUE(files().FileExists(path));
  EXPECT_EQ(ReadFile(path), "japanese");
  EXPECT_TRUE(files().DeleteFile(path));
  EXPECT_FALSE(files().FileExists(path));
  EXPECT_TRUE(files().RemoveFolder(Path(folder)));
}

TEST_F(PlatformContract, FolderTreeRemovalWorksThroughTheInterface) {
  // The installer's own removal, as closing and rollback use it, over a nested tree.
  ASSERT_TRUE(files().CreateFolder(Path("tree")));
  ASSERT_TRUE(files().CreateFolder(Path("tree\\inner")));
  WriteFile(Path("tree\\a.txt"), "a");
  WriteFile(Path("tree\\inner\\b.txt"), "b");
  // These attributes make DeleteFolderTree clear read-only, hidden and system bits itself; the
  // attribute test above shows a plain delete fails on read-only.
  ASSERT_TRUE(files().SetAttributes(Path("tree\\a.txt"), attr::kReadOnly | attr::kHidden));
  ASSERT_TRUE(files().SetAttributes(Path("tree\\inner\\b.txt"), attr::kSystem));
  WriteFile(Path("sibling.txt"), "stays");

  // 0 is the success result; the sibling file shows the removal stays inside the given folder.
  EXPECT_EQ(ssi::DeleteFolderTree(platform(), Path("tree\\")), 0);
  EXPECT_FALSE(files().FolderExists(Path("tree")));
  EXPECT_EQ(ReadFile(Path("sibling.txt")), "stays");
}

TEST_F(PlatformContract, AFileAnotherHandleReadsCanBeReplacedAndTheReaderSeesIt) {
  const std::string path = Path("read.dat");
  WriteFile(path, "original contents");
  WriteFile(Path("source.dat"), "copied");
  // The reader stays open while the file is created again and copied onto; the size and read below
  // go through this same handle.
  auto reader = files().OpenRead(path);
  // The reader shares writing: creating a file over it truncates it under the reader.
  WriteFile(path, "new");
  // Size asked of the open handle already shows the truncated 3-byte "new".
  EXPECT_EQ(reader->Size(), 3);
  // Copying onto it works the same way.
  EXPECT_TRUE(files().CopyFile(Path("source.dat"), path, false));
  char buffer[16] = {};
  // The handle's position has not moved from 0, so the read sees the six copied bytes.
  EXPECT_EQ(reader->Read(buffer, sizeof(buffer)), 6u);
  EXPECT_EQ(std::string(buffer, 6), "copied");
  // Deleting it waits for the reader to close: nobody shares deletion.
  EXPECT_FALSE(files().DeleteFile(path));
  EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kSharingViolation));
  reader->Close();
  EXPECT_TRUE(files().DeleteFile(path));
}

TEST_F(PlatformContract, AFileOpenForWritingCannotBeCreatedAgainOrCopiedOnto) {
  const std::string path = Path("written.dat");
  auto writer = files().Create(path);
  writer->Write("abc", 3);
  WriteFile(Path("source.dat"), "copied");
  // While the writer is open, Create raises the sharing violation as an IoError, whereas CopyFile
  // reports the same number through its false result and LastError.
  EXPECT_EQ(IoErrorOf([&] { files().Create(path); }), syserr::kSharingViolation);
  EXPECT_FALSE(files().CopyFile(Path("source.dat"), path, false));
  EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kSharingViolation));
  // After Close the file holds only what the writer wrote; the failed create and copy left it
  // alone.
  writer->Close();
  EXPECT_EQ(ReadFile(path), "abc");
}

TEST_F(PlatformContract, LongNamesSharingTheirFirstSixCharactersGetDistinctShortNames) {
  // Both long names begin with the same characters, so their short names must still differ and
  // each must open its own file.
  const std::string first = Path("screensaver first.scr");
  const std::string second = Path("screensaver second.scr");
  WriteFile(first, "first");
  WriteFile(second, "second");
  const std::string shortFirst = files().ShortPath(first);
  const std::string shortSecond = files().ShortPath(second);
  ASSERT_FALSE(shortFirst.empty());
  ASSERT_FALSE(shortSecond.empty());
  EXPECT_NE(shortFirst, shortSecond);
  EXPECT_EQ(ReadFile(shortFirst), "first");
  EXPECT_EQ(ReadFile(shortSecond), "second");
}

TEST_F(PlatformContract, ListingAFolderThatDoesNotExistLeavesPathNotFound) {
  // The same missing-folder case as above, here checking that LastError says path-not-found rather
  // than file-not-found.
  EXPECT_TRUE(files().Enumerate(Path("missing\\*.*"), attr::kAnyEntry).empty());
  EXPECT_EQ(files().LastError(), static_cast<uint32_t>(syserr::kPathNotFound));
}

// --- environment -------------------------------------------------------------------------------

TEST_F(PlatformContract, TheSystemFoldersAndTempExist) {
  ssi::Environment& env = platform().env;
  const auto temp = env.GetVariable("TEMP");
  ASSERT_TRUE(temp.has_value());
  EXPECT_FALSE(temp->empty());
  EXPECT_TRUE(files().FolderExists(*temp));
  // "temp" and "TEMP" name the same variable; an unset variable yields an empty optional, not an
  // empty string.
  EXPECT_EQ(env.GetVariable("temp"), temp);  // names are not case-sensitive
  EXPECT_FALSE(env.GetVariable("SSI_NO_SUCH_VARIABLE").has_value());

  const std::string windows = env.WindowsDirectory();
  const std::string system = env.SystemDirectory();
  ASSERT_FALSE(windows.empty());
  // The Windows folder comes without a trailing backslash, so callers append one themselves.
  EXPECT_NE(windows.back(), '\\');
  EXPECT_TRUE(files().FolderExists(windows));
  EXPECT_TRUE(files().FolderExists(system));
  // The system folder lies inside the Windows folder.
  ASSERT_GT(system.size(), windows.size());
  // The prefix compare ignores case, and the next character must be a backslash, so a folder whose
  // name merely starts with the Windows folder's name does not pass.
  std::string head = system.substr(0, windows.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), windows.begin(), windows.end(),
                         [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      << system << " / " << windows;
  EXPECT_EQ(system[windows.size()], '\\');

  const std::string module = env.ModulePath();
  // Only the module path's shape is checked: longer than four characters and containing a
  // backslash.
  ASSERT_GT(module.size(), 4u);
  EXPECT_EQ(module.find('\\') != std::string::npos, true);
}

TEST_F(PlatformContract, TheCurrentFolderCanBeMovedToTheSystemFolder) {
  ssi::Environment& env = platform().env;
  // The current folder is saved here and set back at the end.
  const std::string before = env.CurrentFolder();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(env.SetCurrentFolder(env.SystemDirectory()));
  EXPECT_EQ(env.CurrentFolder(), env.SystemDirectory());
  EXPECT_TRUE(env.SetCurrentFolder(before));
}

TEST_F(PlatformContract, SystemMessagesExistAndTrimClean) {
  // Both the raw message and the SystemErrorText form must be non-empty, and the trimmed form must
  // end on neither a period nor whitespace.
  for (int32_t number : {syserr::kFileNotFound, syserr::kAccessDenied}) {
    SCOPED_TRACE(number);
    EXPECT_FALSE(platform().env.SystemMessage(static_cast<uint32_t>(number)).empty());
    const std::string text = ssi::SystemErrorText(platform().env, number);
    ASSERT_FALSE(text.empty());
    const char last = text.back();
    EXPECT_TRUE(last != '.' && last != ' ' && last != '\r' && last != '\n' && last != '\t') << text;
  }
  // A number with no message text yields an empty string rather than an exception.
  EXPECT_EQ(platform().env.SystemMessage(0x2FFFFFFF), "");
}

}  // namespace
}  // namespace contract
