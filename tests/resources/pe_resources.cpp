/*
 * Reads a PE image's resource tree into a flat list of resources and decodes the version resource
 * from it. The Image constructor checks the MZ and PE signatures, finds the section that holds the
 * resource directory, and walks the tree's three levels. Each leaf is stored as a Resource holding
 * its type, id, language and data. OfType filters that list, and Version parses the first version
 * resource into the fixed file version and the StringFileInfo strings. Every read goes through
 * Reader, which checks bounds and throws std::runtime_error when a read would run past the data.
 */
#include "pe_resources.h"

#include <functional>

namespace pe {

namespace {

// Little-endian reads over a borrowed string. It holds only a reference, so the string must
// outlive the Reader.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  uint32_t U16(size_t at) const {
    Need(at, 2);
    // For example, the bytes 0x34 0x12 give 0x1234.
    return Byte(at) | (Byte(at + 1) << 8);
  }
  uint32_t U32(size_t at) const {
    Need(at, 4);
    return Byte(at) | (Byte(at + 1) << 8) | (Byte(at + 2) << 16) | (Byte(at + 3) << 24);
  }
  std::string Slice(size_t at, size_t size) const {
    Need(at, size);
    return bytes_.substr(at, size);
  }
  size_t size() const { return bytes_.size(); }

 private:
  uint32_t Byte(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
  void Need(size_t at, size_t size) const {
    // Comparing size against bytes_.size() - at, not at + size against the size, keeps the check
    // from wrapping when at or size is huge.
    if (at > bytes_.size() || size > bytes_.size() - at)
      throw std::runtime_error("the image ends before offset " + std::to_string(at + size));
  }
  const std::string& bytes_;
};

std::string Utf16ToUtf8(const Reader& r, size_t at, size_t units) {
  std::string out;
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = r.U16(at + 2 * i);
    // A high surrogate is merged with the next unit: D83D followed by DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. A high surrogate in the last unit is encoded on its own.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      c = 0x10000 + ((c - 0xD800) << 10) + (r.U16(at + 2 * ++i) - 0xDC00);
    }
    // Picks 1, 2, 3 or 4 UTF-8 bytes by range: below 0x80, below 0x800, below 0x10000, and the
    // rest.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A NUL-terminated UTF-16 text; returns it and sets end past the NUL.
std::string Utf16Z(const Reader& r, size_t at, size_t limit, size_t& end) {
  size_t units = 0;
  while (at + 2 * units + 1 < limit && r.U16(at + 2 * units) != 0) ++units;
  end = at + 2 * (units + 1);
  return Utf16ToUtf8(r, at, units);
}

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

}  // namespace

Image::Image(std::string bytes) : bytes_(std::move(bytes)) {
  Reader r(bytes_);
  if (r.Slice(0, 2) != "MZ") throw std::runtime_error("no MZ header");
  // The offset of the PE header is stored at 0x3C of the MZ header.
  const size_t pe = r.U32(0x3C);
  if (r.Slice(pe, 4) != std::string("PE\0\0", 4)) throw std::runtime_error("no PE header");
  // The COFF header follows the 4-byte signature. The section count is at +6, the optional header
  // size at +20, and the optional header starts at +24.
  const size_t sections = r.U16(pe + 6);
  const size_t optionalSize = r.U16(pe + 20);
  const size_t optional = pe + 24;
  const uint32_t magic = r.U16(optional);
  // The data directories start 112 bytes into a PE32+ optional header (magic 0x20B) and 96 bytes
  // into a PE32 one.
  const size_t directories = optional + (magic == 0x20B ? 112 : 96);
  // Each directory entry is 8 bytes, RVA first, and entry 2 is the resource directory.
  const uint32_t resourceRva = r.U32(directories + 2 * 8);
  // An image with no resource directory keeps an empty resource list.
  if (resourceRva == 0) return;
  // The section that holds the resource directory, to turn addresses into file offsets.
  size_t sectionRva = 0, sectionRaw = 0, sectionSize = 0;
  bool found = false;
  for (size_t i = 0; i < sections && !found; ++i) {
    // Section headers are 40 bytes each. VirtualSize is at +8, VirtualAddress at +12,
    // SizeOfRawData at +16 and PointerToRawData at +20.
    const size_t header = optional + optionalSize + 40 * i;
    const uint32_t rva = r.U32(header + 12);
    const uint32_t virtualSize = r.U32(header + 8);
    const uint32_t rawSize = r.U32(header + 16);
    // The larger of the virtual and raw sizes bounds the section, so the RVA matches even when one
    // of the two sizes is zero.
    if (resourceRva >= rva && resourceRva < rva + std::max(virtualSize, rawSize)) {
      sectionRva = rva;
      sectionRaw = r.U32(header + 20);
      sectionSize = rawSize;
      found = true;
    }
  }
  if (!found) throw std::runtime_error("no section holds the resources");
  resourceSection_ = r.Slice(sectionRaw, sectionSize);
  // File offset of the root directory. All subdirectory and leaf offsets in the tree are relative
  // to it.
  const size_t root = sectionRaw + (resourceRva - sectionRva);
  auto toFile = [&](uint32_t rva) { return sectionRaw + (rva - sectionRva); };

  // Three levels: type, id, language; entries whose high bit is set lead to a subdirectory.
  std::function<void(size_t, int, uint32_t, uint32_t)> walk = [&](size_t dir, int level,
                                                                  uint32_t type, uint32_t id) {
    if (level > 2) throw std::runtime_error("the resource tree is deeper than three levels");
    // A directory has a 16-byte header with its named and numbered entry counts at 12 and 14, and
    // its 8-byte entries follow.
    const size_t named = r.U16(dir + 12);
    const size_t numbered = r.U16(dir + 14);
    for (size_t i = 0; i < named + numbered; ++i) {
      const size_t entry = dir + 16 + 8 * i;
      const uint32_t name = r.U32(entry);
      const uint32_t target = r.U32(entry + 4);
      if (name & 0x80000000u) continue;  // named resources are not ours
      if (target & 0x80000000u) {
        // At level 0 the entry's name is the type, and at level 1 it is the id. Both are passed
        // down so the leaf knows them.
        walk(root + (target & 0x7FFFFFFFu), level + 1, level == 0 ? name : type,
             level == 1 ? name : id);
      } else {
        // At a leaf the name is the language. The data entry holds an RVA, turned into a file
        // offset, and a size.
        const size_t leaf = root + target;
        const uint32_t dataRva = r.U32(leaf);
        const uint32_t dataSize = r.U32(leaf + 4);
        resources_.push_back({type, id, name, r.Slice(toFile(dataRva), dataSize)});
      }
    }
  };
  walk(root, 0, 0, 0);
}

std::vector<const Resource*> Image::OfType(uint32_t type) const {
  std::vector<const Resource*> found;
  for (const Resource& resource : resources_) {
    if (resource.type == type) found.push_back(&resource);
  }
  return found;
}

std::optional<FileVersion> Image::Version() const {
  // Only the first version resource is parsed.
  auto versions = OfType(kVersion);
  if (versions.empty()) return std::nullopt;
  const std::string& data = versions[0]->data;
  Reader r(data);
  FileVersion version;
  // VS_VERSIONINFO: length, value length, type, key "VS_VERSION_INFO", VS_FIXEDFILEINFO, children.
  const size_t total = std::min<size_t>(r.U16(0), data.size());
  const size_t valueLength = r.U16(2);
  size_t at = 0;
  // The key follows three 16-bit fields: length, value length and type.
  if (Utf16Z(r, 6, total, at) != "VS_VERSION_INFO") throw std::runtime_error("no VS_VERSION_INFO");
  at = Align4(at);
  // 52 is the size of VS_FIXEDFILEINFO, which starts with the signature checked next. Its file
  // version words are at +8 and +12: 0x00060000 and 0x002F0000 give 6.0.47.0.
  if (valueLength >= 52) {
    if (r.U32(at) != 0xFEEF04BDu) throw std::runtime_error("no fixed file information");
    const uint32_t high = r.U32(at + 8);
    const uint32_t low = r.U32(at + 12);
    version.major = static_cast<uint16_t>(high >> 16);
    version.minor = static_cast<uint16_t>(high & 0xFFFF);
    version.patch = static_cast<uint16_t>(low >> 16);
    version.build = static_cast<uint16_t>(low & 0xFFFF);
  }
  // Children start after the value, aligned to 4 bytes.
  at = Align4(at + valueLength);
  // Children: StringFileInfo { StringTable { String... } }, VarFileInfo.
  while (at + 6 < total) {
    const size_t childLength = r.U16(at);
    // A zero length would never advance at, so it ends the walk.
    if (childLength == 0) break;
    size_t keyEnd = 0;
    const std::string key = Utf16Z(r, at + 6, at + childLength, keyEnd);
    // Other children, such as VarFileInfo, are skipped by their length.
    if (key == "StringFileInfo") {
      size_t table = Align4(keyEnd);
      while (table + 6 < at + childLength) {
        const size_t tableLength = r.U16(table);
        if (tableLength == 0) break;
        size_t stringAt = 0;
        // Skips the table's own key. Only where it ends matters.
        Utf16Z(r, table + 6, table + tableLength, stringAt);
        stringAt = Align4(stringAt);
        while (stringAt + 6 < table + tableLength) {
          const size_t stringLength = r.U16(stringAt);
          // Here the value length is read as a count of UTF-16 units, and trailing NULs are
          // trimmed from the decoded value.
          const size_t units = r.U16(stringAt + 2);
          if (stringLength == 0) break;
          size_t valueAt = 0;
          const std::string name = Utf16Z(r, stringAt + 6, stringAt + stringLength, valueAt);
          valueAt = Align4(valueAt);
          std::string value = units > 0 ? Utf16ToUtf8(r, valueAt, units) : std::string();
          while (!value.empty() && value.back() == '\0') value.pop_back();
          // A later string with the same name replaces an earlier one.
          version.strings[name] = value;
          stringAt = Align4(stringAt + stringLength);
        }
        table = Align4(table + tableLength);
      }
    }
    at = Align4(at + childLength);
  }
  return version;
}

}  // namespace pe
