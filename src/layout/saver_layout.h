// Layout of the screen saver's settings file (".ssd", package slot 8): the 1240-byte settings
// record, a table of 264-byte item records, and each item's 44-byte header followed by its payload.
// Shared by the installer and sspack; read and written field by field, never by casting bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ssi::ssd {

constexpr size_t kSettingsSize = 1240;
constexpr size_t kItemCountOffset = 212;
constexpr size_t kFirstItemSourceOffset = 1204;
constexpr size_t kItemSize = 264;
constexpr size_t kItemNameSize = 256;
constexpr size_t kItemHeaderSize = 44;
// The item table has slots 0 to 109; slot 0 stays empty, so at most 109 items.
constexpr size_t kItemSlots = 110;
constexpr int32_t kMaxItems = 109;
// FirstItemSource: the first item is the installer's own splash movie.
constexpr int32_t kFirstItemIsSplash = 3;
// ItemKind: a copy of a movie already in the data folder, with no payload of its own.
constexpr uint8_t kItemKindCopy = 3;
// The splash movie's name in the data folder, which a first item of kind 3 copies.
constexpr std::string_view kSplashMovieName = "installer.swf";
// The settings record as the installed screen saver reads it.
constexpr std::string_view kSaverDatName = "saver.dat";

// The settings record: all bytes belong to the screen saver and pass through; the installer reads
// two fields.
struct TSaverSettings {
  std::array<uint8_t, kSettingsSize> bytes{};
  int32_t ItemCount() const;
  void SetItemCount(int32_t count);
  int32_t FirstItemSource() const;
  void SetFirstItemSource(int32_t source);
};

struct TSaverItem {
  uint8_t ItemKind = 0;
  std::string ItemName;  // up to its NUL within the 256 bytes
  int32_t HeaderOffset = 0;
};
TSaverItem ParseItem(const uint8_t* record);                  // kItemSize bytes
void SerializeItem(const TSaverItem& item, uint8_t* record);  // kItemSize bytes

struct TSaverItemHeader {
  uint32_t tag = 0;
  uint8_t kind = 0;
  int32_t FileSize = 0;    // size of the file the item becomes; 0: nothing is written
  int32_t StoredSize = 0;  // payload bytes when imploded
  int32_t Compressed = 0;  // non-zero: the payload is StoredSize bytes of imploded data
};
TSaverItemHeader ParseItemHeader(const uint8_t* header);                   // kItemHeaderSize
void SerializeItemHeader(const TSaverItemHeader& header, uint8_t* bytes);  // kItemHeaderSize

}  // namespace ssi::ssd
