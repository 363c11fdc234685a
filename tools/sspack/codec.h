// Implode and explode on top of the dcl library: whole buffers, and files streamed through the
// library's callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sspack {

enum class LiteralMode { Binary, Ascii };
// How hard implode searches: Best writes the smallest stream the format allows, more slowly.
enum class ImplodeLevel { Default, Best };

// Called as imploding reads its input: bytes read so far and the input's size.
using ImplodeProgress = std::function<void(uint64_t done, uint64_t total)>;

std::string Implode(const std::string& data, LiteralMode mode, unsigned dictionarySize,
                    ImplodeLevel level = ImplodeLevel::Default,
                    const ImplodeProgress& progress = {});
// Throws std::runtime_error naming the library's status when the stream is damaged.
std::string Explode(const std::string& data);

struct StreamedSizes {
  uint64_t read = 0, written = 0;
};

// Implode and explode from one file into another a block at a time, so memory stays small
// whatever the file's size. The output is written beside its final name and renamed into place
// only when complete: a failure leaves no output and an existing file untouched. Both throw
// std::runtime_error on a file that cannot be read or written, ExplodeFile also on a damaged
// stream.
StreamedSizes ImplodeFile(const std::string& inPath, const std::string& outPath, LiteralMode mode,
                          unsigned dictionarySize, ImplodeLevel level = ImplodeLevel::Default,
                          const ImplodeProgress& progress = {});
StreamedSizes ExplodeFile(const std::string& inPath, const std::string& outPath);

}  // namespace sspack
