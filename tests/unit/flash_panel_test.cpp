// The movie panel on the fake: header checks and the background colour, compressed movies
// inflated (within their claimed length) into the panel's own TEMP folder, the control's creation
// and configuration, its release, unloading and focus.
#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "flash/flash_panel.h"
#include "platform/fake/fake_platform.h"
#include "res/strings.h"
#include "test_support.h"

namespace ssi {
namespace {

using test::CompressMovie;
using test::MakeMovie;

const char kMovie[] = "C:\\WINDOWS\\Aquarium dir\\installer.swf";
// The panel's first-choice temporary folder; a later name such as FlashPanel1 is used when this
// one already exists.
const char kTemp[] = "C:\\TEMP\\FlashPanel\\";
// Set on the host before the panel exists, so a test can see whether loading painted it.
constexpr Color kInitial = 0x00ABCDEF;

// Writes length little-endian into bytes 4 to 7, the header's file-length field: 40 becomes 28 00
// 00 00 in hex.
std::string WithLength(std::string movie, uint32_t length) {
  for (int i = 0; i < 4; ++i) movie[4 + i] = static_cast<char>(length >> (8 * i));
  return movie;
}

struct PanelMachine {
  PanelMachine() {
    form.SetBounds({0, 0, 360, 300});
    // The host's 348x150 size is what the control is placed at, as the Place call in StartCalls
    // shows.
    host.SetBounds({1, 1, 348, 150});
    host.SetColor(kInitial);
  }
  std::unique_ptr<TFlashPanel> MakePanel() {
    return std::make_unique<TFlashPanel>(host, fake.platform);
  }
  std::vector<std::string>& calls() { return fake.flash.calls; }
  Color colour() { return fake.ui.Widget("moviePanel1").color; }

  fake::FakePlatform fake;
  Form form{fake.ui, "InstallerForm"};
  Panel host{form, "moviePanel1"};
};

// The exact calls a successful load makes on a newly created control, from creation through
// configuration to playing the given path.
std::vector<std::string> StartCalls(const std::string& movie) {
  return {"Create",       "Place moviePanel1 348x150",
          "ScaleMode 0",  "SetVariable Align AlClient",
          "WMode Opaque", "Menu 0",
          "Verb -3",      "Movie " + movie,
          "Play",         "Verb -1"};
}

TEST(FlashPanel, TheHeaderDecidesTheCodeAndTheColourBeforeTheControlIsMade) {
  struct Case {
    const char* what;
    std::string bytes;
    int32_t code;
    Color colour;
  };
  // The background colour is stored with its bytes swapped: a header red of 0xFF0000 becomes
  // 0x0000FF, and 0x102030 becomes 0x302010; without a colour tag first, white is used.
  const std::vector<Case> cases = {
      {"version 6, black background", MakeMovie(6, 0x000000), 0, 0x000000},
      {"version 3, red", MakeMovie(3, 0xFF0000), 0, 0x0000FF},
      {"another first tag", MakeMovie(5, 0x123456, false), 0, 0xFFFFFF},
      {"a wide frame rectangle", MakeMovie(6, 0x102030, true, 31), 0, 0x302010},
      {"version 7", MakeMovie(7), err::kMovieTooNew, kInitial},
      {"version 2", MakeMovie(2), err::kMovieTooOld, kInitial},
      {"lower-case signature", "fws" + MakeMovie(6).substr(3), err::kNotAMovie, kInitial},
      {"another format", "GIF89a" + std::string(30, '\0'), err::kNotAMovie, kInitial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelMachine m;
    m.fake.files.AddFile(kMovie, c.bytes);
    auto panel = m.MakePanel();
    EXPECT_EQ(panel->LoadSWF(kMovie), c.code);
    EXPECT_EQ(m.colour(), c.colour);
    EXPECT_EQ(panel->swfFilename(), kMovie) << "kept also when loading fails";
    if (c.code == 0) {
      // A rejected header makes no control calls at all, and the colour stays kInitial.
      EXPECT_EQ(m.calls(), StartCalls(kMovie));
    } else {
      EXPECT_TRUE(m.calls().empty());
    }
  }
}

TEST(FlashPanel, AMovieCutShortIsAFailureNotACode) {
  // Each length ends inside the header or before the colour is found; the failure is thrown rather
  // than returned as a code.
  for (size_t length : {size_t{2}, size_t{5}, size_t{12}, size_t{16}}) {
    PanelMachine m;
    m.fake.files.AddFile(kMovie, MakeMovie(6).substr(0, length));
    auto panel = m.MakePanel();
    try {
      panel->LoadSWF(kMovie);
      ADD_FAILURE() << "a movie of " << length << " bytes loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), res::kMovieCutShort + std::string(kMovie)) << length;
    }
    EXPECT_EQ(m.colour(), kInitial);
    EXPECT_FALSE(panel->hasControl());
  }
}

TEST(FlashPanel, EmptyOrSamePathChangesNothingAndAMissingFileStillGetsAControl) {
  PanelMachine m;
  auto panel = m.MakePanel();
  // An empty path returns 0 and makes no call.
  EXPECT_EQ(panel->LoadSWF(""), 0);
  EXPECT_TRUE(m.calls().empty());
  EXPECT_EQ(panel->LoadSWF(kMovie), 0) << "no such file: no header is read";
  EXPECT_EQ(m.colour(), kInitial);
  EXPECT_EQ(m.calls(), StartCalls(kMovie));
  m.calls().clear();
  // Loading the same path again is a no-op while the movie is still loaded.
  EXPECT_EQ(panel->LoadSWF(kMovie), 0);
  EXPECT_TRUE(m.calls().empty());
}

TEST(FlashPanel, ACompressedMovieIsInflatedIntoItsOwnFolderAndTheControlGetsTheOriginal) {
  PanelMachine m;
  const std::string plain = MakeMovie(6, 0x0080FF);
  const std::string packed = CompressMovie(plain);
  // A folder left from another run forces the next name, FlashPanel1.
  m.fake.files.AddFolder("C:\\TEMP\\FlashPanel");  // another run's: the next name is used
  m.fake.files.AddFile(kMovie, packed);
  {
    auto panel = m.MakePanel();
    EXPECT_EQ(panel->LoadSWF(kMovie), 0);
    EXPECT_EQ(panel->tempFolder(), "C:\\TEMP\\FlashPanel1\\");
    // The segment file holds the packed bytes after the 8-byte header, and the inflated file holds
    // the whole plain movie.
    EXPECT_EQ(m.fake.files.Contents("C:\\TEMP\\FlashPanel1\\compressedSWFSegment.swf"),
              packed.substr(8));
    EXPECT_EQ(m.fake.files.Contents("C:\\TEMP\\FlashPanel1\\unCompressedSWF.swf"), plain);
    EXPECT_EQ(m.colour(), 0xFF8000u);
    // The control is given the original path, not the inflated copy.
    EXPECT_EQ(m.calls(), StartCalls(kMovie));
  }
  EXPECT_FALSE(m.fake.files.FolderExists("C:\\TEMP\\FlashPanel1"))
      << "the panel's going removes it";
  EXPECT_TRUE(m.fake.files.FolderExists("C:\\TEMP\\FlashPanel")) << "not ours";
}

TEST(FlashPanel, ItsFolderIsRemovedEvenWhenTheFirstRemovalOrDeleteIsRefused) {
  // Another program may hold the folder or a file for a moment; one refusal must not leave the
  // folder in TEMP for every later run to step around.
  for (const fake::OperationKind refused :
       {fake::OperationKind::FolderRemoval, fake::OperationKind::FileDelete}) {
    SCOPED_TRACE(fake::OperationKindName(refused));
    PanelMachine m;
    m.fake.files.AddFile(kMovie, CompressMovie(MakeMovie(6)));
    {
      auto panel = m.MakePanel();
      ASSERT_EQ(panel->LoadSWF(kMovie), 0);
      // Restarting the counts makes the first folder removal or file delete during the panel's
      // destruction the one refused, with code 32.
      m.fake.faults.Restart();
      m.fake.faults.FailNth(refused, 1, 32);
    }
    // The fault fired, yet the folder is gone, so the panel tried again after the refusal.
    EXPECT_TRUE(m.fake.faults.fired());
    EXPECT_FALSE(m.fake.files.FolderExists(kTemp));
  }
}

TEST(FlashPanel, InflationStopsAtTheClaimedLengthAndAtTheLimit) {
  PanelMachine m;
  // The stream holds a megabyte; the header claims 40 bytes.
  const std::string big = MakeMovie(6, 0x010203) + std::string(1 << 20, '\0');
  m.fake.files.AddFile(kMovie, CompressMovie(WithLength(big, 40)));
  auto panel = m.MakePanel();
  EXPECT_EQ(panel->LoadSWF(kMovie), 0);
  // Inflation stops at the claimed 40 bytes, though the stream holds over a megabyte more.
  EXPECT_EQ(m.fake.files.FileSize(std::string(kTemp) + "unCompressedSWF.swf"), 40);
  EXPECT_EQ(m.colour(), 0x030201u);

  // A few kilobytes that claim four gigabytes inflate no further than the limit.
  const std::string bomb =
      MakeMovie(6) + std::string(static_cast<size_t>(TFlashPanel::kInflateLimit) + 4096, '\0');
  const std::string second = "C:\\WINDOWS\\Aquarium dir\\bomb.swf";
  m.fake.files.AddFile(second, CompressMovie(WithLength(bomb, 0xFFFFFFFF)));
  EXPECT_LT(m.fake.files.FileSize(second), 200000);
  // The same panel reuses its folder, overwriting the inflated file of the first movie.
  EXPECT_EQ(panel->LoadSWF(second), 0);
  // The 8-byte header plus at most kInflateLimit inflated bytes.
  EXPECT_EQ(m.fake.files.FileSize(std::string(kTemp) + "unCompressedSWF.swf"),
            8 + TFlashPanel::kInflateLimit);
}

TEST(FlashPanel, ADamagedStreamIsAFailureAndItsFilesStayUntilThePanelGoes) {
  PanelMachine m;
  std::string packed = CompressMovie(MakeMovie(6));
  packed[10] = '\x7F';  // a broken block header
  m.fake.files.AddFile(kMovie, packed);
  {
    auto panel = m.MakePanel();
    try {
      panel->LoadSWF(kMovie);
      ADD_FAILURE() << "a damaged stream loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(res::kMovieDamaged)) << e.what();
    }
    // The failure leaves the packed segment in the folder while the panel lives, and no control is
    // made.
    EXPECT_TRUE(m.fake.files.FileExists(std::string(kTemp) + "compressedSWFSegment.swf"));
    EXPECT_FALSE(panel->hasControl());
  }
  EXPECT_FALSE(m.fake.files.FolderExists(kTemp));
}

TEST(FlashPanel, NoTemporaryFolderIsItsErrorAndNoControl) {
  PanelMachine m;
  // Creating the folder fails with code 5, which LoadSWF returns unchanged.
  m.fake.files.FailFolderCreation("C:\\TEMP\\FlashPanel", 5);
  m.fake.files.AddFile(kMovie, CompressMovie(MakeMovie(6)));
  auto panel = m.MakePanel();
  EXPECT_EQ(panel->LoadSWF(kMovie), 5);
  EXPECT_EQ(panel->tempFolder(), "");
  EXPECT_TRUE(m.calls().empty());
}

TEST(FlashPanel, CreationIsTriedTenThousandTimesAndAFailureAfterItKeepsTheControl) {
  {
    PanelMachine m;
    // Three failed creations and a fourth that succeeds: four attempts and a normal load.
    m.fake.flash.failCreations = 3;
    auto panel = m.MakePanel();
    EXPECT_EQ(panel->LoadSWF(kMovie), 0);
    EXPECT_EQ(m.fake.flash.createAttempts, 4);
  }
  {
    PanelMachine m;
    m.fake.flash.installed = false;
    auto panel = m.MakePanel();
    // Every one of kCreateAttempts tries fails, giving kNoMovieControl.
    EXPECT_EQ(panel->LoadSWF(kMovie), err::kNoMovieControl);
    EXPECT_EQ(m.fake.flash.createAttempts, TFlashPanel::kCreateAttempts);
  }
  {
    PanelMachine m;
    // A failed configuration step skips the remaining one (Menu 0) but keeps the control, which
    // still loads and plays the movie.
    m.fake.flash.failing = "WMode";
    auto panel = m.MakePanel();
    EXPECT_EQ(panel->LoadSWF(kMovie), 0);
    EXPECT_EQ(m.fake.flash.createAttempts, 1);
    EXPECT_EQ(m.calls(), (std::vector<std::string>{
                             "Create", "Place moviePanel1 348x150", "ScaleMode 0",
                             "SetVariable Align AlClient", "WMode Opaque failed", "Verb -3",
                             "Movie " + std::string(kMovie), "Play", "Verb -1"}));
  }
}

TEST(FlashPanel, ReleasingStopsAndDestroysOrKeepsAControlThatWillNotStop) {
  const std::string next = "C:\\WINDOWS\\Aquarium dir\\next.swf";
  {
    PanelMachine m;
    auto panel = m.MakePanel();
    ASSERT_EQ(panel->LoadSWF(kMovie), 0);
    m.calls().clear();
    // A new path stops and destroys the old control before creating one, leaving one live control.
    EXPECT_EQ(panel->LoadSWF(next), 0);
    std::vector<std::string> expected = {"StopPlay", "Destroy"};
    for (const std::string& call : StartCalls(next)) expected.push_back(call);
    EXPECT_EQ(m.calls(), expected);
    EXPECT_EQ(m.fake.flash.live, 1);
  }
  {
    PanelMachine m;
    auto panel = m.MakePanel();
    ASSERT_EQ(panel->LoadSWF(kMovie), 0);
    m.fake.flash.failing = "StopPlay";
    // A control that will not stop is kept, and release reports kMovieControlNotReleased.
    EXPECT_EQ(panel->ReleaseFlashControl(), err::kMovieControlNotReleased);
    EXPECT_TRUE(panel->hasControl());
    m.calls().clear();
    // The old control plays the next movie.
    EXPECT_EQ(panel->LoadSWF(next), 0);
    // With the control kept, the next load repeats no creation or configuration, only the loading
    // steps.
    EXPECT_EQ(m.calls(), (std::vector<std::string>{"StopPlay failed", "Verb -3", "Movie " + next,
                                                   "Play", "Verb -1"}));
  }
  {
    PanelMachine m;
    auto panel = m.MakePanel();
    ASSERT_EQ(panel->LoadSWF(kMovie), 0);
    m.fake.flash.failing = "Destroy";
    // A failed destroy still drops the control, though release reports the error.
    EXPECT_EQ(panel->ReleaseFlashControl(), err::kMovieControlNotReleased);
    EXPECT_FALSE(panel->hasControl());
  }
}

TEST(FlashPanel, UnloadingBlackensThePanelAndTheSamePathLoadsAgain) {
  PanelMachine m;
  m.fake.files.AddFile(kMovie, MakeMovie(6, 0x0000FF));
  auto panel = m.MakePanel();
  ASSERT_EQ(panel->LoadSWF(kMovie), 0);
  // Unloading clears the path, so the same path afterwards loads in full instead of being skipped.
  panel->UnloadSWF();
  EXPECT_EQ(m.colour(), 0u);
  EXPECT_EQ(panel->swfFilename(), "");
  EXPECT_FALSE(panel->hasControl());
  EXPECT_EQ(m.fake.flash.live, 0);
  m.calls().clear();
  EXPECT_EQ(panel->LoadSWF(kMovie), 0);
  EXPECT_EQ(m.calls(), StartCalls(kMovie));
  // The header's 0x0000FF is swapped to 0xFF0000 again on the reload.
  EXPECT_EQ(m.colour(), 0xFF0000u);
}

TEST(FlashPanel, FocusGoesToThePanelThenTheControlOnlyWhenShowing) {
  PanelMachine m;
  auto panel = m.MakePanel();
  panel->FocusMovie();
  EXPECT_TRUE(m.calls().empty()) << "no control yet";
  ASSERT_EQ(panel->LoadSWF(kMovie), 0);
  m.form.Show();
  m.calls().clear();
  panel->FocusMovie();
  EXPECT_EQ(m.calls(), std::vector<std::string>{"Focus"});
  EXPECT_EQ(m.fake.ui.focused(), "moviePanel1");
  // A hidden host makes FocusMovie a no-op.
  m.host.SetVisible(false);
  m.calls().clear();
  panel->FocusMovie();
  EXPECT_TRUE(m.calls().empty());
  m.host.SetVisible(true);
  m.fake.flash.failing = "Focus";
  // A failing Focus call on the control is swallowed rather than thrown.
  EXPECT_NO_THROW(panel->FocusMovie());
}

}  // namespace
}  // namespace ssi
