// sspack settings: the settings file's bytes as the format gives them, read back field by field
// here, and bad input refused with nothing written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli.h"
#include "scratch_folder.h"
#include "codec.h"
#include "package_builder.h"

namespace sspack {
namespace {

namespace fs = std::filesystem;

// Reads the four bytes at `at` as a little-endian integer. The loop starts at the highest byte and
// shifts each one up, so the bytes 04 00 00 00 give 4.
int32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return static_cast<int32_t>(value);
}

class Settings : public ScratchFolderTest {
 public:
  Settings() : ScratchFolderTest("sspack-settings") {}
};

TEST_F(Settings, ItemsFollowTheRecordAndTheTableInOrder) {
  // 1240 bytes, the record size that settings accepts; short.dat's 1000 bytes are refused in a
  // later test.
  const std::string record(1240, 'R');
  const std::string movie(4000, 'm');
  Write("record.dat", record);
  Write("one.swf", "FWS one");
  Write("two.swf", movie);
  // Items in order: a splash copy named 開始.swf, one.swf, two.swf renamed by --as, and a copy named
  // again.swf.
  ASSERT_EQ(Run({"settings", "-o", Path("s.ssd"), "--record", Path("record.dat"), "--implode",
                 "--splash-copy", "開始.swf", Path("one.swf"), Path("two.swf"), "--as", "二.swf",
                 "--copy", "again.swf"}),
            0)
      << err_.str();
  const std::string file = ReadWholeFile(Path("s.ssd"));
  // The record passes through but for the item count and the first item's source.
  std::string expectedRecord = record;
  // Writes the expected little-endian values into the record: item count 4 at byte 212 and first
  // item source 3 at byte 1204.
  for (auto [at, value] : {std::pair{212, 4}, {1204, 3}}) {
    for (int i = 0; i < 4; ++i) expectedRecord[at + i] = static_cast<char>(value >> (8 * i));
  }
  EXPECT_EQ(file.substr(0, 1240), expectedRecord);

  struct Item {
    uint8_t kind;
    std::string name;  // CP932
  };
  // Kind 3 marks copies, which carry no payload, and kind 1 marks movies. The names are the CP932
  // bytes that the UTF-8 arguments must become.
  const std::vector<Item> items = {
      {3, "\x8A\x4A\x8E\x6E.swf"}, {1, "one.swf"}, {1, "\x93\xF1.swf"}, {3, "again.swf"}};
  // The 264-byte item entries follow the 1240-byte record, so the first payload header sits at
  // 1240 + 264·4 = 2296.
  size_t headerAt = 1240 + 264 * items.size();
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    const size_t e = 1240 + 264 * i;
    EXPECT_EQ(static_cast<uint8_t>(file[e]), items[i].kind);
    EXPECT_EQ(file.substr(e + 2, items[i].name.size() + 1), items[i].name + '\0');
    if (items[i].kind == 3) continue;
    // Bytes 260 to 263 of a movie's entry hold the file offset of that movie's payload header.
    EXPECT_EQ(Le32(file, e + 260), static_cast<int32_t>(headerAt));
    // Header fields: the original size at +8, the stored size at +12 and the imploded flag at +16;
    // the payload starts at +44.
    const int32_t fileSize = Le32(file, headerAt + 8);
    const int32_t storedSize = Le32(file, headerAt + 12);
    const bool imploded = Le32(file, headerAt + 16) != 0;
    const std::string original = i == 1 ? "FWS one" : movie;
    EXPECT_EQ(fileSize, static_cast<int32_t>(original.size()));
    // A stored payload is as long as the original; only an imploded payload's length comes from
    // storedSize.
    const size_t payloadSize = imploded ? static_cast<size_t>(storedSize) : original.size();
    const std::string payload = file.substr(headerAt + 44, payloadSize);
    EXPECT_EQ(imploded ? Explode(payload) : payload, original);
    EXPECT_EQ(imploded, i == 2) << "only what imploding shrinks is imploded";
    // Each header directly follows the previous payload, with no padding.
    headerAt += 44 + payloadSize;
  }
  // The file ends with the last payload, with nothing after it.
  EXPECT_EQ(file.size(), headerAt);

  ASSERT_EQ(Run({"settings-list", Path("s.ssd")}), 0) << err_.str();
  // settings-list must show the source number taken from the record, and the name converted back
  // to UTF-8.
  EXPECT_NE(out_.str().find("first item source: 3 (the splash movie)"), std::string::npos);
  EXPECT_NE(out_.str().find("\"二.swf\""), std::string::npos) << out_.str();
}

TEST_F(Settings, WithoutARecordItIsZeroFilledWithTheCountSet) {
  Write("one.swf", "FWS one");
  ASSERT_EQ(Run({"settings", "-o", Path("s.ssd"), Path("one.swf")}), 0) << err_.str();
  const std::string file = ReadWholeFile(Path("s.ssd"));
  std::string expected(1240, '\0');
  // Only the low byte of the count is set, since 1 fits in it; every other byte of the record
  // stays zero.
  expected[212] = 1;
  EXPECT_EQ(file.substr(0, 1240), expected);
}

TEST_F(Settings, BadInputIsRefusedAndNothingIsWritten) {
  Write("one.swf", "FWS one");
  Write("empty.swf", "");
  Write("short.dat", std::string(1000, 'r'));
  std::vector<std::string> tooMany = {"settings", "-o", Path("s.ssd")};
  // 110 items of the same movie, more than settings accepts.
  for (int i = 0; i < 110; ++i) tooMany.push_back(Path("one.swf"));
  struct Case {
    std::string what;
    std::vector<std::string> args;
    int status;
  };
  // Status 1 means a refused value; status 2 means misuse of the command line.
  for (const Case& c : std::vector<Case>{
           {"110 items", tooMany, 1},
           {"a name with a folder", {"settings", "-o", Path("s.ssd"), "--copy", "..\\x.swf"}, 1},
           {"a device name", {"settings", "-o", Path("s.ssd"), Path("one.swf"), "--as", "CON"}, 1},
           {"a record of the wrong size",
            {"settings", "-o", Path("s.ssd"), "--record", Path("short.dat"), Path("one.swf")},
            1},
           {"an empty movie", {"settings", "-o", Path("s.ssd"), Path("empty.swf")}, 1},
           {"a missing movie", {"settings", "-o", Path("s.ssd"), Path("none.swf")}, 1},
           {"the splash copy not first",
            {"settings", "-o", Path("s.ssd"), Path("one.swf"), "--splash-copy", "a.swf"},
            2},
           {"no output", {"settings", Path("one.swf")}, 2},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_FALSE(err_.str().empty());
    // No case ever creates s.ssd, so the file is absent before each run, and its absence after the
    // run shows nothing was written.
    EXPECT_FALSE(fs::exists(Path("s.ssd")));
  }
}

}  // namespace
}  // namespace sspack
