// The settings file's record and items. The file is untrusted: every count, offset and size is
// checked against the file before anything is read, allocated or written.
#include "package/saver_data.h"

#include <algorithm>
#include <vector>

#include "core/error_codes.h"
#include "core/system_text.h"
#include "package/compressor.h"
#include "platform/io_error.h"
#include "res/strings.h"
#include "text/cp932.h"
#include "text/safe_name.h"
#include "winsys/removal.h"

namespace ssi {

namespace {

// These are local error numbers, thrown as IoError so that short reads and writes are caught and
// reported like system errors.
constexpr int32_t kShortRead = 100;
constexpr int32_t kShortWrite = 101;

// Reads exactly count bytes or fails as the runtime's block read does.
void ReadExactly(FileStream& stream, void* buffer, uint32_t count) {
  // There is a single Read call, so any partial read throws.
  if (stream.Read(buffer, count) != count) throw IoError(kShortRead);
}

}  // namespace

int32_t ReadSaverSettings(InstallerContext& ctx, TSaverDataState& state) {
  try {
    // Only the first 1240 bytes are read; the rest of the file is ignored. The stream closes on
    // scope exit if a read throws.
    auto stream = ctx.files().OpenRead(ctx.SettingsPath);
    ReadExactly(*stream, state.SaverSettings.bytes.data(), ssd::kSettingsSize);
    stream->Close();
    return 0;
  } catch (const IoError& e) {
    ctx.hooks.ReportError(e.number(), ctx.SettingsPath);
    return e.number();
  }
}

int32_t OpenSaverData(InstallerContext& ctx, TSaverDataState& state, const std::string& path,
                      bool showErrors) {
  // A second open is refused with a message but returns 0, so callers carry on with the file that
  // is already open.
  if (state.SaverDataOpen) {
    ctx.hooks.InformationBox(res::Str(res::kTavrinError) + res::Str(res::kSaverDataInUse));
    return 0;
  }
  try {
    state.file = ctx.files().OpenRead(path);
    // The size is cached so that every later offset and size can be checked before reading.
    state.fileSize = state.file->Size();
    ReadExactly(*state.file, state.DataFileSettings.bytes.data(), ssd::kSettingsSize);
    // The flag is set before the count is validated. A rejected count therefore still leaves the
    // file open, and only CloseSaverData clears it.
    state.SaverDataOpen = true;
    // Clearing every slot removes items left from an earlier file. Slot 0 is never filled.
    state.SaverItems.fill({});
    const int32_t count = state.DataFileSettings.ItemCount();
    // Never a read past the table or the file.
    if (count < 0 || count > ssd::kMaxItems ||
        int64_t{ssd::kSettingsSize} + int64_t{ssd::kItemSize} * count > state.fileSize) {
      return err::kBadSettingsFile;
    }
    std::array<uint8_t, ssd::kItemSize> record;
    // Records follow the settings record directly, read in order from offset 1240 into slots 1 to
    // count.
    for (int32_t n = 1; n <= count; ++n) {
      ReadExactly(*state.file, record.data(), ssd::kItemSize);
      state.SaverItems[static_cast<size_t>(n)] = ssd::ParseItem(record.data());
    }
    return 0;
  } catch (const IoError& e) {
    // Only thrown errors reach here. kBadSettingsFile is returned without any message.
    if (showErrors) {
      ctx.hooks.ErrorBox(res::Str(res::kSaverDataReadError) + path + "\r\n\r\n" +
                         std::to_string(e.number()));
    }
    return e.number();
  }
}

int32_t ExtractSaverItem(InstallerContext& ctx, TSaverDataState& state, const std::string& folder,
                         int index) {
  // The index is checked against the data file's own count, before the open check.
  if (index < 1 || index > state.DataFileSettings.ItemCount()) return err::kItemIndex;
  if (!state.SaverDataOpen) return err::kDataNotOpen;
  FileSystem& files = ctx.files();
  const ssd::TSaverItem& item = state.SaverItems[static_cast<size_t>(index)];
  int32_t result = 0;
  std::string destination;
  std::unique_ptr<FileStream> output;
  bool created = false;
  try {
    // HeaderOffset is untrusted. A negative offset, or a header that would end past the file, is
    // refused before the seek.
    if (item.HeaderOffset < 0 ||
        int64_t{item.HeaderOffset} + int64_t{ssd::kItemHeaderSize} > state.fileSize) {
      return err::kBadSettingsFile;
    }
    std::array<uint8_t, ssd::kItemHeaderSize> headerBytes;
    // After the header is read, the file position is at the payload; both branches below read from
    // there.
    state.file->Seek(item.HeaderOffset);
    ReadExactly(*state.file, headerBytes.data(), ssd::kItemHeaderSize);
    const ssd::TSaverItemHeader header = ssd::ParseItemHeader(headerBytes.data());
    // Only the file-name part of the stored name, and only a plain one: nothing goes elsewhere.
    const std::string name = cp932::FileNamePart(item.ItemName);
    if (!IsSafeFileName(name)) {
      ctx.hooks.ReportError(err::kUnsafeEntryName, item.ItemName);
      return err::kUnsafeEntryName;
    }
    destination = folder + name;
    // A size of 0 writes nothing and creates no file, but only after the name has passed the
    // check.
    if (header.FileSize == 0) return 0;
    const std::string destinationFolder = cp932::FolderPart(destination);
    // CreateFolder's failure is returned straight away through the platform's last error, with
    // nothing called in between.
    if (!files.FolderExists(destinationFolder) && !files.CreateFolder(destinationFolder))
      return LastErrorCode(ctx);
    // This is the number of bytes after the header. For example, fileSize 50000 and HeaderOffset
    // 40000 leave 9956.
    const int64_t available =
        state.fileSize - (int64_t{item.HeaderOffset} + int64_t{ssd::kItemHeaderSize});

    if (header.Compressed != 0) {
      if (header.StoredSize <= 0) return err::kBadBlockSize;
      if (header.StoredSize > available) return err::kBadSettingsFile;
      std::vector<uint8_t> block(static_cast<size_t>(header.StoredSize));
      ReadExactly(*state.file, block.data(), static_cast<uint32_t>(block.size()));
      {
        TCompressor compressor(ctx.platform, ctx.hooks);
        if (!compressor.Loaded()) return err::kNoDecompressor;
        // Output is capped at FileSize plus one byte, so corrupt data still fails the comparison
        // below.
        compressor.DecompressToFile(destination, block.data(), static_cast<uint32_t>(block.size()),
                                    header.FileSize);
      }
      const int64_t size = files.FileSize(destination);
      if (size < 0) return err::kNoOutputFile;
      if (size != header.FileSize) {
        // Only a file of the wrong size is deleted; a missing one needs no clean-up.
        created = true;  // a file of the wrong size goes again
        result = err::kSizeMismatch;
      }
    } else {
      // The file is created before the size checks. A negative or oversized FileSize therefore
      // leaves an empty file, which the clean-up deletes.
      output = files.Create(destination);
      created = true;
      if (header.FileSize < 0) {
        result = err::kBadBlockSize;
      } else if (header.FileSize > available) {
        result = err::kBadSettingsFile;
      } else {
        std::vector<uint8_t> block(static_cast<size_t>(header.FileSize));
        ReadExactly(*state.file, block.data(), static_cast<uint32_t>(block.size()));
        // A short write throws kShortWrite, so it takes the same reporting and clean-up path as a
        // read failure.
        if (output->Write(block.data(), static_cast<uint32_t>(block.size())) != block.size())
          throw IoError(kShortWrite);
        output->Close();
        output.reset();
      }
    }
  } catch (const IoError& e) {
    result = e.number();
    // Every thrown error shows this box. The early returns above return their codes without it.
    ctx.hooks.ErrorBox(res::Str(res::kTavrinError) + res::Str(res::kSaverDataFileReadError) +
                       SystemErrorText(ctx.env(), e.number()));
  }
  if (result != 0) {
    // The handle is closed first, so the destination can be deleted.
    output.reset();  // closes the destination
    if (created) ForceDeleteFile(ctx.platform, destination);
  }
  return result;
}

int32_t CloseSaverData(InstallerContext& ctx, TSaverDataState& state) {
  // Calling this on closed data returns 0, so a second call does nothing.
  if (!state.SaverDataOpen) return 0;
  try {
    // If Close throws, the file and the open flag stay as they were.
    state.file->Close();
  } catch (const IoError& e) {
    ctx.hooks.ErrorBox(res::Str(res::kCannotCloseFile) + "\r\n" +
                       SystemErrorText(ctx.env(), e.number()));
    return e.number();
  }
  state.file.reset();
  state.SaverDataOpen = false;
  return 0;
}

// This must run right after the failing file-system call, before another call changes the last
// error.
int32_t LastErrorCode(InstallerContext& ctx) {
  return static_cast<int32_t>(ctx.files().LastError());
}

int32_t ExtractSaverItems(InstallerContext& ctx, TSaverDataState& state) {
  ctx.hooks.ShowStatus(res::kExpandingFiles);
  // This opens the same file ReadSaverSettings read. Its count and item slots go into
  // DataFileSettings and SaverItems.
  int32_t r = OpenSaverData(ctx, state, ctx.SettingsPath, true);
  std::string firstName;
  if (r == 0) {
    // FirstItemSource comes from SaverSettings, so ReadSaverSettings must have run first. When it
    // is 3, item 1 becomes a copy of the splash movie, whatever its stored kind.
    if (state.SaverSettings.FirstItemSource() == ssd::kFirstItemIsSplash)
      state.SaverItems[1].ItemKind = ssd::kItemKindCopy;
    // Later copy items copy this file.
    firstName = state.SaverItems[1].ItemName;
  }
  // The loop count comes from SaverSettings, capped at 109, while ExtractSaverItem checks the data
  // file's own count. The loop stops at the first failure.
  const int32_t count = std::min(state.SaverSettings.ItemCount(), ssd::kMaxItems);
  for (int32_t n = 1; n <= count && r == 0; ++n) {
    const ssd::TSaverItem& item = state.SaverItems[static_cast<size_t>(n)];
    if (item.ItemName.empty()) continue;
    if (item.ItemKind == ssd::kItemKindCopy) {
      // A copy of a movie already in the data folder, under the item's whole name: both names
      // must be plain file names, or the copy would reach outside the folder.
      const std::string sourceName = n == 1 ? std::string(ssd::kSplashMovieName) : firstName;
      if (!IsSafeFileName(item.ItemName) || !IsSafeFileName(sourceName)) {
        // The report names whichever name failed the check, the item's own name first.
        ctx.hooks.ReportError(err::kUnsafeEntryName,
                              IsSafeFileName(item.ItemName) ? sourceName : item.ItemName);
        r = err::kUnsafeEntryName;
        // With r non-zero, continue ends the loop.
        continue;
      }
      const std::string source = ctx.DataFolder + sourceName;
      if (!ctx.files().CopyFile(source, ctx.DataFolder + item.ItemName, false)) {
        ctx.hooks.ReportError(err::kItemCopyFailed, source);
        r = err::kItemCopyFailed;
      }
    } else {
      r = ExtractSaverItem(ctx, state, ctx.DataFolder, n);
    }
  }
  // The file is closed, and progress stepped, only when every item succeeded.
  if (r == 0) {
    r = CloseSaverData(ctx, state);
    ctx.hooks.StepProgress();
  }
  // This runs whatever the result was, adding the archive attribute to the first item's file if
  // that file exists.
  if (IsSafeFileName(firstName)) {
    const std::string first = ctx.DataFolder + firstName;
    const uint32_t attributes = ctx.files().GetAttributes(first);
    if (attributes != attr::kInvalid) ctx.files().SetAttributes(first, attributes | attr::kArchive);
  }
  return r;
}

int32_t WriteSaverDat(InstallerContext& ctx, TSaverDataState& state) {
  ctx.hooks.ShowStatus(res::kWritingSaverData);
  const std::string path = ctx.DataFolder + std::string(ssd::kSaverDatName);
  try {
    auto output = ctx.files().Create(path);
    // The settings record read by ReadSaverSettings is written back whole, as 1240 bytes.
    output->Write(state.SaverSettings.bytes.data(), ssd::kSettingsSize);
    output->Close();
    return 0;
  } catch (const IoError& e) {
    ctx.hooks.ReportError(e.number(), path);
    return e.number();
  }
}

}  // namespace ssi
