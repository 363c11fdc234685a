// The checks of `sspack verify`.
#include "package_check.h"

#include <algorithm>
#include <cstring>

#include "layout/integrity_record.h"
#include "layout/saver_layout.h"
#include "text/cp932.h"
#include "text/safe_name.h"
#include "text_encoding.h"

namespace sspack {

namespace pkg = ssi::pkg;
namespace ssd = ssi::ssd;

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Explodes data and compares the result's size; a problem text, or empty.
std::string ExplodedSizeProblem(const std::string& data, int64_t expected) {
  // Explode's runtime_error becomes the problem text, so a corrupt payload is reported instead of
  // ending the check. Data exploding to 900 bytes where 1000 are recorded gives "explodes to 900
  // bytes, but 1000 are recorded".
  try {
    const int64_t size = static_cast<int64_t>(Explode(data).size());
    if (size != expected) {
      return "explodes to " + std::to_string(size) + " bytes, but " + std::to_string(expected) +
             " are recorded";
    }
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

// Whether the installer extracts the slot, where an empty one ends it with -531: the library,
// the Flash set-up and slots 6 to 10 always; the splash unless silent, the licence when shown, the
// document when opened.
bool SlotIsNeeded(const pkg::TPackageHeader& header, int slot) {
  // A silent splash also makes the licence unneeded even when ShowLicence is set. The document
  // depends only on HasAfterInstallDocument.
  const bool silent = header.SplashKind == pkg::kSplashSilent;
  switch (slot) {
    case pkg::kSlotSplash:
      return !silent;
    case pkg::kSlotLicence:
      return !silent && header.ShowLicence != 0;
    case pkg::kSlotDocument:
      return header.HasAfterInstallDocument != 0;
    default:
      return true;
  }
}

std::string Shown(const std::string& cp932) {
  // Appended piece by piece: GCC 12 at -O3 misreads "literal" + string as an overlapping copy.
  std::string shown = "\"";
  shown += Cp932ToUtf8(cp932);
  shown += '"';
  return shown;
}

// Looks at the bytes after the last payload. None means no record, which is not a problem. If they
// start with the marker, or with as much of it as fits, they count as a record. The record's
// length must match the table's package length, and its CRC must match the bytes from
// PackageOffset to that end.
void CheckIntegrityRecord(const ListedPackage& listed, PackageCheck& check) {
  const std::string& image = listed.image;
  const int64_t size = static_cast<int64_t>(image.size());
  const int64_t end = pkg::PayloadEnd(listed.table, listed.offset);
  if (end > size) return;  // the payload checks already say the file is cut short
  const int64_t tail = size - end;
  if (tail == 0) return;
  // With a 3-byte tail, only those 3 bytes are compared with the marker's first 3; a match is
  // reported as a record cut short.
  const size_t present = static_cast<size_t>(std::min<int64_t>(tail, pkg::kIntegrityRecordSize));
  const size_t compared = std::min(present, pkg::kIntegrityMarker.size());
  if (image.compare(static_cast<size_t>(end), compared,
                    pkg::kIntegrityMarker.substr(0, compared)) != 0) {
    return;  // bytes appended after the package that are no record: the installer ignores them
  }
  check.hasIntegrityRecord = true;
  if (present < pkg::kIntegrityRecordSize) {
    check.problems.push_back("integrity record: cut short (the file lost its last bytes)");
    return;
  }
  // present equals the full record size here, so the parse has all its bytes.
  const pkg::IntegrityRecord record = *pkg::ParseIntegrityRecord(Bytes(image) + end);
  // The length is compared before the CRC, so a record from a different package is reported as
  // such rather than as changed bytes.
  if (int64_t{record.PackageLength} != end - listed.offset) {
    check.problems.push_back("integrity record: it gives a package of " +
                             std::to_string(record.PackageLength) + " bytes, the table " +
                             std::to_string(end - listed.offset) +
                             " (a record from another package?)");
    return;
  }
  const uint32_t crc = PackageCrc(std::string_view(image).substr(
      static_cast<size_t>(listed.offset), static_cast<size_t>(end - listed.offset)));
  if (crc != record.Crc) {
    // 96 bytes hold the fixed text plus two 8-digit hex values.
    char text[96];
    std::snprintf(text, sizeof text,
                  "integrity record: CRC-32 %08X recorded, the bytes give %08X (changed bytes)",
                  record.Crc, crc);
    check.problems.push_back(text);
  }
}

}  // namespace

// The file opens with a kSettingsSize record giving an item count, followed by that many kItemSize
// items. Each item that is not a copy points to a header followed by its stored bytes. itemCount
// is set only when the count fits the file. A problem in one item does not stop the checks of the
// others.
std::vector<std::string> CheckSettingsFile(const std::string& file, int* itemCount) {
  std::vector<std::string> problems;
  if (file.size() < ssd::kSettingsSize) {
    problems.push_back("shorter than its 1240-byte settings record");
    return problems;
  }
  ssd::TSaverSettings record;
  std::copy_n(file.begin(), ssd::kSettingsSize, record.bytes.begin());
  const int32_t count = record.ItemCount();
  // A negative count or one above kMaxItems is refused before the multiplication. Count 3 needs at
  // least kSettingsSize + 3 * kItemSize bytes.
  if (count < 0 || count > ssd::kMaxItems ||
      ssd::kSettingsSize + ssd::kItemSize * static_cast<size_t>(count) > file.size()) {
    problems.push_back("item count " + std::to_string(count) + " does not fit the file");
    return problems;
  }
  if (itemCount) *itemCount = count;
  const int64_t size = static_cast<int64_t>(file.size());
  for (int32_t n = 1; n <= count; ++n) {
    const ssd::TSaverItem item = ssd::ParseItem(Bytes(file) + ssd::kSettingsSize +
                                                ssd::kItemSize * static_cast<size_t>(n - 1));
    const std::string which = "item " + std::to_string(n) + " " + Shown(item.ItemName) + ": ";
    if (!ssi::IsSafeFileName(ssi::cp932::FileNamePart(item.ItemName)))
      problems.push_back(which + "not a plain file name");
    // Copy items have no header in this file, so only their name is checked.
    if (item.ItemKind == ssd::kItemKindCopy) continue;
    if (item.HeaderOffset < 0 ||
        int64_t{item.HeaderOffset} + int64_t{ssd::kItemHeaderSize} > size) {
      problems.push_back(which + "its header lies outside the file");
      continue;
    }
    const ssd::TSaverItemHeader header = ssd::ParseItemHeader(Bytes(file) + item.HeaderOffset);
    const int64_t start = int64_t{item.HeaderOffset} + int64_t{ssd::kItemHeaderSize};
    // Compressed items occupy StoredSize bytes after their header, others FileSize; the sum is
    // compared in 64 bits.
    const int64_t stored = header.Compressed ? header.StoredSize : header.FileSize;
    if (header.FileSize < 0 || stored < 0 || start + stored > size) {
      problems.push_back(which + "its " + std::to_string(stored) + " bytes do not fit in the file");
      continue;
    }
    if (header.Compressed) {
      const std::string problem = ExplodedSizeProblem(
          file.substr(static_cast<size_t>(start), static_cast<size_t>(stored)), header.FileSize);
      if (!problem.empty()) problems.push_back(which + problem);
    }
  }
  return problems;
}

// Slot 0 must span 0 to PackageOffset - 1. Slots 1 onward are walked in order, and previousEnd
// tracks the end of the table or of the furthest payload so far, which flags overlaps. An empty
// slot is only listed as missing when SlotIsNeeded says so. Each payload's name, kind, placement
// and sizes are checked, and the settings slot's content is parsed. The integrity record is
// checked last.
PackageCheck CheckPackage(const ListedPackage& listed) {
  PackageCheck check;
  auto& problems = check.problems;
  const pkg::TPackageTable& table = listed.table;
  const int64_t size = static_cast<int64_t>(listed.image.size());
  const pkg::TPackageEntry& image = table.Entries[pkg::kSlotInstaller];
  if (image.StartOffset != 0 || int64_t{image.EndOffset} != int64_t{listed.offset} - 1)
    problems.push_back("slot 0: does not describe the installer image (0 to PackageOffset - 1)");

  int64_t previousEnd = int64_t{listed.offset} + static_cast<int64_t>(pkg::kTableSize);
  for (int slot = 1; slot < static_cast<int>(pkg::kSlotCount); ++slot) {
    const pkg::TPackageEntry& e = table.Entries[slot];
    const std::string which = "slot " + std::to_string(slot) + " " + Shown(e.Name) + ": ";
    if (e.Name.empty()) {
      if (SlotIsNeeded(table.Header, slot)) {
        check.missing.push_back("slot " + std::to_string(slot) + " (" +
                                std::string(pkg::kSlotRoles[slot].role) +
                                ") is empty: the installer stops with -531 when it reaches it");
      }
      continue;
    }
    ++check.entries;
    if (!ssi::IsSafeFileName(e.Name))
      problems.push_back(which + "not a plain file name; the installer refuses it");
    if (e.Kind < pkg::kKindData || e.Kind > pkg::kKindImage)
      problems.push_back(which + "kind " + std::to_string(e.Kind) +
                         " has no destination; the installer cannot extract it");
    if ((slot == pkg::kSlotLibrary || slot == pkg::kSlotFlashSetup) &&
        (e.Kind != pkg::kKindWindowsLibrary || e.Imploded)) {
      problems.push_back(which +
                         "must be stored with kind 3: the installer needs it before it "
                         "can explode anything");
    }
    // previousEnd starts at PackageOffset + kTableSize, so a payload starting inside the table is
    // flagged here.
    if (e.StartOffset < previousEnd) {
      problems.push_back(which + "starts at " + std::to_string(e.StartOffset) +
                         ", before the end of the table or of the payload before it (" +
                         std::to_string(previousEnd) + ")");
    }
    // A payload outside the file skips its content checks and does not move previousEnd.
    if (e.PayloadSize() < 1 || int64_t{e.EndOffset} >= size) {
      problems.push_back(which + "payload " + std::to_string(e.StartOffset) + " to " +
                         std::to_string(e.EndOffset) + " does not lie inside the file (" +
                         std::to_string(size) + " bytes)");
      continue;
    }
    // Taking the max keeps a slot placed earlier than its predecessor from pulling the bound back.
    previousEnd = std::max(previousEnd, int64_t{e.EndOffset} + 1);
    // A negative start has already been reported as lying before the table; its bytes are not
    // read.
    if (e.StartOffset < 0) continue;
    const std::string payload = listed.image.substr(static_cast<size_t>(e.StartOffset),
                                                    static_cast<size_t>(e.PayloadSize()));
    std::string content = payload;
    if (e.Imploded) {
      const std::string problem = ExplodedSizeProblem(payload, e.UnpackedSize);
      if (!problem.empty()) {
        problems.push_back(which + problem);
        continue;
      }
      // Only the settings slot is exploded for a content check; exploding these same bytes already
      // succeeded in ExplodedSizeProblem.
      if (slot == pkg::kSlotSettings) content = Explode(payload);
    } else if (e.UnpackedSize != e.PayloadSize()) {
      problems.push_back(which + "stored with " + std::to_string(e.PayloadSize()) +
                         " bytes, but its size is recorded as " + std::to_string(e.UnpackedSize));
    }
    if (slot == pkg::kSlotSettings) {
      // The settings item count goes straight into check.settingsItems, and each problem is
      // prefixed with the slot.
      for (const std::string& problem : CheckSettingsFile(content, &check.settingsItems))
        problems.push_back(which + problem);
    }
  }
  CheckIntegrityRecord(listed, check);
  return check;
}

}  // namespace sspack
