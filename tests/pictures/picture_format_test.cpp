// The picture header check: which BMP and JPEG files the installer may try to show.
#include "platform/picture_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "picture_fixtures.h"

namespace ssi {
namespace {

using test::BmpHeaders;
using test::BmpSpec;
using test::FindMarker;
using test::JpegKind;
using test::JpegSpec;
using test::MakeBmp;
using test::MakeJpeg;
using testing::HasSubstr;

// A copy with `with` written over the bytes at `at`, keeping the length when it fits; used to
// change one header field.
std::string Patched(std::string bytes, size_t at, const std::string& with) {
  return bytes.replace(at, with.size(), with);
}

// A copy with `what` inserted at `at`, shifting the rest.
std::string Inserted(std::string bytes, size_t at, const std::string& what) {
  return bytes.insert(at, what);
}

// Four bytes, low byte first, as BMP fields are stored: Le32(0x100) is 00 01 00 00.
std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

// Each value is cut to one byte, so 0xFF stays a byte of 255.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// The length-prefixed segment whose marker starts at `at`, with its marker.
std::string SegmentAt(const std::string& jpeg, size_t at) {
  // The length is big-endian in the two bytes after the marker and counts itself but not the
  // marker: a length of 17 means 19 bytes in all. `at` must point at a marker that has a length.
  const size_t length =
      static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]);
  return jpeg.substr(at, 2 + length);
}

std::string WithoutSegment(std::string jpeg, size_t at) {
  return jpeg.erase(at, SegmentAt(jpeg, at).size());
}

std::string Replaced(std::string jpeg, size_t at, const std::string& segment) {
  // Swaps the whole segment at `at`, whatever its length, for `segment`.
  return jpeg.replace(at, SegmentAt(jpeg, at).size(), segment);
}

// Extra scans of one component and no data, put before the end marker.
std::string WithExtraScans(const std::string& jpeg, int count) {
  std::string scans;
  // Marker, length 8, one component with id 1 and table 0, spectral range 0 to 63 without
  // approximation, then one zero byte: 11 bytes per scan, placed before the final two end-marker
  // bytes.
  for (int i = 0; i < count; ++i) scans += Bytes({0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0});
  return Inserted(jpeg, jpeg.size() - 2, scans);
}

// Application segments of `count` x 65533 bytes right after the start-of-image marker.
std::string WithPadding(const std::string& jpeg, int count) {
  std::string padding;
  for (int i = 0; i < count; ++i) {
    // Marker 0xEF with length 0xFFFF, the most a segment can state; the length counts its own two
    // bytes, leaving 65533 data bytes and 65537 bytes per segment.
    padding += Bytes({0xFF, 0xEF, 0xFF, 0xFF});
    padding.append(65533, 'p');
  }
  // Inserted after the two start-of-image bytes, so the segments come before the frame header.
  return Inserted(jpeg, 2, padding);
}

int CountScans(const std::string& jpeg) {
  int scans = 0;
  // Counts every 0xFF 0xDA pair from the first on; byte stuffing keeps that pair out of scan data,
  // so only scan headers match.
  for (size_t at = FindMarker(jpeg, 0xDA); at != std::string::npos;
       at = jpeg.find("\xFF\xDA", at + 2)) {
    ++scans;
  }
  return scans;
}

// One file for CheckPictureFile and what it should yield.
struct Case {
  std::string label;
  std::string name;  // its extension gives the format
  std::string bytes;
  std::optional<uint64_t> fileSize;  // when the bytes are only the file's head
  // Expected: the size when accepted, or a word of the reason when refused.
  int width = 0;
  int height = 0;
  std::string refusal;
};

// An accepted file judged by its own length.
Case Good(std::string label, std::string name, std::string bytes, int width, int height) {
  return {std::move(label), std::move(name), std::move(bytes), std::nullopt, width, height, ""};
}

// Headers alone, judged against the file size they claim.
Case Claimed(std::string label, std::string headers, int width, int height,
             std::string refusal = "") {
  // The file size the headers claim, read little-endian from offset 2; the top byte is widened to
  // 64 bits before its shift so values from 0x80 up stay positive. Stating it lets a few header
  // bytes be judged as a large file.
  const uint64_t claimed = static_cast<uint8_t>(headers[2]) |
                           static_cast<uint8_t>(headers[3]) << 8 |
                           static_cast<uint8_t>(headers[4]) << 16 |
                           static_cast<uint64_t>(static_cast<uint8_t>(headers[5])) << 24;
  return {std::move(label), "a.bmp",           std::move(headers), claimed, width,
          height,           std::move(refusal)};
}

// A refused file; fileSize, when given, is the whole file's size while bytes hold only its head.
Case Bad(std::string label, std::string name, std::string bytes, std::string refusal,
         std::optional<uint64_t> fileSize = std::nullopt) {
  return {std::move(label), std::move(name), std::move(bytes), fileSize, 0, 0, std::move(refusal)};
}

void ExpectCase(const Case& c) {
  // The stated size is the claimed whole-file size when given, else the byte count.
  const uint64_t size = c.fileSize ? *c.fileSize : c.bytes.size();
  const PictureCheck check = CheckPictureFile(c.name, c.bytes, size);
  // An empty refusal means the file must be accepted with the given size and with the format its
  // extension names, told apart here by lower- or upper-case bmp endings only.
  if (c.refusal.empty()) {
    EXPECT_TRUE(check.ok) << c.label << ": " << check.reason;
    EXPECT_EQ(check.width, c.width) << c.label;
    EXPECT_EQ(check.height, c.height) << c.label;
    EXPECT_EQ(check.format, c.name.ends_with("bmp") || c.name.ends_with("BMP")
                                ? PictureFormat::kBmp
                                : PictureFormat::kJpeg)
        << c.label;
  } else {
    EXPECT_FALSE(check.ok) << c.label;
    // Refusals are matched by one word of the reason, so wording may change around it.
    EXPECT_THAT(check.reason, HasSubstr(c.refusal)) << c.label;
  }
}

// The format comes from the last extension alone, in any letter case, for narrow and wide names; a
// missing, foreign, partial or inner extension gives nullopt.
TEST(PictureFormat, ExtensionGivesTheFormatWithoutCase) {
  EXPECT_EQ(PictureFormatOfName("splash.BMP"), PictureFormat::kBmp);
  EXPECT_EQ(PictureFormatOfName("splash.bmp"), PictureFormat::kBmp);
  EXPECT_EQ(PictureFormatOfName("C:\\v1.0\\表示.Bmp"), PictureFormat::kBmp);
  EXPECT_EQ(PictureFormatOfName("splash.jpg"), PictureFormat::kJpeg);
  EXPECT_EQ(PictureFormatOfName("splash.JPEG"), PictureFormat::kJpeg);
  EXPECT_EQ(PictureFormatOfName(L"C:\\v1.0\\splash.Jpeg"), PictureFormat::kJpeg);
  EXPECT_EQ(PictureFormatOfName(L"splash.bMp"), PictureFormat::kBmp);
  for (const char* name : {"splash", "splash.png", "splash.jp", "splash.bmp.txt", "bmp", ".bmpx",
                           "C:\\pics.bmp\\splash"}) {
    EXPECT_EQ(PictureFormatOfName(name), std::nullopt) << name;
  }
  EXPECT_EQ(PictureFormatOfName(L"splash.gif"), std::nullopt);
}

TEST(PictureFormat, Bmp) {
  // Offsets patched below follow the file header: 2 file size, 10 pixel offset, 14 information
  // header size, 26 planes, 28 bits, 30 compression, 46 colour count.
  const std::string bmp8 = MakeBmp({.bits = 8});
  const std::string bmp24 = MakeBmp({});
  const uint32_t palette8 = 14 + 40 + 16;  // the fixture's 8-bit palette holds 4 colours
  // Accepted cases cover each depth, masks, the core and longer headers and RLE; the BmpHeaders
  // cases show 16384 wide and 4096 x 4096 accepted, while 16385 wide and 4097 x 4096 are refused.
  // A file-size field of zero claims nothing, so the refusal then names what is short rather than
  // a truncation. Compression 4, 2 bits, 2 planes and a 64-byte header are each refused.
  std::vector<Case> cases = {
      Good("1 bit", "a.bmp", MakeBmp({.bits = 1}), 8, 6),
      Good("4 bits", "a.bmp", MakeBmp({.bits = 4}), 8, 6),
      Good("8 bits", "a.BMP", bmp8, 8, 6),
      Good("16 bits", "a.bmp", MakeBmp({.bits = 16}), 8, 6),
      Good("24 bits", "a.bmp", bmp24, 8, 6),
      Good("32 bits", "a.bmp", MakeBmp({.bits = 32}), 8, 6),
      Good("16 bits with masks", "a.bmp", MakeBmp({.bits = 16, .bitfields = true}), 8, 6),
      Good("32 bits with masks", "a.bmp", MakeBmp({.bits = 32, .bitfields = true}), 8, 6),
      Good("odd size", "a.bmp", MakeBmp({.width = 37, .height = 21}), 37, 21),
      Good("core header, 24 bits", "a.bmp", MakeBmp({.coreHeader = true}), 8, 6),
      Good("core header, 8 bits", "a.bmp", MakeBmp({.bits = 8, .coreHeader = true}), 8, 6),
      Good("run-length 8 bits", "a.bmp", MakeBmp({.rle8 = true}), 8, 6),
      Good("version 4 header", "a.bmp", MakeBmp({.infoSize = 108}), 8, 6),
      Good("version 5 header with masks", "a.bmp",
           MakeBmp({.bits = 32, .bitfields = true, .infoSize = 124}), 8, 6),
      Claimed("widest", BmpHeaders(16384, 1, 1), 16384, 1),
      Claimed("largest area", BmpHeaders(4096, 4096, 1), 4096, 4096),
      Claimed("large, in full colour", BmpHeaders(4000, 3000, 24), 4000, 3000),

      Bad("empty", "a.bmp", "", "empty"),
      Bad("one byte", "a.bmp", "B", "too short"),
      Bad("not a BMP", "a.bmp", "GIF89a" + std::string(100, '\0'), "signature"),
      Bad("JPEG under a BMP name", "splash.BMP", MakeJpeg({}), "JPEG"),
      Bad("cut in the file header", "a.bmp", bmp24.substr(0, 13), "truncated"),
      Bad("cut in the information header", "a.bmp", bmp24.substr(0, 30), "truncated"),
      Bad("cut in the palette", "a.bmp", bmp8.substr(0, palette8 - 1), "truncated"),
      Bad("cut in the pixels", "a.bmp", bmp24.substr(0, bmp24.size() / 2), "truncated"),
      Bad("cut in the palette, no size claimed", "a.bmp",
          Patched(bmp8, 2, Le32(0)).substr(0, palette8 - 1), "colour table"),
      Bad("cut in the pixels, no size claimed", "a.bmp",
          Patched(bmp24, 2, Le32(0)).substr(0, bmp24.size() - 1), "pixels need"),
      Bad("last byte missing", "a.bmp", bmp24.substr(0, bmp24.size() - 1), "truncated"),
      Bad("header claims more than the file", "a.bmp", Patched(bmp24, 2, Le32(bmp24.size() + 1)),
          "claims"),
      Bad("pixels inside the headers", "a.bmp", Patched(bmp24, 10, Le32(20)), "inside"),
      Claimed("zero width", BmpHeaders(0, 10, 24), 0, 0, "zero"),
      Claimed("zero height", BmpHeaders(10, 0, 24), 0, 0, "zero"),
      Claimed("negative width", BmpHeaders(-10, 10, 24), 0, 0, "negative"),
      Claimed("absurd size", BmpHeaders(100000, 100000, 24), 0, 0, "absurd"),
      Claimed("too wide", BmpHeaders(16385, 1, 1), 0, 0, "absurd"),
      Claimed("too large an area", BmpHeaders(4097, 4096, 1), 0, 0, "absurd"),
      Bad("2 bits", "a.bmp", Patched(bmp24, 28, Bytes({2, 0})), "unsupported"),
      Bad("embedded JPEG", "a.bmp", Patched(bmp24, 30, Le32(4)), "unsupported"),
      Bad("top-down", "a.bmp", MakeBmp({.topDown = true}), "negative"),
      Bad("two planes", "a.bmp", Patched(bmp24, 26, Bytes({2, 0})), "planes"),
      Bad("unknown header size", "a.bmp", Patched(bmp24, 14, Le32(64)), "header size"),
      Bad("huge colour count", "a.bmp", Patched(bmp8, 46, Le32(0x40000000)), "colour table"),
  };
  // The headers of a large file, against a stated size a byte short of their claim.
  cases.push_back(Bad("head of a file a byte short", "a.bmp", BmpHeaders(4000, 3000, 24),
                      "truncated", 54 + 4000ull * 3 * 3000 - 1));
  // The last case states 36000053 bytes, one below the 36000054 the headers claim, and expects a
  // truncation; each failure reports its case label.
  for (const Case& c : cases) ExpectCase(c);
}

TEST(PictureFormat, Jpeg) {
  const std::string jpeg = MakeJpeg({});
  const std::string grey = MakeJpeg({.kind = JpegKind::kGrey});
  // sof and sos are where the baseline file's frame and first scan headers start; from sof, +1 is
  // the marker code, +3 the low length byte, +4 the sample precision, +5 the height, +7 the width
  // and +11 the first component's sampling factors.
  const size_t sof = FindMarker(jpeg, 0xC0);
  const size_t sos = FindMarker(jpeg, 0xDA);
  ASSERT_NE(sof, std::string::npos);
  ASSERT_NE(sos, std::string::npos);
  const std::string progressive = MakeJpeg({.progressive = true});
  // The standard progressive script must give more than one scan so that extra scans can be
  // counted up to the limit.
  const int scans = CountScans(progressive);
  ASSERT_GT(scans, 1);

  // The two-component frame has length 14: precision 8, height 24, width 40, two components each
  // sampled 1x1 with table 0. The 0xF0 marker is unknown and a segment length of 1 too small.
  // Extra scans bring the total to exactly kMaxJpegScans, then one past it. Fifteen padding
  // segments keep the frame header inside the head; seventeen push it past.
  std::vector<Case> cases = {
      Good("baseline", "a.jpg", jpeg, 40, 24),
      Good("odd size", "a.JPG", MakeJpeg({.width = 37, .height = 21}), 37, 21),
      Good("progressive", "a.jpeg", progressive, 40, 24),
      Good("grey", "a.jpg", grey, 40, 24),
      Good("CMYK", "a.jpg", MakeJpeg({.kind = JpegKind::kCmyk}), 40, 24),
      Good("stray bytes before a marker", "a.jpg", Inserted(jpeg, 2, "xyz"), 40, 24),
      Good("scans up to the limit", "a.jpg", WithExtraScans(progressive, kMaxJpegScans - scans), 40,
           24),
      Good("metadata before the frame within the head", "a.jpg", WithPadding(jpeg, 15), 40, 24),

      Bad("empty", "a.jpg", "", "empty"),
      Bad("one byte", "a.jpg", "\xFF", "too short"),
      Bad("no start-of-image", "a.jpg", jpeg.substr(2), "start-of-image"),
      Bad("BMP under a JPEG name", "a.jpg", MakeBmp({}), "BMP"),
      Bad("only start and end", "a.jpg", Bytes({0xFF, 0xD8, 0xFF, 0xD9}), "frame header"),
      Bad("no frame header", "a.jpg", WithoutSegment(jpeg, sof), "frame header"),
      Bad("cut before the frame header", "a.jpg", jpeg.substr(0, sof), "truncated"),
      Bad("cut in the frame header", "a.jpg", jpeg.substr(0, sof + 9), "truncated"),
      Bad("cut in the scan header", "a.jpg", jpeg.substr(0, sos + 5), "truncated"),
      Bad("cut in the picture data", "a.jpg", jpeg.substr(0, (sos + jpeg.size()) / 2), "truncated"),
      Bad("end marker missing", "a.jpg", jpeg.substr(0, jpeg.size() - 2), "truncated"),
      Bad("zero height", "a.jpg", Patched(jpeg, sof + 5, Bytes({0, 0})), "zero"),
      Bad("zero width", "a.jpg", Patched(jpeg, sof + 7, Bytes({0, 0})), "zero"),
      Bad("absurd size", "a.jpg", Patched(jpeg, sof + 5, Bytes({0xFF, 0xFF, 0xFF, 0xFF})),
          "absurd"),
      Bad("12-bit samples", "a.jpg", Patched(jpeg, sof + 4, Bytes({12})), "12-bit"),
      Bad("two components", "a.jpg",
          Replaced(grey, FindMarker(grey, 0xC0),
                   Bytes({0xFF, 0xC0, 0, 14, 8, 0, 24, 0, 40, 2, 1, 0x11, 0, 2, 0x11, 0})),
          "2 colour components"),
      Bad("lossless", "a.jpg", Patched(jpeg, sof + 1, Bytes({0xC3})), "cannot read"),
      Bad("zero sampling factor", "a.jpg", Patched(jpeg, sof + 11, Bytes({0x01})), "sampling"),
      Bad("frame header of the wrong length", "a.jpg", Patched(jpeg, sof + 3, Bytes({20})),
          "length"),
      Bad("second frame header", "a.jpg", Inserted(jpeg, sof, SegmentAt(jpeg, sof)), "second"),
      Bad("second start-of-image", "a.jpg", Inserted(jpeg, 2, Bytes({0xFF, 0xD8})), "second"),
      Bad("unknown marker", "a.jpg", Inserted(jpeg, 2, Bytes({0xFF, 0xF0, 0, 2})), "unknown"),
      Bad("segment length below 2", "a.jpg", Inserted(jpeg, 2, Bytes({0xFF, 0xE1, 0, 1})),
          "below 2"),
      Bad("scan before the frame", "a.jpg", Inserted(jpeg, sof, SegmentAt(jpeg, sos)),
          "frame header before its scan"),
      Bad("too many scans", "a.jpg", WithExtraScans(progressive, kMaxJpegScans - scans + 1),
          "scans"),
      Bad("frame header beyond the head", "a.jpg", WithPadding(jpeg, 17), "first"),
  };
  for (const Case& c : cases) ExpectCase(c);
}

// Every cut of a whole file is refused: the check follows the file to its end marker.
TEST(PictureFormat, EveryTruncationOfAWholeJpegIsRefused) {
  // Baseline and progressive are each checked whole first, so every refusal below comes from the
  // cut alone.
  for (const std::string& jpeg : {MakeJpeg({}), MakeJpeg({.progressive = true})}) {
    ASSERT_TRUE(CheckPicture(jpeg, jpeg.size(), PictureFormat::kJpeg).ok);
    // Every length from 0 up to one byte short, with the stated size equal to the bytes given.
    for (size_t n = 0; n < jpeg.size(); ++n) {
      EXPECT_FALSE(CheckPicture(jpeg.substr(0, n), n, PictureFormat::kJpeg).ok) << n;
    }
  }
}

// Given only the head of a large file, the check judges the headers and leaves the picture
// data to the decoder; given the whole file, it finds a truncation at its end too.
TEST(PictureFormat, HeadOfALargeJpeg) {
  // Noise at quality 100 with no subsampled component makes the file longer than the head plus 100
  // bytes, as checked next.
  const std::string jpeg = MakeJpeg({.width = 1024, .height = 512, .quality = 100, .noise = true});
  ASSERT_GT(jpeg.size(), kPictureHeadBytes + 100);
  const std::string head = jpeg.substr(0, kPictureHeadBytes);
  const std::string cut = jpeg.substr(0, jpeg.size() - 100);

  // The head alone with the true size is accepted from its headers, the missing data left to the
  // decoder.
  const PictureCheck fromHead = CheckPicture(head, jpeg.size(), PictureFormat::kJpeg);
  EXPECT_TRUE(fromHead.ok) << fromHead.reason;
  EXPECT_EQ(fromHead.width, 1024);
  EXPECT_TRUE(CheckPicture(jpeg, jpeg.size(), PictureFormat::kJpeg).ok);
  // The same head stated as the cut size still passes, its end lying beyond the head.
  EXPECT_TRUE(CheckPicture(head, cut.size(), PictureFormat::kJpeg).ok);
  // The whole cut file is refused, as its end marker is missing.
  EXPECT_FALSE(CheckPicture(cut, cut.size(), PictureFormat::kJpeg).ok);
  // More bytes than the stated size: only the stated size counts.
  EXPECT_FALSE(CheckPicture(jpeg, cut.size(), PictureFormat::kJpeg).ok);
}

}  // namespace
}  // namespace ssi
