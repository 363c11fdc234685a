// Reading and writing the integrity record.
#include "layout/integrity_record.h"

#include <algorithm>
#include <cstring>

namespace ssi::pkg {

std::array<uint8_t, kIntegrityRecordSize> SerializeIntegrityRecord(const IntegrityRecord& record) {
  std::array<uint8_t, kIntegrityRecordSize> bytes{};
  std::memcpy(bytes.data(), kIntegrityMarker.data(), kIntegrityMarker.size());
  // After the 8-byte marker, bytes 8 to 11 hold the length and bytes 12 to 15 the CRC, both
  // little-endian.
  WriteLe32(bytes.data() + 8, record.PackageLength);
  WriteLe32(bytes.data() + 12, record.Crc);
  return bytes;
}

std::optional<IntegrityRecord> ParseIntegrityRecord(const uint8_t* p) {
  // p must have 16 readable bytes; a different marker means there is no record.
  if (std::memcmp(p, kIntegrityMarker.data(), kIntegrityMarker.size()) != 0) return std::nullopt;
  return IntegrityRecord{ReadLe32(p + 8), ReadLe32(p + 12)};
}

int64_t PayloadEnd(const TPackageTable& table, int64_t packageOffset) {
  int64_t end = packageOffset + static_cast<int64_t>(kTableSize);
  // Slot 0 is not counted. With the package at 1000 and one entry ending at 5000, the result is
  // max(4152, 5001) = 5001.
  for (size_t slot = 1; slot < kSlotCount; ++slot) {
    const TPackageEntry& entry = table.Entries[slot];
    if (!entry.Name.empty()) end = std::max(end, int64_t{entry.EndOffset} + 1);
  }
  return end;
}

}  // namespace ssi::pkg
