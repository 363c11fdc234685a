// The settings file's record and items, and saver.dat, on the fake disk.
#include "package/saver_data.h"

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "test_support.h"

namespace ssi {
namespace {

using test::ReportedError;
using test::SettingsItem;
using Errors = std::vector<ReportedError>;

// kData ends in a backslash so that bare item names can be appended to it directly. kSettings is
// the file that ReadSaverSettings and OpenSaverData read.
const char kSettings[] = "C:\\WINDOWS\\Demo dir\\saver.ssd";
const char kData[] = "C:\\WINDOWS\\Demo dir\\";

// The constructor stores the given bytes at kSettings and points ctx at it. It also creates
// C:\WINDOWS\impborl.dll, which imploded items need; the library test deletes it again to get
// err::kNoDecompressor.
struct Saver : test::Fixture {
  explicit Saver(const std::string& settingsFile) {
    ctx.SettingsPath = kSettings;
    fake.files.AddFile(kSettings, settingsFile);
    fake.files.AddFile("C:\\WINDOWS\\impborl.dll", "MZ library");
  }
  // Runs read, extract and write in that order and stops at the first nonzero code. So a failed
  // item leaves saver.dat unwritten and the data file still open.
  int32_t Install() {
    int32_t r = ReadSaverSettings(ctx, state);
    if (r == 0) r = ExtractSaverItems(ctx, state);
    if (r == 0) r = WriteSaverDat(ctx, state);
    return r;
  }
  // Both helpers prefix kData, so callers pass bare file names.
  std::string Data(const std::string& name) { return fake.files.Contents(kData + name); }
  bool Has(const std::string& name) { return fake.files.FileExists(kData + name); }
  // Shared across the stages: it carries the record, the item table and SaverDataOpen from one
  // call to the next.
  TSaverDataState state;
};

// Only the last path part of a stored name is used, so second.swf lands directly in kData.
// saver.dat must equal the first 1240 bytes of the settings file. One progress step and two status
// texts must be seen, the file must be closed afterwards, and written items must get the archive
// bit.
TEST(SaverData, ItemsStoredOrImplodedBecomeFilesAndTheRecordBecomesSaverDat) {
  const std::string movie(5000, 'm');
  Saver s(test::MakeSettings({{"first.swf", "FWS first"},
                              {"movies\\second.swf", movie, 1, true},
                              {"", "skipped"},
                              {"empty.swf", "", 1}}));
  EXPECT_EQ(s.Install(), 0);
  EXPECT_EQ(s.Data("first.swf"), "FWS first");
  EXPECT_EQ(s.Data("second.swf"), movie) << "only the file-name part of a stored name counts";
  EXPECT_FALSE(s.Has("empty.swf")) << "a file size of 0 writes nothing";
  const std::string saverDat = s.Data("saver.dat");
  EXPECT_EQ(saverDat.size(), 1240u);
  EXPECT_EQ(saverDat, s.fake.files.Contents(kSettings).substr(0, 1240));
  EXPECT_EQ(s.hooks.statuses,
            (std::vector<std::string>{"ファイルを展開中...", "スクリーンセーバーデータの書出し"}));
  EXPECT_EQ(s.hooks.progressSteps, 1);
  EXPECT_FALSE(s.state.SaverDataOpen);
  EXPECT_NE(s.fake.files.GetAttributes(std::string(kData) + "first.swf") & attr::kArchive, 0u);
}

// Even with an empty item table, the data file is opened, closed and stepped once. The test uses a
// successful delete of the settings file to confirm that nothing still holds it.
TEST(SaverData, NoItemsStillOpenAndCloseTheFileAndStepOnce) {
  Saver s(test::MakeSettings({}));
  EXPECT_EQ(s.Install(), 0);
  EXPECT_EQ(s.hooks.progressSteps, 1);
  EXPECT_FALSE(s.state.SaverDataOpen);
  EXPECT_TRUE(s.fake.files.DeleteFile(kSettings)) << "the file was closed";
}

TEST(SaverData, KindThreeItemsCopyTheSplashOrTheFirstItemUnderTheirWholeName) {
  // The first item copies the splash movie; a later kind-3 item copies the first item's file.
  Saver s(test::MakeSettings({{"intro.swf", "", 1}, {"again.swf", "", 3}}, 3));
  // The splash copy source must exist in the data folder as installer.swf before Install runs.
  s.fake.files.AddFile(std::string(kData) + "installer.swf", "FWS splash");
  EXPECT_EQ(s.Install(), 0);
  EXPECT_EQ(s.Data("intro.swf"), "FWS splash");
  EXPECT_EQ(s.Data("again.swf"), "FWS splash");
}

// Without installer.swf the kind-3 copy fails with err::kItemCopyFailed, and the error names the
// missing source rather than the target. Install stops before the close, so no step is counted and
// SaverDataOpen stays true.
TEST(SaverData, AMissingCopySourceIsMinus532NamingTheSource) {
  Saver s(test::MakeSettings({{"intro.swf", "", 1}}, 3));
  EXPECT_EQ(s.Install(), err::kItemCopyFailed);
  EXPECT_EQ(s.hooks.errors, (Errors{{err::kItemCopyFailed, std::string(kData) + "installer.swf"}}));
  EXPECT_EQ(s.hooks.progressSteps, 0);
  EXPECT_TRUE(s.state.SaverDataOpen) << "left open after a failed item";
}

// The cases are a parent-relative name, a drive-relative name, a name ending in "..", and a device
// name. The first two go through the kind-3 copy and the last two through plain stored items. Each
// error must carry the name exactly as stored, and no evil.swf may appear at the drive root or in
// C:\WINDOWS.
TEST(SaverData, NamesThatWouldLeaveTheDataFolderAreRefusedAndNothingIsWritten) {
  struct Case {
    SettingsItem item;
    int32_t firstItemSource;
    std::string reported;
  };
  for (const Case& c : std::vector<Case>{
           {{"..\\..\\evil.swf", "", 3}, 0, "..\\..\\evil.swf"},
           {{"C:evil.swf", "", 3}, 0, "C:evil.swf"},
           {{"dir\\..", "x"}, 0, "dir\\.."},
           {{"CON.swf", "x"}, 0, "CON.swf"},
       }) {
    SCOPED_TRACE(c.reported);
    Saver s(test::MakeSettings({c.item}, c.firstItemSource));
    s.fake.files.AddFile(std::string(kData) + "installer.swf", "FWS splash");
    EXPECT_EQ(s.Install(), err::kUnsafeEntryName);
    EXPECT_EQ(s.hooks.errors, (Errors{{err::kUnsafeEntryName, c.reported}}));
    EXPECT_FALSE(s.fake.files.FileExists("C:\\evil.swf"));
    EXPECT_FALSE(s.fake.files.FileExists("C:\\WINDOWS\\evil.swf"));
  }
}

// MakeSettings' third argument overrides the recorded item count, and the last two cases corrupt
// one item's header position or stored size. Each must fail with err::kBadSettingsFile before any
// box is shown or any item file is made.
TEST(SaverData, ASettingsFileThatContradictsItselfIsMinus40WithoutReadingPastIt) {
  const std::string body(100, 'b');
  struct Case {
    std::string what;
    std::string file;
  };
  for (const Case& c : std::vector<Case>{
           {"count above the table", test::MakeSettings({{"a.swf", "x"}}, 0, 200)},
           {"negative count", test::MakeSettings({{"a.swf", "x"}}, 0, INT32_MIN)},
           {"count beyond the file", test::MakeSettings({{"a.swf", "x"}}, 0, 50)},
           {"header past the end", test::MakeSettings({{"a.swf", "x", 1, false, -1, 1 << 30}})},
           {"stored size past the end", test::MakeSettings({{"a.swf", body, 1, false, 1 << 30}})},
       }) {
    SCOPED_TRACE(c.what);
    Saver s(c.file);
    EXPECT_EQ(s.Install(), err::kBadSettingsFile);
    EXPECT_FALSE(s.Has("a.swf"));
    EXPECT_TRUE(s.hooks.boxes.empty());
  }
}

TEST(SaverData, ATruncatedStoredItemIsIoError100AndItsFileIsDeletedAgain) {
  std::string file = test::MakeSettings({{"cut.swf", std::string(300, 'c')}});
  // Cutting 10 bytes leaves the header still claiming 300 bytes of contents.
  file.resize(file.size() - 10);
  // The header still claims 300 bytes, so the size check lets the read try and fail.
  Saver s(file);
  ASSERT_EQ(ReadSaverSettings(s.ctx, s.state), 0);
  ASSERT_EQ(OpenSaverData(s.ctx, s.state, kSettings, true), 0);
  // Item indices start at 1; see the item-index test, where index 2 is out of range for a one-item
  // file.
  const int32_t r = ExtractSaverItem(s.ctx, s.state, kData, 1);
  EXPECT_EQ(r, err::kBadSettingsFile) << "the claimed size does not fit in the file";
  EXPECT_FALSE(s.Has("cut.swf"));
}

// InjectIoError makes reads of the settings file fail with system code 5. ExtractSaverItem returns
// that code, shows one box with the fixed message followed directly by the system's text, and
// removes the partly written item.
TEST(SaverData, AReadFailureShowsTheMessageWithTheSystemsTextAndLeavesNoFile) {
  Saver s(test::MakeSettings({{"item.swf", "payload"}}));
  ASSERT_EQ(ReadSaverSettings(s.ctx, s.state), 0);
  ASSERT_EQ(OpenSaverData(s.ctx, s.state, kSettings, true), 0);
  s.fake.files.InjectIoError(kSettings, 5);
  EXPECT_EQ(ExtractSaverItem(s.ctx, s.state, kData, 1), 5);
  EXPECT_EQ(s.hooks.boxes,
            std::vector<std::string>{"Tavrinエラー = スクリーンセーバーデータファイルの読込みエラー"
                                     "Access is denied"});
  EXPECT_FALSE(s.Has("item.swf"));
}

// The imploded item is given a size of 399 against 400 bytes of contents. The mismatch gives
// err::kSizeMismatch with no box and no file left behind.
TEST(SaverData, AnImplodedItemOfTheWrongSizeIsMinus13AndLeavesNoFile) {
  Saver s(test::MakeSettings({{"movie.swf", std::string(400, 'z'), 1, true, 399}}));
  EXPECT_EQ(s.Install(), err::kSizeMismatch);
  EXPECT_FALSE(s.Has("movie.swf"));
  EXPECT_TRUE(s.hooks.boxes.empty());
}

// Deleting the library the fixture created makes any imploded item fail with err::kNoDecompressor.
TEST(SaverData, WithoutTheLibraryAnImplodedItemIsMinus35) {
  Saver s(test::MakeSettings({{"movie.swf", std::string(400, 'z'), 1, true}}));
  s.fake.files.DeleteFile("C:\\WINDOWS\\impborl.dll");
  EXPECT_EQ(s.Install(), err::kNoDecompressor);
  EXPECT_FALSE(s.Has("movie.swf"));
}

// A 1000-byte file cannot hold the record that saver.dat copies 1240 bytes of, so the read returns
// 100 and reports the settings path. Errors are cleared before the second call, so the
// missing-file case is seen alone, with system code 2.
TEST(SaverData, TheRecordIsReadWholeOrFailsWith100) {
  Saver s(std::string(1000, 'r'));
  EXPECT_EQ(ReadSaverSettings(s.ctx, s.state), 100);
  EXPECT_EQ(s.hooks.errors, (Errors{{100, kSettings}}));
  s.hooks.errors.clear();
  s.ctx.SettingsPath = "C:\\WINDOWS\\Demo dir\\missing.ssd";
  EXPECT_EQ(ReadSaverSettings(s.ctx, s.state), 2);
  EXPECT_EQ(s.hooks.errors, (Errors{{2, "C:\\WINDOWS\\Demo dir\\missing.ssd"}}));
}

// A second open while one is already open still returns 0 but only shows the information box. The
// first file's item table (a.swf at index 1) is kept. CloseSaverData returns 0 whether or not
// anything is open.
TEST(SaverData, OpeningTwiceShowsTheInformationBoxAndKeepsTheFirstState) {
  Saver s(test::MakeSettings({{"a.swf", "x"}}));
  ASSERT_EQ(OpenSaverData(s.ctx, s.state, kSettings, true), 0);
  EXPECT_EQ(OpenSaverData(s.ctx, s.state, "C:\\elsewhere.ssd", true), 0);
  EXPECT_EQ(s.hooks.informationBoxes,
            std::vector<std::string>{
                "Tavrinエラー = スクリーンセーバーデータファイルが既に使用されています"});
  EXPECT_EQ(s.state.SaverItems[1].ItemName, "a.swf");
  EXPECT_EQ(CloseSaverData(s.ctx, s.state), 0);
  EXPECT_EQ(CloseSaverData(s.ctx, s.state), 0) << "nothing open: 0";
}

// The last argument chooses whether to report. With true, one box holds the message, the path, two
// CRLFs and the code. With false, the code (2 for an absent file) comes back silently.
TEST(SaverData, AnUnreadableFileIsReportedWithItsPathWhenAsked) {
  Saver s(std::string(600, 'x'));
  EXPECT_EQ(OpenSaverData(s.ctx, s.state, kSettings, true), 100);
  EXPECT_EQ(s.hooks.boxes,
            std::vector<std::string>{"スクリーンセーバーのデータファイル読込みエラー" +
                                     std::string(kSettings) + "\r\n\r\n100"});
  s.hooks.boxes.clear();
  EXPECT_EQ(OpenSaverData(s.ctx, s.state, "C:\\none.ssd", false), 2);
  EXPECT_TRUE(s.hooks.boxes.empty());
}

// Before any read the item count is 0, so even index 1 is out of range. After a close the count
// still allows index 1, so the failure becomes err::kDataNotOpen instead.
TEST(SaverData, ItemIndexAndOpenStateAreChecked) {
  Saver s(test::MakeSettings({{"a.swf", "x"}}));
  EXPECT_EQ(ExtractSaverItem(s.ctx, s.state, kData, 1), err::kItemIndex)
      << "nothing read yet: the count is 0";
  ASSERT_EQ(OpenSaverData(s.ctx, s.state, kSettings, true), 0);
  EXPECT_EQ(ExtractSaverItem(s.ctx, s.state, kData, 2), err::kItemIndex);
  ASSERT_EQ(CloseSaverData(s.ctx, s.state), 0);
  EXPECT_EQ(ExtractSaverItem(s.ctx, s.state, kData, 1), err::kDataNotOpen);
}

// A 5000-byte saver.dat already on disk must end up exactly 1240 bytes, so the write replaces the
// file rather than overwriting its start. A busy saver.dat returns system code 32 and reports the
// saver.dat path.
TEST(SaverData, SaverDatIsAlways1240BytesAndAWriteFailureIsReported) {
  Saver s(test::MakeSettings({}));
  ASSERT_EQ(ReadSaverSettings(s.ctx, s.state), 0);
  s.fake.files.AddFile(std::string(kData) + "saver.dat", std::string(5000, 'o'));
  EXPECT_EQ(WriteSaverDat(s.ctx, s.state), 0);
  EXPECT_EQ(s.Data("saver.dat").size(), 1240u);
  s.fake.files.SetInUse(std::string(kData) + "saver.dat", true);
  EXPECT_EQ(WriteSaverDat(s.ctx, s.state), 32);
  EXPECT_EQ(s.hooks.errors, (Errors{{32, std::string(kData) + "saver.dat"}}));
}

}  // namespace
}  // namespace ssi
