// A small reader of a Windows program's resources, for tests that check what a person sees in
// Explorer and the elevation prompt: the manifest, the version information and the icons. It reads
// the file as bytes, checking every offset, and needs no Windows API.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pe {

constexpr uint32_t kIcon = 3;
constexpr uint32_t kGroupIcon = 14;
constexpr uint32_t kVersion = 16;
constexpr uint32_t kManifest = 24;

struct Resource {
  uint32_t type;
  uint32_t id;  // the numeric id; named resources are skipped
  uint32_t language;
  std::string data;
};

struct FileVersion {
  uint16_t major = 0, minor = 0, patch = 0, build = 0;
  std::map<std::string, std::string> strings;  // StringFileInfo values, UTF-8
};

class Image {
 public:
  // Throws std::runtime_error when bytes are not a PE image or its resources are malformed.
  explicit Image(std::string bytes);

  const std::vector<Resource>& resources() const { return resources_; }
  std::vector<const Resource*> OfType(uint32_t type) const;
  // The raw bytes of the resource section, to compare two images' resources.
  const std::string& resourceSection() const { return resourceSection_; }
  // The version resource, decoded.
  std::optional<FileVersion> Version() const;

 private:
  std::string bytes_;
  std::string resourceSection_;
  std::vector<Resource> resources_;
};

}  // namespace pe
