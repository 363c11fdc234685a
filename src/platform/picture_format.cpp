// Picture header check: BMP headers are read field by field against the file's size; a JPEG's
// marker segments are walked the way a decoder reads them, up to the first scan, and to the end
// marker when the whole file is at hand.
#include "platform/picture_format.h"

#include <algorithm>
#include <array>

namespace ssi {

namespace {

uint32_t Le16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}

uint32_t Le32(std::string_view b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

uint32_t Be16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 8 | static_cast<uint8_t>(b[at + 1]);
}

uint8_t Byte(std::string_view b, size_t at) { return static_cast<uint8_t>(b[at]); }

// Why a picture is refused: a text in which each '#' stands for the next number.
struct Problem {
  const char* text = nullptr;
  std::array<int64_t, 4> numbers{};
  explicit operator bool() const { return text != nullptr; }
};

// Out of line, so that the many refusals do not each carry string-building code into the
// installer's image.
[[gnu::noinline]] PictureCheck Refuse(const Problem& problem) {
  PictureCheck check;
  size_t next = 0;
  for (const char* c = problem.text; *c != '\0'; ++c) {
    if (*c == '#' && next < problem.numbers.size()) {
      check.reason += std::to_string(problem.numbers[next++]);
    } else {
      check.reason += *c;
    }
  }
  return check;
}

PictureCheck Refuse(const char* text) { return Refuse(Problem{text}); }

PictureCheck Accept(PictureFormat format, int64_t width, int64_t height) {
  PictureCheck check;
  check.ok = true;
  check.format = format;
  check.width = static_cast<int32_t>(width);
  check.height = static_cast<int32_t>(height);
  return check;
}

// Sizes are checked before anything derived from them is computed or allocated.
Problem SizeProblem(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return {"zero or negative size # x #", {width, height}};
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) {
    return {"absurd size # x # (the limit is # on a side and # pixels)",
            {width, height, kMaxPictureSide, kMaxPicturePixels}};
  }
  return {};
}

// BMP: the 14-byte file header, then an information header of one of the sizes Windows writes.
constexpr size_t kFileHeader = 14;
constexpr uint32_t kCoreHeader = 12;  // the old layout: 16-bit sizes, 3-byte colour entries
enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3 };

PictureCheck CheckBmp(std::string_view b, uint64_t fileSize) {
  if (b.size() < 2 || b[0] != 'B' || b[1] != 'M') {
    if (b.size() >= 2 && Byte(b, 0) == 0xFF && Byte(b, 1) == 0xD8) {
      return Refuse("a JPEG picture under a BMP name");
    }
    return Refuse(b.size() < 2 ? "file too short for a BMP" : "not a BMP (no \"BM\" signature)");
  }
  if (b.size() < kFileHeader + 4) return Refuse("truncated BMP: the file ends in its file header");
  const uint32_t claimedSize = Le32(b, 2);
  const uint32_t pixelOffset = Le32(b, 10);
  const uint32_t infoSize = Le32(b, 14);
  if (infoSize != kCoreHeader && infoSize != 40 && infoSize != 52 && infoSize != 56 &&
      infoSize != 108 && infoSize != 124) {
    return Refuse({"unknown BMP header size #", {infoSize}});
  }
  if (b.size() < kFileHeader + infoSize) {
    return Refuse("truncated BMP: the file ends in its information header");
  }
  int64_t width, height;
  uint32_t planes, bits, compression = kBiRgb, colours = 0, dataSize = 0, entrySize = 4;
  if (infoSize == kCoreHeader) {
    width = Le16(b, 18);
    height = Le16(b, 20);
    planes = Le16(b, 22);
    bits = Le16(b, 24);
    entrySize = 3;
  } else {
    width = static_cast<int32_t>(Le32(b, 18));
    height = static_cast<int32_t>(Le32(b, 22));
    planes = Le16(b, 26);
    bits = Le16(b, 28);
    compression = Le32(b, 30);
    dataSize = Le32(b, 34);
    colours = Le32(b, 46);
  }
  // A negative height (rows stored top first) is refused with the other sizes below 1: the
  // system's loader does not give such a picture's pixels.
  if (Problem problem = SizeProblem(width, height)) return Refuse(problem);
  // File sizes beyond what int64_t holds cannot occur: a file of such a size cannot exist.
  const auto size = static_cast<int64_t>(fileSize);
  if (claimedSize > fileSize) {
    return Refuse(
        {"truncated BMP: its header claims # bytes, the file has #", {claimedSize, size}});
  }
  if (planes != 1) return Refuse({"BMP with # planes", {planes}});

  bool supported;
  switch (compression) {
    case kBiRgb:
      supported = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
      if (infoSize == kCoreHeader) supported = supported && bits != 16 && bits != 32;
      break;
    case kBiRle8:
      supported = bits == 8;
      break;
    case kBiRle4:
      supported = bits == 4;
      break;
    case kBiBitfields:
      supported = bits == 16 || bits == 32;
      break;
    default:
      supported = false;
  }
  if (!supported) {
    return Refuse({"unsupported BMP encoding: # bits, compression #", {bits, compression}});
  }

  // Everything up to the pixels: headers, the three colour masks that follow the 40-byte header,
  // the colour table (a full one for 8 bits or fewer unless it gives its count).
  uint64_t headers = kFileHeader + infoSize;
  if (compression == kBiBitfields && infoSize == 40) headers += 12;
  uint64_t entries = colours;
  if (bits <= 8 && entries == 0) entries = uint64_t{1} << bits;
  headers += entries * entrySize;
  if (headers > fileSize) {
    return Refuse({"truncated BMP: its colour table needs # bytes, the file has #",
                   {static_cast<int64_t>(headers), size}});
  }
  if (pixelOffset < headers) {
    return Refuse(
        {"corrupt BMP: its pixels would start at byte #, inside its headers", {pixelOffset}});
  }
  uint64_t pixelBytes;
  if (compression == kBiRle8 || compression == kBiRle4) {
    pixelBytes = std::max<uint64_t>(dataSize, 2);  // at least the end-of-picture code
  } else {
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    pixelBytes = stride * static_cast<uint64_t>(height);
  }
  if (pixelOffset + pixelBytes > fileSize) {
    return Refuse({"truncated BMP: its pixels need # bytes, the file has #",
                   {static_cast<int64_t>(pixelOffset + pixelBytes), size}});
  }
  return Accept(PictureFormat::kBmp, width, height);
}

// JPEG markers (the second byte after 0xFF).
enum : uint8_t {
  kSoi = 0xD8,
  kEoi = 0xD9,
  kSos = 0xDA,
  kRst0 = 0xD0,
  kRst7 = 0xD7,
  kTem = 0x01,
};

// Frame headers of the processes the decoder handles: baseline, extended and progressive, with
// Huffman or arithmetic coding. The others (lossless, hierarchical) it cannot decode.
bool IsDecodableFrame(uint8_t m) {
  return m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA;
}

bool IsOtherFrame(uint8_t m) {
  return m == 0xC3 || (m >= 0xC5 && m <= 0xC8) || m == 0xCB || (m >= 0xCD && m <= 0xCF);
}

// Segments a decoder reads or skips: tables, restart interval, line count, application data and
// comments. It stops at any other marker.
bool IsKnownSegment(uint8_t m) {
  return m == 0xC4 || m == 0xCC || (m >= 0xDB && m <= 0xDD) || (m >= 0xE0 && m <= 0xEF) ||
         m == 0xFE;
}

class JpegWalk {
 public:
  JpegWalk(std::string_view bytes, uint64_t fileSize)
      : all_(bytes),
        whole_(bytes.size() == fileSize),
        head_(bytes.substr(0, kPictureHeadBytes)),
        headIsWhole_(head_.size() == fileSize) {}

  PictureCheck Run() {
    if (all_.size() < 2 || Byte(all_, 0) != 0xFF || Byte(all_, 1) != kSoi) {
      if (all_.size() >= 2 && all_[0] == 'B' && all_[1] == 'M') {
        return Refuse("a BMP picture under a JPEG name");
      }
      return Refuse(all_.size() < 2 ? "file too short for a JPEG"
                                    : "not a JPEG (no start-of-image marker)");
    }
    size_t at = 2;
    // Up to and including the first scan header, within the head.
    while (true) {
      std::optional<uint8_t> marker = NextMarker(head_, at);
      if (!marker) return HeadEnded();
      if (*marker == kSoi) return Refuse("corrupt JPEG: a second start-of-image marker");
      if (*marker == kEoi) return Refuse("JPEG without a frame header: it ends before a picture");
      if (IsOtherFrame(*marker)) return Refuse("JPEG of a kind the decoder cannot read");
      if (*marker == kSos && !frame_) return Refuse("JPEG without a frame header before its scan");
      if (IsStandalone(*marker)) continue;
      if (!IsDecodableFrame(*marker) && *marker != kSos && !IsKnownSegment(*marker)) {
        return UnknownMarker(*marker);
      }
      std::optional<std::string_view> segment = Segment(head_, at);
      if (!segment) return HeadEnded();
      if (segment->size() < 2) return Refuse("corrupt JPEG: a segment length below 2");
      if (IsDecodableFrame(*marker)) {
        if (Problem problem = ReadFrame(*segment)) return Refuse(problem);
      } else if (*marker == kSos) {
        if (Problem problem = ReadScan(*segment)) return Refuse(problem);
        break;
      }
    }
    // The rest: scans and the segments between them, to the end marker.
    while (true) {
      if (!SkipScanData(all_, at)) return DataEnded();
      std::optional<uint8_t> marker = NextMarker(all_, at);
      if (!marker) return DataEnded();
      if (*marker == kEoi) return Accept(PictureFormat::kJpeg, width_, height_);
      if (*marker == kSoi) return Refuse("corrupt JPEG: a second start-of-image marker");
      if (IsDecodableFrame(*marker) || IsOtherFrame(*marker)) {
        return Refuse("corrupt JPEG: a second frame header");
      }
      if (IsStandalone(*marker)) continue;
      if (*marker != kSos && !IsKnownSegment(*marker)) return UnknownMarker(*marker);
      std::optional<std::string_view> segment = Segment(all_, at);
      if (!segment) return DataEnded();
      if (segment->size() < 2) return Refuse("corrupt JPEG: a segment length below 2");
      if (*marker == kSos) {
        if (Problem problem = ReadScan(*segment)) return Refuse(problem);
      }
    }
  }

 private:
  static bool IsStandalone(uint8_t m) { return m == kTem || (m >= kRst0 && m <= kRst7); }

  static PictureCheck UnknownMarker(uint8_t m) {
    return Refuse({"corrupt JPEG: unknown marker #", {m}});
  }

  // The next marker at or after `at`, skipping stray bytes and fill bytes as a decoder does;
  // `at` is left after it.
  static std::optional<uint8_t> NextMarker(std::string_view b, size_t& at) {
    while (true) {
      while (at < b.size() && Byte(b, at) != 0xFF) ++at;
      while (at < b.size() && Byte(b, at) == 0xFF) ++at;
      if (at >= b.size()) return std::nullopt;
      const uint8_t m = Byte(b, at++);
      if (m != 0) return m;  // 0xFF 0x00 outside a scan is stray data
    }
  }

  // The length-prefixed segment at `at` (its length field included); `at` is left after it.
  static std::optional<std::string_view> Segment(std::string_view b, size_t& at) {
    if (b.size() - at < 2) return std::nullopt;
    const size_t length = Be16(b, at);
    if (length < 2) return b.substr(at, length);
    if (b.size() - at < length) return std::nullopt;
    std::string_view segment = b.substr(at, length);
    at += length;
    return segment;
  }

  // Entropy-coded data ends at a marker other than a stuffed zero or a restart marker; `at` is
  // left on that marker's 0xFF. False when the data runs out first.
  static bool SkipScanData(std::string_view b, size_t& at) {
    while (true) {
      while (at < b.size() && Byte(b, at) != 0xFF) ++at;
      size_t next = at;
      while (next < b.size() && Byte(b, next) == 0xFF) ++next;
      if (next >= b.size()) return false;
      const uint8_t m = Byte(b, next);
      if (m != 0 && !(m >= kRst0 && m <= kRst7)) return true;
      at = next + 1;
    }
  }

  Problem ReadFrame(std::string_view s) {
    if (frame_) return {"corrupt JPEG: a second frame header"};
    if (s.size() < 8) return {"corrupt JPEG: a frame header too short"};
    const uint32_t precision = Byte(s, 2);
    const int64_t height = Be16(s, 3);
    const int64_t width = Be16(s, 5);
    const size_t components = Byte(s, 7);
    if (s.size() != 8 + 3 * components) return {"corrupt JPEG: a frame header of the wrong length"};
    if (Problem problem = SizeProblem(width, height)) return problem;
    if (precision != 8) return {"JPEG with #-bit samples", {precision}};
    // Grey, colour, or CMYK: what can become a picture on screen.
    if (components != 1 && components != 3 && components != 4) {
      return {"JPEG with # colour components", {static_cast<int64_t>(components)}};
    }
    for (size_t i = 0; i < components; ++i) {
      const uint8_t sampling = Byte(s, 8 + 3 * i + 1);
      const int h = sampling >> 4, v = sampling & 0x0F;
      if (h < 1 || h > 4 || v < 1 || v > 4) return {"corrupt JPEG: bad sampling factors"};
    }
    frame_ = true;
    width_ = width;
    height_ = height;
    return {};
  }

  Problem ReadScan(std::string_view s) {
    if (s.size() < 3) return {"corrupt JPEG: a scan header too short"};
    const size_t components = Byte(s, 2);
    if (components < 1 || components > 4 || s.size() != 6 + 2 * components) {
      return {"corrupt JPEG: a bad scan header"};
    }
    if (++scans_ > kMaxJpegScans) return {"JPEG with more than # scans", {kMaxJpegScans}};
    return {};
  }

  // The head ran out before the first scan header.
  PictureCheck HeadEnded() const {
    if (headIsWhole_) return Refuse("truncated JPEG: the file ends in its headers");
    return Refuse({frame_ ? "JPEG without a scan header in its first # bytes"
                          : "JPEG without a frame header in its first # bytes",
                   {static_cast<int64_t>(kPictureHeadBytes)}});
  }

  // The bytes ran out after the first scan header: the file is truncated when they are all of
  // it; otherwise the decoder reads on.
  PictureCheck DataEnded() const {
    if (whole_) return Refuse("truncated JPEG: the file ends before its end marker");
    return Accept(PictureFormat::kJpeg, width_, height_);
  }

  std::string_view all_;
  bool whole_;
  std::string_view head_;
  bool headIsWhole_;
  bool frame_ = false;
  int64_t width_ = 0;
  int64_t height_ = 0;
  int scans_ = 0;
};

template <typename Char>
std::optional<PictureFormat> FormatOfName(std::basic_string_view<Char> name) {
  const size_t dot = name.rfind(Char('.'));
  if (dot == name.npos) return std::nullopt;
  std::string extension;
  for (Char c : name.substr(dot + 1)) {
    if (c >= Char('A') && c <= Char('Z')) c = static_cast<Char>(c - 'A' + 'a');
    if (c < Char('a') || c > Char('z')) return std::nullopt;
    extension += static_cast<char>(c);
  }
  if (extension == "bmp") return PictureFormat::kBmp;
  if (extension == "jpg" || extension == "jpeg") return PictureFormat::kJpeg;
  return std::nullopt;
}

}  // namespace

std::optional<PictureFormat> PictureFormatOfName(std::string_view name) {
  return FormatOfName(name);
}

std::optional<PictureFormat> PictureFormatOfName(std::wstring_view name) {
  return FormatOfName(name);
}

PictureCheck CheckPicture(std::string_view bytes, uint64_t fileSize, PictureFormat format) {
  // The caller may hand over more than the file's size says; the size is what counts.
  if (bytes.size() > fileSize) bytes = bytes.substr(0, fileSize);
  if (fileSize == 0) return Refuse("empty file");
  if (format == PictureFormat::kBmp) return CheckBmp(bytes, fileSize);
  return JpegWalk(bytes, fileSize).Run();
}

PictureCheck CheckPictureFile(std::string_view name, std::string_view bytes, uint64_t fileSize) {
  std::optional<PictureFormat> format = PictureFormatOfName(name);
  if (!format) return Refuse("neither a .bmp nor a .jpg name");
  return CheckPicture(bytes, fileSize, *format);
}

}  // namespace ssi
