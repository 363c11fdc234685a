// Reads a zlib stream (RFC 1950) from an open file and delivers the inflated bytes block by block.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/file_system.h"

namespace ssi {

class CorruptStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InflatingReader {
 public:
  explicit InflatingReader(FileStream& source);
  ~InflatingReader();
  InflatingReader(const InflatingReader&) = delete;
  InflatingReader& operator=(const InflatingReader&) = delete;

  // Fills the block as far as the stream allows; 0 once the end of the zlib stream or of the
  // file is reached and everything before it was delivered. Throws CorruptStreamError for a
  // damaged stream and IoError when the file cannot be read.
  uint32_t Read(void* block, uint32_t count);

 private:
  struct State;
  FileStream& source_;
  std::unique_ptr<State> state_;
};

}  // namespace ssi
