// The window scenarios' fixture: the controls' ids, packages built with sspack around a splash,
// and screenshots read back pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "movie_fixtures.h"
#include "picture_fixtures.h"

namespace e2e {

// The controls' window ids.
enum Id {
  kLicence = 1001,
  kContent = 1002,
  kPicture = 1003,
  kMovie = 1004,
  kButtons = 1005,
  kStatus = 1007,
  kProgress = 1008,
  kInstall = 1009,
  kDone = 1010,
  kCancel = 1011,
};

// A 24-bit BMP as the UI driver writes its screenshots.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::string pixels;  // bottom-up rows, padded to 4 bytes
  explicit Screenshot(const std::string& bmp) {
    auto le32 = [&](size_t at) {
      return static_cast<int>(
          static_cast<uint8_t>(bmp[at]) | (static_cast<uint8_t>(bmp[at + 1]) << 8) |
          (static_cast<uint8_t>(bmp[at + 2]) << 16) | (static_cast<uint8_t>(bmp[at + 3]) << 24));
    };
    width = le32(18);
    height = le32(22);
    pixels = bmp.substr(static_cast<size_t>(le32(10)));
  }
  ssi::test::Rgb At(int x, int y) const {
    const size_t stride = static_cast<size_t>((width * 3 + 3) / 4 * 4);
    const size_t at = static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3;
    return {static_cast<uint8_t>(pixels[at + 2]), static_cast<uint8_t>(pixels[at + 1]),
            static_cast<uint8_t>(pixels[at])};
  }
};

inline bool Near(ssi::test::Rgb a, ssi::test::Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

inline std::string Describe(ssi::test::Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class Window : public Installer {
 protected:
  // An installer built with sspack from stand-ins, the splash and whatever else args add.
  fs::path Build(const std::string& name, const fs::path& splash,
                 const std::vector<std::string>& args) {
    const fs::path dir = session_->scratch() / name;
    // A stand-in set-up is never started on a machine whose Flash control is recent.
    const fs::path setup = flashSetup_.empty() ? dir / "flashax.exe" : flashSetup_;
    if (flashSetup_.empty()) WriteFile(setup, "flash set-up stand-in");
    WriteFile(dir / "saver.scr", "MZ screen saver stand-in");
    const fs::path built = dir / (name + ".exe");
    fs::remove(built);
    std::string command = std::string(SSPACK_PATH) + " build --stub '" + Stub().string() +
                          "' -o '" + built.string() + "' --name '" + name + "' --dcl '" +
                          (session_->windowsBin() / "impborl.dll").string() + "' --flash-setup '" +
                          setup.string() + "' --splash '" + splash.string() + "' --saver '" +
                          (dir / "saver.scr").string() + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Leaves(session_->windowsFolder() / (name + " dir"));
    return built;
  }
  fs::path MovieSplash(const std::string& name) {
    const fs::path path = session_->scratch() / name / "installer.swf";
    WriteFile(path, ssi::test::MakeMovie(6));
    return path;
  }
  // A screenshot's BMP and a PNG of it beside, for a person to look at.
  std::string Shot(const std::string& name) {
    const fs::path bmp = session_->scratch() / "screenshots" / (name + ".bmp");
    fs::create_directories(bmp.parent_path());
    fs::remove(bmp);
    return "screenshot " + WineSession::WindowsPath(bmp);
  }
  Screenshot ReadShot(const std::string& name) {
    const fs::path bmp = session_->scratch() / "screenshots" / (name + ".bmp");
    const std::string png = (bmp.parent_path() / (name + ".png")).string();
    std::system(("convert '" + bmp.string() + "' '" + png + "' 2>/dev/null").c_str());
    return Screenshot(ReadFile(bmp));
  }

  fs::path flashSetup_;  // the package's Flash set-up; empty: a stand-in
};

}  // namespace e2e
