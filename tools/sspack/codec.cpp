/*
 * Wraps the dcl library's callback-driven implode and explode so that callers deal only in whole
 * strings or in file paths. For strings, a Buffers record holds the input, a read position and the
 * growing output, and ReadChunk and WriteChunk move bytes between it and the library. For files,
 * FilePipe owns both streams and its static Read and Write play the same part. The file output
 * goes to a ".partial" file that Finish renames into place, and the destructor deletes it if
 * Finish never completed. Both paths turn any status other than DCL_OK into std::runtime_error.
 */
#include "codec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "dcl.h"

namespace sspack {

namespace {

namespace fs = std::filesystem;

// State shared by one library call and the two buffer callbacks, reached through the void* param.
// input is held by reference, so the caller's string must outlive the call. progress is null when
// exploding.
struct Buffers {
  const std::string& input;
  size_t position = 0;
  std::string output;
  const ImplodeProgress* progress = nullptr;
};

// Copies at most *size bytes from the current position and advances it, returning 0 once all input
// has been handed over. Example: 10000 input bytes and 4096-byte requests give 4096, 4096, 1808,
// then 0.
unsigned int ReadChunk(char* buffer, unsigned int* size, void* param) {
  auto* io = static_cast<Buffers*>(param);
  size_t count = std::min<size_t>(*size, io->input.size() - io->position);
  std::memcpy(buffer, io->input.data() + io->position, count);
  io->position += count;
  // Reports the bytes handed over so far against the whole input size. An empty std::function is
  // skipped, so callers may pass {}.
  if (io->progress && *io->progress) (*io->progress)(io->position, io->input.size());
  return static_cast<unsigned int>(count);
}

void WriteChunk(char* buffer, unsigned int* size, void* param) {
  static_cast<Buffers*>(param)->output.append(buffer, *size);
}

// Only Best maps to the library's best level; every other value gets its default.
unsigned int LibraryLevel(ImplodeLevel level) {
  return level == ImplodeLevel::Best ? DCL_LEVEL_BEST : DCL_LEVEL_DEFAULT;
}

// One file in, one file out, for the library's callbacks. The callbacks cannot report a failure,
// so a failed write is remembered and reported after the call.
class FilePipe {
 public:
  // The input is opened before the .partial file, so an unreadable input leaves nothing behind.
  // The size is used only for progress: when file_size fails, total_ is 0.
  FilePipe(const std::string& inPath, const std::string& outPath,
           const ImplodeProgress* progress = nullptr)
      : outPath_(outPath), partial_(outPath + ".partial"), progress_(progress) {
    in_.open(inPath, std::ios::binary);
    if (!in_) throw std::runtime_error("cannot read \"" + inPath + "\": " + std::strerror(errno));
    std::error_code ignored;
    const uintmax_t size = fs::file_size(inPath, ignored);
    total_ = ignored ? 0 : size;
    out_.open(partial_, std::ios::binary | std::ios::trunc);
    if (!out_)
      throw std::runtime_error("cannot create \"" + partial_ + "\": " + std::strerror(errno));
  }
  // Unless Finish completed, closes and deletes the .partial file. A throw from the library call
  // or from Finish therefore leaves the target path as it was.
  ~FilePipe() {
    if (!done_) {
      out_.close();
      std::error_code ignored;
      fs::remove(partial_, ignored);
    }
  }

  // gcount gives the bytes the last read actually delivered, so a short final block is returned at
  // its true length and the end of the file as 0.
  static unsigned int Read(char* buffer, unsigned int* size, void* param) {
    auto* pipe = static_cast<FilePipe*>(param);
    pipe->in_.read(buffer, *size);
    auto count = static_cast<unsigned int>(pipe->in_.gcount());
    pipe->sizes_.read += count;
    if (pipe->progress_ && *pipe->progress_) (*pipe->progress_)(pipe->sizes_.read, pipe->total_);
    return count;
  }
  // written grows by the *size the library passed in.
  static void Write(char* buffer, unsigned int* size, void* param) {
    auto* pipe = static_cast<FilePipe*>(param);
    pipe->out_.write(buffer, *size);
    pipe->sizes_.written += *size;
  }

  // Checks that everything was read and written, and puts the output in place.
  StreamedSizes Finish(const std::string& inPath) {
    // Only badbit counts as a read failure. Reaching the end of the file sets eof and fail, and
    // that is the normal way a read ends.
    if (in_.bad()) throw std::runtime_error("cannot read \"" + inPath + "\"");
    // Closing flushes the buffer, so a full disk may show only at this point; the state check
    // therefore follows the close.
    out_.close();
    if (!out_) throw std::runtime_error("cannot write \"" + partial_ + "\" (disk full?)");
    std::error_code error;
    // Any existing file at outPath is replaced only now, after the output is complete.
    fs::rename(partial_, outPath_, error);
    if (error) throw std::runtime_error("cannot create \"" + outPath_ + "\": " + error.message());
    done_ = true;
    return sizes_;
  }

 private:
  std::ifstream in_;
  std::ofstream out_;
  std::string outPath_, partial_;
  StreamedSizes sizes_;
  const ImplodeProgress* progress_;
  uint64_t total_ = 0;
  bool done_ = false;
};

}  // namespace

// type and dsize are copied into local unsigned ints because the library takes them by pointer.
std::string Implode(const std::string& data, LiteralMode mode, unsigned dictionarySize,
                    ImplodeLevel level, const ImplodeProgress& progress) {
  std::vector<char> work(DCL_IMPLODE_WORK_SIZE);
  Buffers io{data, 0, {}, &progress};
  unsigned int type = mode == LiteralMode::Ascii ? DCL_ASCII : DCL_BINARY;
  unsigned int dsize = dictionarySize;
  unsigned int status = dcl_implode_level(ReadChunk, WriteChunk, work.data(), &io, &type, &dsize,
                                          LibraryLevel(level));
  if (status != DCL_OK)
    throw std::runtime_error("implode failed with status " + std::to_string(status));
  // The whole stream accumulates in memory, so memory grows with the output, unlike ImplodeFile.
  return io.output;
}

std::string Explode(const std::string& data) {
  std::vector<char> work(DCL_EXPLODE_WORK_SIZE);
  Buffers io{data, 0, {}, nullptr};
  unsigned int status = dcl_explode(ReadChunk, WriteChunk, work.data(), &io);
  if (status != DCL_OK)
    throw std::runtime_error("the imploded data is damaged (explode status " +
                             std::to_string(status) + ")");
  return io.output;
}

StreamedSizes ImplodeFile(const std::string& inPath, const std::string& outPath, LiteralMode mode,
                          unsigned dictionarySize, ImplodeLevel level,
                          const ImplodeProgress& progress) {
  // pipe is built before the library call, so its destructor removes the .partial file whenever
  // anything below throws.
  FilePipe pipe(inPath, outPath, &progress);
  std::vector<char> work(DCL_IMPLODE_WORK_SIZE);
  unsigned int type = mode == LiteralMode::Ascii ? DCL_ASCII : DCL_BINARY;
  unsigned int dsize = dictionarySize;
  unsigned int status = dcl_implode_level(FilePipe::Read, FilePipe::Write, work.data(), &pipe,
                                          &type, &dsize, LibraryLevel(level));
  if (status != DCL_OK)
    throw std::runtime_error("implode failed with status " + std::to_string(status));
  return pipe.Finish(inPath);
}

StreamedSizes ExplodeFile(const std::string& inPath, const std::string& outPath) {
  FilePipe pipe(inPath, outPath);
  std::vector<char> work(DCL_EXPLODE_WORK_SIZE);
  unsigned int status = dcl_explode(FilePipe::Read, FilePipe::Write, work.data(), &pipe);
  if (status != DCL_OK)
    throw std::runtime_error("the imploded data is damaged (explode status " +
                             std::to_string(status) + ")");
  return pipe.Finish(inPath);
}

}  // namespace sspack
