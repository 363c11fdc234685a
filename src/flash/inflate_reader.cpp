/*
 * Inflates a zlib stream by feeding it 2048-byte chunks of the source file and writing the output
 * into the caller's block. The stream and its end flags live in State, so Read can be called again
 * and again until it returns 0.
 */
#include "flash/inflate_reader.h"

#include <zlib.h>

#include <array>
#include <string>

#include "res/strings.h"

namespace ssi {

struct InflatingReader::State {
  z_stream stream{};
  std::array<unsigned char, 2048> input{};
  bool inputEnded = false;
  bool streamEnded = false;
};

InflatingReader::InflatingReader(FileStream& source)
    : source_(source), state_(std::make_unique<State>()) {
  if (inflateInit(&state_->stream) != Z_OK)
    throw CorruptStreamError(std::string(res::kMovieDamaged) + std::string("zlib cannot start"));
}

InflatingReader::~InflatingReader() { inflateEnd(&state_->stream); }

uint32_t InflatingReader::Read(void* block, uint32_t count) {
  State& s = *state_;
  s.stream.next_out = static_cast<Bytef*>(block);
  s.stream.avail_out = count;
  // Stops when the block is full, the zlib stream has ended, or the file has no more bytes. Any
  // call after one of these ends returns 0.
  while (s.stream.avail_out > 0 && !s.streamEnded) {
    if (s.stream.avail_in == 0) {
      if (s.inputEnded) break;
      const uint32_t got = source_.Read(s.input.data(), static_cast<uint32_t>(s.input.size()));
      if (got == 0) {
        s.inputEnded = true;
        break;
      }
      s.stream.next_in = s.input.data();
      s.stream.avail_in = got;
    }
    const int status = inflate(&s.stream, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      s.streamEnded = true;
    } else if (status != Z_OK && !(status == Z_BUF_ERROR && s.stream.avail_in == 0)) {
      throw CorruptStreamError(std::string(res::kMovieDamaged) +
                               (s.stream.msg != nullptr ? s.stream.msg : "zlib error"));
    }
  }
  return count - s.stream.avail_out;
}

}  // namespace ssi
