// The integrity record a builder may append right after the last payload of a package: an 8-byte
// marker, the package's length (table and payloads) and the CRC-32 of those bytes. The installer
// looks for it where the table says the payloads end, so a package built without one, whose file
// ends with its last payload, reads exactly as before, and payload bytes that happen to look like
// a record are never taken for one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "layout/package_layout.h"

namespace ssi::pkg {

constexpr std::string_view kIntegrityMarker = "SSPKCRC1";
constexpr size_t kIntegrityRecordSize = 16;

struct IntegrityRecord {
  uint32_t PackageLength = 0;  // from PackageOffset to the record, table included
  uint32_t Crc = 0;            // CRC-32 (the zlib polynomial) of those bytes
};

std::array<uint8_t, kIntegrityRecordSize> SerializeIntegrityRecord(const IntegrityRecord& record);
// The record in the 16 bytes at p; nothing when they do not start with the marker.
std::optional<IntegrityRecord> ParseIntegrityRecord(const uint8_t* p);

// One past the last payload byte of the non-empty entries of slots 1 to 10, and never before the
// end of the table. 64-bit, so hostile offsets cannot overflow.
int64_t PayloadEnd(const TPackageTable& table, int64_t packageOffset);

}  // namespace ssi::pkg
