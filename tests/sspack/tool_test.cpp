// sspack as a whole tool: help and exit codes, progress on a terminal, the manifest and its
// mistakes, init, extract and its rebuild, verify and the damage it finds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "cli.h"
#include "scratch_folder.h"
#include "layout/integrity_record.h"
#include "package_builder.h"
#include "ssi_version.h"

namespace sspack {
namespace {

namespace fs = std::filesystem;
namespace pkg = ssi::pkg;

// A stub with the PackageOffset locator, as installer.exe holds it.
std::string StubBytes() {
  // Installer bytes: "MZ", 300 zero bytes, the locator, a zero offset as an unbuilt stub holds,
  // and 80 bytes of 0x90.
  uint32_t zero = 0;
  return "MZ" + std::string(300, '\0') + std::string(pkg::kOffsetLocator) +
         std::string(reinterpret_cast<const char*>(&zero), 4) + std::string(80, '\x90');
}

// Text that implodes well but not to nothing.
std::string Compressible(size_t size, const std::string& seed) {
  // Appends the seed and a number that varies with i until the text reaches size, then cuts it to
  // exactly size bytes.
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += seed + std::to_string(i * 7919 % 1000) + " ";
  return text.substr(0, size);
}

class Tool : public ScratchFolderTest {
 public:
  Tool() : ScratchFolderTest("sspack-tool") {}
  // File sizes are chosen for compression: saver.scr, licence.txt, one.dll and reef.swf compress
  // well, while two.dll, saver.dat and deep.swf are short. record.dat has the 1240 bytes a
  // settings record must have.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    Write("installer.exe", StubBytes());
    Write("impborl.dll", "MZ library bytes");
    Write("flashax.exe", "MZ set-up bytes");
    Write("installer.swf", "FWS splash movie");
    Write("saver.scr", Compressible(5000, "module"));
    Write("saver.dat", "data");
    Write("licence.txt", Compressible(900, "terms "));
    Write("readme.txt", "read me");
    Write("one.dll", Compressible(700, "library one "));
    Write("two.dll", "tiny");
    Write("reef.swf", Compressible(3000, "FWS reef "));
    Write("deep.swf", "FWS deep");
    Write("record.dat", std::string(1240, 'R'));
  }
  // This list has no --settings. Index 4 is the output and index 6 the name, which tests
  // overwrite.
  std::vector<std::string> BuildArgs(const std::string& output = "out.exe") {
    return {"build",
            "--stub",
            Path("installer.exe"),
            "-o",
            Path(output),
            "--name",
            "Aquarium",
            "--dcl",
            Path("impborl.dll"),
            "--flash-setup",
            Path("flashax.exe"),
            "--splash",
            Path("installer.swf"),
            "--saver",
            Path("saver.scr"),
            "--data",
            Path("saver.dat")};
  }
  // Rewrites the table of an installer file through change.
  void ChangeTable(const std::string& name,
                   const std::function<void(pkg::TPackageTable&)>& change) {
    // Reads the package, lets change edit the table, serializes it and writes it over the old
    // table at the package offset. The file keeps its length and no payload changes. The integrity
    // record is not recomputed, so on a file that has one, a changed table also breaks the CRC-32.
    ListedPackage listed = ReadPackage(Path(name));
    change(listed.table);
    auto bytes = pkg::SerializeTable(listed.table);
    std::string image = listed.image;
    image.replace(static_cast<size_t>(listed.offset), bytes.size(),
                  reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Write(name, image);
  }
};

TEST_F(Tool, HelpVersionAndUsageExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
    bool toOut;
    const char* shows;
  };
  // Help and --version print to stdout with exit 0. Usage mistakes print to stderr with exit 2. An
  // unreadable input prints to stderr with exit 1.
  for (const Case& c : std::vector<Case>{
           {{"--help"}, 0, true, "exit status: 0 success, 1 bad input"},
           {{"help"}, 0, true, "commands:"},
           {{"--version"}, 0, true, "sspack " SSI_VERSION_STRING},
           {{"help", "build"}, 0, true, "sspack build -m package.toml"},
           {{"build", "--help"}, 0, true, "--no-integrity"},
           {{"extract", "-h"}, 0, true, "usage: sspack extract INSTALLER.exe DIR"},
           {{}, 2, false, "commands:"},
           {{"help", "frobnicate"}, 2, false, "no command"},
           {{"frobnicate"}, 2, false, "sspack --help"},
           {{"verify"}, 2, false, "usage: sspack verify"},
           {{"extract", "a.exe"}, 2, false, "see: sspack help extract"},
           {{"init", "a", "b"}, 2, false, "usage: sspack init"},
           {{"build", "-m"}, 2, false, "needs a value"},
           {{"verify", "missing.exe"}, 1, false, "cannot read"},
       }) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(Run(c.args), c.code) << joined;
    // Looks for the expected text in whichever stream the case names.
    EXPECT_NE((c.toOut ? out_ : err_).str().find(c.shows), std::string::npos)
        << joined << ": " << out_.str() << err_.str();
  }
  // Every command's help ends with an example.
  for (const char* command : {"build", "init", "list", "verify", "extract", "settings",
                              "settings-list", "implode", "explode"}) {
    ASSERT_EQ(Run({"help", command}), 0) << command;
    // Each help text must contain "example:" followed on the next line by an indented call of that
    // same command.
    EXPECT_NE(out_.str().find("example:\n  sspack " + std::string(command)), std::string::npos)
        << command;
  }
}

TEST_F(Tool, ProgressOnlyOnATerminalAndOnlyForLargeInputs) {
  // 3 << 19 is 1572864 bytes, large enough to get a progress bar; the 5000-byte module at the end
  // is not.
  Write("saver.scr", Compressible(3 << 19, "large module "));
  auto args = BuildArgs();
  args.push_back("--implode");
  // On a terminal, the bar is redrawn in place on stderr using carriage returns.
  ASSERT_EQ(Run(args, true), 0) << err_.str();
  EXPECT_NE(err_.str().find("\rimploding ["), std::string::npos);
  EXPECT_NE(err_.str().find("100%"), std::string::npos);
  // Without a terminal, nothing at all goes to stderr.
  ASSERT_EQ(Run(args, false), 0);
  EXPECT_EQ(err_.str(), "");
  for (bool terminal : {true, false}) {
    // The single-file implode command follows the same rule.
    ASSERT_EQ(Run({"implode", Path("saver.scr"), Path("packed.bin")}, terminal), 0);
    EXPECT_EQ(err_.str().find("100%") != std::string::npos, terminal) << err_.str();
  }
  Write("saver.scr", Compressible(5000, "small module "));
  // A small input shows no progress, even on a terminal.
  ASSERT_EQ(Run(args, true), 0);
  EXPECT_EQ(err_.str(), "");
}

// A manifest naming every file of BuildArgs, relative to its folder "pkg".
const char kManifest[] =
    "stub = \"../installer.exe\"\n"
    "output = \"../from-manifest.exe\"\n"
    "name = \"Aquarium\"\n"
    "dcl_library = \"../impborl.dll\"\n"
    "flash_setup = \"../flashax.exe\"\n"
    "splash = \"../installer.swf\"\n"
    "module = \"../saver.scr\"\n"
    "data = \"../saver.dat\"\n";

TEST_F(Tool, AManifestBuildsWhatTheSameOptionsBuildAndOptionsOverrideIt) {
  // Paths in the manifest are relative to its folder pkg, hence the "../" prefixes.
  Write("pkg/package.toml", std::string(kManifest) +
                                "licence = \"../licence.txt\"\n"
                                "libraries = [\"../one.dll\", \"../two.dll\"]\n"
                                "splash_kind = \"jpeg\"\n"
                                "offer_display_properties = true\n"
                                "compression = \"ascii\"\n"
                                "best = true\n"
                                "integrity = false\n");
  ASSERT_EQ(Run({"build", "-m", Path("pkg/package.toml")}), 0) << err_.str();
  auto args = BuildArgs("from-options.exe");
  // The option for each manifest key: libraries become two --lib, compression "ascii" becomes
  // --implode-ascii, and integrity = false becomes --no-integrity.
  args.insert(args.end(), {"--licence", Path("licence.txt"), "--lib", Path("one.dll"), "--lib",
                           Path("two.dll"), "--splash-kind", "jpeg", "--offer-display-properties",
                           "--implode-ascii", "--best", "--no-integrity"});
  ASSERT_EQ(Run(args), 0) << err_.str();
  // Both ways of giving the same inputs must produce identical bytes.
  EXPECT_EQ(ReadWholeFile(Path("from-manifest.exe")), ReadWholeFile(Path("from-options.exe")));

  // Command-line options win over the manifest: the name, the output, and --lib, which replaces
  // the manifest's whole list of two libraries.
  ASSERT_EQ(Run({"build", "-m", Path("pkg/package.toml"), "--name", "Reef", "-o", Path("x.exe"),
                 "--lib", Path("two.dll")}),
            0)
      << err_.str();
  const pkg::TPackageTable table = ReadPackage(Path("x.exe")).table;
  EXPECT_EQ(table.Header.NameText(), "Reef");
  // two.dll moves into library slot A, and slot B stays empty.
  EXPECT_EQ(table.Entries[pkg::kSlotLibraryA].Name, "two.dll");
  EXPECT_TRUE(table.Entries[pkg::kSlotLibraryB].Name.empty());
}

TEST_F(Tool, ASettingsTableBuildsTheSettingsFileThatSettingsBuilds) {
  // first_item_source 3 with a copy item first matches --splash-copy leading the settings command
  // below, and the item named 珊瑚.swf matches --as.
  Write("pkg/package.toml", std::string(kManifest) +
                                "[settings]\n"
                                "name = \"aquarium.ssd\"\n"
                                "record = \"../record.dat\"\n"
                                "first_item_source = 3\n"
                                "compression = \"implode\"\n"
                                "[[settings.item]]\n"
                                "copy = \"installer.swf\"\n"
                                "[[settings.item]]\n"
                                "movie = \"../reef.swf\"\n"
                                "name = \"珊瑚.swf\"\n"
                                "[[settings.item]]\n"
                                "movie = \"../deep.swf\"\n");
  ASSERT_EQ(Run({"build", "-m", Path("pkg/package.toml")}), 0) << err_.str();
  // Builds the same settings file with the settings command, then passes it to build with
  // --settings.
  ASSERT_EQ(Run({"settings", "-o", Path("aquarium.ssd"), "--record", Path("record.dat"),
                 "--implode", "--splash-copy", "installer.swf", Path("reef.swf"), "--as",
                 "珊瑚.swf", Path("deep.swf")}),
            0);
  auto args = BuildArgs("from-options.exe");
  args.insert(args.end(), {"--settings", Path("aquarium.ssd")});
  ASSERT_EQ(Run(args), 0) << err_.str();
  EXPECT_EQ(ReadWholeFile(Path("from-manifest.exe")), ReadWholeFile(Path("from-options.exe")));
}

TEST_F(Tool, EveryManifestMistakeIsReportedWithItsLine) {
  struct Case {
    std::string line;  // becomes line 9, after the eight of kManifest
    const char* says;
  };
  for (const Case& c : std::vector<Case>{
           {"modul = \"../saver.scr\"", "unknown key \"modul\"; the keys are"},
           {"best = \"yes\"", "best must be true or false"},
           {"licence = 5", "licence must be a text in quotes"},
           {"licence = \"nope.txt\"", "licence: no file \"nope.txt\""},
           {"compression = \"zip\"", "compression is \"none\", \"implode\" or \"ascii\""},
           {"splash_kind = \"gif\"", "splash_kind is \"none\""},
           {"splash_kind = 300", "splash_kind as a number is 0 to 255"},
           {"dictionary = 3000", "dictionary is 1024, 2048 or 4096"},
           {"libraries = [\"../one.dll\", \"../two.dll\", \"../one.dll\"]",
            "libraries is a list of at most two files"},
           {"colour = \"unterminated", "Error while parsing string"},
           {"[settings]", "[settings] needs name"},
           {"settings = { name = \"a.ssd\", colour = 1 }", "unknown key \"colour\" in [settings]"},
           {"settings = { name = \"a.ssd\", item = [{ movie = \"../reef.swf\", copy = \"x\" }] }",
            "a [[settings.item]] has either movie"},
       }) {
    // Starts from a fresh folder and a manifest made of kManifest's eight lines plus this one.
    SetUp();
    Write("pkg/package.toml", kManifest + c.line + "\n");
    EXPECT_EQ(Run({"build", "-m", Path("pkg/package.toml")}), 1) << c.line;
    const std::string where = Path("pkg/package.toml") + ":9: ";
    EXPECT_NE(err_.str().find(where + c.says), std::string::npos) << c.line << "\n" << err_.str();
    EXPECT_FALSE(fs::exists(Path("from-manifest.exe"))) << c.line;
  }
  // All mistakes at once, in the order of their lines.
  Write("pkg/package.toml", std::string(kManifest) + "best = 1\ncolour = \"red\"\n");
  EXPECT_EQ(Run({"build", "-m", Path("pkg/package.toml")}), 1);
  const size_t first = err_.str().find(":9: best");
  EXPECT_NE(first, std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find(":10: unknown key \"colour\"", first), std::string::npos) << err_.str();
  // A manifest that cannot be read is also exit 1.
  EXPECT_EQ(Run({"build", "-m", Path("none.toml")}), 1);
  EXPECT_NE(err_.str().find("cannot read the manifest"), std::string::npos);
}

TEST_F(Tool, InitWritesAManifestThatBuildsOnceItsFilesExist) {
  ASSERT_EQ(Run({"init", Path("new")}), 0) << err_.str();
  const std::string manifest = ReadWholeFile(Path("new/package.toml"));
  // A second init refuses and leaves the first manifest byte for byte as it was.
  EXPECT_EQ(Run({"init", Path("new")}), 1);
  EXPECT_NE(err_.str().find("already exists"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(Path("new/package.toml")), manifest);

  // The example names these files of the author's; the product's come from the command line.
  Write("new/my.scr", Compressible(2000, "module"));
  Write("new/my.dat", "data");
  Write("new/installer.swf", "FWS splash");
  Write("new/first.swf", "FWS first");
  Write("new/first.dll", "MZ first");
  Write("new/second.dll", "MZ second");
  // The product's own files come from options and the author's files from the manifest; verify
  // then reads new/setup.exe.
  ASSERT_EQ(Run({"build", "-m", Path("new/package.toml"), "--stub", Path("installer.exe"), "--dcl",
                 Path("impborl.dll"), "--flash-setup", Path("flashax.exe")}),
            0)
      << err_.str();
  ASSERT_EQ(Run({"verify", Path("new/setup.exe")}), 0) << err_.str();
  EXPECT_NE(out_.str().find("OK, 8 entries, 1 settings items, integrity record matches"),
            std::string::npos)
      << out_.str();
}

TEST_F(Tool, ExtractedPackagesRebuildByteForByte) {
  // plain.ssd has a record, two stored movies and a copy.
  ASSERT_EQ(Run({"settings", "-o", Path("plain.ssd"), "--record", Path("record.dat"),
                 Path("reef.swf"), Path("deep.swf"), "--copy", "again.swf"}),
            0);
  // packed.ssd is imploded, with a splash copy first and a renamed movie.
  ASSERT_EQ(Run({"settings", "-o", Path("packed.ssd"), "--implode", "--splash-copy",
                 "installer.swf", Path("reef.swf"), "--as", "珊瑚.swf", Path("deep.swf")}),
            0);
  struct Case {
    const char* what;
    std::vector<std::string> extra;
  };
  for (const Case& c : std::vector<Case>{
           {"stored", {}},
           {"imploded", {"--implode"}},
           {"ascii", {"--implode-ascii"}},
           {"best", {"--implode", "--best"}},
           {"settings file", {"--settings", Path("plain.ssd")}},
           {"imploded settings items", {"--settings", Path("packed.ssd"), "--implode"}},
           {"libraries", {"--lib", Path("one.dll"), "--lib", Path("two.dll"), "--implode"}},
           {"licence and document",
            {"--licence", Path("licence.txt"), "--document", Path("readme.txt"), "--splash-kind",
             "silent", "--offer-display-properties"}},
           {"same name twice",
            {"--document", Path("licence.txt"), "--licence", Path("licence.txt")}},
           {"no integrity record", {"--no-integrity"}},
       }) {
    // Each case builds out.exe with extra options, extracts it to x, rebuilds it from
    // x/package.toml and expects the same bytes.
    auto args = BuildArgs();
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ASSERT_EQ(Run(args), 0) << c.what << ": " << err_.str();
    // extract refuses to overwrite existing files, so the previous case's x is removed first.
    fs::remove_all(Path("x"));
    ASSERT_EQ(Run({"extract", Path("out.exe"), Path("x")}), 0) << c.what << ": " << err_.str();
    // extract must state that its manifest rebuilds this exact installer.
    EXPECT_NE(out_.str().find("rebuilds this installer byte for byte"), std::string::npos)
        << c.what << ": " << out_.str();
    EXPECT_EQ(ReadWholeFile(Path("x/saver.scr")), ReadWholeFile(Path("saver.scr"))) << c.what;
    // The extracted manifest writes its output to x/out.exe.
    ASSERT_EQ(Run({"build", "-m", Path("x/package.toml")}), 0) << c.what << ": " << err_.str();
    EXPECT_EQ(ReadWholeFile(Path("x/out.exe")), ReadWholeFile(Path("out.exe"))) << c.what;
  }
  // The settings file's movies come out exploded under their names.
  EXPECT_EQ(ReadWholeFile(Path("x/saver.scr")), ReadWholeFile(Path("saver.scr")));
  // A separate build with packed.ssd and --implode, extracted into a fresh x.
  auto args = BuildArgs();
  args.insert(args.end(), {"--settings", Path("packed.ssd"), "--implode"});
  ASSERT_EQ(Run(args), 0);
  fs::remove_all(Path("x"));
  ASSERT_EQ(Run({"extract", Path("out.exe"), Path("x")}), 0) << err_.str();
  // Movies come out under their settings names, exploded to the original bytes: reef.swf as
  // 珊瑚.swf, deep.swf under its own name.
  EXPECT_EQ(ReadWholeFile(Path("x/items/珊瑚.swf")), ReadWholeFile(Path("reef.swf")));
  EXPECT_EQ(ReadWholeFile(Path("x/items/deep.swf")), ReadWholeFile(Path("deep.swf")));
}

TEST_F(Tool, APackageLaidOutByAnotherBuilderExtractsToAnEquivalentOne) {
  ASSERT_EQ(Run({"settings", "-o", Path("s.ssd"), Path("reef.swf")}), 0);
  auto args = BuildArgs();
  args.insert(args.end(), {"--no-integrity", "--settings", Path("s.ssd"), "--lib", Path("one.dll"),
                           "--lib", Path("two.dll")});
  ASSERT_EQ(Run(args), 0);
  // Another builder may fill PackedSize of stored entries; the installer never reads it.
  ChangeTable("out.exe", [](pkg::TPackageTable& t) { t.Entries[pkg::kSlotData].PackedSize = 77; });
  ASSERT_EQ(Run({"extract", Path("out.exe"), Path("x")}), 0) << err_.str();
  // extract then reports an equivalent build instead of a byte-for-byte one.
  EXPECT_NE(out_.str().find("builds an equivalent installer"), std::string::npos) << out_.str();
  ASSERT_EQ(Run({"build", "-m", Path("x/package.toml")}), 0) << err_.str();
  // The rebuilt installer must still pass verify.
  ASSERT_EQ(Run({"verify", Path("x/out.exe")}), 0) << err_.str();
}

TEST_F(Tool, ExtractRefusesUnsafeNamesAndExistingFilesAndWritesNothing) {
  // The names contain a folder, a drive, a device name, a trailing dot, or are the parent folder
  // itself.
  for (const char* name : {"..\\evil.dll", "a/b.dat", "C:evil.dat", "CON", "trailing.", ".."}) {
    // A fresh folder for each name, so leftovers from earlier rounds cannot hide a failure.
    SetUp();
    auto args = BuildArgs();
    // ChangeTable leaves any integrity record as it was, so this build is made without one.
    args.push_back("--no-integrity");
    ASSERT_EQ(Run(args), 0);
    ChangeTable("out.exe", [&](pkg::TPackageTable& t) { t.Entries[pkg::kSlotData].Name = name; });
    EXPECT_EQ(Run({"extract", Path("out.exe"), Path("x")}), 1) << name;
    EXPECT_NE(err_.str().find("not a plain file name"), std::string::npos) << name << err_.str();
    // No x folder is created at all, because names are checked before anything is written.
    EXPECT_FALSE(fs::exists(Path("x"))) << name;
    EXPECT_FALSE(fs::exists(Path("evil.dll"))) << name;
  }
  SetUp();
  ASSERT_EQ(Run(BuildArgs()), 0);
  // A file is already present in the target folder.
  Write("x/saver.scr", "mine");
  EXPECT_EQ(Run({"extract", Path("out.exe"), Path("x")}), 1);
  EXPECT_NE(err_.str().find("already exists"), std::string::npos);
  // extract stops before writing anything: the existing file is unchanged, and neither the
  // manifest nor the stub appears.
  EXPECT_EQ(ReadWholeFile(Path("x/saver.scr")), "mine");
  EXPECT_FALSE(fs::exists(Path("x/package.toml")));
  EXPECT_FALSE(fs::exists(Path("x/installer.exe")));

  // A link where the settings file's movies would go leads nowhere.
  ASSERT_EQ(Run({"settings", "-o", Path("s.ssd"), Path("reef.swf")}), 0);
  auto args = BuildArgs();
  args.insert(args.end(), {"--settings", Path("s.ssd")});
  ASSERT_EQ(Run(args), 0);
  fs::create_directories(Path("elsewhere"));
  fs::create_directories(Path("y"));
  // y/items is a link to elsewhere, the folder where the settings movies would be extracted.
  fs::create_directory_symlink(Path("elsewhere"), Path("y/items"));
  EXPECT_EQ(Run({"extract", Path("out.exe"), Path("y")}), 1);
  EXPECT_NE(err_.str().find("is a link"), std::string::npos) << err_.str();
  // Nothing reached the link's target, and the manifest was not written either.
  EXPECT_TRUE(fs::is_empty(Path("elsewhere")));
  EXPECT_FALSE(fs::exists(Path("y/package.toml")));
}

TEST_F(Tool, VerifyFindsEachKindOfDamage) {
  ASSERT_EQ(Run({"settings", "-o", Path("s.ssd"), "--implode", Path("reef.swf")}), 0);
  // sealed.exe carries the integrity record. open.exe below is the same build without one, so
  // table damage there is not also a CRC mismatch.
  auto args = BuildArgs("sealed.exe");
  args.insert(args.end(), {"--implode", "--settings", Path("s.ssd"), "--lib", Path("one.dll"),
                           "--lib", Path("two.dll")});
  ASSERT_EQ(Run(args), 0);
  // Index 4 is the output path.
  args[4] = Path("open.exe");
  args.push_back("--no-integrity");
  ASSERT_EQ(Run(args), 0);
  const std::string sealed = ReadWholeFile(Path("sealed.exe"));
  const std::string open = ReadWholeFile(Path("open.exe"));
  const pkg::TPackageTable table = ReadPackage(Path("open.exe")).table;
  // The file position `plus` bytes into a slot's payload, taken from open.exe's table and used on
  // both files.
  const auto at = [&](int slot, int plus) {
    return static_cast<size_t>(table.Entries[slot].StartOffset + plus);
  };
  // Takes the file by value and XORs one byte with 0x55, so that byte always changes and the
  // original string is untouched.
  const auto flip = [](std::string file, size_t position) {
    file[position] = static_cast<char>(file[position] ^ 0x55);
    return file;
  };
  struct Case {
    const char* what;
    std::string file;
    std::function<void(pkg::TPackageTable&)> change;
    const char* says;
  };
  // Another package of the same length: only its name differs.
  args = BuildArgs("other.exe");
  // Only the --name differs; the ASSERT below checks the files have the same length, so only the
  // record's CRC tells them apart.
  args[6] = "Reef";
  args.insert(args.end(), {"--implode", "--settings", Path("s.ssd"), "--lib", Path("one.dll"),
                           "--lib", Path("two.dll")});
  ASSERT_EQ(Run(args), 0);
  const std::string other = ReadWholeFile(Path("other.exe"));
  ASSERT_EQ(other.size(), sealed.size());
  // Each case writes bad.exe, applies its table change if it has one, and expects exit 1, the
  // message on stderr and nothing on stdout. For example, slot 6 holds the 5000-byte saver.scr, so
  // adding 1 to its UnpackedSize must report that 5001 are recorded.
  for (const Case& c : std::vector<Case>{
           {"a payload byte", flip(sealed, at(7, 1)), nullptr, "CRC-32"},
           {"cut in the record", sealed.substr(0, sealed.size() - 3), nullptr, "cut short"},
           {"cut in the payloads", open.substr(0, open.size() - 3), nullptr,
            "does not lie inside the file"},
           {"another package's record",
            sealed.substr(0, sealed.size() - 16) + other.substr(other.size() - 16), nullptr,
            "CRC-32"},
           {"a record of another length",
            sealed.substr(0, sealed.size() - 16) +
                [&] {
                  // A well-formed record whose length, 12345, does not match this package.
                  auto r = pkg::SerializeIntegrityRecord({12345, 0});
                  return std::string(r.begin(), r.end());
                }(),
            nullptr, "a record from another package"},
           {"an imploded stream",
            [&] {
              std::string file = open;
              file[at(6, 0)] = 7;  // no such literal mode
              return file;
            }(),
            nullptr, "damaged (explode status"},
           {"offsets out of order", open,
            [](pkg::TPackageTable& t) { t.Entries[7].StartOffset = t.Entries[6].StartOffset; },
            "before the end of the table or of the payload before it"},
           {"an empty slot the installer needs", open,
            [](pkg::TPackageTable& t) { t.Entries[10].Name.clear(); },
            "slot 10 (library) is empty: the installer stops with -531"},
           {"an unknown kind", open, [](pkg::TPackageTable& t) { t.Entries[7].Kind = 9; },
            "has no destination"},
           {"an imploded library", open, [](pkg::TPackageTable& t) { t.Entries[1].Imploded = 1; },
            "must be stored"},
           {"an unsafe name", open, [](pkg::TPackageTable& t) { t.Entries[7].Name = "..\\x.dat"; },
            "not a plain file name"},
           {"a stored size", open, [](pkg::TPackageTable& t) { t.Entries[7].UnpackedSize = 9; },
            "its size is recorded as 9"},
           {"an imploded size", open, [](pkg::TPackageTable& t) { t.Entries[6].UnpackedSize += 1; },
            "but 5001 are recorded"},
           {"the settings file", open,
            [](pkg::TPackageTable& t) {
              // Marks the imploded settings file as stored, with a size equal to its payload, so
              // the size check agrees and verify must still report slot 8.
              t.Entries[8].Imploded = 0;
              t.Entries[8].UnpackedSize = t.Entries[8].PayloadSize();
            },
            "slot 8"},
       }) {
    Write("bad.exe", c.file);
    if (c.change) ChangeTable("bad.exe", c.change);
    EXPECT_EQ(Run({"verify", Path("bad.exe")}), 1) << c.what;
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << c.what << ": " << err_.str();
    EXPECT_EQ(out_.str(), "") << c.what;
  }
  ASSERT_EQ(Run({"verify", Path("sealed.exe")}), 0) << err_.str();
  // The exact summary line for the intact sealed file.
  EXPECT_EQ(out_.str(),
            Path("sealed.exe") + ": OK, 8 entries, 1 settings items, integrity record matches\n");
  ASSERT_EQ(Run({"verify", Path("open.exe")}), 0) << err_.str();
  // A file without a record still passes, and the output says it has none.
  EXPECT_NE(out_.str().find("no integrity record"), std::string::npos);
}

}  // namespace
}  // namespace sspack
