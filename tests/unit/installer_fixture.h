// A fake machine holding an installer file, for the suites that create the installer window: the
// package is laid out by the test's own builder, the texts are written out as the user reads them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/fInstall.h"
#include "platform/fake/fake_platform.h"
#include "test_support.h"

namespace ssi::test {

inline const char kExe[] = "C:\\Downloads\\setup.exe";
inline const char kWorkCopy[] = "C:\\TEMP\\ZPX\\temp.dat";
inline const char kCrLf2[] = "\r\n\r\n";

inline std::string Summary(const std::string& code) {
  return "インストーラが破損しています"
         "Tavrinエラー = " +
         code + ". ";
}
// ReportError's message for a code with that system text (empty for the installer's own codes).
inline std::string FileProblem(const std::string& systemText, const std::string& path) {
  return "インストールエラー: " + systemText + kCrLf2 + "ファイルに問題あり" + path + ". ";
}

using Slots = std::vector<std::pair<int, PayloadSpec>>;

inline const PayloadSpec kLibrary{"impborl.dat", "library", pkg::kKindWindowsLibrary};
inline const PayloadSpec kFlashSetup{"flashax.exe", "setup", pkg::kKindWindowsLibrary};
inline const PayloadSpec kSplashMovie{"installer.swf", MakeMovie(6), pkg::kKindDataFile};
inline const char kFlashOcx[] = "C:\\WINDOWS\\system32\\Macromed\\Flash\\Flash.ocx";

inline pkg::TPackageHeader AquariumHeader(uint8_t splashKind = pkg::kSplashFlash) {
  pkg::TPackageHeader header;
  header.SplashKind = splashKind;
  header.SetName("Aquarium");
  return header;
}

// The slots every usable windowed package has: the library, the Flash set-up and the splash.
inline Slots UsualSlots() { return {{1, kLibrary}, {2, kFlashSetup}, {3, kSplashMovie}}; }

// Slots with one replaced or added (an empty name empties the slot).
inline Slots With(Slots slots, int slot, const PayloadSpec& payload) {
  std::erase_if(slots, [slot](const auto& entry) { return entry.first == slot; });
  if (!payload.name.empty()) slots.push_back({slot, payload});
  return slots;
}

struct InstallerMachine {
  fake::FakePlatform fake;
  PackageImage image;

  // An installer file at kExe carrying a package with header and slots, or, without a package,
  // only its stub.
  InstallerMachine(const pkg::TPackageHeader& header, const Slots& slots, bool withPackage = true) {
    image = BuildImage(header, slots);
    if (!withPackage) image.bytes.resize(static_cast<size_t>(image.offset));
    fake.files.AddFile(kExe, image.bytes);
    // A recent Flash control is installed: the check only probes it.
    fake.files.AddFile(kFlashOcx, "MZ flash control");
    fake.system.fileVersions[kFlashOcx] = {0x00060000, 0x002F0000};
  }
  explicit InstallerMachine(bool withPackage = true)
      : InstallerMachine(AquariumHeader(), UsualSlots(), withPackage) {}

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : fake.ui.boxes) texts.push_back(box.text);
    return texts;
  }
  fake::FakeWidget& Widget(const std::string& name) { return fake.ui.Widget(name); }
  fake::FakeWidget& Window() { return fake.ui.Widget("InstallerForm"); }
  // Closed by start-up: hidden, and the application told to end.
  bool Closed() { return !Window().visible && fake.ui.Terminated(); }
};

}  // namespace ssi::test
