// The installer window under Wine, as a person sees and handles it: packages built with sspack,
// the UI driver probing the controls by their window ids, resizing, clicking and taking
// screenshots (kept under the build folder, as BMP and PNG).
#include <gtest/gtest.h>

#include <cstdlib>

#include "picture_fixtures.h"
#include "window_fixture.h"

namespace e2e {
namespace {

// Builds a movie-splash package without --licence, probes once after the window appears and takes
// one screenshot. The numbers fix the non-sizeable layout: the content panel runs from -1 to 151,
// the button panel from 151 down to the client's bottom at 214, and the licence memo is hidden.
TEST_F(Window, WithoutALicenceTheWindowIsLaidOutAsDesigned) {
  const fs::path built = Build("Seaside", MovieSplash("Seaside"), {});
  DriverReport report = session_->DriveScript(
      built, {"wait-window", "sleep 500", "probe", Shot("no-licence"), "close"});
  ASSERT_TRUE(report.exited) << report.raw;
  ASSERT_EQ(report.probes.size(), 1u) << report.raw;
  EXPECT_TRUE(report.boxes.empty()) << report.raw;
  const SeenWindow& w = report.probes[0];
  EXPECT_EQ(w.text, Cp932("インストールスクリーンセーバー: Seaside"));
  EXPECT_EQ(w.width, 359);
  EXPECT_EQ(w.clientHeight, 214);
  EXPECT_FALSE(w.sizeable);
  EXPECT_TRUE(w.systemMenuOnly);
  EXPECT_TRUE(w.topmost);
  // With the expected width of 359, (1024 - 359) / 2 is 332 by integer division; the tolerance of
  // 1 allows for the other rounding.
  EXPECT_NEAR(w.left, (1024 - w.width) / 2, 1) << "centred on the 1024 x 768 screen";
  EXPECT_NEAR(w.top, (768 - w.height) / 2, 1);
  EXPECT_EQ(w.Control(kContent).top, -1);
  EXPECT_EQ(w.Control(kContent).bottom(), 151);
  EXPECT_EQ(w.Control(kContent).width, w.clientWidth);
  EXPECT_EQ(w.Control(kButtons).top, 151);
  EXPECT_EQ(w.Control(kButtons).bottom(), 214);
  EXPECT_FALSE(w.Control(kLicence).visible);
  EXPECT_EQ(w.Control(kInstall).text, Cp932("インストール"));
  EXPECT_EQ(w.Control(kCancel).text, Cp932("キャンセル"));
  EXPECT_EQ(w.Control(kDone).text, Cp932("閉じる"));
  EXPECT_EQ(w.Control(kInstall).right() + 6, w.Control(kCancel).left);
  EXPECT_TRUE(w.Control(kInstall).visible && w.Control(kInstall).enabled);
  EXPECT_TRUE(w.Control(kCancel).visible);
  EXPECT_FALSE(w.Control(kDone).visible);
  EXPECT_FALSE(w.Control(kStatus).visible);
  EXPECT_EQ(w.Control(kProgress).rangeMax, 10);
  EXPECT_EQ(w.Control(kProgress).position, 0);
  EXPECT_TRUE(w.Control(kMovie).visible);
  // The splash movie plays in the panel, on its own background colour.
  Screenshot shot = ReadShot("no-licence");
  // Screenshot offsets are measured from the window's outer corner. The side border is half the
  // width the client lacks, and the client's top is the height it lacks minus that border, so
  // adding 20 to each samples client point (20, 20).
  const int border = (w.width - w.clientWidth) / 2;
  const int captionBottom = w.height - w.clientHeight - border;
  const ssi::test::Rgb seen = shot.At(border + 20, captionBottom + 20);
  // Tolerance 0: the pixel must match the movie's background exactly.
  EXPECT_TRUE(Near(seen, {0x33, 0x66, 0x99}, 0)) << Describe(seen);
  EXPECT_FALSE(fs::exists(session_->temp() / "ZPX")) << "closing removed the working folder";
}

// The script yields five probes in order: as opened, after asking for 100 x 100, after asking for
// 600 x 700, after a right click on the licence memo (1001) and after a left click on it.
TEST_F(Window, ALicenceShowsInTheMemoAndOnlyTheMemoFollowsTheWindowsSize) {
  // Lines and a file name whose second bytes are 0x5C ("表", "ソ").
  const std::string licence = "第一条 表示\r\nソフトウェア\r\n最後の行";
  const fs::path licenceFile = session_->scratch() / "Licensed" / "表示.txt";
  WriteFile(licenceFile, Cp932(licence));
  const fs::path built =
      Build("Licensed", MovieSplash("Licensed"), {"--licence", licenceFile.string()});
  DriverReport report = session_->DriveScript(
      built, {"wait-window", "sleep 500", "probe", Shot("licence"), "resize 100 100", "sleep 300",
              "probe", "resize 600 700", "sleep 300", "probe", "rightclick 1001", "sleep 500",
              "probe", "click 1001", "sleep 300", "probe", "close"});
  ASSERT_TRUE(report.exited) << report.raw;
  ASSERT_EQ(report.probes.size(), 5u) << report.raw;
  const SeenWindow& first = report.probes[0];
  EXPECT_TRUE(first.sizeable);
  // A licence makes the client 107 pixels taller than the 214 of the window without one.
  EXPECT_EQ(first.clientHeight, 321);
  EXPECT_EQ(first.Control(kLicence).top, 153);
  EXPECT_TRUE(first.Control(kLicence).visible);
  EXPECT_EQ(first.Control(kLicence).text, Cp932(licence));

  const SeenWindow& shrunk = report.probes[1];
  // The 100 x 100 request is held at a minimum of 359 x 340, and the memo keeps at least 103
  // pixels.
  EXPECT_EQ(shrunk.width, 359);
  EXPECT_EQ(shrunk.height, 340);
  EXPECT_GE(shrunk.Control(kLicence).height, 103);

  const SeenWindow& grown = report.probes[2];
  EXPECT_EQ(grown.width, 600);
  EXPECT_EQ(grown.height, 700);
  EXPECT_EQ(grown.Control(kContent).height, 152) << "the splash area keeps its size";
  EXPECT_EQ(grown.Control(kContent).width, grown.clientWidth);
  EXPECT_EQ(grown.Control(kButtons).height, 63);
  EXPECT_EQ(grown.Control(kButtons).bottom(), grown.clientHeight);
  EXPECT_EQ(grown.Control(kLicence).top, 153);
  // The memo alone takes up the extra height: the client height less the 63-pixel button panel, 2
  // pixels and the 155 above it, while the content panel stays at 152.
  EXPECT_EQ(grown.Control(kLicence).height, grown.clientHeight - 63 - 2 - 155);
  EXPECT_EQ(grown.Control(kCancel).right(), grown.clientWidth - 2) << "buttons follow the edge";

  EXPECT_FALSE(report.probes[3].menuOpen) << "the right button never reaches the licence text";
  EXPECT_EQ(report.probes[4].focus, kLicence) << "a left click does";
}

// The parameter chooses the splash format: true builds with a JPEG, false with a BMP.
class SplashPicture : public Window, public ::testing::WithParamInterface<bool> {};

TEST_P(SplashPicture, IsDrawnStretchedOverTheWholeArea) {
  const bool jpeg = GetParam();
  const std::string name = jpeg ? "JpegSplash" : "BmpSplash";
  const fs::path file = session_->scratch() / name / (jpeg ? "splash.jpg" : "splash.bmp");
  // Four quadrants of known colours, far smaller than the area and of other proportions.
  WriteFile(file, jpeg ? ssi::test::MakeJpeg({.width = 40, .height = 24})
                       : ssi::test::MakeBmp({.width = 40, .height = 12}));
  const fs::path built = Build(name, file, {"--splash-kind", jpeg ? "jpeg" : "bmp"});
  DriverReport report =
      session_->DriveScript(built, {"wait-window", "sleep 500", "probe", Shot(name), "close"});
  ASSERT_TRUE(report.exited) << report.raw;
  EXPECT_TRUE(report.boxes.empty()) << report.raw;
  ASSERT_EQ(report.probes.size(), 1u) << report.raw;
  const SeenWindow& w = report.probes[0];
  // A picture splash hides the movie control and shows the picture control in its place.
  EXPECT_FALSE(w.Control(kMovie).visible);
  EXPECT_TRUE(w.Control(kPicture).visible);
  Screenshot shot = ReadShot(name);
  const int border = (w.width - w.clientWidth) / 2;
  const int captionBottom = w.height - w.clientHeight - border;
  // The picture control's area in the client: the content panel at (0, -1), the picture at 1, 1.
  const int left = border + 1;
  const int top = captionBottom;
  // JPEG compression alters colours, so its samples get a wider tolerance than the BMP's.
  const int tolerance = jpeg ? 48 : 8;
  struct Probe {
    int x, y, quadrant;
  };
  // The four corner points each land in one quadrant. The points on either side of the centre and
  // the one near the far corner match only if the 40-pixel image was stretched across the whole
  // area rather than drawn at its own size.
  for (const Probe& p : {Probe{20, 20, 0}, Probe{330, 20, 1}, Probe{20, 130, 2}, Probe{330, 130, 3},
                         Probe{150, 60, 0}, Probe{200, 90, 3}, Probe{346, 146, 3}}) {
    const ssi::test::Rgb seen = shot.At(left + p.x, top + p.y);
    EXPECT_TRUE(Near(seen, ssi::test::kQuadrants[p.quadrant], tolerance))
        << "at " << p.x << "," << p.y << " saw " << Describe(seen);
  }
}

// The lambda names the instances Bmp and Jpeg after the parameter.
INSTANTIATE_TEST_SUITE_P(BmpAndJpeg, SplashPicture, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Jpeg" : "Bmp"; });

TEST_F(Window, ACorruptPictureGivesTheCorruptFileBoxAndAnEmptyArea) {
  const fs::path file = session_->scratch() / "Corrupt" / "splash.bmp";
  std::string bmp = ssi::test::MakeBmp({.width = 40, .height = 12});
  // Only the first half of a valid BMP is written, so the file cannot be decoded.
  WriteFile(file, bmp.substr(0, bmp.size() / 2));
  const fs::path built = Build("Corrupt", file, {"--splash-kind", "bmp"});
  DriverReport report =
      session_->DriveScript(built, {"wait-window", "sleep 500", "probe", Shot("corrupt"), "close"});
  ASSERT_TRUE(report.exited) << report.raw;
  ExpectErrorBoxes(report, {"CorruptFile: "});
  ASSERT_EQ(report.probes.size(), 1u) << report.raw;
  const SeenWindow& w = report.probes[0];
  // The picture control stays visible even though nothing could be drawn in it.
  EXPECT_TRUE(w.Control(kPicture).visible);
  EXPECT_FALSE(w.Control(kMovie).visible);
  Screenshot shot = ReadShot("corrupt");
  const int border = (w.width - w.clientWidth) / 2;
  const int captionBottom = w.height - w.clientHeight - border;
  // The empty area shows the panel's button face, as the button panel below does.
  const ssi::test::Rgb face = shot.At(border + 100, captionBottom + 200);
  EXPECT_TRUE(Near(shot.At(border + 175, captionBottom + 75), face, 0))
      << Describe(shot.At(border + 175, captionBottom + 75)) << " vs " << Describe(face);
}

}  // namespace
}  // namespace e2e
