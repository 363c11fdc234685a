// Flash movies made in memory for the splash tests: a plain movie written field by field and its
// compressed form, with a background colour a screenshot or a log can be checked against.
#pragma once

#include <cstdint>
#include <string>

namespace ssi::test {

// A small movie as a player writes it: "FWS", the version, the length, a frame rectangle with
// fields of fieldBits bits, rate and count, then a first tag (SetBackgroundColor with rgb, or
// another tag) and the end tag.
std::string MakeMovie(int version, uint32_t rgb = 0x336699, bool backgroundTag = true,
                      int fieldBits = 0);

// "CWS", the plain movie's version and length, then the rest of it as a zlib stream.
std::string CompressMovie(const std::string& plain);

}  // namespace ssi::test
