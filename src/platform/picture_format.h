// Decides from a picture file's bytes whether the installer may try to show it: a BMP or a JPEG
// whose headers are whole, agree with the file's size and give sane dimensions. The fake window
// backend takes its answer as whether a picture loads; the real one checks with it before it
// decodes, so both refuse the same files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ssi {

enum class PictureFormat { kBmp, kJpeg };

// Largest width or height, and largest area, of a picture the installer decodes. The splash area
// is 350 x 150; the bounds leave room for any ordinary photograph, while the decoded picture stays
// at most 64 MB (32 bits per pixel) and a JPEG decoder's buffers at most 128 MB, so a file
// claiming 100000 x 100000 pixels is refused before anything is allocated.
constexpr int32_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{4096} * 4096;

// A JPEG's frame header and first scan header must lie within the file's first this many bytes
// (metadata such as thumbnails and colour profiles comes before them). A loader reads this much,
// or the whole file when it is smaller, for the check.
constexpr size_t kPictureHeadBytes = size_t{1} << 20;

// A progressive JPEG is worked over once per scan; a file with thousands of tiny scans would keep
// the installer busy for minutes. Real encoders write about ten.
constexpr int kMaxJpegScans = 500;

struct PictureCheck {
  bool ok = false;
  PictureFormat format = PictureFormat::kBmp;
  int32_t width = 0;   // in pixels, when ok
  int32_t height = 0;  // in pixels, when ok
  std::string reason;  // why the picture is refused, when not ok
};

// The format a file name's extension calls for, compared without case: ".bmp" a BMP, ".jpg" and
// ".jpeg" a JPEG; nothing for any other name. A path works too.
std::optional<PictureFormat> PictureFormatOfName(std::string_view name);
std::optional<PictureFormat> PictureFormatOfName(std::wstring_view name);

// Checks a picture of the given format. `bytes` are the file's first bytes, at least
// min(fileSize, kPictureHeadBytes) of them, or all of them; `fileSize` is the file's whole size.
// Given the whole file, a JPEG is followed to its end marker, so a truncated one is refused here;
// given only its head, the decoder must notice a truncation in the picture data.
PictureCheck CheckPicture(std::string_view bytes, uint64_t fileSize, PictureFormat format);

// Takes the format from the name's extension; a name with any other extension is refused.
PictureCheck CheckPictureFile(std::string_view name, std::string_view bytes, uint64_t fileSize);

}  // namespace ssi
