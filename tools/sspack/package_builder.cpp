// The package builder: payloads, table, offsets and the patched PackageOffset.
#include "package_builder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "layout/integrity_record.h"
#include "text/safe_name.h"
#include "text_encoding.h"

namespace sspack {

namespace pkg = ssi::pkg;
namespace fs = std::filesystem;

namespace {

// Picks the name a slot is stored under. An explicit slotNames entry wins. Next comes the role's
// fixed name, which is also used when the slot has no file, as for a built settings file.
// Otherwise the file's own base name is used. The UTF-8 result is converted to code page 932, must
// fit kEntryNameMax bytes and must pass IsSafeFileName; each failure throws a BuildError naming
// the slot.
std::string StoredName(const BuildOptions& options, int slot) {
  std::string utf8;
  if (options.slotNames[slot]) {
    utf8 = *options.slotNames[slot];
  } else if (!pkg::kSlotRoles[slot].fixedName.empty() || !options.slotFiles[slot]) {
    utf8 = pkg::kSlotRoles[slot].fixedName;
  } else {
    utf8 = fs::path(*options.slotFiles[slot]).filename().string();
  }
  std::optional<std::string> name = Utf8ToCp932(utf8);
  if (!name)
    throw BuildError("slot " + std::to_string(slot) + ": the name \"" + utf8 +
                     "\" cannot be written in code page 932");
  // The limit applies to the converted code page 932 bytes, not to the UTF-8 text the author
  // wrote.
  if (name->size() > pkg::kEntryNameMax) {
    throw BuildError("slot " + std::to_string(slot) + ": the name \"" + utf8 + "\" is " +
                     std::to_string(name->size()) + " bytes in code page 932; at most 255 fit");
  }
  if (!ssi::IsSafeFileName(*name)) {
    throw BuildError(
        "slot " + std::to_string(slot) + ": \"" + utf8 +
        "\" is not a plain file name (no folders, drive, wildcards, trailing dot or device names)");
  }
  return *name;
}

// Derives the header's splash kind from the splash file's extension, compared case-insensitively.
// No file gives kSplashNone, ".BMP" gives kSplashBmp, ".jpg" or ".jpeg" gives kSplashJpeg, and any
// other extension, including none, gives kSplashFlash.
int SplashKindFromFile(const std::optional<std::string>& splash) {
  if (!splash) return pkg::kSplashNone;
  std::string ext = fs::path(*splash).extension().string();
  // Casting to unsigned char first keeps bytes above 127 from reaching tolower as negative values,
  // which it does not accept.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".bmp") return pkg::kSplashBmp;
  if (ext == ".jpg" || ext == ".jpeg") return pkg::kSplashJpeg;
  return pkg::kSplashFlash;
}

}  // namespace

// Binary mode keeps every byte as stored; a failed open reports errno's text in the BuildError.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BuildError("cannot read \"" + path + "\": " + std::strerror(errno));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  // The bytes go to path + ".partial" and are renamed over path only after the stream closed
  // without error, so a failed write leaves whatever was at path untouched.
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw BuildError("cannot create \"" + partial + "\": " + std::strerror(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so write errors that only show at the flush are caught by the
    // check below.
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      throw BuildError("cannot write \"" + partial + "\" (disk full?)");
    }
  }
  std::error_code error;
  fs::rename(partial, path, error);
  if (error) {
    fs::remove(partial, error);
    throw BuildError("cannot create \"" + path + "\": " + error.message());
  }
}

uint32_t PackageCrc(std::string_view bytes) {
  // crc32 with Z_NULL returns zlib's starting value. Each chunk's result is fed into the next
  // call, so the chunks give the same CRC as one pass; 3 GiB would be fed as three 1 GiB chunks.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths of 32 bits at most; packages stay below 2 GiB, but keep it honest.
  for (size_t at = 0; at < bytes.size(); at += 1u << 30) {
    const size_t count = std::min<size_t>(bytes.size() - at, 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(count));
  }
  return static_cast<uint32_t>(crc);
}

// Each search restarts one byte after the last hit, so overlapping occurrences are counted too.
std::vector<size_t> FindOffsetLocators(const std::string& image) {
  std::vector<size_t> found;
  for (size_t at = image.find(pkg::kOffsetLocator); at != std::string::npos;
       at = image.find(pkg::kOffsetLocator, at + 1)) {
    found.push_back(at);
  }
  return found;
}

// The four bytes right after the locator hold the offset, little-endian. With any count of
// locators but one, the builder could not tell which to read or patch, so it refuses.
int32_t ReadPackageOffset(const std::string& image) {
  std::vector<size_t> locators = FindOffsetLocators(image);
  if (locators.size() != 1) {
    throw BuildError("the stub must hold the PackageOffset locator \"" +
                     std::string(pkg::kOffsetLocator) + "\" exactly once; found it " +
                     std::to_string(locators.size()) + " times (is this installer.exe?)");
  }
  size_t at = locators[0] + pkg::kOffsetLocator.size();
  // A locator at the very end of the stub would leave fewer than four offset bytes to read.
  if (at + 4 > image.size()) throw BuildError("the stub ends inside its PackageOffset");
  return static_cast<int32_t>(pkg::ReadLe32(reinterpret_cast<const uint8_t*>(image.data() + at)));
}

// Slot 0 describes the stub itself: start 0, end stubSize - 1, image kind, not imploded, unpacked
// size stubSize. The table follows the stub, so payloads start at stubSize + kTableSize and each
// slot takes the next size bytes. For example, a 100000-byte stub and a 500-byte slot 1 give slot
// 1 start 100000 + kTableSize and end 100000 + kTableSize + 499. Slot 2 then starts 500 bytes
// later.
pkg::TPackageTable PlanTable(int64_t stubSize, const pkg::TPackageHeader& header,
                             const std::array<SlotPayload, pkg::kSlotCount>& slots,
                             const std::string& stubName) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  pkg::TPackageTable table;
  table.Header = header;
  // The stub size becomes both slot 0's end + 1 and the PackageOffset, so it must be positive and
  // fit int32.
  if (stubSize <= 0 || stubSize > kMax)
    throw BuildError("the stub is too large for a 32-bit PackageOffset");
  table.Entries[0] = {stubName, 0, static_cast<int32_t>(stubSize - 1), pkg::kKindImage,
                      0,        0, static_cast<int32_t>(stubSize)};
  int64_t next = stubSize + static_cast<int64_t>(pkg::kTableSize);
  for (size_t slot = 1; slot < pkg::kSlotCount; ++slot) {
    const SlotPayload& payload = slots[slot];
    int64_t size = static_cast<int64_t>(payload.bytes.size());
    // The last byte's offset and the next start must both stay within 32 bits.
    if (next + size > kMax || payload.unpackedSize > kMax) {
      throw BuildError("the installer would pass 2 GiB at slot " + std::to_string(slot) +
                       ": offsets are 32-bit");
    }
    pkg::TPackageEntry& entry = table.Entries[slot];
    entry.Name = payload.name;
    // A slot with no name is recorded with kind 0, whatever payload.kind holds.
    entry.Kind = payload.name.empty() ? 0 : payload.kind;
    entry.StartOffset = static_cast<int32_t>(next);
    // An empty slot gets EndOffset equal to StartOffset and takes no room, because next does not
    // advance.
    entry.EndOffset = static_cast<int32_t>(size == 0 ? next : next + size - 1);
    entry.Imploded = payload.imploded ? 1 : 0;
    // PackedSize is recorded only for imploded payloads; stored ones keep 0.
    entry.PackedSize = payload.imploded ? static_cast<int32_t>(size) : 0;
    entry.UnpackedSize = static_cast<int32_t>(payload.unpackedSize);
    next += size;
  }
  return table;
}

// The stub must still hold PackageOffset 0. The header is filled and payloads are made for slots 1
// onward before the table is planned. Only then is the stub's PackageOffset patched to the stub's
// own size. The table, the payloads in slot order and, optionally, the integrity record are
// appended after it.
std::string BuildInstallerImage(const BuildOptions& options) {
  std::string stub = ReadWholeFile(options.stubPath);
  int32_t existing = ReadPackageOffset(stub);
  // Refusing a stub that already carries a package keeps the patched offset pointing at the one
  // table appended here.
  if (existing != 0) {
    throw BuildError("\"" + options.stubPath + "\" already carries a package (PackageOffset " +
                     std::to_string(existing) + "); build from the plain installer.exe");
  }

  pkg::TPackageHeader header;
  std::optional<std::string> name = Utf8ToCp932(options.name);
  if (!name) throw BuildError("the package name cannot be written in code page 932");
  if (name->size() > pkg::kHeaderNameSize) {
    throw BuildError("the package name is " + std::to_string(name->size()) +
                     " bytes in code page 932; at most 64 fit");
  }
  header.SetName(*name);
  // An explicit splash kind wins; otherwise it follows the splash file's extension. It must fit
  // the header's single byte.
  int splashKind =
      options.splashKind.value_or(SplashKindFromFile(options.slotFiles[pkg::kSlotSplash]));
  if (splashKind < 0 || splashKind > 255) throw BuildError("the splash kind must be 0 to 255");
  header.SplashKind = static_cast<uint8_t>(splashKind);
  // Unless set explicitly, the licence is shown exactly when a licence file was given; the
  // document flag below follows the same rule.
  header.ShowLicence =
      options.showLicence.value_or(options.slotFiles[pkg::kSlotLicence].has_value()) ? 1 : 0;
  header.HasAfterInstallDocument =
      options.afterInstallDocument.value_or(options.slotFiles[pkg::kSlotDocument].has_value()) ? 1
                                                                                               : 0;
  header.OfferDisplayProperties = options.offerDisplayProperties ? 1 : 0;

  std::array<SlotPayload, pkg::kSlotCount> slots;
  for (int slot = 1; slot < static_cast<int>(pkg::kSlotCount); ++slot) {
    // The settings slot is built from settingsItems when they are given, even without a file.
    // Slots with no file keep an empty SlotPayload: empty name and no bytes.
    const bool builtSettings = slot == pkg::kSlotSettings && options.settingsItems;
    if (!options.slotFiles[slot] && !builtSettings) continue;
    SlotPayload& payload = slots[slot];
    payload.name = StoredName(options, slot);
    payload.kind = pkg::kSlotRoles[slot].kind;
    // A built settings file holds its record at least, so only a file can be empty.
    std::string bytes = builtSettings ? SettingsFileBytes(*options.settingsItems)
                                      : ReadWholeFile(*options.slotFiles[slot]);
    if (bytes.empty())
      throw BuildError("\"" + *options.slotFiles[slot] +
                       "\" is empty; the installer cannot extract an empty file");
    payload.unpackedSize = static_cast<int64_t>(bytes.size());
    // The library and the Flash set-up are read before anything can be exploded: always stored.
    // A file that imploding would not shrink is stored too.
    if (options.implode && slot > pkg::kSlotFlashSetup) {
      std::string packed = Implode(bytes, *options.implode, options.dictionarySize,
                                   options.implodeLevel, options.progress);
      // A packed result is kept only when strictly smaller; 1000 bytes that implode to 1000 are
      // stored as they are.
      if (packed.size() < bytes.size()) {
        payload.bytes = std::move(packed);
        payload.imploded = true;
      }
    }
    if (!payload.imploded) payload.bytes = std::move(bytes);
  }

  const std::string stubName = fs::path(options.stubPath).filename().string();
  pkg::TPackageTable table = PlanTable(static_cast<int64_t>(stub.size()), header, slots,
                                       Utf8ToCp932(stubName).value_or("installer.exe"));
  // ReadPackageOffset above found exactly one locator, and PlanTable has already checked that
  // stub.size() fits 32 bits.
  size_t locator = FindOffsetLocators(stub)[0] + pkg::kOffsetLocator.size();
  pkg::WriteLe32(reinterpret_cast<uint8_t*>(stub.data() + locator),
                 static_cast<uint32_t>(stub.size()));

  auto tableBytes = pkg::SerializeTable(table);
  // The stub size is taken before the stub is moved into image; the package is everything from
  // this offset on.
  const size_t packageOffset = stub.size();
  std::string image = std::move(stub);
  image.append(reinterpret_cast<const char*>(tableBytes.data()), tableBytes.size());
  for (size_t slot = 1; slot < pkg::kSlotCount; ++slot) image += slots[slot].bytes;
  if (options.integrity) {
    pkg::IntegrityRecord record;
    // Length and CRC cover the table and payloads only, not the stub and not the record itself.
    record.PackageLength = static_cast<uint32_t>(image.size() - packageOffset);
    record.Crc = PackageCrc(std::string_view(image).substr(packageOffset));
    auto recordBytes = pkg::SerializeIntegrityRecord(record);
    image.append(reinterpret_cast<const char*>(recordBytes.data()), recordBytes.size());
  }
  return image;
}

// The whole image is built in memory before any write, so a BuildError during building leaves
// outputPath untouched.
void BuildInstaller(const BuildOptions& options) {
  WriteWholeFile(options.outputPath, BuildInstallerImage(options));
}

// Reads the whole file, takes the first locator's offset, and requires it to be positive with room
// for the table after it. It then parses the table only; payloads are checked by CheckPackage.
ListedPackage ReadPackage(const std::string& installerPath) {
  ListedPackage listed;
  listed.image = ReadWholeFile(installerPath);
  const std::string& image = listed.image;
  // Payloads may contain the locator text too; the stub's own comes first.
  std::vector<size_t> locators = FindOffsetLocators(image);
  if (locators.empty())
    throw BuildError("\"" + installerPath +
                     "\" is not an installer built from our stub (no PackageOffset locator)");
  size_t at = locators[0] + pkg::kOffsetLocator.size();
  if (at + 4 > image.size())
    throw BuildError("\"" + installerPath + "\" ends inside its PackageOffset");
  listed.offset =
      static_cast<int32_t>(pkg::ReadLe32(reinterpret_cast<const uint8_t*>(image.data() + at)));
  if (listed.offset <= 0)
    throw BuildError("\"" + installerPath + "\" carries no package (its PackageOffset is 0)");
  // Widening to int64 keeps offset + table size from overflowing for an offset near the int32
  // limit.
  if (static_cast<int64_t>(image.size()) <
      int64_t{listed.offset} + static_cast<int64_t>(pkg::kTableSize)) {
    throw BuildError("\"" + installerPath + "\" ends before its package table");
  }
  std::array<uint8_t, pkg::kTableSize> bytes;
  std::memcpy(bytes.data(), image.data() + listed.offset, bytes.size());
  listed.table = pkg::ParseTable(bytes);
  return listed;
}

}  // namespace sspack
