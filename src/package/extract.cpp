// Entry extraction: delete-before-write, stored and imploded payloads, size checks, clean-up.
#include "package/extract.h"

#include <new>
#include <vector>

#include "text/cp932.h"
#include "core/error_codes.h"
#include "text/safe_name.h"
#include "package/compressor.h"
#include "platform/io_error.h"
#include "res/strings.h"
#include "winsys/removal.h"

namespace ssi {

namespace {

// The comparison is ASCII case-insensitive, so "A.SCR" matches. It only chooses which code a
// failed deletion reports.
bool IsScreenSaverPath(const std::string& path) {
  return cp932::ToAsciiLower(cp932::Extension(path)) == ".scr";
}

// Reads the entry's payload into block; -30 when the working copy holds fewer bytes or cannot be
// read: the package, not the destination, is at fault.
int32_t ReadPayload(FileStream& stream, const pkg::TPackageEntry& entry,
                    std::vector<uint8_t>& block) {
  // The size comes from the entry and is untrusted. The sum below is taken in 64 bits, so a large
  // StartOffset cannot wrap past the file-size check.
  const int64_t size = entry.PayloadSize();
  try {
    // Checked before allocating: a hostile size must not ask for gigabytes the file does not hold.
    if (entry.StartOffset < 0 || int64_t{entry.StartOffset} + size > stream.Size())
      return err::kShortPayload;
    block.resize(static_cast<size_t>(size));
    stream.Seek(entry.StartOffset);
    // There is a single Read with no retry, so any short read counts as a short payload.
    return stream.Read(block.data(), static_cast<uint32_t>(size)) == static_cast<uint32_t>(size)
               ? 0
               : err::kShortPayload;
  } catch (const IoError&) {
    return err::kShortPayload;
  }
}

int32_t WriteStoredEntry(InstallerContext& ctx, FileStream& stream, const pkg::TPackageEntry& entry,
                         const std::string& destination, bool& created) {
  std::vector<uint8_t> block;
  if (int32_t result = ReadPayload(stream, entry, block); result != 0) return result;
  // This is set before Create, so if Create, Write or Close throws, ExtractEntry's catch still
  // sees it and removes whatever was made.
  created = true;
  auto out = ctx.files().Create(destination);
  uint32_t written = out->Write(block.data(), static_cast<uint32_t>(block.size()));
  out->Close();
  return written == block.size() ? 0 : err::kShortPayload;
}

int32_t ExplodeImplodedEntry(InstallerContext& ctx, FileStream& stream,
                             const pkg::TPackageEntry& entry, const std::string& destination,
                             bool& created) {
  std::vector<uint8_t> block;
  {
    // The scope ends before FileSize is called. That unloads the library and closes the output
    // file first, so the size read below is final.
    TCompressor compressor(ctx.platform, ctx.hooks);
    // This is checked before the payload is read, so a missing library costs no allocation.
    if (!compressor.Loaded()) return err::kNoDecompressor;
    if (int32_t result = ReadPayload(stream, entry, block); result != 0) return result;
    // The return value is not used. If the file could not be created, the compressor has already
    // shown its error, and FileSize returns a negative size for the missing file.
    compressor.DecompressToFile(destination, block.data(), static_cast<uint32_t>(block.size()),
                                entry.UnpackedSize);
  }
  int64_t size = ctx.files().FileSize(destination);
  if (size < 0) return err::kNoOutputFile;
  // This is set only once an output file exists, so clean-up deletes only what this call wrote.
  created = true;
  // For example, with UnpackedSize 1000 and corrupt data, the compressor stops at 1001 bytes and
  // the result is kSizeMismatch.
  return size == entry.UnpackedSize ? 0 : err::kSizeMismatch;
}

}  // namespace

std::string EntryDestination(const InstallerContext& ctx, const pkg::TPackageEntry& entry) {
  // An empty result means refusal; ExtractEntry reports it as an unsafe name.
  if (!IsSafeFileName(entry.Name)) return {};
  std::string folder;
  std::string name = entry.Name;
  switch (entry.Kind) {
    case pkg::kKindData:
    case pkg::kKindSettings:
    case pkg::kKindDataFile:
    case pkg::kKindImage:
      folder = ctx.DataFolder;
      break;
    case pkg::kKindWindows:
      folder = ctx.WindowsFolder;
      break;
    case pkg::kKindWindowsLibrary:
      folder = ctx.WindowsFolder;
      // Library entries are forced to a ".dll" extension, except the Flash setup. A stored
      // "foo.bin" becomes "foo.dll".
      if (name != pkg::kFlashSetupName) name = cp932::ChangeExtension(name, ".dll");
      break;
    default:
      return {};
  }
  // A folder not yet computed would make the path relative to wherever the process stands.
  if (folder.empty()) return {};
  // Nothing is inserted between folder and name, so the folder must already end with its
  // separator.
  return folder + name;
}

int32_t DeleteWithRetry(InstallerContext& ctx, const std::string& path, bool report, int attempts) {
  FileSystem& files = ctx.files();
  // This value survives only when attempts is zero or negative: no deletion is tried and the call
  // fails, reporting too if report is set.
  int32_t result = err::kFolderNotRemoved;
  // The loop retries immediately, with no wait, until one attempt succeeds or the attempts run
  // out.
  for (; attempts > 0 && result != 0; --attempts) {
    // A file that is already absent counts as deleted.
    if (!files.FileExists(path) || files.DeleteFile(path)) {
      result = 0;
    } else {
      // Attributes are reset to normal, then deletion is tried once more within the same attempt.
      // Only the last attempt's code is kept.
      files.SetAttributes(path, attr::kNormal);
      if (files.DeleteFile(path)) {
        result = 0;
      } else {
        result = IsScreenSaverPath(path) ? err::kSaverBusy : err::kCannotDelete;
      }
    }
  }
  if (result != 0 && report) ctx.hooks.ReportError(result, path);
  return result;
}

int32_t ExtractEntry(InstallerContext& ctx, FileStream& stream, int slot, bool showProgress) {
  if (showProgress) ctx.hooks.ShowStatus(res::Str(res::kWritingSaverFile));
  // at() throws std::out_of_range for a slot past the table; the catch below handles only IoError.
  const pkg::TPackageEntry entry = ctx.PackageTable.Entries.at(static_cast<size_t>(slot));

  int32_t result = 0;
  std::string destination;
  bool clearedWithRetry = false;
  bool created = false;
  bool ioFailure = false;
  try {
    if (entry.Name.empty()) {
      // An empty slot is not returned at once. It goes through the reporting below with an empty
      // destination.
      result = err::kEmptySlot;
    } else if (destination = EntryDestination(ctx, entry); destination.empty()) {
      // Reported with the stored name: there is no path to name.
      ctx.hooks.ReportError(err::kUnsafeEntryName, entry.Name);
      // This returns early, so the general reporting below does not report the name a second time.
      return err::kUnsafeEntryName;
    } else {
      if (showProgress) ctx.hooks.StepProgress();
      // The destination is recorded before its deletion, so it is kept even if the deletion or the
      // write fails.
      ctx.TouchedDestinations.insert(destination);
      // The match is case-sensitive, so only ".dll" takes the forced deletion. DeleteWithRetry
      // reports its own failures, and clearedWithRetry keeps the reporting below from repeating
      // them.
      if (cp932::Extension(destination) == ".dll") {
        result = ForceDeleteFile(ctx.platform, destination);
      } else {
        clearedWithRetry = true;
        result = DeleteWithRetry(ctx, destination, true, kDeleteAttempts);
      }
      // A zero or negative payload size is rejected before any read or allocation.
      if (result == 0 && entry.PayloadSize() <= 0) result = err::kBadBlockSize;
      if (result == 0) {
        result = entry.Imploded != 0
                     ? ExplodeImplodedEntry(ctx, stream, entry, destination, created)
                     : WriteStoredEntry(ctx, stream, entry, destination, created);
      }
    }
  } catch (const IoError& e) {
    // Errors thrown by Create, Write or Close land here and are always reported with the
    // destination.
    result = e.number();
    ioFailure = true;
  }

  if (ioFailure) {
    ctx.hooks.ReportError(result, destination);
  } else if (result == err::kCannotDelete) {
    // The file already there stays and counts as installed.
    result = 0;
  } else if (result != 0 && result != err::kSaverBusy && !clearedWithRetry) {
    ctx.hooks.ReportError(result, destination);
  }
  // A file written during a failed extraction is removed, so it cannot remain as if it were
  // installed.
  if (result != 0 && created) ForceDeleteFile(ctx.platform, destination);
  return result;
}

namespace {

int32_t ExtractAtStartup(InstallerContext& ctx, int slot) {
  // The empty-slot check comes before the open, so an absent optional entry costs no file access
  // and no report.
  if (ctx.PackageTable.Entries[static_cast<size_t>(slot)].Name.empty()) return err::kEmptySlot;
  std::unique_ptr<FileStream> stream;
  try {
    // Each call opens its own stream on the working copy. The stream closes when the function
    // returns.
    stream = ctx.files().OpenRead(ctx.WorkCopyPath);
  } catch (const IoError& e) {
    ctx.hooks.ReportError(e.number(), ctx.DataFolder);
    return e.number();
  }
  // Start-up extraction shows no status and no progress step.
  return ExtractEntry(ctx, *stream, slot, false);
}

// The splash's name with a new extension, its stem shortened as needed so that the whole fits
// the 255 bytes an entry holds and the extension stays whole.
std::string WithSplashExtension(const std::string& name, std::string_view extension) {
  // For example, "splash.gif" gives the stem "splash". Whole characters are then dropped from the
  // end, using LastCharStart so a CP932 double-byte character is never split, until stem plus
  // extension fit in kEntryNameMax.
  std::string stem = cp932::ChangeExtension(name, "");
  while (stem.size() + extension.size() > pkg::kEntryNameMax)
    stem.erase(cp932::LastCharStart(stem));
  return stem + std::string(extension);
}

}  // namespace

int32_t ExtractFlashSetup(InstallerContext& ctx) {
  return ExtractAtStartup(ctx, pkg::kSlotFlashSetup);
}
int32_t ExtractAfterInstallDocument(InstallerContext& ctx) {
  return ExtractAtStartup(ctx, pkg::kSlotDocument);
}
int32_t ExtractLicence(InstallerContext& ctx) { return ExtractAtStartup(ctx, pkg::kSlotLicence); }

int32_t ExtractSplash(InstallerContext& ctx) {
  // This is a reference, so the rename changes the table entry itself. ExtractAtStartup and
  // everything after it use the new name.
  std::string& name = ctx.PackageTable.Entries[pkg::kSlotSplash].Name;
  if (!name.empty()) {
    // Any other splash kind keeps its stored name.
    if (ctx.PackageTable.Header.SplashKind == pkg::kSplashBmp)
      name = WithSplashExtension(name, ".BMP");
    if (ctx.PackageTable.Header.SplashKind == pkg::kSplashJpeg)
      name = WithSplashExtension(name, ".jpg");
  }
  return ExtractAtStartup(ctx, pkg::kSlotSplash);
}

}  // namespace ssi
