// The Windows picture loader, run under Wine or Windows: pictures of known content come back as
// bitmaps of their size and colours; every bad file throws. Files are written to a new folder
// under %TEMP%, and only what the suite wrote is removed afterwards.
#include "platform/win32/picture_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture_fixtures.h"
#include "platform/picture_format.h"

namespace ssi::win32 {
namespace {

using test::BmpColour;
using test::BmpHeaders;
using test::BmpSpec;
using test::FindMarker;
using test::GreyOf;
using test::JpegKind;
using test::JpegSpec;
using test::kQuadrants;
using test::MakeBmp;
using test::MakeJpeg;
using test::Rgb;
using testing::HasSubstr;

// Each test gets its own new folder, and the destructor deletes only the paths recorded by Write
// before removing the folder, so a folder holding anything else is left in place.
class PictureFile : public testing::Test {
 protected:
  PictureFile() {
    wchar_t temp[MAX_PATH + 1];
    // GetTempPathW returns the length without the terminating null, and the path ends in a
    // backslash, so candidate names can be appended directly.
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring base(temp, length);
    // A name that already exists moves on to the next attempt number; any other error, or an
    // existing name past attempt 1000, throws instead of looping.
    for (unsigned attempt = 0; folder_.empty(); ++attempt) {
      const std::wstring candidate = base + L"ssi-pictures-" +
                                     std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                     std::to_wstring(attempt);
      if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
        // The trailing backslash lets Write and the tests append a bare file name.
        folder_ = candidate + L"\\";
      } else if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt > 1000) {
        throw std::runtime_error("no scratch folder");
      }
    }
  }

  // Tests rewrite the same name several times, so written_ can repeat a path; the later deletions
  // of it just fail.
  ~PictureFile() override {
    for (const std::wstring& path : written_) ::DeleteFileW(path.c_str());
    ::RemoveDirectoryW(folder_.c_str());
  }

  std::wstring Write(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = folder_ + name;
    // CREATE_ALWAYS replaces an earlier fixture of the same name, so a loop can reuse one name per
    // case.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write a fixture");
    // The path is recorded before writing, so a file left by a failed write is still removed by
    // the destructor.
    written_.push_back(path);
    DWORD done = 0;
    const BOOL wrote =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    ::CloseHandle(file);
    // A short write counts as a failure, as well as a failed call.
    if (!wrote || done != bytes.size()) throw std::runtime_error("cannot write a fixture");
    return path;
  }

  std::wstring folder_;
  std::vector<std::wstring> written_;
};

// The bitmap's pixels as 32-bit top-down rows, read back through GDI.
std::vector<RGBQUAD> Pixels(const PictureBitmap& bitmap) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bitmap.width();
  // A negative height asks for top-down rows, so row 0 is the top and pixel (x, y) sits at y *
  // width + x; 32-bit rows need no padding.
  info.bmiHeader.biHeight = -bitmap.height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<RGBQUAD> pixels(static_cast<size_t>(bitmap.width()) * bitmap.height());
  HDC dc = ::CreateCompatibleDC(nullptr);
  const int rows =
      ::GetDIBits(dc, bitmap.handle(), 0, bitmap.height(), pixels.data(), &info, DIB_RGB_COLORS);
  ::DeleteDC(dc);
  // GetDIBits returns the number of rows copied, so anything short of the full height is an error.
  if (rows != bitmap.height()) throw std::runtime_error("GetDIBits failed");
  return pixels;
}

// Probes the middle of each quadrant; `tolerance` allows for lossy coding.
void ExpectQuadrants(const PictureBitmap& bitmap, int tolerance, Rgb (*colour)(int quadrant),
                     const std::string& label) {
  const std::vector<RGBQUAD> pixels = Pixels(bitmap);
  const int w = bitmap.width(), h = bitmap.height();
  // Probe points are the centres of the quadrants: width 20 and height 10 give columns 5 and 15
  // and rows 2 and 7; q % 2 picks the column and q / 2 the row, so quadrant 0 is top-left and 3
  // bottom-right.
  const int xs[2] = {w / 4, w / 2 + w / 4}, ys[2] = {h / 4, h / 2 + h / 4};
  for (int q = 0; q < 4; ++q) {
    const int x = xs[q % 2], y = ys[q / 2];
    const RGBQUAD& p = pixels[static_cast<size_t>(y) * w + x];
    const Rgb want = colour(q);
    EXPECT_NEAR(p.rgbRed, want.r, tolerance) << label << ", quadrant " << q;
    EXPECT_NEAR(p.rgbGreen, want.g, tolerance) << label << ", quadrant " << q;
    EXPECT_NEAR(p.rgbBlue, want.b, tolerance) << label << ", quadrant " << q;
  }
}

Rgb Exact(int q) { return kQuadrants[q]; }
// One-bit pictures are checked against the colours BmpColour gives for a depth of 1.
Rgb TwoColours(int q) { return BmpColour(1, q); }
// A grey picture is expected to show each quadrant's grey level in all three channels.
Rgb Grey(int q) {
  const uint8_t g = GreyOf(kQuadrants[q]);
  return {g, g, g};
}

TEST_F(PictureFile, LoadsBmpsOfEachKindWithTheirColours) {
  struct Case {
    std::string label;
    BmpSpec spec;
  };
  const std::vector<Case> cases = {
      {"1 bit", {.width = 20, .height = 10, .bits = 1}},
      {"4 bits", {.bits = 4}},
      {"8 bits", {.width = 33, .height = 17, .bits = 8}},
      {"16 bits", {.bits = 16}},
      {"24 bits, odd size", {.width = 37, .height = 21}},
      {"32 bits", {.bits = 32}},
      {"32 bits with masks", {.bits = 32, .bitfields = true}},
      {"core header", {.coreHeader = true}},
      {"run-length 8 bits", {.width = 10, .height = 8, .rle8 = true}},
      {"version 5 header", {.infoSize = 124}},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same upper-case name, and tolerance 0 demands exact colours
    // because BMP is lossless.
    const std::wstring path = Write(L"splash.BMP", MakeBmp(c.spec));
    const PictureBitmap bitmap = LoadPictureFile(path);
    ASSERT_NE(bitmap.handle(), nullptr) << c.label;
    EXPECT_EQ(bitmap.width(), c.spec.width) << c.label;
    EXPECT_EQ(bitmap.height(), c.spec.height) << c.label;
    ExpectQuadrants(bitmap, 0, c.spec.bits == 1 ? TwoColours : Exact, c.label);
  }
}

TEST_F(PictureFile, LoadsJpegsOfEachKindWithTheirColours) {
  struct Case {
    std::string label;
    JpegSpec spec;
    Rgb (*colour)(int);
  };
  const std::vector<Case> cases = {
      {"baseline", {.width = 70, .height = 50}, Exact},
      {"progressive", {.width = 64, .height = 48, .progressive = true}, Exact},
      {"grey", {.width = 40, .height = 32, .kind = JpegKind::kGrey}, Grey},
      {"CMYK", {.width = 48, .height = 32, .kind = JpegKind::kCmyk}, Exact},
  };
  for (const Case& c : cases) {
    // A Japanese name whose CP932 form holds a 0x5C byte, as package names may.
    const std::wstring path = Write(L"\u8868\u793A.jpg", MakeJpeg(c.spec));
    const PictureBitmap bitmap = LoadPictureFile(path);
    ASSERT_NE(bitmap.handle(), nullptr) << c.label;
    EXPECT_EQ(bitmap.width(), c.spec.width) << c.label;
    EXPECT_EQ(bitmap.height(), c.spec.height) << c.label;
    // A tolerance of 12 per channel allows for the JPEG coding error at the probe points.
    ExpectQuadrants(bitmap, 12, c.colour, c.label);
  }
}

// After Release the object holds no handle, while the returned bitmap is still a live GDI object
// that the caller must delete.
TEST_F(PictureFile, ReleaseHandsTheBitmapOver) {
  PictureBitmap bitmap = LoadPictureFile(Write(L"a.bmp", MakeBmp({})));
  HBITMAP handle = bitmap.Release();
  EXPECT_EQ(bitmap.handle(), nullptr);
  BITMAP info;
  EXPECT_EQ(::GetObjectW(handle, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_TRUE(::DeleteObject(handle));
}

TEST_F(PictureFile, EveryBadFileThrows) {
  const std::string bmp = MakeBmp({});
  const std::string jpeg = MakeJpeg({});
  const size_t sof = FindMarker(jpeg, 0xC0);
  const size_t sos = FindMarker(jpeg, 0xDA);
  std::string badComponent = jpeg;
  badComponent[sos + 5] = 9;  // the scan names a component the frame does not have
  // A file larger than the check's head, cut short: only the decoder can notice.
  const std::string large = MakeJpeg({.width = 1024, .height = 512, .quality = 100, .noise = true});
  // Even after 1000 bytes are cut off, the file must still reach past the checked head, so the
  // damage lies where only the decoder reads.
  ASSERT_GT(large.size(), kPictureHeadBytes + 1000);
  std::string zeroHeight = jpeg;
  // Zeroing these two frame header bytes gives the frame a height of zero.
  zeroHeight[sof + 5] = zeroHeight[sof + 6] = 0;

  struct Case {
    std::string label;
    std::wstring name;
    std::string bytes;
    std::string why;  // a word of the message
  };
  // Each case names the extension the loader sees and a word its error message must contain.
  const std::vector<Case> cases = {
      {"empty BMP", L"a.BMP", "", "empty"},
      {"truncated BMP", L"a.BMP", bmp.substr(0, bmp.size() - 1), "truncated"},
      {"zero-sized BMP", L"a.BMP", BmpHeaders(0, 0, 24), "zero"},
      {"top-down BMP", L"a.BMP", MakeBmp({.topDown = true}), "negative"},
      {"absurd BMP", L"a.BMP", BmpHeaders(100000, 100000, 24), "absurd"},
      {"JPEG saved as .BMP", L"a.BMP", jpeg, "JPEG"},
      {"BMP saved as .jpg", L"a.jpg", bmp, "BMP"},
      {"empty JPEG", L"a.jpg", "", "empty"},
      {"truncated JPEG", L"a.jpg", jpeg.substr(0, jpeg.size() / 2), "truncated"},
      {"zero-height JPEG", L"a.jpg", zeroHeight, "zero"},
      {"JPEG without a frame header", L"a.jpg", jpeg.substr(0, 2) + "\xFF\xD9", "frame header"},
      {"large JPEG cut short", L"a.jpg", large.substr(0, large.size() - 1000), "premature end"},
      {"JPEG the decoder refuses", L"a.jpg", badComponent, "decoded"},
      {"other extension", L"a.png", bmp, "name"},
  };
  // A load that returns is a failure, and an exception of another type escapes and fails the test.
  for (const Case& c : cases) {
    const std::wstring path = Write(c.name, c.bytes);
    try {
      LoadPictureFile(path);
      ADD_FAILURE() << c.label << ": loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.why)) << c.label;
    }
  }
  // A path with no file behind it also throws.
  EXPECT_THROW(LoadPictureFile(folder_ + L"missing.bmp"), std::runtime_error);
}

// Beyond the checked head the decoder counts the scans itself.
TEST_F(PictureFile, RefusesALargeJpegWithTooManyScans) {
  // The many scans lie past the checked head, so only the decoder's own count can refuse the file.
  const std::string jpeg =
      MakeJpeg({.width = 768, .height = 512, .quality = 100, .noise = true, .manyScans = true});
  ASSERT_GT(jpeg.size(), kPictureHeadBytes);
  const std::wstring path = Write(L"scans.jpg", jpeg);
  try {
    LoadPictureFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("too many scans"));
  }
}

// The large picture loads whole: the decoder reads it in pieces beyond the checked head.
TEST_F(PictureFile, LoadsAPictureLargerThanTheCheckedHead) {
  // A large, noisy, full-quality picture is decoded whole and keeps its size.
  const std::string large = MakeJpeg({.width = 1024, .height = 512, .quality = 100, .noise = true});
  ASSERT_GT(large.size(), kPictureHeadBytes);
  const PictureBitmap bitmap = LoadPictureFile(Write(L"large.jpg", large));
  EXPECT_EQ(bitmap.width(), 1024);
  EXPECT_EQ(bitmap.height(), 512);
}

}  // namespace
}  // namespace ssi::win32
