// Flash movies for the splash tests.
#include "movie_fixtures.h"

#include <zlib.h>

#include <stdexcept>

namespace ssi::test {

// The rectangle is a 5-bit field width and then four fields of that width, rounded up to whole
// bytes: fieldBits 0 gives (5+7)/8 = 1 byte, fieldBits 15 gives (5+60+7)/8 = 9.
std::string MakeMovie(int version, uint32_t rgb, bool backgroundTag, int fieldBits) {
  std::string body;
  const int rectangleBytes = (5 + 4 * fieldBits + 7) / 8;
  // The field width fills the top five bits of the first byte, and the remaining rectangle bytes
  // are filler.
  body += static_cast<char>(fieldBits << 3);
  body += std::string(static_cast<size_t>(rectangleBytes - 1), '\x55');
  body += std::string("\x00\x0C\x01\x00", 4);  // 12 frames a second, one frame
  const int tag = backgroundTag ? 9 : 1;
  // A short tag header holds the tag code above a 6-bit length, here 3 for the colour bytes that
  // follow.
  const int codeAndLength = tag << 6 | 3;
  body += static_cast<char>(codeAndLength & 0xFF);
  body += static_cast<char>(codeAndLength >> 8);
  body += static_cast<char>(rgb >> 16);
  body += static_cast<char>(rgb >> 8);
  body += static_cast<char>(rgb);
  body += std::string("\x00\x00", 2);
  const uint32_t length = static_cast<uint32_t>(8 + body.size());
  std::string movie = "FWS";
  movie += static_cast<char>(version);
  for (int shift = 0; shift < 32; shift += 8) movie += static_cast<char>(length >> shift);
  return movie + body;
}

std::string CompressMovie(const std::string& plain) {
  const std::string rest = plain.substr(8);
  uLongf size = compressBound(static_cast<uLong>(rest.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(rest.data()), static_cast<uLong>(rest.size()),
                9) != Z_OK) {
    throw std::runtime_error("zlib could not compress the movie");
  }
  packed.resize(size);
  // Bytes 3 to 7 are kept, so the header still states the plain movie's version and full length.
  return "CWS" + plain.substr(3, 5) + packed;
}

}  // namespace ssi::test
