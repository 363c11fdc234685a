// sspack: building, listing and refusing bad input. Runs the command line in-process on files in
// a scratch folder.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <sstream>

#include "cli.h"
#include "scratch_folder.h"
#include "codec.h"
#include "package_builder.h"

namespace sspack {
namespace {

namespace fs = std::filesystem;
namespace pkg = ssi::pkg;

// Builds installer bytes: "MZ" and 500 zero bytes, then for each locator the kOffsetLocator text,
// the offset's four bytes and 100 bytes of 0x90. One locator with offset 0 is what build accepts;
// two locators or a non-zero offset produce the refusal cases.
std::string StubBytes(int locators = 1, uint32_t offset = 0) {
  std::string stub = "MZ" + std::string(500, '\0');
  for (int i = 0; i < locators; ++i) {
    stub += std::string(pkg::kOffsetLocator);
    // Copies the uint32 as it lies in memory, so the bytes are in the host's byte order.
    stub += std::string(reinterpret_cast<const char*>(&offset), 4);
    stub += std::string(100, '\x90');
  }
  return stub;
}

class Sspack : public ScratchFolderTest {
 public:
  Sspack() : ScratchFolderTest("sspack-test") {}
  // Calls the base first so that the scratch folder exists before the inputs are written.
  // saver.scr's 3000 repeated bytes make it compress well for the implode tests.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    Write("installer.exe", StubBytes());
    Write("impborl.dll", "library bytes");
    Write("flashax.exe", "setup bytes");
    Write("installer.swf", "FWS movie");
    Write("saver.scr", std::string(3000, 'S') + "screen saver module");
    Write("saver.ssd", std::string(500, ' ') + "settings");
    Write("data.dat", "data");
    Write("licence.txt", "terms");
  }
  // Tests edit this list by position: index 4 is the output path, index 6 the --name value, and
  // indexes 13 and 14 the --saver pair.
  std::vector<std::string> BuildArgs(const std::string& output = "out.exe") {
    return {"build",
            "--stub",
            Path("installer.exe"),
            "-o",
            Path(output),
            "--name",
            "Aquarium",
            "--dcl",
            Path("impborl.dll"),
            "--flash-setup",
            Path("flashax.exe"),
            "--splash",
            Path("installer.swf"),
            "--saver",
            Path("saver.scr"),
            "--data",
            Path("data.dat"),
            "--settings",
            Path("saver.ssd")};
  }
  // Cuts an entry's payload out of the whole image, using its file offset and PayloadSize.
  std::string Payload(const std::string& image, const pkg::TPackageEntry& e) {
    return image.substr(static_cast<size_t>(e.StartOffset), static_cast<size_t>(e.PayloadSize()));
  }
};

TEST_F(Sspack, BuildsStubTableAndPayloadsWithoutGaps) {
  ASSERT_EQ(Run(BuildArgs()), 0) << err_.str();
  const std::string stub = StubBytes();
  const std::string image = ReadWholeFile(Path("out.exe"));
  ListedPackage listed = ReadPackage(Path("out.exe"));
  // The package starts right after the stub, so its offset equals the stub's length.
  ASSERT_EQ(listed.offset, static_cast<int32_t>(stub.size()));
  // The stub is unchanged but for its patched PackageOffset.
  std::string patched = stub;
  uint32_t offset = static_cast<uint32_t>(stub.size());
  // Puts the expected offset into the four bytes StubBytes placed after the locator, 16 bytes from
  // where the locator text starts.
  patched.replace(stub.find(pkg::kOffsetLocator) + 16, 4, reinterpret_cast<const char*>(&offset),
                  4);
  EXPECT_EQ(image.substr(0, stub.size()), patched);

  const pkg::TPackageTable& t = listed.table;
  EXPECT_EQ(t.Header.NameText(), "Aquarium");
  EXPECT_EQ(t.Header.SplashKind, pkg::kSplashFlash);  // from the splash file's extension
  EXPECT_EQ(t.Header.ShowLicence, 0);
  EXPECT_EQ(t.Header.HasAfterInstallDocument, 0);
  // Entry 0 covers the stub itself, from byte 0 to the byte just before the package.
  EXPECT_EQ(t.Entries[0].StartOffset, 0);
  EXPECT_EQ(t.Entries[0].EndOffset, listed.offset - 1);
  EXPECT_EQ(t.Entries[0].Kind, pkg::kKindImage);

  struct Expected {
    int slot;
    std::string name;
    int32_t kind;
    std::string file;
  };
  // Each slot's name, kind and source file; the library is stored under the name impborl.dat
  // although it is read from impborl.dll.
  for (const Expected& e : std::vector<Expected>{{1, "impborl.dat", 3, "impborl.dll"},
                                                 {2, "flashax.exe", 3, "flashax.exe"},
                                                 {3, "installer.swf", 5, "installer.swf"},
                                                 {6, "saver.scr", 2, "saver.scr"},
                                                 {7, "data.dat", 5, "data.dat"},
                                                 {8, "saver.ssd", 4, "saver.ssd"}}) {
    const pkg::TPackageEntry& entry = t.Entries[e.slot];
    EXPECT_EQ(entry.Name, e.name);
    EXPECT_EQ(entry.Kind, e.kind);
    EXPECT_EQ(entry.Imploded, 0);
    EXPECT_EQ(Payload(image, entry), ReadWholeFile(Path(e.file))) << e.slot;
    // For a stored payload, the unpacked size is simply the payload's length.
    EXPECT_EQ(entry.UnpackedSize, entry.PayloadSize());
  }
  // Slot order without gaps; empty slots point at the next payload; the file ends with slot 10's.
  int64_t next = listed.offset + static_cast<int64_t>(pkg::kTableSize);
  // EndOffset is inclusive, so a filled slot moves next to EndOffset + 1: a 4-byte payload at 1000
  // ends at 1003 and the next starts at 1004. An empty slot has StartOffset == EndOffset == next
  // and takes no bytes.
  for (int slot = 1; slot <= 10; ++slot) {
    const pkg::TPackageEntry& entry = t.Entries[slot];
    EXPECT_EQ(entry.StartOffset, next) << slot;
    if (entry.Name.empty()) {
      EXPECT_EQ(entry.EndOffset, next) << slot;
    } else {
      next = int64_t{entry.EndOffset} + 1;
    }
  }
  // Then the integrity record: marker, the package's length and its CRC-32.
  ASSERT_EQ(static_cast<int64_t>(image.size()), next + 16);
  const std::string record = image.substr(static_cast<size_t>(next));
  EXPECT_EQ(record.substr(0, 8), "SSPKCRC1");
  // The package runs from the table to just before the record; the stub is not part of it.
  const std::string package =
      image.substr(static_cast<size_t>(listed.offset), image.size() - 16 - listed.offset);
  EXPECT_EQ(pkg::ReadLe32(reinterpret_cast<const uint8_t*>(record.data() + 8)), package.size());
  // zlib's crc32 with 0 as the start value gives the standard CRC-32 of the bytes.
  EXPECT_EQ(
      pkg::ReadLe32(reinterpret_cast<const uint8_t*>(record.data() + 12)),
      crc32(0L, reinterpret_cast<const Bytef*>(package.data()), static_cast<uInt>(package.size())));

  // Without the record the file ends with slot 10's payload, as packages always did.
  auto args = BuildArgs();
  // Repeats the same build with the record turned off, overwriting out.exe.
  args.push_back("--no-integrity");
  ASSERT_EQ(Run(args), 0) << err_.str();
  EXPECT_EQ(ReadWholeFile(Path("out.exe")), image.substr(0, image.size() - 16));
}

TEST_F(Sspack, HeaderOptionsAndDefaults) {
  auto args = BuildArgs();
  args.insert(args.end(), {"--licence", Path("licence.txt"), "--splash-kind", "silent",
                           "--offer-display-properties", "--after-install-document", "1",
                           "--document", Path("licence.txt"), "--slot-name", "5=readme.txt"});
  ASSERT_EQ(Run(args), 0) << err_.str();
  pkg::TPackageTable t = ReadPackage(Path("out.exe")).table;
  EXPECT_EQ(t.Header.SplashKind, pkg::kSplashSilent);
  EXPECT_EQ(t.Header.ShowLicence, 1);  // defaults to whether a licence was given
  EXPECT_EQ(t.Header.HasAfterInstallDocument, 1);
  EXPECT_EQ(t.Header.OfferDisplayProperties, 1);
  // --slot-name renames slot 5, which --document filled from licence.txt, so the stored name no
  // longer follows the file's name.
  EXPECT_EQ(t.Entries[5].Name, "readme.txt");

  args = BuildArgs();
  args.insert(args.end(),
              {"--licence", Path("licence.txt"), "--show-licence", "0", "--splash-kind", "8"});
  ASSERT_EQ(Run(args), 0) << err_.str();
  t = ReadPackage(Path("out.exe")).table;
  EXPECT_EQ(t.Header.ShowLicence, 0);
  EXPECT_EQ(t.Header.SplashKind, 8);
}

TEST_F(Sspack, Utf8NamesAreStoredAsCp932AndListedAsUtf8) {
  Write("ソフト.scr", "module");
  auto args = BuildArgs();
  args[6] = "表示スクリーンセーバー";  // the --name value
  args.insert(args.end(), {"--slot", "6=" + Path("ソフト.scr")});
  args.erase(args.begin() + 13, args.begin() + 15);  // drop the first --saver
  ASSERT_EQ(Run(args), 0) << err_.str();
  pkg::TPackageTable t = ReadPackage(Path("out.exe")).table;
  // The expected CP932 bytes for the file's UTF-8 name.
  EXPECT_EQ(t.Entries[6].Name, "\x83\x5C\x83\x74\x83\x67.scr");
  // Only the first four bytes of the CP932 package name are compared.
  EXPECT_EQ(t.Header.NameText().substr(0, 4), "\x95\x5C\x8E\xA6");
  // list must convert the CP932 names back into UTF-8.
  ASSERT_EQ(Run({"list", Path("out.exe")}), 0) << err_.str();
  EXPECT_NE(out_.str().find("\"ソフト.scr\""), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("表示スクリーンセーバー"), std::string::npos);
}

TEST_F(Sspack, ImplodedPayloadsExplodeToTheOriginals) {
  auto args = BuildArgs();
  args.push_back("--implode");
  ASSERT_EQ(Run(args), 0) << err_.str();
  const std::string image = ReadWholeFile(Path("out.exe"));
  pkg::TPackageTable t = ReadPackage(Path("out.exe")).table;
  EXPECT_EQ(t.Entries[1].Imploded, 0);  // the library itself and the Flash set-up stay stored
  EXPECT_EQ(t.Entries[2].Imploded, 0);
  EXPECT_EQ(t.Entries[7].Imploded, 0);  // "data" would only grow
  // Only the module (slot 6) and the settings file (slot 8) are expected to be imploded in this
  // build.
  for (int slot : {6, 8}) {
    const pkg::TPackageEntry& e = t.Entries[slot];
    EXPECT_EQ(e.Imploded, 1) << slot;
    std::string payload = Payload(image, e);
    EXPECT_EQ(payload.substr(0, 2), std::string("\0\x06", 2));  // binary literals, 4096 dictionary
    // For an imploded entry, PackedSize is the payload's length and UnpackedSize is the exploded
    // length.
    EXPECT_EQ(e.PackedSize, static_cast<int32_t>(payload.size()));
    std::string exploded = Explode(payload);
    EXPECT_EQ(static_cast<int32_t>(exploded.size()), e.UnpackedSize);
  }
  EXPECT_EQ(Explode(Payload(image, t.Entries[6])), ReadWholeFile(Path("saver.scr")));
  EXPECT_LT(t.Entries[6].PayloadSize(), 200);  // 3000 repeated bytes compress

  ASSERT_EQ(Run({"list", Path("out.exe")}), 0);
  EXPECT_NE(out_.str().find("imploded"), std::string::npos);

  // The best level still explodes to the originals and is never larger.
  args.push_back("--best");
  // args still holds --implode, so this build uses the best level on top of imploding.
  ASSERT_EQ(Run(args), 0) << err_.str();
  const std::string bestImage = ReadWholeFile(Path("out.exe"));
  pkg::TPackageTable best = ReadPackage(Path("out.exe")).table;
  for (int slot : {6, 8}) {
    ASSERT_EQ(best.Entries[slot].Imploded, 1) << slot;
    EXPECT_EQ(Explode(Payload(bestImage, best.Entries[slot])),
              Explode(Payload(image, t.Entries[slot])));
    // The two levels may differ in bytes but must explode to the same data.
    EXPECT_LE(best.Entries[slot].PackedSize, t.Entries[slot].PackedSize) << slot;
  }
}

TEST_F(Sspack, ImplodeAndExplodeSingleFiles) {
  // Larger than the blocks the commands stream through the library, and than its buffers.
  std::string big;
  // Builds CRLF-ended lines with varying numbers until the text reaches 120000 bytes.
  for (int i = 0; big.size() < 120000; ++i)
    big += "line " + std::to_string(i * 7919 % 1000) + "\r\n";
  Write("big.txt", big);
  for (const char* level : {"", "--best"}) {
    for (const char* dict : {"1024", "2048", "4096"}) {
      for (bool ascii : {false, true}) {
        SCOPED_TRACE(std::string(level) + " " + dict + (ascii ? " ascii" : ""));
        std::vector<std::string> args = {"implode", "--dict", dict, Path("big.txt"),
                                         Path("packed.bin")};
        if (ascii) args.insert(args.begin() + 1, "--ascii");
        // Both inserts go to position 1, so the level ends up before --ascii, as in "implode
        // --best --ascii --dict ...".
        if (*level) args.insert(args.begin() + 1, level);
        ASSERT_EQ(Run(args), 0) << err_.str();
        std::string packed = ReadWholeFile(Path("packed.bin"));
        // The first header byte is the literal mode (1 for ASCII, 0 for binary). The second is the
        // dictionary code, 1024 << (code − 4): 4, 5 and 6 give 1024, 2048 and 4096.
        EXPECT_EQ(packed[0], ascii ? 1 : 0);
        EXPECT_EQ(packed[1], dict[0] == '1' ? 4 : dict[0] == '2' ? 5 : 6);
        // stdout must hold exactly one summary line: the input's name, its size and the packed
        // size.
        EXPECT_EQ(out_.str(), Path("big.txt") + ": " + std::to_string(big.size()) + " -> " +
                                  std::to_string(packed.size()) + " bytes\n");
        ASSERT_EQ(Run({"explode", Path("packed.bin"), Path("back.bin")}), 0) << err_.str();
        EXPECT_EQ(ReadWholeFile(Path("back.bin")), big);
      }
    }
  }

  // A damaged stream gives no output and leaves an existing file as it was.
  Write("broken.bin", std::string("\x00\x06\xff", 3));
  // The broken stream has the header bytes checked above and only one byte after them, so explode
  // must fail.
  EXPECT_EQ(Run({"explode", Path("broken.bin"), Path("never.bin")}), 1);
  EXPECT_FALSE(fs::exists(Path("never.bin")));
  // Neither the output nor its .partial name may be left behind.
  EXPECT_FALSE(fs::exists(Path("never.bin.partial")));
  EXPECT_EQ(Run({"explode", Path("broken.bin"), Path("back.bin")}), 1);
  // back.bin still holds big from the last round of the loop and must be untouched.
  EXPECT_EQ(ReadWholeFile(Path("back.bin")), big);
  // A missing input exits with 1, names the file in the message and creates no output.
  EXPECT_EQ(Run({"implode", Path("missing.txt"), Path("out.bin")}), 1);
  EXPECT_NE(err_.str().find("missing.txt"), std::string::npos);
  EXPECT_FALSE(fs::exists(Path("out.bin")));
}

TEST_F(Sspack, BadInputGetsAMessageAnExitCodeAndNoOutput) {
  struct Case {
    const char* what;
    // Each case changes the fixture's files or the argument list before the build.
    std::function<void(Sspack&, std::vector<std::string>&)> change;
    const char* message;
  };
  // 256 bytes, one more than the 255-byte limit for slot names.
  const std::string longName(256, 'n');
  for (const Case& c : std::vector<Case>{
           {"missing file",
            [](Sspack&s, auto&a) {
              a.insert(a.end(), {"--licence", s.Path("nope.txt")});
            },
            "cannot read"},
           {"name over 255 bytes",
            [&](Sspack&, auto&a) {
              // Captures longName by reference; the cases are used only while it is in scope.
              a.insert(a.end(), {"--slot-name", "7=" + longName});
            },
            "at most 255"},
           {"name not in CP932",
            [](Sspack&, auto&a) {
              a.insert(a.end(), {"--slot-name", "7=smile\xF0\x9F\x98\x80.dat"});
            },
            "code page 932"},
           {"name with a folder",
            [](Sspack&, auto&a) {
              a.insert(a.end(), {"--slot-name", "7=..\\evil.dll"});
            },
            "not a plain file name"},
           {"package name over 64 bytes", [](Sspack&, auto&a) { a[6] = std::string(65, 'x'); },
            "at most 64"},
           {"stub without locator", [](Sspack&s, auto&) { s.Write("installer.exe", "MZ plain"); },
            "exactly once"},
           {"stub with two locators",
            [](Sspack&s, auto&) { s.Write("installer.exe", StubBytes(2)); }, "exactly once"},
           {"stub already built",
            [](Sspack&s, auto&) { s.Write("installer.exe", StubBytes(1, 4096)); },
            "already carries"},
           {"empty payload", [](Sspack&s, auto&) { s.Write("data.dat", ""); }, "is empty"},
       }) {
    // Running SetUp again clears the scratch folder and rewrites every input. This undoes the
    // previous case's change to installer.exe or data.dat and removes any out.exe.
    SetUp();
    auto args = BuildArgs();
    c.change(*this, args);
    EXPECT_EQ(Run(args), 1) << c.what;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.what << ": " << err_.str();
    EXPECT_FALSE(fs::exists(Path("out.exe"))) << c.what;
    EXPECT_FALSE(fs::exists(Path("out.exe.partial"))) << c.what;
  }
}

TEST_F(Sspack, UsageErrors) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"frobnicate"},
                                             {"build", "--stub", "x"},
                                             {"build", "--bogus"},
                                             {"build", "--slot", "11=x"},
                                             {"build", "--show-licence", "yes"},
                                             {"implode", "--dict", "3000", "a", "b"}}) {
    // Every one of these is a usage error: exit 2, with the usage text on stderr. Examples: slot
    // 11 lies past slot 10, "yes" is not 0 or 1, and 3000 is not a dictionary size.
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err_.str().find("usage:"), std::string::npos);
  }
}

TEST(PlanTable, OffsetsThatWouldPass32BitsAreRefused) {
  std::array<SlotPayload, pkg::kSlotCount> slots;
  // One 16-byte payload in slot 7; every other slot keeps its default.
  slots[7] = {"data.dat", pkg::kKindDataFile, std::string(16, 'd'), false, 16};
  const int64_t max = std::numeric_limits<int32_t>::max();
  // At max − T − 16 (T being the table size), the table and the 16-byte payload end at max − 1, so
  // the next offset is exactly INT32_MAX and is accepted. One byte later it would be max + 1, and
  // BuildError is thrown.
  EXPECT_NO_THROW(PlanTable(max - static_cast<int64_t>(pkg::kTableSize) - 16, {}, slots, "stub"));
  EXPECT_THROW(PlanTable(max - static_cast<int64_t>(pkg::kTableSize) - 15, {}, slots, "stub"),
               BuildError);
  // A start that is already past INT32_MAX is refused as well.
  EXPECT_THROW(PlanTable(max + 1, {}, slots, "stub"), BuildError);
}

}  // namespace
}  // namespace sspack
