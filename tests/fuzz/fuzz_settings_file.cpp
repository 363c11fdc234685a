// A settings file (".ssd") from arbitrary bytes, on the fake machine: opened, every item written,
// closed; then the install's own steps on it (the record, every item with the copies, saver.dat).
// Every file written must lie directly in the data folder, nothing else may change, and no file
// may outgrow what the settings file can account for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "package/saver_data.h"
#include "platform/fake/fake_platform.h"

namespace {

const char kData[] = "C:\\WINDOWS\\Demo dir\\";
const char kSettings[] = "C:\\WINDOWS\\Demo dir\\demo.ssd";
// Exploded items stop one byte past their recorded size, and this many times the file.
constexpr size_t kExpansionBound = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ssi;
  fake::FakePlatform fake;
  const std::string settings(data, data + size);
  fake.files.AddFile(kSettings, settings);
  // The decompression library is in place, as start-up leaves it.
  fake.files.AddFile("C:\\WINDOWS\\impborl.dll", "MZ library");
  fake.files.AddFile(std::string(kData) + "installer.swf", "FWS splash");
  fake.files.AddFile("C:\\WINDOWS\\win.ini", "[windows]");
  fake.files.AddFile("C:\\WINDOWS\\Other dir\\other.swf", "FWS another saver's movie");
  fake.files.SetCapacity(int64_t{256} << 20);
  const auto before = fake.files.TakeSnapshot();

  fuzz::QuietHooks hooks;
  InstallerContext ctx(fake.platform, hooks, 0);
  ctx.WindowsFolder = "C:\\WINDOWS\\";
  ctx.SystemFolder = "C:\\WINDOWS\\system32\\";
  ctx.DataFolder = kData;
  ctx.SettingsPath = kSettings;

  {
    TSaverDataState state;
    if (OpenSaverData(ctx, state, kSettings, true) == 0) {
      const int32_t count = std::min(state.DataFileSettings.ItemCount(), ssd::kMaxItems);
      for (int32_t index = 1; index <= count; ++index) ExtractSaverItem(ctx, state, kData, index);
    }
    CloseSaverData(ctx, state);
  }
  {
    TSaverDataState state;
    if (ReadSaverSettings(ctx, state) == 0 && ExtractSaverItems(ctx, state) == 0)
      WriteSaverDat(ctx, state);
  }

  const size_t bound = std::max<size_t>(size, 1) * kExpansionBound;
  fuzz::CheckDisk(before, fake.files.TakeSnapshot(), {kData}, bound);
  const std::string win = "C:\\WINDOWS\\win.ini";
  if (fake.files.Contents(win) != "[windows]")
    fuzz::Fail("a file beside the data folder changed", win);
  return 0;
}
