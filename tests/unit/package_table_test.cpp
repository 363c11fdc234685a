// The working copy and the package table.
#include "package/package_table.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/error_codes.h"
#include "layout/integrity_record.h"
#include "test_support.h"

namespace ssi {
namespace {

using test::BuildImage;
using test::Fixture;
using test::ReportedError;

// A Flash-splash header with the given name, which is all BuildImage needs here.
pkg::TPackageHeader Header(const char* name) {
  pkg::TPackageHeader header;
  header.SplashKind = pkg::kSplashFlash;
  header.SetName(name);
  return header;
}

// ReadPackageTable is expected to write this slot-1 payload as C:\WINDOWS\impborl.dll.
const test::PayloadSpec kLibrary{"impborl.dat", "MZ library bytes", pkg::kKindWindowsLibrary};

TEST(MakeWorkingCopy, CopiesTheInstallerFileByteForByte) {
  Fixture f;
  // Built with an explicit length of 11, so the embedded zero byte stays in the string.
  f.fake.files.AddFile(f.ctx.ExePath, std::string("MZ\0\x01payload", 11));
  // A read-only stale copy must still be replaced.
  f.fake.files.AddFile(f.ctx.WorkCopyPath, "stale", attr::kReadOnly);
  EXPECT_EQ(MakeWorkingCopy(f.ctx), 0);
  EXPECT_EQ(f.fake.files.Contents(f.ctx.WorkCopyPath), std::string("MZ\0\x01payload", 11));
  EXPECT_TRUE(f.hooks.errors.empty());
}

TEST(MakeWorkingCopy, UndeletableOldCopyIsReportedWith523AndReturns32) {
  Fixture f;
  f.fake.files.AddFile(f.ctx.ExePath, "new");
  f.fake.files.AddFile(f.ctx.WorkCopyPath, "old");
  // An in-use copy cannot be deleted. The error is reported with code kWorkCopyFailed and the
  // path, the function returns kCannotDelete and the old contents stay.
  f.fake.files.SetInUse(f.ctx.WorkCopyPath, true);
  EXPECT_EQ(MakeWorkingCopy(f.ctx), err::kCannotDelete);
  EXPECT_EQ(f.hooks.errors,
            (std::vector<ReportedError>{{err::kWorkCopyFailed, f.ctx.WorkCopyPath}}));
  EXPECT_EQ(f.fake.files.Contents(f.ctx.WorkCopyPath), "old");  // not copied over
}

TEST(MakeWorkingCopy, FailedCopyReturnsTheSystemsCode) {
  Fixture f;  // no installer file at ExePath
  // 2 is the system's file-not-found code, passed back as the return value.
  EXPECT_EQ(MakeWorkingCopy(f.ctx), 2);
  EXPECT_EQ(f.hooks.errors,
            (std::vector<ReportedError>{{err::kWorkCopyFailed, f.ctx.WorkCopyPath}}));
}

TEST(ReadPackageTable, ReadsTheTableAndWritesTheLibrary) {
  Fixture f;
  test::PackageImage image =
      BuildImage(Header("Aquarium"), {{1, kLibrary}, {3, {"installer.swf", "FWS..."}}});
  f.fake.files.AddFile(f.ctx.WorkCopyPath, image.bytes);
  f.ctx.PackageOffset = image.offset;
  EXPECT_EQ(ReadPackageTable(f.ctx), 0);
  EXPECT_EQ(f.ctx.PackageTable.Header.NameText(), "Aquarium");
  EXPECT_EQ(f.ctx.PackageTable.Entries[3].Name, "installer.swf");
  // The library is written to the Windows folder under a .dll name.
  EXPECT_EQ(f.fake.files.Contents("C:\\WINDOWS\\impborl.dll"), "MZ library bytes");
  EXPECT_TRUE(f.hooks.errors.empty());
}

TEST(ReadPackageTable, NoCompleteTableGivesMinus31WithTheWorkCopyPath) {
  test::PackageImage image = BuildImage(Header("x"), {{1, kLibrary}});
  struct Case {
    const char* what;
    std::string file;
    int32_t offset;
  };
  // Every case fails with kNoPackage: the file ends at the offset or inside the table, the offset
  // lies past the end, the stub is unpatched (offset 0), or the offset is negative.
  for (const Case& c : std::vector<Case>{
           {"file ends at the offset", image.bytes.substr(0, 1024), image.offset},
           {"file ends inside the table", image.bytes.substr(0, 1024 + 3151), image.offset},
           {"offset past the end", image.bytes, 1 << 30},
           {"unpatched stub", image.bytes, 0},
           {"negative offset", image.bytes, -5},
       }) {
    Fixture f;
    f.fake.files.AddFile(f.ctx.WorkCopyPath, c.file);
    f.ctx.PackageOffset = c.offset;
    EXPECT_EQ(ReadPackageTable(f.ctx), err::kNoPackage) << c.what;
    EXPECT_EQ(f.hooks.errors, (std::vector<ReportedError>{{err::kNoPackage, f.ctx.WorkCopyPath}}))
        << c.what;
    // Nothing is written when the table cannot be read.
    EXPECT_FALSE(f.fake.files.FileExists("C:\\WINDOWS\\impborl.dll")) << c.what;
  }
}

TEST(ReadPackageTable, UnopenableWorkingCopyReportsTheSystemNumber) {
  Fixture f;
  f.fake.files.AddFile(f.ctx.WorkCopyPath, "x");
  f.fake.files.SetInUse(f.ctx.WorkCopyPath, true);
  // 32 is the system's sharing-violation code. It is returned and reported with the working-copy
  // path.
  EXPECT_EQ(ReadPackageTable(f.ctx), 32);
  EXPECT_EQ(f.hooks.errors, (std::vector<ReportedError>{{32, f.ctx.WorkCopyPath}}));
}

TEST(ReadPackageTable, IgnoresBytesAfterTheNameLength) {
  Fixture f;
  test::PackageImage image =
      BuildImage(Header("x"), {{1, kLibrary}, {3, {"installer.swf", "FWS"}}});
  // Overwrite the bytes after "installer.swf" in slot 3's name with leftovers of a longer name.
  size_t nameField = static_cast<size_t>(image.offset) + pkg::kHeaderSize + 3 * pkg::kEntrySize;
  image.bytes.replace(nameField + 1 + 13, 8, "leftover");
  f.fake.files.AddFile(f.ctx.WorkCopyPath, image.bytes);
  f.ctx.PackageOffset = image.offset;
  ASSERT_EQ(ReadPackageTable(f.ctx), 0);
  EXPECT_EQ(f.ctx.PackageTable.Entries[3].Name, "installer.swf");
}

// The record as the builder appends it: the package's length and CRC-32 behind its last payload.
std::string RecordFor(const std::string& file, int32_t offset) {
  // The package is everything from the offset to the end of the file. Its length and zlib CRC-32,
  // seeded with 0, fill the record.
  const std::string package = file.substr(static_cast<size_t>(offset));
  pkg::IntegrityRecord record;
  record.PackageLength = static_cast<uint32_t>(package.size());
  record.Crc = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(package.data()), static_cast<uInt>(package.size())));
  auto bytes = pkg::SerializeIntegrityRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

test::PackageImage SealedImage(const std::string& splash = "FWS movie bytes") {
  test::PackageImage image = BuildImage(
      Header("Aquarium"),
      {{1, kLibrary}, {3, {"installer.swf", splash}}, {10, {"lib.dll", "last library bytes"}}});
  // The record goes right after the last payload, at the end of the file.
  image.bytes += RecordFor(image.bytes, image.offset);
  return image;
}

// Runs ReadPackageTable on file; the library must be written exactly when it succeeds.
int32_t ReadWith(const std::string& file, int32_t offset, test::Fixture& f) {
  f.fake.files.AddFile(f.ctx.WorkCopyPath, file);
  f.ctx.PackageOffset = offset;
  int32_t code = ReadPackageTable(f.ctx);
  // The library must exist exactly when the read succeeds, so the integrity check has to run
  // before the library is written.
  EXPECT_EQ(f.fake.files.FileExists("C:\\WINDOWS\\impborl.dll"), code == 0);
  return code;
}

TEST(PackageIntegrity, AnIntactRecordIsAccepted) {
  Fixture f;
  test::PackageImage image = SealedImage();
  EXPECT_EQ(ReadWith(image.bytes, image.offset, f), 0);
  EXPECT_TRUE(f.hooks.errors.empty());
}

TEST(PackageIntegrity, AnyChangedByteIsRefusedBeforeTheLibraryIsWritten) {
  const test::PackageImage image = SealedImage();
  const size_t table = static_cast<size_t>(image.offset);
  const auto& e = image.table.Entries;
  const size_t record = image.bytes.size() - pkg::kIntegrityRecordSize;
  struct Case {
    const char* what;
    size_t position;
  };
  // Each case alters one byte, in the header, the slot table, a payload's first, middle or last
  // byte, or the record itself. The error is reported against ExePath, not the working copy.
  for (const Case& c : std::vector<Case>{
           {"header name", table + 5},
           {"slot 3 offsets", table + pkg::kHeaderSize + 3 * pkg::kEntrySize + 257},
           {"first byte of slot 1", static_cast<size_t>(e[1].StartOffset)},
           {"middle of slot 3", static_cast<size_t>(e[3].StartOffset + 4)},
           {"last byte of slot 10", static_cast<size_t>(e[10].EndOffset)},
           {"recorded length", record + 8},
           {"recorded CRC", record + 15},
       }) {
    Fixture f;
    std::string file = image.bytes;
    // The XOR flips a single bit, so the file's length stays the same and only its content
    // differs.
    file[c.position] = static_cast<char>(file[c.position] ^ 0x20);
    EXPECT_EQ(ReadWith(file, image.offset, f), err::kPackageDamaged) << c.what;
    EXPECT_EQ(f.hooks.errors, (std::vector<ReportedError>{{err::kPackageDamaged, f.ctx.ExePath}}))
        << c.what;
  }
}

TEST(PackageIntegrity, ATruncatedFileIsRefused) {
  const test::PackageImage image = SealedImage();
  // Cutting 1 to 17 bytes leaves a partial record, and cutting 30 also reaches into slot 10's
  // bytes; every cut is refused.
  for (size_t cut :
       {size_t{1}, size_t{8}, size_t{15}, size_t{17}, size_t{30}}) {  // 30: into slot 10
    Fixture f;
    EXPECT_EQ(ReadWith(image.bytes.substr(0, image.bytes.size() - cut), image.offset, f),
              err::kPackageDamaged)
        << cut;
  }
  // Cut exactly at the record, the file is what a package built without one looks like.
  Fixture f;
  EXPECT_EQ(ReadWith(image.bytes.substr(0, image.bytes.size() - pkg::kIntegrityRecordSize),
                     image.offset, f),
            0);
}

TEST(PackageIntegrity, ARecordFromAnotherPackageIsRefused) {
  const test::PackageImage image = SealedImage();
  const std::string own = image.bytes.substr(0, image.bytes.size() - pkg::kIntegrityRecordSize);
  for (const std::string& splash :
       {std::string("FWS other bytes"), std::string("FWS longer movie")}) {
    const test::PackageImage other = SealedImage(splash);
    Fixture f;
    // The first splash has the same length as the default ("FWS other bytes" and "FWS movie bytes"
    // both have 15 bytes), so only the CRC differs. The second is 16 bytes, so the length differs
    // too.
    EXPECT_EQ(ReadWith(own + other.bytes.substr(other.bytes.size() - pkg::kIntegrityRecordSize),
                       image.offset, f),
              err::kPackageDamaged)
        << splash;
  }
}

TEST(PackageIntegrity, PackagesWithoutARecordReadAsBefore) {
  struct Case {
    const char* what;
    std::string lastPayload;
    std::string appended;
  };
  for (const Case& c : std::vector<Case>{
           {"plain", "last library bytes", ""},
           // Payload bytes that look like a record are payload: the table says where it ends.
           {"payload ending like a record", "bytes" + RecordFor(std::string(40, 'x'), 0), ""},
           {"bytes appended later that are no record", "last library bytes", "signature block"},
       }) {
    test::PackageImage image =
        BuildImage(Header("Aquarium"), {{1, kLibrary}, {10, {"lib.dll", c.lastPayload}}});
    Fixture f;
    // Bytes after the last payload that do not form a record are ignored.
    EXPECT_EQ(ReadWith(image.bytes + c.appended, image.offset, f), 0) << c.what;
    EXPECT_TRUE(f.hooks.errors.empty()) << c.what;
  }
}

TEST(PackageIntegrity, ATableThatPointsPastTheEndOfTheFileIsRefused) {
  test::PackageImage image =
      BuildImage(Header("Aquarium"), {{1, kLibrary}, {10, {"lib.dll", "last library bytes"}}});
  Fixture f;
  // Cutting 3 bytes from an image without a record leaves slot 10's end past the end of the file.
  EXPECT_EQ(ReadWith(image.bytes.substr(0, image.bytes.size() - 3), image.offset, f),
            err::kPackageDamaged);
}

TEST(PackageLayout, TableRoundTripsFieldByField) {
  pkg::TPackageTable table;
  table.Header.SplashKind = 8;
  table.Header.ShowLicence = 1;
  table.Header.HasAfterInstallDocument = 1;
  table.Header.OfferDisplayProperties = 1;
  table.Header.SetName("ソフト");
  // A negative start, the largest 32-bit value and -1 check that signed and unsigned fields each
  // round-trip without loss.
  table.Entries[10] = {"lib.dll", -7, 0x7FFFFFFF, 5, 1, 123, -1};
  auto bytes = pkg::SerializeTable(table);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(bytes[3], 0);  // reserved
  // The 0x7FFFFFFF value sits little-endian at byte 260 of entry 10.
  EXPECT_EQ(pkg::ReadLe32(&bytes[pkg::kHeaderSize + 10 * pkg::kEntrySize + 260]), 0x7FFFFFFFu);
  pkg::TPackageTable back = pkg::ParseTable(bytes);
  EXPECT_EQ(back.Header.NameText(), "ソフト");
  EXPECT_EQ(back.Header.OfferDisplayProperties, 1);
  EXPECT_EQ(back.Entries[10].Name, "lib.dll");
  EXPECT_EQ(back.Entries[10].StartOffset, -7);
  EXPECT_EQ(back.Entries[10].UnpackedSize, -1);
  // The end offset is inclusive: 0x7FFFFFFF − (−7) + 1 = 0x7FFFFFFF + 8, which does not fit in 32
  // bits.
  EXPECT_EQ(back.Entries[10].PayloadSize(), int64_t{0x7FFFFFFF} + 8);  // no 32-bit overflow
}

}  // namespace
}  // namespace ssi
