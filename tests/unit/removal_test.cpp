// ForceDeleteFile and DeleteFolderTree on the fake disk.
#include "winsys/removal.h"

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "test_support.h"

namespace ssi {
namespace {

// Each attribute mix gets a fresh fake platform, so a file deleted in one pass cannot affect the
// next. Read-only, hidden and system bits must never keep ForceDeleteFile from removing the file
// and returning 0.
TEST(ForceDeleteFile, DeletesWhateverTheAttributes) {
  for (uint32_t attributes : {attr::kArchive, attr::kReadOnly, attr::kHidden | attr::kSystem,
                              attr::kReadOnly | attr::kHidden}) {
    fake::FakePlatform fake;
    fake.files.AddFile("C:\\x\\f.txt", "data", attributes);
    EXPECT_EQ(ForceDeleteFile(fake.platform, "C:\\x\\f.txt"), 0) << attributes;
    EXPECT_FALSE(fake.files.FileExists("C:\\x\\f.txt"));
  }
}

// ForceDeleteFile treats an absent path and a path that names a folder alike. Both return 0, and
// the folder must still exist afterwards.
TEST(ForceDeleteFile, NothingThereOrAFolderIsSuccessAndUntouched) {
  fake::FakePlatform fake;
  fake.files.AddFolder("C:\\x\\sub");
  EXPECT_EQ(ForceDeleteFile(fake.platform, "C:\\x\\none.txt"), 0);
  EXPECT_EQ(ForceDeleteFile(fake.platform, "C:\\x\\sub"), 0);
  EXPECT_TRUE(fake.files.FolderExists("C:\\x\\sub"));
}

// The final flag of the hooks overload controls reporting only. A busy file fails with
// err::kCannotDelete either way; false records no box and true records exactly one. The file
// survives both calls.
TEST(ForceDeleteFile, FileInUseStaysWithMinus32AndReportsOnlyWhenAsked) {
  fake::FakePlatform fake;
  test::RecordingHooks hooks;
  fake.files.AddFile("C:\\x\\busy.dll", "data");
  fake.files.SetInUse("C:\\x\\busy.dll", true);
  EXPECT_EQ(ForceDeleteFile(fake.platform, hooks, "C:\\x\\busy.dll", false), err::kCannotDelete);
  EXPECT_TRUE(hooks.boxes.empty());
  EXPECT_EQ(ForceDeleteFile(fake.platform, hooks, "C:\\x\\busy.dll", true), err::kCannotDelete);
  EXPECT_EQ(hooks.boxes.size(), 1u);
  EXPECT_TRUE(fake.files.FileExists("C:\\x\\busy.dll"));
}

// The tree mixes a read-only folder, a read-only file, a hidden system file and non-ASCII folder
// and file names. DeleteFolderTree, given the path with a trailing backslash, must remove all of
// it while the sibling file outside the tree stays.
TEST(DeleteFolderTree, RemovesANestedTreeWithSpecialAttributes) {
  fake::FakePlatform fake;
  fake.files.AddFile("C:\\T\\ZPX\\temp.dat", "x");
  fake.files.AddFile("C:\\T\\ZPX\\a\\ro.txt", "x", attr::kReadOnly);
  fake.files.AddFile("C:\\T\\ZPX\\a\\b\\hidden.sys", "x", attr::kHidden | attr::kSystem);
  fake.files.AddFile("C:\\T\\ZPX\\ソフト\\表示.txt", "x");
  fake.files.SetAttributes("C:\\T\\ZPX\\a", attr::kReadOnly | attr::kDirectory);
  fake.files.AddFile("C:\\T\\other.txt", "keep");
  EXPECT_EQ(DeleteFolderTree(fake.platform, "C:\\T\\ZPX\\"), 0);
  EXPECT_FALSE(fake.files.FolderExists("C:\\T\\ZPX"));
  EXPECT_TRUE(fake.files.FileExists("C:\\T\\other.txt"));
}

// The junction inside the tree must go as a link only. The tree disappears, but the file in the
// junction's target keeps its contents.
TEST(DeleteFolderTree, AJunctionIsUnlinkedAndItsTargetStays) {
  fake::FakePlatform fake;
  fake.files.AddFile("C:\\T\\ZPX\\temp.dat", "x");
  fake.files.AddFile("C:\\Users\\me\\Documents\\letter.doc", "precious");
  fake.files.AddJunction("C:\\T\\ZPX\\docs", "C:\\Users\\me\\Documents");
  EXPECT_EQ(DeleteFolderTree(fake.platform, "C:\\T\\ZPX\\"), 0);
  EXPECT_FALSE(fake.files.FolderExists("C:\\T\\ZPX"));
  EXPECT_EQ(fake.files.Contents("C:\\Users\\me\\Documents\\letter.doc"), "precious");
}

// An absent folder counts as already removed and returns 0. An empty path is refused with
// err::kFolderNotRemoved and touches nothing on the disk.
TEST(DeleteFolderTree, MissingFolderIsSuccessEmptyPathIsMinus1) {
  fake::FakePlatform fake;
  fake.files.AddFile("C:\\keep.txt", "x");
  EXPECT_EQ(DeleteFolderTree(fake.platform, "C:\\nowhere\\"), 0);
  EXPECT_EQ(DeleteFolderTree(fake.platform, ""), err::kFolderNotRemoved);
  EXPECT_TRUE(fake.files.FileExists("C:\\keep.txt"));
}

// Deletion stops at the first busy file. The files after it stay, the folder itself stays, and the
// file's own code err::kCannotDelete comes back unchanged.
TEST(DeleteFolderTree, StopsAtAFileInUseAndKeepsTheRest) {
  fake::FakePlatform fake;
  fake.files.AddFile("C:\\T\\a.txt", "x");
  fake.files.AddFile("C:\\T\\b.txt", "x");
  fake.files.AddFile("C:\\T\\c.txt", "x");
  fake.files.SetInUse("C:\\T\\b.txt", true);
  EXPECT_EQ(DeleteFolderTree(fake.platform, "C:\\T\\"), err::kCannotDelete);
  EXPECT_FALSE(fake.files.FileExists("C:\\T\\a.txt"));  // enumerated before the busy one
  EXPECT_TRUE(fake.files.FileExists("C:\\T\\b.txt"));
  EXPECT_TRUE(fake.files.FileExists("C:\\T\\c.txt"));
  EXPECT_TRUE(fake.files.FolderExists("C:\\T"));
}

// When the busy file sits one level down, the subfolder cannot be removed. The parent reports that
// as err::kFolderNotRemoved rather than the file's code, and it still deletes its own later file
// z.txt.
TEST(DeleteFolderTree, ABusySubFolderShowsAsTheParentsRemovalFailing) {
  fake::FakePlatform fake;
  fake.files.AddFile("C:\\T\\sub\\busy.txt", "x");
  fake.files.AddFile("C:\\T\\z.txt", "x");
  fake.files.SetInUse("C:\\T\\sub\\busy.txt", true);
  EXPECT_EQ(DeleteFolderTree(fake.platform, "C:\\T\\"), err::kFolderNotRemoved);
  EXPECT_FALSE(fake.files.FileExists("C:\\T\\z.txt"));  // the parent's loop went on
  EXPECT_TRUE(fake.files.FileExists("C:\\T\\sub\\busy.txt"));
}

}  // namespace
}  // namespace ssi
