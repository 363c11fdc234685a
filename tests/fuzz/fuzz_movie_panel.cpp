// A splash movie from arbitrary bytes, played by the movie panel on the fake machine: loaded,
// unloaded and loaded again, then the panel destroyed. New files may appear only directly in the
// panel's own TEMP folder and within the inflate limit; once the panel is gone the disk is as it
// was before.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "flash/flash_panel.h"
#include "fuzz_support.h"
#include "platform/controls.h"
#include "platform/fake/fake_platform.h"

namespace {

const char kMovie[] = "C:\\WINDOWS\\Demo dir\\installer.swf";
// The inflated copy holds an 8-byte header before the inflated body.
constexpr size_t kMovieHeaderSize = 8;

// A damaged movie or a failing control is a failure the window shows, not a fault.
void Load(ssi::TFlashPanel& panel, const std::string& path) {
  try {
    panel.LoadSWF(path);
  } catch (const std::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ssi;
  fake::FakePlatform fake;
  fake.files.AddFile(kMovie, std::string(data, data + size));
  fake.files.AddFile("C:\\TEMP\\notes.txt", "the user's notes");
  fake.files.AddFolder("C:\\TEMP\\FlashPanel");  // someone else's: the panel takes the next name
  const auto before = fake.files.TakeSnapshot();
  const size_t bound = std::max<size_t>(size, TFlashPanel::kInflateLimit + kMovieHeaderSize);

  Form form(fake.ui, "InstallerForm");
  Panel host(form, "moviePanel1");
  host.SetBounds({1, 1, 348, 150});
  {
    TFlashPanel panel(host, fake.platform);
    Load(panel, kMovie);
    std::vector<std::string> allowed;
    if (!panel.tempFolder().empty()) allowed.push_back(panel.tempFolder());
    fuzz::CheckDisk(before, fake.files.TakeSnapshot(), allowed, bound);
    panel.UnloadSWF();
    Load(panel, kMovie);
    if (!panel.tempFolder().empty() && allowed.empty()) allowed.push_back(panel.tempFolder());
    fuzz::CheckDisk(before, fake.files.TakeSnapshot(), allowed, bound);
  }
  const auto after = fake.files.TakeSnapshot();
  if (after.files != before.files || after.folders != before.folders)
    fuzz::Fail("the panel left something behind", "C:\\TEMP");
  if (fake.flash.live != 0) fuzz::Fail("a Flash control outlived its panel", kMovie);
  return 0;
}
