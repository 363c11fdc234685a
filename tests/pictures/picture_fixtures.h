// Picture files made in memory for the picture tests: BMPs written field by field, JPEGs encoded
// with libjpeg. Every picture shows four quadrants of known colours, so a loader's result can be
// probed pixel by pixel.
#pragma once

#include <cstdint>
#include <string>

namespace ssi::test {

struct Rgb {
  uint8_t r, g, b;
};

// Top left, top right, bottom left, bottom right.
inline constexpr Rgb kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// The quadrant (index into kQuadrants) of a pixel.
int QuadrantOf(int x, int y, int width, int height);

struct BmpSpec {
  int width = 8;
  int height = 6;
  int bits = 24;            // 1, 4, 8, 16 (5-5-5), 24 or 32
  bool topDown = false;     // rows stored top first, height written negative
  bool coreHeader = false;  // the old 12-byte information header
  bool rle8 = false;        // 8 bits, run-length encoded
  bool bitfields = false;   // 16 or 32 bits with colour masks after the header
  uint32_t infoSize = 40;   // 40, 108 or 124 (ignored for the core header)
};

// A BMP of the four quadrants. Palette pictures hold the quadrant colours as their first
// entries (the first two for 1 bit, whose quadrants then alternate between them).
std::string MakeBmp(const BmpSpec& spec);

// The colour a palette picture of `bits` shows in quadrant q.
Rgb BmpColour(int bits, int quadrant);

// Only the headers of a BMP that claims the given size; for checks against a stated file size.
std::string BmpHeaders(int32_t width, int32_t height, int bits);

enum class JpegKind { kColour, kGrey, kCmyk };

struct JpegSpec {
  int width = 40;
  int height = 24;
  JpegKind kind = JpegKind::kColour;
  bool progressive = false;
  int quality = 95;
  bool noise = false;      // random pixels instead of quadrants, for a large file
  bool manyScans = false;  // progressive, one scan per coefficient and bit: over 500 scans
};

std::string MakeJpeg(const JpegSpec& spec);

// The grey level a grey JPEG shows for a quadrant's colour.
uint8_t GreyOf(Rgb colour);

// The offset of the first 0xFF `marker` pair in a JPEG's headers (they hold no such pair by
// chance in these fixtures); npos when absent.
size_t FindMarker(const std::string& jpeg, uint8_t marker);

}  // namespace ssi::test
