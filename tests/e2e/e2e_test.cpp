// installer.exe under Wine, driven like a person would: the UI driver starts it, reads every box,
// presses its button and closes the window; the checks look at the boxes and the disk.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "codec.h"
#include "e2e_fixture.h"
#include "movie_fixtures.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The bare stub is copied to a folder of its own and run with no package appended. The first box
// names the working copy as the Windows side spells it (WorkCopy reads %TEMP% through cmd), and
// the second carries code -31.
TEST_F(Installer, WithoutAPackageShowsTheMinus31ReportAndTheSummaryThenCleansUp) {
  const fs::path plain = session_->scratch() / "plain" / "installer.exe";
  WriteFile(plain, ReadFile(Stub()));
  DriverReport report = session_->Drive(plain);
  ASSERT_TRUE(report.exited) << report.raw;
  ExpectErrorBoxes(report, {FileProblem(WorkCopy()), Summary("-31")});
  EXPECT_FALSE(fs::exists(session_->temp() / "ZPX")) << "closing removes the working folder";
}

TEST_F(Installer, SspackBuiltPackageIsCopiedReadAndItsLibraryWritten) {
  const fs::path dir = session_->scratch() / "sspack";
  WriteFile(dir / "flashax.exe", "flash set-up stand-in");
  WriteFile(dir / "installer.swf", ssi::test::MakeMovie(6));
  WriteFile(dir / "saver.scr", "MZ screen saver stand-in");
  const fs::path built = dir / "aquarium.exe";
  fs::remove(built);
  // All parts are passed as UTF-8 paths, and the name is passed as UTF-8 as well, following the
  // fixture's rule for sspack arguments. The output is discarded, so only the exit status is
  // checked.
  std::string command = std::string(SSPACK_PATH) + " build --stub '" + Stub().string() + "' -o '" +
                        built.string() + "' --name 'ソフト表示' --dcl '" +
                        (session_->windowsBin() / "impborl.dll").string() + "' --flash-setup '" +
                        (dir / "flashax.exe").string() + "' --splash '" +
                        (dir / "installer.swf").string() + "' --saver '" +
                        (dir / "saver.scr").string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string installerBytes = ReadFile(built);
  // The data folder is the package name plus " dir". Leaves removes it before the run, so the
  // is_directory check below can only pass if this run made it.
  const fs::path dataFolder = Leaves(session_->windowsFolder() / "ソフト表示 dir");

  // Watch for the working copy while the installer runs; closing removes it again.
  std::future<DriverReport> run =
      std::async(std::launch::async, [&] { return session_->Drive(built, 6); });
  bool sawWorkingCopy = false;
  const fs::path workCopy = session_->temp() / "ZPX" / "temp.dat";
  // Polls every 200 ms until either the run ends or one full match is seen. The size is compared
  // first, so a missing or half-written copy is never read; on error, file_size with an error_code
  // returns -1 and cannot match.
  while (run.wait_for(200ms) != std::future_status::ready && !sawWorkingCopy) {
    std::error_code ec;
    sawWorkingCopy = fs::file_size(workCopy, ec) == installerBytes.size() &&
                     ReadFile(workCopy) == installerBytes;
  }
  DriverReport report = run.get();
  ASSERT_TRUE(report.exited) << report.raw;
  EXPECT_TRUE(sawWorkingCopy) << report.raw;
  // A clean start shows no box but does show a main window. The library comes out byte-identical
  // to the one in windowsBin, and closing removes the working folder.
  EXPECT_TRUE(report.boxes.empty()) << report.raw;
  EXPECT_FALSE(report.mainWindows.empty()) << "start-up went on and showed the window\n"
                                           << report.raw;
  EXPECT_EQ(ReadFile(session_->windowsFolder() / "impborl.dll"),
            ReadFile(session_->windowsBin() / "impborl.dll"));
  EXPECT_TRUE(fs::is_directory(dataFolder));
  EXPECT_FALSE(fs::exists(workCopy.parent_path()));
}

TEST_F(Installer, HandBuiltPackageExplodesAnImplodedEntryThroughTheLibrary) {
  std::string document;
  // Each of the 400 lines adds text to the entry, so the imploded payload has something to
  // compress. Only the bytes matter, because the result is compared byte for byte.
  for (int i = 0; i < 400; ++i) document += "表示 line " + std::to_string(i) + "\r\n";
  const std::string documentName =
      "\x95\x5C\x8E\xA6.txt";  // "表示.txt": its second byte is a backslash
  const std::string packed = sspack::Implode(document, sspack::LiteralMode::Binary, 4096);
  const std::string library = ReadFile(session_->windowsBin() / "impborl.dll");
  const fs::path built = session_->scratch() / "hand" / "hand.exe";
  // Slots 4 and 6 to 10 stay empty. HandBuiltInstaller still gives each of them a start and an end
  // offset at the current end of the payloads.
  WriteFile(built, HandBuiltInstaller(ReadFile(Stub()), "Hand", 1,
                                      {{1, "impborl.dat", 3, library},
                                       {2, "flashax.exe", 3, "stand-in"},
                                       {3, "installer.swf", 5, ssi::test::MakeMovie(6)},
                                       {5, documentName, 5, packed, true,
                                        static_cast<int32_t>(document.size())}}));
  Leaves(session_->windowsFolder() / "Hand dir");
  DriverReport report = session_->Drive(built);
  ASSERT_TRUE(report.exited) << report.raw;
  EXPECT_TRUE(report.boxes.empty()) << report.raw;
  EXPECT_EQ(ReadFile(session_->windowsFolder() / "impborl.dll"), library);
  // The file must arrive whole under its UTF-8 name. This means the CP932 name's 0x5C byte was not
  // taken as a folder separator, and the exploded bytes equal the original document.
  EXPECT_EQ(ReadFile(session_->windowsFolder() / "Hand dir" / "表示.txt"), document);
}

// The entry name climbs two folders out of "Hostile dir". The run must stop with a box naming the
// entry as written, then the -39 summary.
TEST_F(Installer, HostileEntryNameIsRefusedAndNothingLandsOutsideItsFolder) {
  const std::string library = ReadFile(session_->windowsBin() / "impborl.dll");
  const fs::path built = session_->scratch() / "hostile" / "hostile.exe";
  const std::string evil = "..\\..\\evil.txt";
  WriteFile(built, HandBuiltInstaller(ReadFile(Stub()), "Hostile", 1,
                                      {{1, "impborl.dat", 3, library}, {5, evil, 5, "owned"}}));
  // "Hostile dir" sits in the Windows folder, so two steps up lands beside the Windows folder.
  // Leaves makes sure no earlier file is there when the check runs.
  const fs::path outside = Leaves(session_->windowsFolder().parent_path() / "evil.txt");
  Leaves(session_->windowsFolder() / "Hostile dir");
  DriverReport report = session_->Drive(built);
  ASSERT_TRUE(report.exited) << report.raw;
  ExpectErrorBoxes(report, {FileProblem(evil), Summary("-39")});
  EXPECT_FALSE(fs::exists(outside));
  // One step up is the Windows folder itself, so that place is checked too.
  EXPECT_FALSE(fs::exists(session_->windowsFolder() / "evil.txt"));
}

// The files directly in a folder, with their sizes.
std::map<std::string, uintmax_t> FolderListing(const fs::path& folder) {
  std::map<std::string, uintmax_t> listing;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::error_code ec;
    // Entries other than regular files, and entries whose size cannot be read, are recorded with
    // size 0. The error_code forms keep a vanishing entry from throwing, so folders are compared
    // by name only. The iterator does not descend into subfolders.
    listing[entry.path().filename().string()] = entry.is_regular_file(ec) ? entry.file_size(ec) : 0;
  }
  return listing;
}

TEST_F(Installer, ADamagedPackageIsRefusedWithMinus41AndWritesNothingIntoTheWindowsFolder) {
  const fs::path dir = session_->scratch() / "damaged";
  WriteFile(dir / "flashax.exe", "flash set-up stand-in");
  WriteFile(dir / "installer.swf", ssi::test::MakeMovie(6));
  WriteFile(dir / "saver.scr", "MZ screen saver stand-in");
  const fs::path built = dir / "damaged.exe";
  fs::remove(built);
  std::string command = std::string(SSPACK_PATH) + " build --stub '" + Stub().string() + "' -o '" +
                        built.string() + "' --name Damaged --dcl '" +
                        (session_->windowsBin() / "impborl.dll").string() + "' --flash-setup '" +
                        (dir / "flashax.exe").string() + "' --splash '" +
                        (dir / "installer.swf").string() + "' --saver '" +
                        (dir / "saver.scr").string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // One byte of the screen saver module changed, as a broken download might.
  std::string bytes = ReadFile(built);
  // XOR with 1 flips a single bit and keeps the file's length. The byte is 19 bytes before the
  // end, which the comment above places in the screen saver module.
  bytes[bytes.size() - 16 - 3] ^= 0x01;
  WriteFile(built, bytes);
  Leaves(session_->windowsFolder() / "Damaged dir");
  // The listing is taken after Leaves has removed the data folder. If the refused run created it,
  // the listings would then differ.
  const auto before = FolderListing(session_->windowsFolder());

  DriverReport report = session_->Drive(built);
  ASSERT_TRUE(report.exited) << report.raw;
  ASSERT_EQ(report.boxes.size(), 2u) << report.raw;
  const std::string& refusal = report.boxes[0].text;
  const std::string opening = Cp932(
      "インストールエラー: インストーラのファイルが壊れています（ダウンロードが途中で切れたか、"
      "内容が書き換えられています）。インストーラを入手し直してください。\r\n\r\n");
  // Only the opening and the end of the refusal are compared. The installer's Windows path in
  // between depends on where the session maps the scratch folder.
  EXPECT_EQ(refusal.substr(0, opening.size()), opening) << report.raw;
  EXPECT_TRUE(refusal.ends_with("\\damaged.exe")) << "names the installer file\n" << report.raw;
  EXPECT_EQ(report.boxes[1].text, Summary("-41")) << report.raw;
  EXPECT_EQ(FolderListing(session_->windowsFolder()), before);
  // Neither the library nor a working folder may be left behind. The refusal comes before anything
  // is written.
  EXPECT_FALSE(fs::exists(session_->windowsFolder() / "impborl.dll"));
  EXPECT_FALSE(fs::exists(session_->temp() / "ZPX")) << "closing removes the working folder";
}

}  // namespace
}  // namespace e2e
