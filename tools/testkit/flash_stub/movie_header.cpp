// Reading the background colour from a movie's header, uncompressed or through zlib.
#include "movie_header.h"

#include <windows.h>
#include <zlib.h>

#include <cstring>

namespace ssi::flashstub {

namespace {

// The rectangle is at most 17 bytes (five bits of field width, four fields of up to 31 bits),
// then frame rate and count (4), then the six bytes of the first tag that carry the colour.
constexpr std::size_t kBodyNeeded = 17 + 4 + 6;
// A compressed body that has not produced those bytes after this much input never will in a
// well-formed movie; the bound keeps a hostile stream from being read to its end.
constexpr std::size_t kMaxCompressedInput = 1 << 20;

class File {
 public:
  explicit File(const std::wstring& path)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~File() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Fills as much of the buffer as the file has; returns the count read.
  std::size_t Read(std::uint8_t* buffer, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
      DWORD got = 0;
      if (!::ReadFile(handle_, buffer + total, static_cast<DWORD>(size - total), &got, nullptr) ||
          got == 0)
        break;
      total += got;
    }
    return total;
  }

 private:
  HANDLE handle_;
};

std::size_t InflateBody(File& file, std::uint8_t* body, std::size_t size) {
  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (inflateInit(&stream) != Z_OK) return 0;
  std::uint8_t input[4096];
  std::size_t consumed = 0;
  stream.next_out = body;
  stream.avail_out = static_cast<uInt>(size);
  int status = Z_OK;
  while (status == Z_OK && stream.avail_out > 0 && consumed < kMaxCompressedInput) {
    if (stream.avail_in == 0) {
      std::size_t got = file.Read(input, sizeof input);
      if (got == 0) break;
      consumed += got;
      stream.next_in = input;
      stream.avail_in = static_cast<uInt>(got);
    }
    status = inflate(&stream, Z_NO_FLUSH);
  }
  std::size_t produced = size - stream.avail_out;
  inflateEnd(&stream);
  // A corrupt stream may have produced some bytes before failing; they are not trusted.
  return (status == Z_OK || status == Z_STREAM_END) ? produced : 0;
}

}  // namespace

MovieBackground BackgroundFromBody(const std::uint8_t* body, std::size_t size) {
  MovieBackground colour;
  if (size == 0) return colour;
  unsigned field_width = body[0] >> 3;
  std::size_t rectangle = (5 + 4 * field_width + 7) / 8;
  std::size_t tag = rectangle + 4;
  // Code and length, then red, green and blue: a SetBackgroundColor record is five bytes.
  if (size < tag + 5) return colour;
  unsigned code =
      (static_cast<unsigned>(body[tag]) | (static_cast<unsigned>(body[tag + 1]) << 8)) >> 6;
  if (code != 9) return colour;
  colour.red = body[tag + 2];
  colour.green = body[tag + 3];
  colour.blue = body[tag + 4];
  colour.fromTag = true;
  return colour;
}

MovieBackground ReadMovieBackground(const std::wstring& path) {
  File file(path);
  if (!file.Open()) return {};
  std::uint8_t header[8];
  if (file.Read(header, sizeof header) != sizeof header) return {};
  std::uint8_t body[kBodyNeeded];
  std::size_t size = 0;
  if (std::memcmp(header, "FWS", 3) == 0) {
    size = file.Read(body, sizeof body);
  } else if (std::memcmp(header, "CWS", 3) == 0) {
    size = InflateBody(file, body, sizeof body);
  }
  return BackgroundFromBody(body, size);
}

}  // namespace ssi::flashstub
