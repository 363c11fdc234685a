// The package behind an installer stub, from arbitrary bytes: the working copy, the table, slot
// 1, the start-up extractions and the install's entries, all on the fake machine. Every write must
// land directly in the Windows folder, the data folder or the working folder, nothing else may
// change, and no file may grow past what the package can account for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "package/extract.h"
#include "package/package_table.h"
#include "platform/fake/fake_platform.h"
#include "winsys/folders.h"

namespace {

constexpr size_t kStubSize = 1024;
const char kInstaller[] = "C:\\Downloads\\setup.exe";
// Exploded output is bounded by the entry's recorded size, and this many times the package.
constexpr size_t kExpansionBound = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ssi;
  fake::FakePlatform fake;
  const std::string image = std::string(kStubSize, 'M') + std::string(data, data + size);
  fake.files.AddFile(kInstaller, image);
  fake.files.AddFile("C:\\WINDOWS\\system32\\user32.dll", "MZ system library");
  fake.files.AddFile("C:\\TEMP\\notes.txt", "the user's notes");
  fake.files.AddFile("C:\\keep.ini", "[keep]");
  // A full disk ends a runaway write instead of the fuzzer's memory.
  fake.files.SetCapacity(int64_t{256} << 20);
  const auto before = fake.files.TakeSnapshot();

  fuzz::QuietHooks hooks;
  InstallerContext ctx(fake.platform, hooks, static_cast<int32_t>(kStubSize));
  ComputeSystemFolders(ctx);
  ComputeInstallerPaths(ctx);
  if (MakeWorkingCopy(ctx) == 0) {
    ReadPackageTable(ctx);
    if (ComputeDataFolder(ctx) == 0) {
      ExtractAfterInstallDocument(ctx);
      ExtractFlashSetup(ctx);
      ExtractLicence(ctx);
      ExtractSplash(ctx);
      auto stream = fake.files.OpenRead(ctx.WorkCopyPath);
      for (int slot = pkg::kSlotDocument; slot <= pkg::kSlotLibraryB; ++slot)
        ExtractEntry(ctx, *stream, slot, true);
    }
  }

  int64_t largestRecorded = 0;
  for (const pkg::TPackageEntry& entry : ctx.PackageTable.Entries)
    if (entry.Imploded != 0)
      largestRecorded = std::max<int64_t>(largestRecorded, entry.UnpackedSize);
  const size_t bound = std::min(std::max(image.size(), static_cast<size_t>(largestRecorded) + 1),
                                image.size() * kExpansionBound);
  std::vector<std::string> allowed = {ctx.WindowsFolder};
  if (!ctx.DataFolder.empty()) allowed.push_back(ctx.DataFolder);
  if (!ctx.WorkCopyPath.empty()) allowed.push_back(WorkFolder(ctx));
  fuzz::CheckDisk(before, fake.files.TakeSnapshot(), allowed, bound);
  if (fake.files.Contents(kInstaller) != image)
    fuzz::Fail("the installer file changed", kInstaller);
  return 0;
}
