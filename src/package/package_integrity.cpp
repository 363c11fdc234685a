// Checking the integrity record against the bytes of the working copy.
#include "package/package_integrity.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

#include "layout/integrity_record.h"
#include "platform/io_error.h"

namespace ssi {

namespace {

// Reads exactly count bytes at position; false when the file gives fewer.
bool ReadAt(FileStream& stream, int64_t position, uint8_t* buffer, uint32_t count) {
  stream.Seek(position);
  uint32_t done = 0;
  while (done < count) {
    uint32_t read = stream.Read(buffer + done, count - done);
    if (read == 0) return false;
    done += read;
  }
  return true;
}

bool CrcMatches(FileStream& stream, int64_t start, int64_t end, uint32_t expected) {
  constexpr uint32_t kChunk = 64 * 1024;
  std::vector<uint8_t> buffer(kChunk);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (int64_t at = start; at < end; at += kChunk) {
    uint32_t count = static_cast<uint32_t>(std::min<int64_t>(kChunk, end - at));
    if (!ReadAt(stream, at, buffer.data(), count)) return false;
    crc = crc32(crc, buffer.data(), count);
  }
  return static_cast<uint32_t>(crc) == expected;
}

}  // namespace

PackageIntegrity CheckPackageIntegrity(FileStream& stream, const pkg::TPackageTable& table,
                                       int32_t packageOffset) {
  try {
    const int64_t size = stream.Size();
    const int64_t payloadEnd = pkg::PayloadEnd(table, packageOffset);
    if (size < payloadEnd) return PackageIntegrity::Damaged;
    const int64_t tail = size - payloadEnd;
    if (tail == 0) return PackageIntegrity::NoRecord;

    std::array<uint8_t, pkg::kIntegrityRecordSize> bytes{};
    const uint32_t present = static_cast<uint32_t>(std::min<int64_t>(tail, bytes.size()));
    if (!ReadAt(stream, payloadEnd, bytes.data(), present)) return PackageIntegrity::Damaged;
    const size_t compared = std::min<size_t>(present, pkg::kIntegrityMarker.size());
    const bool marked =
        std::equal(bytes.begin(), bytes.begin() + compared, pkg::kIntegrityMarker.begin());
    // Bytes after the payloads that are not a record (something appended later) are not ours
    // to judge; a record cut short is damage.
    if (!marked) return PackageIntegrity::NoRecord;
    if (present < bytes.size()) return PackageIntegrity::Damaged;

    const pkg::IntegrityRecord record = *pkg::ParseIntegrityRecord(bytes.data());
    if (int64_t{record.PackageLength} != payloadEnd - packageOffset)
      return PackageIntegrity::Damaged;
    return CrcMatches(stream, packageOffset, payloadEnd, record.Crc) ? PackageIntegrity::Intact
                                                                     : PackageIntegrity::Damaged;
  } catch (const IoError&) {
    return PackageIntegrity::Damaged;
  }
}

}  // namespace ssi
