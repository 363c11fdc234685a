// ExtractEntry for stored entries, DeleteWithRetry and the start-up extractions.
#include "package/extract.h"

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "platform/io_error.h"
#include "res/strings.h"
#include "test_support.h"

namespace ssi {
namespace {

using test::ReportedError;
using Errors = std::vector<ReportedError>;

// A fixture whose working copy holds a package with the given slots.
struct Extraction : test::Fixture {
  // Builds an image holding the given slots, with splashKind as the header's SplashKind, stores
  // its bytes as the working copy, and points the context's offset and table at it. The default of
  // 2 matters only to the ExtractSplash tests.
  explicit Extraction(const std::vector<std::pair<int, test::PayloadSpec>>& slots,
                      uint8_t splashKind = 2) {
    pkg::TPackageHeader header;
    header.SplashKind = splashKind;
    image = test::BuildImage(header, slots);
    fake.files.AddFile(ctx.WorkCopyPath, image.bytes);
    ctx.PackageOffset = image.offset;
    ctx.PackageTable = image.table;
  }
  // A fresh read stream is opened for each call, so one fixture can extract several slots; the
  // stream lives only as long as the call.
  int32_t Extract(int slot, bool showProgress = false) {
    auto stream = fake.files.OpenRead(ctx.WorkCopyPath);
    return ExtractEntry(ctx, *stream, slot, showProgress);
  }
  test::PackageImage image;
};

TEST(ExtractEntry, StoredEntryIsWrittenExactlyWhereItsKindSays) {
  struct Case {
    std::string name;
    int32_t kind;
    std::string destination;
  };
  // Kinds 2 and 3 go to the Windows folder, and kinds 1, 4, 5 and 6 go to the data folder. Kind 3
  // turns any extension into ".dll", even a missing one ("noext" becomes "noext.dll"). The one
  // name left as it is is the lower-case "flashax.exe"; "FLASHAX.EXE" becomes "FLASHAX.dll".
  for (const Case& c : std::vector<Case>{
           {"readme.txt", 1, "C:\\WINDOWS\\Demo dir\\readme.txt"},
           {"saver.scr", 2, "C:\\WINDOWS\\saver.scr"},
           {"impborl.dat", 3, "C:\\WINDOWS\\impborl.dll"},
           {"flashax.exe", 3, "C:\\WINDOWS\\flashax.exe"},
           {"FLASHAX.EXE", 3, "C:\\WINDOWS\\FLASHAX.dll"},  // the exemption is exact
           {"noext", 3, "C:\\WINDOWS\\noext.dll"},
           {"saver.ssd", 4, "C:\\WINDOWS\\Demo dir\\saver.ssd"},
           {"ソフト.swf", 5, "C:\\WINDOWS\\Demo dir\\ソフト.swf"},
           {"表示.bmp", 6, "C:\\WINDOWS\\Demo dir\\表示.bmp"},
       }) {
    // The payload holds CR LF and a 0x1A byte, so only a byte-exact binary copy matches it.
    Extraction f({{7, {c.name, "payload\r\n\x1a bytes", c.kind, false, 9999}}});
    EXPECT_EQ(f.Extract(7), 0) << c.name;
    EXPECT_EQ(f.fake.files.Contents(c.destination), "payload\r\n\x1a bytes")
        << c.name;  // UnpackedSize not compared
    EXPECT_TRUE(f.hooks.errors.empty()) << c.name;
  }
}

TEST(ExtractEntry, ShowsProgressWhenAsked) {
  Extraction f({{7, {"data.bin", "x"}}});
  ASSERT_EQ(f.Extract(7, true), 0);
  // With showProgress set, the entry sets exactly one status text and advances the progress by one
  // step. Without it, neither hook is touched.
  EXPECT_EQ(f.hooks.statuses, std::vector<std::string>{res::Str(res::kWritingSaverFile)});
  EXPECT_EQ(f.hooks.progressSteps, 1);
  Extraction quiet({{7, {"data.bin", "x"}}});
  ASSERT_EQ(quiet.Extract(7, false), 0);
  EXPECT_TRUE(quiet.hooks.statuses.empty());
  EXPECT_EQ(quiet.hooks.progressSteps, 0);
}

TEST(ExtractEntry, ReadOnlyDestinationIsReplaced) {
  Extraction f({{7, {"data.bin", "new"}}});
  // Hidden and read-only attributes on the old file do not stop it being replaced.
  f.fake.files.AddFile("C:\\WINDOWS\\Demo dir\\data.bin", "old", attr::kReadOnly | attr::kHidden);
  EXPECT_EQ(f.Extract(7), 0);
  EXPECT_EQ(f.fake.files.Contents("C:\\WINDOWS\\Demo dir\\data.bin"), "new");
}

TEST(ExtractEntry, EmptySlotIsReportedWithAnEmptyPath) {
  Extraction f({});
  // No name is known for an unused slot, so the report carries an empty path.
  EXPECT_EQ(f.Extract(7), err::kEmptySlot);
  EXPECT_EQ(f.hooks.errors, (Errors{{err::kEmptySlot, ""}}));
}

TEST(ExtractEntry, BusyDestinations) {
  struct Case {
    std::string name;
    int32_t kind;
    std::string destination;
    int32_t result;
    Errors errors;
  };
  const std::string dll = "C:\\WINDOWS\\impborl.dll";
  const std::string flash = "C:\\WINDOWS\\flashax.exe";
  const std::string scr = "C:\\WINDOWS\\saver.scr";
  const std::string SCR = "C:\\WINDOWS\\SAVER.SCR";
  const std::string DLL = "C:\\WINDOWS\\Demo dir\\LIB.DLL";
  // While the destination is in use, the old file always survives. A busy impborl.dll is kept
  // silently and the result is 0. A busy flashax.exe, or any other busy non-.scr file, is reported
  // as kCannotDelete, but the result is still 0. Only ".scr" names fail, as kSaverBusy.
  for (const Case& c : std::vector<Case>{
           {"impborl.dat", 3, dll, 0, {}},  // silently kept
           {"flashax.exe", 3, flash, 0, {{err::kCannotDelete, flash}}},
           {"saver.scr", 2, scr, err::kSaverBusy, {{err::kSaverBusy, scr}}},
           {"SAVER.SCR", 2, SCR, err::kSaverBusy, {{err::kSaverBusy, SCR}}},  // ".scr" test ignores
                                                                              // case
           {"LIB.DLL", 5, DLL, 0, {{err::kCannotDelete, DLL}}},  // ".dll" test does not
       }) {
    Extraction f({{6, {c.name, "new", c.kind}}});
    f.fake.files.AddFile(c.destination, "old");
    f.fake.files.SetInUse(c.destination, true);
    EXPECT_EQ(f.Extract(6), c.result) << c.name;
    EXPECT_EQ(f.hooks.errors, c.errors) << c.name;
    EXPECT_EQ(f.fake.files.Contents(c.destination), "old") << c.name;
  }
}

TEST(DeleteWithRetry, TriesFiveThousandTimesWithoutPausing) {
  test::Fixture f;
  f.fake.files.AddFile("C:\\WINDOWS\\saver.scr", "old");
  f.fake.files.SetInUse("C:\\WINDOWS\\saver.scr", true);
  // With the pause flag false, no pause is taken between attempts, and the busy result comes back
  // without any message.
  EXPECT_EQ(DeleteWithRetry(f.ctx, "C:\\WINDOWS\\saver.scr", false, kDeleteAttempts),
            err::kSaverBusy);
  EXPECT_EQ(f.fake.files.deleteCalls(), 2 * kDeleteAttempts);  // a delete, then one after the reset
  EXPECT_EQ(f.hooks.pauses, 0);
  EXPECT_TRUE(f.hooks.errors.empty());
}

TEST(DeleteWithRetry, NoAttemptsGivesMinus1) {
  test::Fixture f;
  // Zero attempts fail at once with kFolderNotRemoved, reported with the path. One attempt on a
  // file that does not exist succeeds, so a missing file counts as deleted.
  EXPECT_EQ(DeleteWithRetry(f.ctx, "C:\\x.txt", true, 0), err::kFolderNotRemoved);
  EXPECT_EQ(f.hooks.errors, (Errors{{err::kFolderNotRemoved, "C:\\x.txt"}}));
  EXPECT_EQ(DeleteWithRetry(f.ctx, "C:\\x.txt", true, 1), 0);
}

TEST(ExtractEntry, HostileRangesFailWithoutWritingOrAllocatingGigabytes) {
  struct Case {
    const char* what;
    int32_t start;
    int32_t end;
    int32_t code;
  };
  // An end one below the start counts as an empty block and gets the same code as a reversed
  // range. Ranges reaching outside the image give kShortPayload, even the INT32_MIN to INT32_MAX
  // span, whose width does not fit in int32_t.
  for (const Case& c : std::vector<Case>{
           {"reversed", 5000, 4000, err::kBadBlockSize},
           {"empty", 5000, 4999, err::kBadBlockSize},
           {"past the end", 5000, 900000, err::kShortPayload},
           {"two gigabytes", 0, 0x7FFFFFFF, err::kShortPayload},
           {"negative start", -100, 10, err::kShortPayload},
           {"most negative", INT32_MIN, INT32_MAX, err::kShortPayload},
       }) {
    // Each range is tried with a plain name and a ".dll" name, because the two differ in whether a
    // message is shown.
    for (const char* name : {"data.bin", "lib.dll"}) {
      Extraction f({{9, {name, "abc"}}});
      // The table entry is changed after the image is built, so the stored bytes stay valid and
      // only the recorded range is wrong.
      f.ctx.PackageTable.Entries[9].StartOffset = c.start;
      f.ctx.PackageTable.Entries[9].EndOffset = c.end;
      const std::string destination = std::string("C:\\WINDOWS\\Demo dir\\") + name;
      f.fake.files.AddFile(destination, "old");
      EXPECT_EQ(f.Extract(9), c.code) << c.what;
      // Cleared before the size is known; no new file is written.
      EXPECT_FALSE(f.fake.files.FileExists(destination)) << c.what;
      // Only ".dll" destinations report after the clearing; the caller reports the rest.
      Errors expected = std::string(name) == "lib.dll" ? Errors{{c.code, destination}} : Errors{};
      EXPECT_EQ(f.hooks.errors, expected) << c.what << " " << name;
    }
  }
}

TEST(ExtractEntry, UnsafeNamesAndUnknownKindsAreRefusedAndTouchNothing) {
  // The names cover a parent reference, a subfolder, a drive prefix, a device name, a forward
  // slash, and names whose lead bytes (0x81) sit next to separators or end the name. Each is
  // refused with the raw name in the report.
  for (const char* name : {"..\\..\\evil.exe", "sub\\x.txt", "C:evil.txt", "..", "NUL", "a/b.txt",
                           "a\x81\\..\x81/evil.txt", "evil.txt\x81"}) {
    Extraction f({{7, {name, "evil"}}});
    f.fake.files.AddFile("C:\\WINDOWS\\evil.exe", "precious");
    f.fake.files.AddFile("C:\\evil.txt", "precious");
    EXPECT_EQ(f.Extract(7), err::kUnsafeEntryName) << name;
    EXPECT_EQ(f.hooks.errors, (Errors{{err::kUnsafeEntryName, name}})) << name;
    EXPECT_EQ(f.fake.files.Contents("C:\\WINDOWS\\evil.exe"), "precious");
    EXPECT_EQ(f.fake.files.Contents("C:\\evil.txt"), "precious");
    EXPECT_FALSE(f.fake.files.FileExists("C:\\WINDOWS\\Demo dir\\b.txt"));
  }
  // Kinds outside the 1 to 6 used above get the same refusal and report as an unsafe name.
  for (int32_t kind : {0, 7, -1}) {
    Extraction f({{7, {"data.bin", "x", kind}}});
    EXPECT_EQ(f.Extract(7), err::kUnsafeEntryName) << kind;
    EXPECT_EQ(f.hooks.errors, (Errors{{err::kUnsafeEntryName, "data.bin"}}));
  }
}

TEST(ExtractEntry, DataFolderNotYetComputedIsNoPlaceToWrite) {
  Extraction f({{1, {"impborl.dat", "lib", pkg::kKindDataFile}}});
  // With no data folder, the destination would be the bare relative name, so extraction is refused
  // instead of writing into the current folder.
  f.ctx.DataFolder.clear();
  EXPECT_EQ(f.Extract(1), err::kUnsafeEntryName);
  EXPECT_FALSE(f.fake.files.FileExists("impborl.dat"));
}

TEST(ExtractEntry, WriteFailuresAreReportedWhateverTheExtensionAndLeaveNoFile) {
  {
    Extraction f({{7, {"data.bin", "0123456789"}}});
    // The disk has room for the image plus 5 bytes, so the 10-byte payload runs out of space
    // halfway and fails with kDiskFull.
    f.fake.files.SetCapacity(static_cast<int64_t>(f.image.bytes.size()) + 5);
    EXPECT_EQ(f.Extract(7), syserr::kDiskFull);
    EXPECT_EQ(f.hooks.errors, (Errors{{syserr::kDiskFull, "C:\\WINDOWS\\Demo dir\\data.bin"}}));
    EXPECT_FALSE(f.fake.files.FileExists("C:\\WINDOWS\\Demo dir\\data.bin"));
  }
  {
    Extraction f({{7, {"data.bin", "x"}}});
    // Without the data folder the file cannot be created. Unlike a bad range, this failure is
    // reported for a non-.dll name as well.
    f.fake.files.RemoveFolder("C:\\WINDOWS\\Demo dir");
    EXPECT_EQ(f.Extract(7), syserr::kPathNotFound);
    EXPECT_EQ(f.hooks.errors, (Errors{{syserr::kPathNotFound, "C:\\WINDOWS\\Demo dir\\data.bin"}}));
  }
}

TEST(ExtractEntry, AWorkingCopyThatCannotBeReadIsMinus30ReportedOnlyForLibraries) {
  struct Case {
    int slot;
    std::string destination;
    Errors reported;
  };
  for (const Case& c : std::vector<Case>{
           {7, "C:\\WINDOWS\\Demo dir\\data.bin", {}},
           {9, "C:\\WINDOWS\\lib.dll", {{-30, "C:\\WINDOWS\\lib.dll"}}},
       }) {
    SCOPED_TRACE(c.slot);
    Extraction f(
        {{7, {"data.bin", "payload"}}, {9, {"lib.dat", "library", pkg::kKindWindowsLibrary}}});
    auto stream = f.fake.files.OpenRead(f.ctx.WorkCopyPath);
    // The stream is opened before the error is injected, so opening succeeds and the failure hits
    // the read of the payload.
    f.fake.files.InjectIoError(f.ctx.WorkCopyPath, 23);  // a data error, as from a bad sector
    EXPECT_EQ(ExtractEntry(f.ctx, *stream, c.slot, false), err::kShortPayload);
    EXPECT_EQ(f.hooks.errors, c.reported);
    EXPECT_FALSE(f.fake.files.FileExists(c.destination));
  }
}

TEST(ExtractEntry, AShortWriteIsMinus30AndLeavesNoFile) {
  Extraction f({{7, {"data.bin", "0123456789"}}});
  // The write stops after 4 of the 10 bytes without a system error, so the result is kShortPayload
  // rather than a system code, and the partial file is deleted.
  f.fake.files.InjectShortWrite("C:\\WINDOWS\\Demo dir\\data.bin", 4);
  EXPECT_EQ(f.Extract(7), err::kShortPayload);
  EXPECT_TRUE(f.hooks.errors.empty()) << "the caller shows it in its own way";
  EXPECT_FALSE(f.fake.files.FileExists("C:\\WINDOWS\\Demo dir\\data.bin"));
}

TEST(StartupExtractions, EmptySlotsReturnMinus531WithoutAMessage) {
  Extraction f({});
  // The start-up extractions read slots 2 (flash setup), 4 (licence), 5 (document) and 3 (splash),
  // and pass kEmptySlot on without showing anything.
  EXPECT_EQ(ExtractFlashSetup(f.ctx), err::kEmptySlot);
  EXPECT_EQ(ExtractAfterInstallDocument(f.ctx), err::kEmptySlot);
  EXPECT_EQ(ExtractLicence(f.ctx), err::kEmptySlot);
  EXPECT_EQ(ExtractSplash(f.ctx), err::kEmptySlot);
  EXPECT_TRUE(f.hooks.errors.empty());
}

TEST(StartupExtractions, EachWritesItsSlot) {
  Extraction f({{2, {"flashax.exe", "setup", 3}},
                {4, {"licence.txt", "terms"}},
                {5, {"readme.htm", "doc"}}});
  EXPECT_EQ(ExtractFlashSetup(f.ctx), 0);
  EXPECT_EQ(ExtractLicence(f.ctx), 0);
  EXPECT_EQ(ExtractAfterInstallDocument(f.ctx), 0);
  EXPECT_EQ(f.fake.files.Contents("C:\\WINDOWS\\flashax.exe"), "setup");
  EXPECT_EQ(f.fake.files.Contents("C:\\WINDOWS\\Demo dir\\licence.txt"), "terms");
  EXPECT_EQ(f.fake.files.Contents("C:\\WINDOWS\\Demo dir\\readme.htm"), "doc");
}

TEST(StartupExtractions, UnopenableWorkingCopyIsReportedWithTheDataFolder) {
  Extraction f({{2, {"flashax.exe", "setup", 3}}});
  f.fake.files.SetInUse(f.ctx.WorkCopyPath, true);
  EXPECT_EQ(ExtractFlashSetup(f.ctx), syserr::kSharingViolation);
  // The sharing violation on the working copy is reported with the data folder's path, not the
  // copy's.
  EXPECT_EQ(f.hooks.errors, (Errors{{syserr::kSharingViolation, f.ctx.DataFolder}}));
}

TEST(ExtractSplash, SplashKindChoosesTheExtension) {
  struct Case {
    uint8_t kind;
    std::string name;
  };
  // SplashKind 1 gives ".BMP" and 8 gives ".jpg"; the other kinds tried (0, 2, 3) keep ".swf". The
  // new name is written back into the table entry, and the file is stored under it.
  for (const Case& c : std::vector<Case>{{1, "installer.BMP"},
                                         {8, "installer.jpg"},
                                         {2, "installer.swf"},
                                         {3, "installer.swf"},
                                         {0, "installer.swf"}}) {
    Extraction f({{3, {"installer.swf", "picture"}}}, c.kind);
    EXPECT_EQ(ExtractSplash(f.ctx), 0);
    EXPECT_EQ(f.ctx.PackageTable.Entries[3].Name, c.name);
    EXPECT_EQ(f.fake.files.Contents("C:\\WINDOWS\\Demo dir\\" + c.name), "picture");
  }
}

// The numbers: stem250 plus "ソ" is 252 bytes, and adding ".BMP" would make 256. Dropping the
// two-byte "ソ" whole, never just its lead byte, gives 254. 251 "a"s plus ".BMP" is exactly 255, so
// nothing is dropped.
TEST(ExtractSplash, ALongNameKeepsItsWholeNewExtensionWithin255Bytes) {
  struct Case {
    std::string name;
    uint8_t kind;
    std::string expected;
  };
  const std::string stem250(250, 'n');
  for (const Case& c : std::vector<Case>{
           // 252 bytes without an extension: the last character goes, not the extension.
           {stem250 + "ソ", pkg::kSplashBmp, stem250 + ".BMP"},
           {stem250 + "ソ.swf", pkg::kSplashJpeg, stem250 + ".jpg"},
           {std::string(251, 'a') + ".swf", pkg::kSplashBmp, std::string(251, 'a') + ".BMP"},
       }) {
    Extraction f({{3, {c.name, "picture"}}}, c.kind);
    EXPECT_EQ(ExtractSplash(f.ctx), 0);
    EXPECT_EQ(f.ctx.PackageTable.Entries[3].Name, c.expected);
    EXPECT_LE(c.expected.size(), 255u);
    EXPECT_EQ(f.fake.files.Contents("C:\\WINDOWS\\Demo dir\\" + c.expected), "picture");
  }
}

}  // namespace
}  // namespace ssi
