// The background colour a movie file declares: the first tag after the movie header, when it is
// SetBackgroundColor (code 9). "FWS" files are read as they are; in "CWS" files everything after
// byte 8 is a zlib stream, of which only the first few dozen bytes are inflated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ssi::flashstub {

struct MovieBackground {
  std::uint8_t red = 255, green = 255, blue = 255;  // white when the movie names no colour
  bool fromTag = false;
};

// What follows byte 8 of an uncompressed movie: the frame rectangle, rate, count, first tag.
MovieBackground BackgroundFromBody(const std::uint8_t* body, std::size_t size);

// Never fails: a missing, short, foreign or corrupt file gives the white default.
MovieBackground ReadMovieBackground(const std::wstring& path);

}  // namespace ssi::flashstub
