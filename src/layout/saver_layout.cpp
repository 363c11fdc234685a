/*
 * Reads and writes the settings file's records at fixed byte offsets, field by field, through the
 * package layout's little-endian helpers. The parse functions copy fields out of raw bytes. The
 * serialize functions zero the whole record or header first, so every byte they do not set is
 * written as zero. The settings accessors read and write the 1240-byte array in place.
 */
#include "layout/saver_layout.h"

#include <algorithm>
#include <cstring>

#include "layout/package_layout.h"

namespace ssi::ssd {

namespace {
// A stored value with its top bit set comes back negative, which is why callers check counts and
// offsets against zero.
int32_t ReadInt(const uint8_t* p) { return static_cast<int32_t>(pkg::ReadLe32(p)); }
void WriteInt(uint8_t* p, int32_t value) { pkg::WriteLe32(p, static_cast<uint32_t>(value)); }
}  // namespace

int32_t TSaverSettings::ItemCount() const { return ReadInt(bytes.data() + kItemCountOffset); }
void TSaverSettings::SetItemCount(int32_t count) {
  WriteInt(bytes.data() + kItemCountOffset, count);
}
int32_t TSaverSettings::FirstItemSource() const {
  return ReadInt(bytes.data() + kFirstItemSourceOffset);
}
void TSaverSettings::SetFirstItemSource(int32_t source) {
  WriteInt(bytes.data() + kFirstItemSourceOffset, source);
}

TSaverItem ParseItem(const uint8_t* record) {
  TSaverItem item;
  item.ItemKind = record[0];
  const char* name = reinterpret_cast<const char*>(record + 2);
  // The name ends at the first NUL; with no NUL in the 256 bytes from byte 2, all 256 are taken.
  item.ItemName.assign(name, std::find(name, name + kItemNameSize, '\0'));
  item.HeaderOffset = ReadInt(record + 260);
  return item;
}

void SerializeItem(const TSaverItem& item, uint8_t* record) {
  std::memset(record, 0, kItemSize);
  record[0] = item.ItemKind;
  // At most 255 bytes are copied, so byte 257 stays zero from the memset and a NUL is always
  // written. A 300-byte name keeps its first 255 bytes.
  std::memcpy(record + 2, item.ItemName.data(), std::min(item.ItemName.size(), kItemNameSize - 1));
  WriteInt(record + 260, item.HeaderOffset);
}

TSaverItemHeader ParseItemHeader(const uint8_t* header) {
  TSaverItemHeader parsed;
  parsed.tag = pkg::ReadLe32(header);
  parsed.kind = header[4];
  parsed.FileSize = ReadInt(header + 8);
  parsed.StoredSize = ReadInt(header + 12);
  parsed.Compressed = ReadInt(header + 16);
  return parsed;
}

void SerializeItemHeader(const TSaverItemHeader& header, uint8_t* bytes) {
  // Bytes 5–7 and 20–43 are never set, so they stay zero.
  std::memset(bytes, 0, kItemHeaderSize);
  pkg::WriteLe32(bytes, header.tag);
  bytes[4] = header.kind;
  WriteInt(bytes + 8, header.FileSize);
  WriteInt(bytes + 12, header.StoredSize);
  WriteInt(bytes + 16, header.Compressed);
}

}  // namespace ssi::ssd
