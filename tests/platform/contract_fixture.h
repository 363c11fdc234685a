// The fixture of the platform contract suite: a fresh backend per test and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"

namespace ssi {
// Readable values in failure messages.
inline void PrintTo(const FontSpec& font, std::ostream* out) {
  *out << "{" << font.name << ", " << font.charset << ", " << font.points << "pt}";
}
// Prints left, top, then width x height, so a failing rectangle reads as "{0, -1, 352 x 152}".
inline void PrintTo(const Rect& rect, std::ostream* out) {
  *out << "{" << rect.left << ", " << rect.top << ", " << rect.width << " x " << rect.height << "}";
}
inline void PrintTo(const Size& size, std::ostream* out) {
  *out << "{" << size.width << " x " << size.height << "}";
}
}  // namespace ssi

namespace contract {

class PlatformContract : public ::testing::Test {
 protected:
  // Each test gets a new backend, and with it a fresh empty scratch folder; the backend goes away
  // with the fixture.
  void SetUp() override { backend_ = MakeBackend(); }

  ssi::Platform& platform() { return backend_->platform(); }
  Backend& backend() { return *backend_; }
  ssi::FileSystem& files() { return backend_->platform().files; }
  // Plain concatenation works because scratch() ends in a backslash, so Path("a\\b.txt") lies
  // inside the scratch folder.
  std::string Path(const std::string& name) const { return backend_->scratch() + name; }

  void WriteFile(const std::string& path, const std::string& contents) {
    auto stream = files().Create(path);
    // Empty contents skip Write, so Create alone leaves a zero-length file.
    if (!contents.empty()) stream->Write(contents.data(), static_cast<uint32_t>(contents.size()));
    stream->Close();
  }

  std::string ReadFile(const std::string& path) {
    auto stream = files().OpenRead(path);
    // The buffer is sized from Size() and cut back to what Read returned; an empty file skips Read
    // entirely.
    std::string contents(static_cast<size_t>(stream->Size()), '\0');
    uint32_t read = contents.empty()
                        ? 0
                        : stream->Read(contents.data(), static_cast<uint32_t>(contents.size()));
    contents.resize(read);
    stream->Close();
    return contents;
  }

  // The entries of a folder by name, for lookups in assertions.
  std::vector<ssi::DirEntry> List(uint32_t mask) {
    // Lists only the scratch folder's top level and sorts by name, so expectations do not depend
    // on the order the backend returns.
    auto entries = files().Enumerate(Path("*.*"), mask);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
  }

  std::unique_ptr<Backend> backend_;
};

}  // namespace contract
