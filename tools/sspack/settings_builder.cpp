/*
 * Builds a settings file as one string: the 1240-byte settings record, then a table of fixed-size
 * items, then, for each stored movie, an item header followed by its bytes. The movie bytes are
 * imploded only when that makes them smaller. SettingsFileBytes takes the record from the given
 * bytes or file, or leaves the record type's default when neither is given. It then sets the item
 * count and first-item source, and points each stored item's HeaderOffset at its header past the
 * table; copy items get no payload. BuildSettings writes only a fully built string, and
 * ListSettings reads a file back, checking the count against the file size before printing the
 * table.
 */
#include "settings_builder.h"

#include <algorithm>
#include <filesystem>

#include "layout/package_layout.h"
#include "layout/saver_layout.h"
#include "package_builder.h"
#include "text/safe_name.h"
#include "text_encoding.h"

namespace sspack {

namespace ssd = ssi::ssd;
namespace fs = std::filesystem;

namespace {

// Item kind written for a movie whose bytes follow its header in this file, used both in the table
// entry and in the header itself.
constexpr uint8_t kStoredItemKind = 1;

// Name stored for item `index` (1-based, used only in messages): the given name, or else the movie
// file's own name, converted to code page 932; a name of kItemNameSize bytes or more is refused.
std::string ItemName(const SettingsItemSource& item, size_t index) {
  const std::string utf8 = item.name.empty() ? fs::path(item.file).filename().string() : item.name;
  const std::optional<std::string> name = Utf8ToCp932(utf8);
  const std::string which = "item " + std::to_string(index);
  if (!name) throw BuildError(which + ": \"" + utf8 + "\" cannot be written in code page 932");
  if (name->size() >= ssd::kItemNameSize)
    throw BuildError(which + ": the name \"" + utf8 +
                     "\" is longer than 255 bytes in code page 932");
  // The installer refuses names that would reach outside the data folder; so does the builder.
  if (!ssi::IsSafeFileName(*name))
    throw BuildError(which + ": \"" + utf8 + "\" is not a plain file name");
  return *name;
}

}  // namespace

std::string SettingsFileBytes(const SettingsOptions& options) {
  // Too many items are refused before any record or movie is read.
  if (options.items.size() > static_cast<size_t>(ssd::kMaxItems))
    throw BuildError("at most " + std::to_string(ssd::kMaxItems) + " items fit in a settings file");
  ssd::TSaverSettings record;
  // recordBytes wins when both are set; the record must be exactly kSettingsSize bytes, so a short
  // or padded file fails rather than being cut or extended.
  if (options.recordPath || options.recordBytes) {
    const std::string bytes =
        options.recordBytes ? *options.recordBytes : ReadWholeFile(*options.recordPath);
    if (bytes.size() != ssd::kSettingsSize) {
      throw BuildError("\"" + options.recordPath.value_or("the record") + "\" holds " +
                       std::to_string(bytes.size()) + " bytes; a settings record has exactly 1240");
    }
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
  }
  // The count always matches the items given, overriding whatever count a supplied record held.
  record.SetItemCount(static_cast<int32_t>(options.items.size()));
  if (options.firstItemSource) record.SetFirstItemSource(*options.firstItemSource);

  // Payloads begin right after the record and the whole table; with three items, for example, the
  // first stored header lands at kSettingsSize + 3 * kItemSize.
  const size_t payloadStart = ssd::kSettingsSize + ssd::kItemSize * options.items.size();
  // One kItemSize slot per item, in order, so copy items keep their slot even though they add no
  // payload.
  std::string table(ssd::kItemSize * options.items.size(), '\0');
  std::string payloads;
  for (size_t i = 0; i < options.items.size(); ++i) {
    const SettingsItemSource& source = options.items[i];
    ssd::TSaverItem item;
    item.ItemName = ItemName(source, i + 1);
    if (source.copy) {
      item.ItemKind = ssd::kItemKindCopy;  // no payload of its own
    } else {
      item.ItemKind = kStoredItemKind;
      // Computed in 64 bits so the check cannot itself overflow; the whole header must end within
      // int32 range because HeaderOffset is stored as int32.
      const int64_t offset = static_cast<int64_t>(payloadStart + payloads.size());
      if (offset > INT32_MAX - int64_t{ssd::kItemHeaderSize})
        throw BuildError("the settings file would pass 2 GB");
      item.HeaderOffset = static_cast<int32_t>(offset);
      const std::string movie = source.bytes ? *source.bytes : ReadWholeFile(source.file);
      // An empty movie is refused, so every stored item has a FileSize of at least one.
      if (movie.empty()) throw BuildError("\"" + source.file + "\" is empty");
      ssd::TSaverItemHeader header;
      header.kind = kStoredItemKind;
      header.FileSize = static_cast<int32_t>(movie.size());
      std::string payload = movie;
      if (options.implode) {
        std::string packed =
            Implode(movie, *options.implode, options.dictionarySize, options.implodeLevel);
        // The imploded form is kept only when strictly smaller; otherwise the raw bytes are stored
        // and Compressed and StoredSize keep the header's defaults.
        if (packed.size() < movie.size()) {
          payload = std::move(packed);
          header.Compressed = 1;
          header.StoredSize = static_cast<int32_t>(payload.size());
        }
      }
      std::string headerBytes(ssd::kItemHeaderSize, '\0');
      ssd::SerializeItemHeader(header, reinterpret_cast<uint8_t*>(headerBytes.data()));
      // Header and payload are appended together, so the next item's offset, payloadStart +
      // payloads.size(), points just past this payload.
      payloads += headerBytes + payload;
    }
    ssd::SerializeItem(item, reinterpret_cast<uint8_t*>(table.data() + ssd::kItemSize * i));
  }
  // Record, table, payloads: the same order the offsets above were computed for.
  std::string file(reinterpret_cast<const char*>(record.bytes.data()), ssd::kSettingsSize);
  return file + table + payloads;
}

void BuildSettings(const SettingsOptions& options) {
  // SettingsFileBytes throws before WriteWholeFile is reached, so bad input writes nothing.
  WriteWholeFile(options.outputPath, SettingsFileBytes(options));
}

void ListSettings(const std::string& path, std::ostream& out) {
  const std::string file = ReadWholeFile(path);
  if (file.size() < ssd::kSettingsSize)
    throw BuildError("\"" + path + "\" is shorter than a settings record (1240 bytes)");
  ssd::TSaverSettings record;
  std::copy_n(file.begin(), ssd::kSettingsSize, record.bytes.begin());
  // The count and first item source are printed before the count is validated, so a damaged file
  // still shows what its record claims.
  const int32_t count = record.ItemCount();
  out << "items: " << count << "\n"
      << "first item source: " << record.FirstItemSource()
      << (record.FirstItemSource() == ssd::kFirstItemIsSplash ? " (the splash movie)" : "") << "\n";
  // A negative count, a count over kMaxItems, or a table reaching past the end of the file is
  // damage; the sign is checked before the cast to size_t is reached.
  if (count < 0 || count > ssd::kMaxItems ||
      ssd::kSettingsSize + ssd::kItemSize * static_cast<size_t>(count) > file.size()) {
    throw BuildError("the item count does not fit the file: it is damaged");
  }
  out << "item  kind  header      file size   stored      name\n";
  for (int32_t n = 1; n <= count; ++n) {
    const auto* record = reinterpret_cast<const uint8_t*>(file.data()) + ssd::kSettingsSize +
                         ssd::kItemSize * static_cast<size_t>(n - 1);
    const ssd::TSaverItem item = ssd::ParseItem(record);
    std::string sizes = "-           -           ";
    // Sizes are read only for non-copy items whose header lies wholly inside the file; otherwise
    // the columns show dashes, so a bad offset never reads outside the buffer.
    if (item.ItemKind != ssd::kItemKindCopy && item.HeaderOffset >= 0 &&
        static_cast<size_t>(item.HeaderOffset) + ssd::kItemHeaderSize <= file.size()) {
      const ssd::TSaverItemHeader header =
          ssd::ParseItemHeader(reinterpret_cast<const uint8_t*>(file.data()) + item.HeaderOffset);
      std::string fileSize = std::to_string(header.FileSize);
      std::string stored = header.Compressed ? std::to_string(header.StoredSize) + " imploded"
                                             : std::string("stored");
      // Padded to 12 characters but never cut, so a longer value pushes the rest of the row right.
      fileSize.resize(std::max<size_t>(fileSize.size(), 12), ' ');
      stored.resize(std::max<size_t>(stored.size(), 12), ' ');
      sizes = fileSize + stored;
    }
    std::string index = std::to_string(n);
    index.resize(6, ' ');
    // Unlike the size columns, the kind and offset columns are resized to exactly 6 and 12
    // characters, cutting longer text.
    std::string kind = item.ItemKind == ssd::kItemKindCopy ? "copy" : std::to_string(item.ItemKind);
    kind.resize(6, ' ');
    std::string offset =
        item.ItemKind == ssd::kItemKindCopy ? "-" : std::to_string(item.HeaderOffset);
    offset.resize(12, ' ');
    // The name is turned back from code page 932 into UTF-8 for display.
    out << index << kind << offset << sizes << "\"" << Cp932ToUtf8(item.ItemName) << "\"\n";
  }
}

}  // namespace sspack
