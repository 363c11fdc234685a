// Picture fixtures: BMP writer and libjpeg encoding.
#include "picture_fixtures.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace ssi::test {

namespace {

// Appends the low 16 bits of v as two bytes, low byte first, as BMP fields are stored; higher bits
// are dropped, so 0x12345 gives 45 23.
void PutLe16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Two little-endian halves, low half first: 0x11223344 gives 44 33 22 11.
void PutLe32(std::string& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

// Overwrites four bytes already present at `at`, low byte first, so at + 4 must not pass the end;
// it fills size fields first written as zeros once the total is known.
void SetLe32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Palette entries the fixtures use: 2 for 1 bit, and 4 for 4 and 8 bits, since only the four
// quadrant colours are needed.
int PaletteSize(int bits) { return bits == 1 ? 2 : 4; }

// One row of pixels as stored, padded to four bytes.
std::string PixelRow(const BmpSpec& spec, int y) {
  std::string row;
  // Palette rows pack indices with the first pixel in the highest bits; the quadrant is reduced
  // modulo the palette size, so at 1 bit quadrants 0 to 3 take indices 0, 1, 0, 1.
  if (spec.bits <= 8) {
    uint32_t acc = 0;
    int filled = 0;
    for (int x = 0; x < spec.width; ++x) {
      const uint32_t index = QuadrantOf(x, y, spec.width, spec.height) % PaletteSize(spec.bits);
      // Shifting before the OR keeps earlier pixels higher: at 4 bits, indices 1 then 0 make the
      // byte 0x10.
      acc = acc << spec.bits | index;
      filled += spec.bits;
      // Exactly 8 is reached because 1, 4 and 8 bits each divide a byte.
      if (filled == 8) {
        row += static_cast<char>(acc);
        acc = 0;
        filled = 0;
      }
    }
    // A part-filled last byte is left-aligned: at 4 bits a lone final index 1 is stored as 0x10.
    if (filled > 0) row += static_cast<char>(acc << (8 - filled));
  } else {
    for (int x = 0; x < spec.width; ++x) {
      const Rgb c = kQuadrants[QuadrantOf(x, y, spec.width, spec.height)];
      if (spec.bits == 16) {
        // 5-5-5 with the top bit clear: each channel keeps its top five bits, so red becomes
        // 0x7C00 and white 0x7FFF.
        PutLe16(row, (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
      } else {
        // 24 and 32 bits store blue, green, red; 32 bits adds an unused zero byte.
        row += static_cast<char>(c.b);
        row += static_cast<char>(c.g);
        row += static_cast<char>(c.r);
        if (spec.bits == 32) row += '\0';
      }
    }
  }
  while (row.size() % 4 != 0) row += '\0';
  // Rows were padded with zeros to a multiple of four bytes as BMP requires: width 37 at 24 bits
  // gives 111 bytes, padded to 112.
  return row;
}

// One row run-length encoded: two runs and an end-of-line code.
std::string RleRow(const BmpSpec& spec, int y) {
  // Each run is a count byte then a palette index, here the quadrant number, which the 4-entry
  // palette maps to its colour; width 8 gives 4, q, 4, q', 0, 0. Counts are single bytes, so each
  // half must stay below 256 pixels.
  std::string row;
  const int left = spec.width / 2;
  row += static_cast<char>(left);
  row += static_cast<char>(QuadrantOf(0, y, spec.width, spec.height));
  row += static_cast<char>(spec.width - left);
  row += static_cast<char>(QuadrantOf(spec.width - 1, y, spec.width, spec.height));
  // Escape 0 followed by 0 ends the line.
  row += std::string(2, '\0');
  return row;
}

}  // namespace

int QuadrantOf(int x, int y, int width, int height) {
  return (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
}

Rgb BmpColour(int bits, int quadrant) {
  return bits <= 8 ? kQuadrants[quadrant % PaletteSize(bits)] : kQuadrants[quadrant];
}

std::string MakeBmp(const BmpSpec& spec) {
  // Run-length pictures are always 8 bits whatever spec.bits says, and the core header is always
  // 12 bytes.
  const int bits = spec.rle8 ? 8 : spec.bits;
  const uint32_t infoSize = spec.coreHeader ? 12 : spec.infoSize;
  std::string pixels;
  // Rows go bottom first unless topDown: i = 0 writes y = height - 1.
  for (int i = 0; i < spec.height; ++i) {
    const int y = spec.topDown ? i : spec.height - 1 - i;
    pixels += spec.rle8 ? RleRow(spec, y) : PixelRow(spec, y);
  }
  // Escape 0 then 1 ends the bitmap.
  if (spec.rle8) pixels += std::string("\0\1", 2);

  // The 14-byte file header: signature, file size, two reserved 16-bit fields written as one zero,
  // pixel offset; the information header then starts at offset 14 with its own size.
  std::string headers = "BM";
  PutLe32(headers, 0);  // file size, set below
  PutLe32(headers, 0);
  PutLe32(headers, 0);  // pixel offset, set below
  PutLe32(headers, infoSize);
  if (spec.coreHeader) {
    // The core header holds width, height, planes and bit count as 16-bit fields.
    PutLe16(headers, spec.width);
    PutLe16(headers, spec.height);
    PutLe16(headers, 1);
    PutLe16(headers, bits);
  } else {
    PutLe32(headers, spec.width);
    // A negative height marks top-down rows; the conversion to unsigned keeps its two's-complement
    // bits.
    PutLe32(headers, spec.topDown ? -spec.height : spec.height);
    PutLe16(headers, 1);
    PutLe16(headers, bits);
    // Compression: 1 for RLE8, 3 for bit fields, 0 for none; then the pixel byte count and two
    // resolutions.
    PutLe32(headers, spec.rle8 ? 1 : spec.bitfields ? 3 : 0);
    PutLe32(headers, static_cast<uint32_t>(pixels.size()));
    PutLe32(headers, 2835);  // 72 dots per inch
    PutLe32(headers, 2835);
    // The colour count gives the palette entries actually written, 0 without a palette; the
    // important-colour count stays 0.
    PutLe32(headers, bits <= 8 ? PaletteSize(bits) : 0);
    PutLe32(headers, 0);
    // Red, green and blue masks: 5-5-5 for 16 bits, 8-8-8 otherwise.
    const uint32_t masks[3] = {bits == 16 ? 0x7C00u : 0xFF0000u, bits == 16 ? 0x03E0u : 0xFF00u,
                               bits == 16 ? 0x001Fu : 0xFFu};
    // Longer headers hold the masks inside themselves, zero when not bitfields, and are padded to
    // their stated size so the palette starts at 14 + infoSize; the colour space field sits 56
    // bytes into the information header.
    if (infoSize > 40) {
      for (uint32_t mask : masks) PutLe32(headers, spec.bitfields ? mask : 0);
      while (headers.size() < 14 + infoSize) headers += '\0';
      if (infoSize >= 108) headers.replace(14 + 56, 4, "BGRs");  // sRGB, stored backwards
    } else if (spec.bitfields) {
      for (uint32_t mask : masks) PutLe32(headers, mask);
    }
  }
  if (bits <= 8) {
    // The old header gives no colour count: its table is always full.
    const int entries = spec.coreHeader ? 1 << bits : PaletteSize(bits);
    // Newer headers add a zero fourth byte per entry; the core 8-bit table thus has 256 three-byte
    // entries, black past the first four.
    for (int i = 0; i < entries; ++i) {
      const Rgb c = i < PaletteSize(bits) ? kQuadrants[i] : Rgb{0, 0, 0};
      headers += static_cast<char>(c.b);
      headers += static_cast<char>(c.g);
      headers += static_cast<char>(c.r);
      if (!spec.coreHeader) headers += '\0';
    }
  }
  // The pixel offset is known only after masks and palette: 54 for the default 24-bit picture.
  SetLe32(headers, 10, static_cast<uint32_t>(headers.size()));
  std::string file = headers + pixels;
  // The file size goes in last, over the whole file.
  SetLe32(file, 2, static_cast<uint32_t>(file.size()));
  return file;
}

// Builds the file header, a 40-byte information header and a zeroed full palette, with sizes as if
// pixels followed, but no pixel bytes.
std::string BmpHeaders(int32_t width, int32_t height, int bits) {
  std::string headers = "BM";
  // Row bytes round the bits up to whole 32-bit words: width 37 at 24 bits is (888 + 31) / 32 * 4
  // = 112; a negative width counts as 0 here.
  const uint64_t stride = (static_cast<uint64_t>(width < 0 ? 0 : width) * bits + 31) / 32 * 4;
  // Four bytes for each of the 2^bits entries: 8 bytes at 1 bit, 1024 at 8 bits.
  const uint32_t palette = bits <= 8 ? 4u << bits : 0;
  const uint32_t offset = 14 + 40 + palette;
  // The absolute height is taken in 64 bits, so even the most negative height converts without
  // overflow.
  const uint64_t rows = static_cast<uint64_t>(std::abs(static_cast<int64_t>(height)));
  // The claimed size is cut to 32 bits: 4000 x 3000 at 24 bits gives 54 + 12000 x 3000 = 36000054.
  PutLe32(headers, static_cast<uint32_t>(offset + stride * rows));
  PutLe32(headers, 0);
  PutLe32(headers, offset);
  PutLe32(headers, 40);
  PutLe32(headers, static_cast<uint32_t>(width));
  PutLe32(headers, static_cast<uint32_t>(height));
  PutLe16(headers, 1);
  PutLe16(headers, bits);
  // Compression, image size, two resolutions, colour count and important colours, all zero; a zero
  // colour count at 8 bits or fewer means a full table, matching the palette appended.
  for (int i = 0; i < 6; ++i) PutLe32(headers, 0);
  headers.append(palette, '\0');
  return headers;
}

// Rounded luma in thousandths: red gives (76245 + 500) / 1000 = 76, green 150, blue 29, white 255.
uint8_t GreyOf(Rgb c) {
  return static_cast<uint8_t>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
}

std::string MakeJpeg(const JpegSpec& spec) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  // libjpeg's standard error manager ends the program on a fatal error.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = spec.width;
  cinfo.image_height = spec.height;
  const int components = spec.kind == JpegKind::kGrey ? 1 : spec.kind == JpegKind::kCmyk ? 4 : 3;
  cinfo.input_components = components;
  cinfo.in_color_space = spec.kind == JpegKind::kGrey   ? JCS_GRAYSCALE
                         : spec.kind == JpegKind::kCmyk ? JCS_CMYK
                                                        : JCS_RGB;
  // Defaults must follow in_color_space, from which libjpeg picks the stored colour space; quality
  // then rescales the default tables.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, spec.quality, TRUE);
  if (spec.noise) {
    // Full-resolution colour keeps the noise from being averaged away: a large file.
    for (int i = 0; i < cinfo.num_components; ++i) {
      // Runs over num_components as jpeg_set_defaults set it from the colour space.
      cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    }
  }
  // When manyScans is also set, its script replaces this one.
  if (spec.progressive) jpeg_simple_progression(&cinfo);
  // The DC coefficients in one scan, then each AC coefficient of each component in three scans
  // of successive approximation.
  std::vector<jpeg_scan_info> script;
  if (spec.manyScans) {
    // Zero-initialised, so Ss = Se = 0 and Ah = Al = 0: all DC coefficients in full.
    jpeg_scan_info dc{};
    dc.comps_in_scan = cinfo.num_components;
    for (int c = 0; c < cinfo.num_components; ++c) dc.component_index[c] = c;
    script.push_back(dc);
    for (int c = 0; c < cinfo.num_components; ++c) {
      for (int k = 1; k < 64; ++k) {
        // Each AC coefficient is sent first with its low two bits dropped, then bit 1, then bit 0;
        // three components give 1 + 3 x 63 x 3 = 568 scans, grey gives 190.
        for (const auto& [ah, al] : {std::pair{0, 2}, std::pair{2, 1}, std::pair{1, 0}}) {
          jpeg_scan_info scan{};
          scan.comps_in_scan = 1;
          scan.component_index[0] = c;
          scan.Ss = scan.Se = k;
          scan.Ah = ah;
          scan.Al = al;
          script.push_back(scan);
        }
      }
    }
    // The vector outlives compression, as cinfo keeps only the pointer.
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&cinfo, TRUE);

  std::vector<JSAMPLE> row(static_cast<size_t>(spec.width) * components);
  // A fixed seed makes the noise the same on every run; each sample is the top byte of the next
  // state.
  uint32_t seed = 12345;
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < spec.width; ++x) {
      JSAMPLE* p = &row[static_cast<size_t>(x) * components];
      if (spec.noise) {
        for (int i = 0; i < components; ++i) {
          seed = seed * 1103515245u + 12345u;
          p[i] = static_cast<JSAMPLE>(seed >> 24);
        }
        // Noise pixels skip the quadrant colours.
        continue;
      }
      const Rgb c = kQuadrants[QuadrantOf(x, y, spec.width, spec.height)];
      if (spec.kind == JpegKind::kGrey) {
        p[0] = GreyOf(c);
      } else if (spec.kind == JpegKind::kCmyk) {
        // Stored inverted, as the Adobe marker libjpeg writes for CMYK announces: 255 is no ink.
        const uint8_t k = std::max({c.r, c.g, c.b});
        // k is the brightest channel, stored as the inverted black, and each colour is scaled
        // against it: red gives 255, 0, 0, 255, that is no cyan, full magenta and yellow, no
        // black. Black would make k zero, hence the guard.
        p[0] = static_cast<JSAMPLE>(k == 0 ? 0 : 255 * c.r / k);
        p[1] = static_cast<JSAMPLE>(k == 0 ? 0 : 255 * c.g / k);
        p[2] = static_cast<JSAMPLE>(k == 0 ? 0 : 255 * c.b / k);
        p[3] = k;
      } else {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
    // One row per call; libjpeg advances next_scanline.
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The bytes are copied out before destroy, then the buffer libjpeg allocated is released with
  // free.
  std::string file(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return file;
}

// Searches the whole string for the two bytes, so a match in scan data would count too.
size_t FindMarker(const std::string& jpeg, uint8_t marker) {
  return jpeg.find(std::string{'\xFF', static_cast<char>(marker)});
}

}  // namespace ssi::test
