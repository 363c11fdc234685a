// The installer window prepared by start-up (title, licence, splash, layout) and its own handlers
// (resizing, closing), on the fake backend. Geometry is read from the fake system's widgets.
#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "core/names.h"
#include "installer_fixture.h"
#include "picture_fixtures.h"

namespace ssi {
namespace {

using test::InstallerMachine;
using test::Slots;
using test::Summary;
using test::With;

constexpr int kLicenceSlot = pkg::kSlotLicence;
// The text ends with a CRLF, which the memo drops; start-up writes the file under this name into
// the data folder, the path that the open-failure test blocks.
const test::PayloadSpec kLicence{"licence.txt", "第一条\r\n表示します\r\n"};

// Builds on the aquarium header with the chosen splash kind and sets ShowLicence to 1; the tests
// pair it with kLicence in kLicenceSlot, except the one that leaves that slot empty to check the
// empty-slot failure.
pkg::TPackageHeader LicenceHeader(uint8_t splashKind = pkg::kSplashFlash) {
  pkg::TPackageHeader header = test::AquariumHeader(splashKind);
  header.ShowLicence = 1;
  return header;
}

// --- names
// ----------------------------------------------------------------------------------------

TEST(Names, TheSaverWordDecidesTitleAndDisplayName) {
  struct Case {
    std::string name;
    bool hasWord;
    std::string title;
    std::string display;
  };
  // Without the saver word, the title puts the word after the install word and the display name
  // appends it; with the word, found here as "SCREENSAVER", "Screen Saver", "saver" or the
  // Japanese word, both use the name as it stands.
  for (const Case& c : std::vector<Case>{
           {"Aquarium", false, "インストールスクリーンセーバー: Aquarium",
            "Aquariumスクリーンセーバー"},
           {"", false, "インストールスクリーンセーバー: ", "スクリーンセーバー"},
           {"SCREENSAVER Fish", true, "インストール: SCREENSAVER Fish", "SCREENSAVER Fish"},
           {"Screen Saver", true, "インストール: Screen Saver", "Screen Saver"},
           {"saver", true, "インストール: saver", "saver"},
           {"海のスクリーンセーバー", true, "インストール: 海のスクリーンセーバー",
            "海のスクリーンセーバー"},
           // "ｓ" (0x82 0x93 in CP932) is not the ASCII letter: no word here.
           {"\x82\x93"
            "aver",
            false,
            "インストールスクリーンセーバー: \x82\x93"
            "aver",
            "\x82\x93"
            "averスクリーンセーバー"},
       }) {
    // SCOPED_TRACE tags each failure with the name being checked, because all the cases run inside
    // one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameHasSaverWord(c.name), c.hasWord);
    EXPECT_EQ(MakeWindowTitle(c.name), c.title);
    EXPECT_EQ(MakeDisplayName(c.name), c.display);
  }
}

// --- start-up steps 8 to 13 -------------------------------------------------------------------

TEST(WindowStartup, TheTitleComesFromThePackageNameAndBecomesTheApplicationTitle) {
  // The empty name still gets the full prefix and ": ", and the 64-character name comes through
  // uncut.
  for (const auto& [name, title] : std::vector<std::pair<std::string, std::string>>{
           {"Aquarium", "インストールスクリーンセーバー: Aquarium"},
           {"", "インストールスクリーンセーバー: "},
           {"SCREENSAVER", "インストール: SCREENSAVER"},
           {std::string(64, 'x'), "インストールスクリーンセーバー: " + std::string(64, 'x')},
       }) {
    pkg::TPackageHeader header = test::AquariumHeader();
    header.SetName(name);
    InstallerMachine m(header, test::UsualSlots());
    // A different application title is set first, so the last check shows that start-up replaced
    // it with the window's title.
    m.fake.ui.SetTitle("Install");
    // Constructing the form runs start-up inside the constructor; startupCode() gives its result,
    // which is 0 when start-up went through.
    TInstallerForm window(m.fake.platform, m.image.offset);
    EXPECT_EQ(window.startupCode(), 0);
    EXPECT_EQ(m.Window().text, title);
    EXPECT_EQ(m.fake.ui.Title(), title);
  }
}

TEST(WindowStartup, AnEmptySlotTwoOrThreeEndsWithOnlyTheSummary) {
  // An empty payload in either slot stops start-up with err::kEmptySlot, the only box is the
  // summary carrying "-531", and the window is closed.
  for (int slot : {pkg::kSlotFlashSetup, pkg::kSlotSplash}) {
    SCOPED_TRACE(slot);
    InstallerMachine m(test::AquariumHeader(pkg::kSplashNone), With(test::UsualSlots(), slot, {}));
    TInstallerForm window(m.fake.platform, m.image.offset);
    EXPECT_EQ(window.startupCode(), err::kEmptySlot);
    EXPECT_EQ(m.BoxTexts(), std::vector<std::string>{Summary("-531")});
    EXPECT_TRUE(m.Closed());
  }
}

TEST(WindowStartup, WithoutALicenceTheMemoIsHiddenAndTheBorderSingle) {
  InstallerMachine m;
  TInstallerForm window(m.fake.platform, m.image.offset);
  ASSERT_EQ(window.startupCode(), 0);
  // With no licence the memo stays hidden, and the single border keeps the user from resizing the
  // window, as the resizing tests rely on.
  EXPECT_FALSE(m.Widget("licenseScrollBox").visible);
  EXPECT_EQ(m.Window().border, BorderStyle::Single);
  EXPECT_EQ(m.Widget("installBtn").text, "インストール");
  EXPECT_EQ(m.Widget("cancelBtn").text, "キャンセル");
  EXPECT_EQ(m.Widget("doneBtn").text, "閉じる");
  // The done button starts hidden; only install and cancel show, with install 80 wide and cancel
  // starting 6 pixels to its right at the same top.
  EXPECT_FALSE(m.Widget("doneBtn").visible);
  EXPECT_TRUE(m.Widget("installBtn").visible);
  EXPECT_TRUE(m.Widget("installBtn").enabled);
  EXPECT_FALSE(m.Widget("labCopying").visible);
  // The progress bar starts at 0 with a maximum of 10 steps.
  EXPECT_EQ(m.Widget("progressBar").rangeMax, 10);
  EXPECT_EQ(m.Widget("progressBar").position, 0);
  const Rect install = m.Widget("installBtn").bounds;
  const Rect cancel = m.Widget("cancelBtn").bounds;
  EXPECT_EQ(install.width, 80);
  EXPECT_EQ(install.right() + 6, cancel.left);
  EXPECT_EQ(install.top, cancel.top);
}

TEST(WindowStartup, ALicenceFillsTheMemoAndMakesTheWindowSizeable) {
  InstallerMachine m(LicenceHeader(), With(test::UsualSlots(), kLicenceSlot, kLicence));
  TInstallerForm window(m.fake.platform, m.image.offset);
  ASSERT_EQ(window.startupCode(), 0);
  EXPECT_TRUE(m.Widget("licenseScrollBox").visible);
  // The lines keep the CRLF between them, but the file's final CRLF is dropped, so the memo ends
  // on the last character.
  EXPECT_EQ(m.Widget("licenseScrollBox").text, "第一条\r\n表示します");
  EXPECT_EQ(m.Window().border, BorderStyle::Sizeable);
  // The minimum size of 359 by 340 is the bound that the resizing test shrinks the window back to.
  EXPECT_EQ(m.Window().minSize, (Size{359, 340}));
  EXPECT_EQ(m.Widget("installBtn").text, "インストール");
  EXPECT_EQ(m.Widget("installBtn").bounds.right() + 6, m.Widget("cancelBtn").bounds.left);
  EXPECT_TRUE(m.Widget("cancelBtn").visible);
}

TEST(WindowStartup, TheLicenceLinesEndWithCrLfLfOrCrAndTheLastNeedsNoEnd) {
  struct Case {
    std::string file;
    std::string memo;
  };
  // A bare LF and a bare CR each become CRLF, an empty line between two LFs stays as its own CRLF,
  // the last line's end is dropped, and an empty file gives an empty memo.
  for (const Case& c : std::vector<Case>{
           {"one\r\ntwo\r\n", "one\r\ntwo"},
           {"one\ntwo", "one\r\ntwo"},
           {"one\rtwo\n\nfour", "one\r\ntwo\r\n\r\nfour"},
           {"", ""},
           {"表示\n能力\n", "表示\r\n能力"},  // trail bytes 0x5C stay where they are
       }) {
    SCOPED_TRACE(c.file);
    // An empty file can only come imploded; the licence's own name has a trail byte 0x5C too.
    test::PayloadSpec licence{"表示.txt", test::Implode(c.file), pkg::kKindDataFile, true,
                              static_cast<int32_t>(c.file.size())};
    InstallerMachine m(LicenceHeader(), With(test::UsualSlots(), kLicenceSlot, licence));
    m.fake.files.AddFile("C:\\WINDOWS\\impborl.dll", "MZ library");
    TInstallerForm window(m.fake.platform, m.image.offset);
    // When start-up fails, the text of the first box is printed to show why.
    ASSERT_EQ(window.startupCode(), 0) << (m.fake.ui.boxes.empty() ? "" : m.BoxTexts()[0]);
    EXPECT_EQ(m.Widget("licenseScrollBox").text, c.memo);
  }
}

TEST(WindowStartup, ALicenceWithAnEmptySlotEndsWithOnlyTheSummary) {
  // The licence header is used without adding kLicence, so the licence slot stays empty and
  // start-up fails the same way as it does for an empty slot two or three.
  InstallerMachine m(LicenceHeader(), test::UsualSlots());
  TInstallerForm window(m.fake.platform, m.image.offset);
  EXPECT_EQ(window.startupCode(), err::kEmptySlot);
  EXPECT_EQ(m.BoxTexts(), std::vector<std::string>{Summary("-531")});
  EXPECT_TRUE(m.Closed());
}

TEST(WindowStartup, ALicenceThatCannotBeOpenedShowsTheFailureBoxThenTheWindowAsPrepared) {
  InstallerMachine m(LicenceHeader(), With(test::UsualSlots(), kLicenceSlot, kLicence));
  // Written, but then nobody may read it (a scanner holding it, say).
  m.fake.files.FailOpening("C:\\WINDOWS\\Aquarium dir\\licence.txt", 5);
  // FailOpening makes opening the written licence fail with code 5, which the box reports as
  // "Access is denied." after the quoted path.
  TInstallerForm window(m.fake.platform, m.image.offset);
  // A licence that cannot be opened gives exactly one error box, captioned with the window title,
  // with only an OK button and the error icon. Start-up stops there, so the movie is not written
  // and the hour-glass stays, yet the application is not terminated and the form can still be
  // shown.
  ASSERT_EQ(m.fake.ui.boxes.size(), 1u);
  EXPECT_EQ(m.fake.ui.boxes[0].caption, "インストールスクリーンセーバー: Aquarium");
  EXPECT_EQ(m.fake.ui.boxes[0].text,
            "Cannot open file \"C:\\WINDOWS\\Aquarium dir\\licence.txt\". Access is denied.");
  EXPECT_EQ(m.fake.ui.boxes[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(m.fake.ui.boxes[0].icon, BoxIcon::Error);
  EXPECT_FALSE(m.fake.ui.Terminated()) << "no summary, no close: the window goes on";
  EXPECT_FALSE(m.fake.files.FileExists("C:\\WINDOWS\\Aquarium dir\\installer.swf"))
      << "the steps after the licence did not run";
  EXPECT_EQ(m.fake.ui.CurrentCursor(), Cursor::HourGlass) << "nor did restoring the pointer";
  window.form().Show();
  EXPECT_TRUE(m.Window().visible);
}

TEST(WindowStartup, APictureSplashHidesTheMovieAndShowsThePictureInFront) {
  for (uint8_t kind : std::vector<uint8_t>{pkg::kSplashBmp, pkg::kSplashJpeg}) {
    SCOPED_TRACE(kind);
    // The splash is stored under any name; the kind gives it the extension the format needs.
    const std::string picture = kind == pkg::kSplashBmp ? test::MakeBmp({}) : test::MakeJpeg({});
    InstallerMachine m(test::AquariumHeader(kind),
                       With(test::UsualSlots(), pkg::kSlotSplash, {"splash.pic", picture}));
    TInstallerForm window(m.fake.platform, m.image.offset);
    ASSERT_EQ(window.startupCode(), 0);
    EXPECT_TRUE(m.fake.ui.boxes.empty());
    // The same stored name "splash.pic" becomes splash.BMP or splash.jpg in the data folder, and
    // that file is the one loaded into bmpPanel.
    const std::string file = kind == pkg::kSplashBmp ? "splash.BMP" : "splash.jpg";
    EXPECT_EQ(m.Widget("bmpPanel").picture, "C:\\WINDOWS\\Aquarium dir\\" + file);
    EXPECT_TRUE(m.Widget("bmpPanel").visible);
    EXPECT_FALSE(m.Widget("moviePanel1").visible);
    // The picture panel sits above the hidden movie panel in z order, so the picture shows in
    // front.
    EXPECT_GT(m.Widget("bmpPanel").zOrder, m.Widget("moviePanel1").zOrder);
  }
}

TEST(WindowStartup, APictureThatCannotBeLoadedShowsCorruptFileAndAnEmptyArea) {
  const std::string bmp = test::MakeBmp({});
  struct Case {
    std::string what;
    uint8_t kind;
    std::string bytes;
  };
  // Each case is a file that the picture loader refuses: one cut short, one in the wrong format
  // for its kind, one with zero size and one with huge dimensions.
  for (const Case& c : std::vector<Case>{
           {"a truncated BMP", pkg::kSplashBmp, bmp.substr(0, bmp.size() / 2)},
           {"a JPEG saved as a BMP", pkg::kSplashBmp, test::MakeJpeg({})},
           {"a BMP saved as a JPEG", pkg::kSplashJpeg, bmp},
           {"a zero-sized BMP", pkg::kSplashBmp, test::BmpHeaders(0, 0, 24)},
           {"absurd dimensions", pkg::kSplashBmp, test::BmpHeaders(100000, 100000, 24)},
       }) {
    SCOPED_TRACE(c.what);
    InstallerMachine m(test::AquariumHeader(c.kind),
                       With(test::UsualSlots(), pkg::kSlotSplash, {"splash.pic", c.bytes}));
    TInstallerForm window(m.fake.platform, m.image.offset);
    // A bad picture does not stop start-up. One "CorruptFile: " box captioned "Error" appears, the
    // picture panel stays visible and in front with no picture, and the layout still gives the
    // 214-high client area.
    EXPECT_EQ(window.startupCode(), 0) << "start-up goes on";
    ASSERT_EQ(m.fake.ui.boxes.size(), 1u);
    EXPECT_EQ(m.fake.ui.boxes[0].text, "CorruptFile: ");
    EXPECT_EQ(m.fake.ui.boxes[0].caption, "Error");
    EXPECT_EQ(m.Widget("bmpPanel").picture, "");
    EXPECT_TRUE(m.Widget("bmpPanel").visible);
    EXPECT_GT(m.Widget("bmpPanel").zOrder, m.Widget("moviePanel1").zOrder);
    EXPECT_FALSE(m.Widget("moviePanel1").visible);
    EXPECT_EQ(m.Window().client.height, 214) << "the layout still happened";
  }
}

TEST(WindowStartup, OtherSplashKindsShowTheEmptyWhiteMoviePanel) {
  // kSplashNone and the value 7 behave the same: the movie panel stays visible and white, and no
  // picture is loaded.
  for (uint8_t kind : std::vector<uint8_t>{pkg::kSplashNone, 7}) {
    InstallerMachine m(test::AquariumHeader(kind), test::UsualSlots());
    TInstallerForm window(m.fake.platform, m.image.offset);
    ASSERT_EQ(window.startupCode(), 0) << int{kind};
    EXPECT_TRUE(m.Widget("moviePanel1").visible);
    EXPECT_EQ(m.Widget("moviePanel1").color, 0x00FFFFFFu);
    // The movie panel is inset one pixel from the content panel on each side and is 150 high; a
    // Rect here reads as left, top, width and height.
    EXPECT_EQ(m.Widget("moviePanel1").bounds,
              (Rect{1, 1, m.Widget("contentPanel").bounds.width - 2, 150}));
    EXPECT_EQ(m.Widget("bmpPanel").picture, "");
  }
}

TEST(WindowStartup, ASilentPackageGetsNoTitleLicenceSplashOrLayout) {
  // A silent package skips the title, licence, splash and layout. The title stays "Install",
  // ShowLicence is cleared, and neither the licence nor the movie is written. The Flash step still
  // writes flashax.exe into the Windows folder, and the program terminates.
  pkg::TPackageHeader header = LicenceHeader(pkg::kSplashSilent);
  InstallerMachine m(header, With(test::UsualSlots(), kLicenceSlot, kLicence));
  m.fake.ui.SetTitle("Install");
  TInstallerForm window(m.fake.platform, m.image.offset);
  EXPECT_EQ(window.startupCode(), 0);
  EXPECT_EQ(m.fake.ui.Title(), "Install");
  EXPECT_EQ(window.ShowLicence, 0);
  EXPECT_FALSE(m.fake.files.FileExists("C:\\WINDOWS\\Aquarium dir\\licence.txt"));
  EXPECT_FALSE(m.fake.files.FileExists("C:\\WINDOWS\\Aquarium dir\\installer.swf"));
  EXPECT_TRUE(m.fake.files.FileExists("C:\\WINDOWS\\flashax.exe")) << "the Flash step still runs";
  EXPECT_TRUE(m.fake.ui.Terminated());
}

// --- the window's layout ------------------------------------------------------------------------

TEST(WindowLayout, WithoutALicenceTheClientAreaIs214High) {
  InstallerMachine m;
  TInstallerForm window(m.fake.platform, m.image.offset);
  window.form().Show();
  EXPECT_EQ(m.Window().bounds.width, 359);
  // The client area is 214 high. The content panel runs from -1 to 151 (152 high, starting one
  // pixel above the top), and the button panel runs from 151 to 214 (63 high); both are as wide as
  // the client area.
  EXPECT_EQ(m.Window().client.height, 214);
  const Rect content = m.Widget("contentPanel").bounds;
  const Rect buttons = m.Widget("buttonPanel").bounds;
  EXPECT_EQ(content.top, -1);
  EXPECT_EQ(content.bottom(), 151);
  EXPECT_EQ(content.width, m.Window().client.width);
  EXPECT_EQ(buttons.top, 151);
  EXPECT_EQ(buttons.bottom(), 214);
  EXPECT_EQ(buttons.width, m.Window().client.width);
  // The buttons and the bar follow the button panel's right edge.
  EXPECT_EQ(m.Widget("cancelBtn").bounds.right(), buttons.width - 2);
  EXPECT_EQ(m.Widget("progressBar").bounds.right(), buttons.width - 2);
  EXPECT_TRUE(m.Window().stayOnTop);
  // The window is 359 wide, stays on top and is centred horizontally on the fake screen, so left =
  // (screen width - 359) / 2.
  EXPECT_EQ(m.Window().bounds.left, (fake::FakeToolkit::kScreen.width - 359) / 2);
}

TEST(WindowLayout, WithALicenceTheClientAreaIs321HighAndTheMemoStartsAt153) {
  InstallerMachine m(LicenceHeader(), With(test::UsualSlots(), kLicenceSlot, kLicence));
  TInstallerForm window(m.fake.platform, m.image.offset);
  window.form().Show();
  // The height works out as 321 = 151 + 2 + 103 + 2 + 63: a 2-pixel gap below the content panel,
  // the 103-high memo starting at 153, another 2-pixel gap, then the button panel.
  EXPECT_EQ(m.Window().client.height, 321);
  const Rect memo = m.Widget("licenseScrollBox").bounds;
  EXPECT_EQ(memo.top, 153);
  EXPECT_EQ(memo.height, 103);
  EXPECT_EQ(memo.width, m.Window().client.width);
  EXPECT_EQ(m.Widget("buttonPanel").bounds.bottom(), 321);
}

TEST(WindowLayout, ResizingGrowsAndShrinksOnlyTheMemoAndStopsAt359By340) {
  InstallerMachine m(LicenceHeader(), With(test::UsualSlots(), kLicenceSlot, kLicence));
  TInstallerForm window(m.fake.platform, m.image.offset);
  window.form().Show();
  const Rect content = m.Widget("contentPanel").bounds;

  // UserResize acts as the user dragging the window to 500 by 600. Only the memo's height follows;
  // the content panel keeps its height, and the button panel keeps its 63 pixels at the bottom.
  m.fake.ui.UserResize("InstallerForm", 500, 600);
  EXPECT_EQ(m.Window().bounds.width, 500);
  EXPECT_EQ(m.Window().bounds.height, 600);
  const Size client = m.Window().client;
  EXPECT_EQ(m.Widget("contentPanel").bounds, (Rect{0, -1, client.width, 152}));
  EXPECT_EQ(m.Widget("buttonPanel").bounds, (Rect{0, client.height - 63, client.width, 63}));
  const Rect memo = m.Widget("licenseScrollBox").bounds;
  EXPECT_EQ(memo.top, 153);
  EXPECT_EQ(memo.height, client.height - 63 - 2 - 155);
  EXPECT_EQ(memo.width, client.width);
  EXPECT_EQ(m.Widget("contentPanel").bounds.height, content.height);

  // A size below the minimum is clamped to 359 by 340, and the memo never drops below its starting
  // height of 103 pixels.
  m.fake.ui.UserResize("InstallerForm", 100, 100);
  EXPECT_EQ(m.Window().bounds.width, 359);
  EXPECT_EQ(m.Window().bounds.height, 340);
  EXPECT_GE(m.Widget("licenseScrollBox").bounds.height, 103);
  EXPECT_EQ(m.Widget("buttonPanel").bounds.bottom(), m.Window().client.height);
}

TEST(WindowLayout, WithoutALicenceTheUserCannotResize) {
  InstallerMachine m;
  TInstallerForm window(m.fake.platform, m.image.offset);
  window.form().Show();
  const Rect before = m.Window().bounds;
  // With the single border, a user resize leaves the bounds exactly as they were.
  m.fake.ui.UserResize("InstallerForm", 600, 600);
  EXPECT_EQ(m.Window().bounds, before);
}

TEST(WindowLayout, AVeryLongStatusIsCutAtThePanelsEdge) {
  InstallerMachine m;
  TInstallerForm window(m.fake.platform, m.image.offset);
  window.form().Show();
  window.ShowStatus(std::string(500, 'W'));
  // The label keeps a fixed 419-by-13 box at (1, 3) whatever the text's length, so its right edge
  // at 420 lies past the button panel's width, and the panel's edge cuts the rest.
  EXPECT_EQ(m.Widget("labCopying").bounds, (Rect{1, 3, 419, 13})) << "fixed size, one line";
  EXPECT_GT(m.Widget("labCopying").bounds.right(), m.Widget("buttonPanel").bounds.width);
}

// --- closing ------------------------------------------------------------------------------------

TEST(WindowClosing, TheCloseBoxClosesTheWindowAndRemovesTheWorkingFolderOnly) {
  InstallerMachine m;
  // Post queues a close-box press for the fake UI to deliver while RunInstallerProgram runs the
  // whole program.
  m.fake.ui.Post(500, [&] { m.fake.ui.PressCloseBox("InstallerForm"); });
  RunInstallerProgram(m.fake.platform, m.image.offset);
  // Closing removes the working folder C:\TEMP\ZPX but keeps the data folder with the written
  // movie.
  EXPECT_FALSE(m.fake.files.FolderExists("C:\\TEMP\\ZPX"));
  EXPECT_TRUE(m.fake.files.FileExists("C:\\WINDOWS\\Aquarium dir\\installer.swf"))
      << "the data folder stays";
  EXPECT_TRUE(m.fake.ui.Terminated());
}

TEST(WindowClosing, CloseIsRefusedWhileInstalling) {
  InstallerMachine m;
  TInstallerForm window(m.fake.platform, m.image.offset);
  window.form().Show();
  // Installing is set through the context to stand for an install in progress; while it is true,
  // the close box is ignored and nothing is removed.
  window.context().Installing = true;
  m.fake.ui.PressCloseBox("InstallerForm");
  EXPECT_TRUE(m.Window().visible);
  EXPECT_TRUE(m.fake.files.FolderExists("C:\\TEMP\\ZPX"));
  window.context().Installing = false;
  m.fake.ui.PressCloseBox("InstallerForm");
  EXPECT_FALSE(m.Window().visible);
  EXPECT_FALSE(m.fake.files.FolderExists("C:\\TEMP\\ZPX"));
}

TEST(WindowClosing, CancelBeforeInstallAndTheCloseButtonCloseTheWindow) {
  for (const char* button : {"cancelBtn", "doneBtn"}) {
    InstallerMachine m;
    TInstallerForm window(m.fake.platform, m.image.offset);
    window.form().Show();
    // The done button is hidden after start-up, so it is shown first for Click to reach it; both
    // buttons close the window, terminate the program and remove the working folder.
    if (std::string(button) == "doneBtn") window.doneBtn.SetVisible(true);
    EXPECT_TRUE(m.fake.ui.Click(button));
    EXPECT_FALSE(m.Window().visible) << button;
    EXPECT_TRUE(m.fake.ui.Terminated());
    EXPECT_FALSE(m.fake.files.FolderExists("C:\\TEMP\\ZPX"));
  }
}

}  // namespace
}  // namespace ssi
