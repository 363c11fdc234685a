/*
 * Implements the sspack command line: RunSspack takes the arguments with the command word first,
 * answers the help and version requests itself, and hands every other command to a handler that
 * parses its options into option structs and calls the package, settings and codec functions. The
 * kCommands table drives the general help, each command's help and the usage lines shown after a
 * wrong call. Handlers report failure by throwing. RunSspack turns a UsageError into exit status 2
 * with usage lines and any other std::exception into status 1. Imploding draws a progress bar on
 * the error stream only when that stream is a terminal.
 */
#include "cli.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iomanip>
#include <map>

#include "codec.h"
#include "extract.h"
#include "manifest.h"
#include "package_builder.h"
#include "package_check.h"
#include "settings_builder.h"
#include "ssi_version.h"
#include "text_encoding.h"

namespace sspack {

namespace pkg = ssi::pkg;
namespace fs = std::filesystem;

namespace {

// What each command takes, with an example; `sspack help COMMAND` and `COMMAND --help` print it.
struct CommandHelp {
  // The word matched against the command argument by FindCommand, so it must equal the spelling
  // RunSspack dispatches on.
  const char* name;
  // One line shown after the padded name in the general help.
  const char* summary;
  // Full help. The part up to the first blank line is also printed as the usage lines after a
  // usage error, so each text must begin with its usage lines followed by "\n\n".
  const char* text;
};

// The order of this table is the order of the command list in the general help.
const CommandHelp kCommands[] = {
    {"build", "build an installer from a manifest or from options",
     "usage: sspack build -m package.toml [OPTION]...\n"
     "       sspack build --stub installer.exe -o OUT.exe [OPTION]...\n"
     "\n"
     "Appends a package to a copy of the installer stub. With -m the manifest names the files\n"
     "(see `sspack init`); options given after it override the manifest.\n"
     "\n"
     "  -m, --manifest FILE     read the package from a manifest (package.toml)\n"
     "  --stub FILE             the installer stub (installer.exe)\n"
     "  -o, --output FILE       the installer to write\n"
     "  --name TEXT             the package name (at most 64 bytes in code page 932)\n"
     "  --dcl F                 slot 1, the decompression library (stored as impborl.dat)\n"
     "  --flash-setup F         slot 2, the Flash set-up program (stored as flashax.exe)\n"
     "  --splash F              slot 3, the splash movie or picture\n"
     "  --licence F             slot 4, a licence text the user sees before Install\n"
     "  --document F            slot 5, a document opened after the installation\n"
     "  --saver F               slot 6, the screen saver module (.scr)\n"
     "  --data F                slot 7, the screen saver's data file\n"
     "  --settings F            slot 8, the settings file (.ssd, see `sspack help settings`)\n"
     "  --lib F                 slots 9 and 10, libraries of the screen saver (twice at most)\n"
     "  --slot N=F              any slot by number; --slot-name N=NAME stores it under NAME\n"
     "  --splash-kind K         none, bmp, swf, jpeg, silent or a number (default: from the\n"
     "                          splash's extension)\n"
     "  --show-licence 0|1      default: 1 when a licence is given\n"
     "  --after-install-document 0|1   default: 1 when a document is given\n"
     "  --offer-display-properties     offer the Display Properties after installing\n"
     "  --implode, --implode-ascii     implode payloads (not slots 1 and 2, nor files that\n"
     "                          would grow); --best searches for the smallest result\n"
     "  --no-integrity          leave out the integrity record the installer checks\n"
     "\n"
     "example:\n"
     "  sspack build -m package.toml\n"
     "  sspack build --stub installer.exe -o aquarium.exe --name Aquarium --dcl impborl.dll \\\n"
     "      --flash-setup flashax.exe --splash installer.swf --saver aquarium.scr \\\n"
     "      --data aquarium.dat --settings aquarium.ssd --lib aqua1.dll --lib aqua2.dll "
     "--implode\n"},
    {"init", "write a commented example manifest",
     "usage: sspack init [DIR]\n"
     "\n"
     "Writes DIR/package.toml (DIR defaults to the current folder), a commented example manifest\n"
     "to edit, then build with `sspack build -m DIR/package.toml`. Never replaces a file.\n"
     "\n"
     "example:\n"
     "  sspack init aquarium && $EDITOR aquarium/package.toml\n"},
    {"list", "show an installer's package table",
     "usage: sspack list INSTALLER.exe\n"
     "\n"
     "Shows the header and the eleven slots of the package table.\n"
     "\n"
     "example:\n"
     "  sspack list aquarium.exe\n"},
    {"verify", "check an installer as the installer would read it",
     "usage: sspack verify INSTALLER.exe\n"
     "\n"
     "Checks the table (offsets in order and inside the file, kinds, names, sizes) and that\n"
     "every slot the installer extracts is filled, explodes every imploded entry and settings\n"
     "item, and checks the integrity record. Prints each problem; exit status 1 when there is\n"
     "one, 0 and one line when all is well.\n"
     "\n"
     "example:\n"
     "  sspack verify aquarium.exe\n"},
    {"extract", "take an installer apart into files and a manifest",
     "usage: sspack extract INSTALLER.exe DIR\n"
     "\n"
     "Writes the stub, every entry (exploded), the settings file's record and movies, and\n"
     "DIR/package.toml, so that `sspack build -m DIR/package.toml` builds the installer again\n"
     "(byte for byte when sspack built it). Writes only inside DIR and replaces no file; a\n"
     "package with problems or unsafe names is refused.\n"
     "\n"
     "example:\n"
     "  sspack extract aquarium.exe aquarium-files\n"},
    {"settings", "build a settings file (.ssd) from movies",
     "usage: sspack settings -o OUT.ssd [--record RECORD.dat] [--implode | --implode-ascii]\n"
     "                       [--best] [--splash-copy NAME] [MOVIE [--as NAME] | --copy NAME]...\n"
     "                       [--first-item-source N]\n"
     "\n"
     "The 1240-byte settings record (zero-filled without --record), then one item per MOVIE\n"
     "(named --as NAME or by its file name) or per --copy NAME (a copy of the first movie);\n"
     "--splash-copy NAME first makes the first item a copy of the splash movie.\n"
     "\n"
     "example:\n"
     "  sspack settings -o aquarium.ssd --record aquarium.rec --splash-copy intro.swf \\\n"
     "      reef.swf deep.swf --as deep-sea.swf --copy again.swf\n"},
    {"settings-list", "show a settings file's record fields and items",
     "usage: sspack settings-list FILE.ssd\n"
     "\n"
     "example:\n"
     "  sspack settings-list aquarium.ssd\n"},
    {"implode", "implode one file",
     "usage: sspack implode [--ascii] [--dict 1024|2048|4096] [--best] IN OUT\n"
     "\n"
     "example:\n"
     "  sspack implode --best aquarium.scr aquarium.scr.imp\n"},
    {"explode", "explode one file",
     "usage: sspack explode IN OUT\n"
     "\n"
     "example:\n"
     "  sspack explode aquarium.scr.imp aquarium.scr\n"},
};

// Appended to both the general help and each command's help, so the statuses are stated in one
// place.
const char kExitCodes[] =
    "exit status: 0 success, 1 bad input (a file, a manifest, a damaged package), 2 wrong usage\n";

std::string GeneralHelp() {
  std::string text =
      "usage: sspack COMMAND [ARGUMENT]...\n"
      "Builds, checks and takes apart screen saver installers.\n"
      "\n"
      "commands:\n";
  for (const CommandHelp& command : kCommands) {
    std::string name = command.name;
    // Pads the name to 15 columns so the summaries line up: "settings-list" has 13 characters and
    // gets two spaces. A name longer than 15 would be cut short by resize.
    name.resize(15, ' ');
    text += "  " + name + command.summary + "\n";
  }
  text +=
      "\n"
      "  sspack help COMMAND, sspack COMMAND --help   what a command takes, with an example\n"
      "  sspack --version                             the version\n"
      "\n"
      "example:\n"
      "  sspack init aquarium && sspack build -m aquarium/package.toml && "
      "sspack verify aquarium/setup.exe\n"
      "\n";
  return text + kExitCodes;
}

// A linear search of the static table. The returned pointer stays valid for the whole run; nullptr
// means no such command.
const CommandHelp* FindCommand(const std::string& name) {
  for (const CommandHelp& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// A separate type so that RunSspack can tell wrong usage (status 2, usage lines printed) from bad
// input (status 1). Because it derives from runtime_error, its catch clause must come before the
// std::exception one.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole text must be consumed: "12x" and "" fail, and so does a value outside int's range
// (from_chars reports result_out_of_range). A leading "-" is accepted and "+" is not, so "-3"
// yields -3 and callers must check ranges themselves.
int ParseInt(const std::string& text, const std::string& what) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    throw UsageError(what + ": \"" + text + "\" is not a number");
  return value;
}

// Only the exact texts "0" and "1" are accepted. "true", "yes" and " 1" are usage errors.
bool ParseFlag(const std::string& text, const std::string& option) {
  if (text == "0") return false;
  if (text == "1") return true;
  throw UsageError(option + " takes 0 or 1");
}

// A known name maps to its package constant. Any other text must be a plain integer, which is
// passed on without a range check here.
int ParseSplashKind(const std::string& text) {
  static const std::map<std::string, int> kNames = {{"none", pkg::kSplashNone},
                                                    {"bmp", pkg::kSplashBmp},
                                                    {"swf", pkg::kSplashFlash},
                                                    {"jpeg", pkg::kSplashJpeg},
                                                    {"silent", pkg::kSplashSilent}};
  auto it = kNames.find(text);
  return it != kNames.end() ? it->second : ParseInt(text, "--splash-kind");
}

// "N=VALUE" with N a slot from 1 to 10.
std::pair<int, std::string> ParseSlotAssignment(const std::string& text,
                                                const std::string& option) {
  // Splits at the first '=', so the value may itself contain '=': "8=a=b.ssd" gives slot 8 and
  // file "a=b.ssd". "3=" gives an empty value, and "0=x" fails the range check.
  size_t eq = text.find('=');
  if (eq == std::string::npos) throw UsageError(option + " takes N=VALUE");
  int slot = ParseInt(text.substr(0, eq), option);
  if (slot < 1 || slot > 10) throw UsageError(option + ": slots are 1 to 10");
  return {slot, text.substr(eq + 1)};
}

// Progress of imploding on a terminal: one line redrawn in place, cleared when done. Only inputs
// large enough to take a noticeable time get one.
class ProgressBar {
 public:
  // 1 << 20 is 1048576 bytes. Smaller totals never draw anything, which also keeps the division in
  // Update away from a zero total.
  static constexpr uint64_t kLargeInput = 1 << 20;
  explicit ProgressBar(std::ostream& err) : err_(err) {}
  ~ProgressBar() {
    // Blanks kWidth + 20 = 60 columns, more than the 57 a drawn line takes ("imploding [" 11, bar
    // 40, "] " 2, percent 3, "%" 1), and then returns the cursor to the line start.
    if (shown_) err_ << "\r" << std::string(kWidth + 20, ' ') << "\r" << std::flush;
  }
  // Redraws only when the whole percent changes, so frequent callbacks do not flood the terminal.
  // Example: done 524288 of total 2097152 gives 25%, and 25 * 40 / 100 = 10 '#' characters
  // followed by 30 spaces.
  void Update(uint64_t done, uint64_t total) {
    if (total < kLargeInput) return;
    const int percent = static_cast<int>(done * 100 / total);
    // The first qualifying call always draws, because shown_ is still false.
    if (shown_ && percent == percent_) return;
    shown_ = true;
    percent_ = percent;
    const size_t filled = static_cast<size_t>(percent) * kWidth / 100;
    err_ << "\rimploding [" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
         << std::setw(3) << percent << "%" << std::flush;
  }

 private:
  static constexpr size_t kWidth = 40;
  std::ostream& err_;
  bool shown_ = false;
  // Starts at -1, a value that no real percentage can equal.
  int percent_ = -1;
};

// Builds BuildOptions from an optional manifest and then the command-line options, validates them
// and calls BuildInstaller. errIsTerminal decides whether progress is drawn.
int Build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
          bool errIsTerminal) {
  BuildOptions options;
  // A manifest first, whatever its place: the other options override it.
  for (size_t i = 1; i < args.size(); ++i) {
    // Only the first -m is read. Any later -m and its value are skipped unread by the second loop.
    if (args[i] != "-m" && args[i] != "--manifest") continue;
    if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
    options = ReadManifest(args[i + 1]);
    break;
  }
  // Marks the slots set on this command line, indexed by slot number. A command-line file may
  // replace the manifest's file for a slot, but naming the same slot twice on the command line is
  // an error, including --lib together with --slot 9=... .
  std::array<bool, pkg::kSlotCount> given{};
  bool librariesGiven = false;
  int libraries = 0;
  const std::map<std::string, int> fileOptions = {
      {"--dcl", 1},      {"--flash-setup", 2}, {"--splash", 3}, {"--licence", 4},
      {"--document", 5}, {"--saver", 6},       {"--data", 7},   {"--settings", 8}};
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Consumes the next argument by advancing i, so a value is never read again as an option. An
    // option given last with no value is a usage error.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    auto setSlot = [&](int slot, const std::string& file) {
      if (given[slot]) throw UsageError("slot " + std::to_string(slot) + " is given twice");
      given[slot] = true;
      options.slotFiles[slot] = file;
      // A file given for the settings slot drops any settings items from the manifest, so the file
      // is used instead of a settings file built from movies.
      if (slot == pkg::kSlotSettings) options.settingsItems.reset();
    };
    if (arg == "-m" || arg == "--manifest") {
      // Skips the manifest path, which the first loop has already read.
      ++i;
    } else if (arg == "--stub") {
      options.stubPath = value();
    } else if (arg == "-o" || arg == "--output") {
      options.outputPath = value();
    } else if (arg == "--name") {
      options.name = value();
    } else if (arg == "--splash-kind") {
      options.splashKind = ParseSplashKind(value());
    } else if (arg == "--offer-display-properties") {
      options.offerDisplayProperties = true;
    } else if (arg == "--show-licence") {
      options.showLicence = ParseFlag(value(), arg);
    } else if (arg == "--after-install-document") {
      options.afterInstallDocument = ParseFlag(value(), arg);
    } else if (auto it = fileOptions.find(arg); it != fileOptions.end()) {
      setSlot(it->second, value());
    } else if (arg == "--lib") {
      if (libraries == 2) throw UsageError("at most two --lib files fit (slots 9 and 10)");
      // Libraries on the command line replace the manifest's.
      if (!librariesGiven) {
        options.slotFiles[pkg::kSlotLibraryA].reset();
        options.slotFiles[pkg::kSlotLibraryB].reset();
        librariesGiven = true;
      }
      // The first --lib fills slot 9 and the second fills slot 10. A third is refused above.
      setSlot(9 + libraries++, value());
    } else if (arg == "--slot") {
      auto [slot, file] = ParseSlotAssignment(value(), arg);
      setSlot(slot, file);
    } else if (arg == "--slot-name") {
      auto [slot, name] = ParseSlotAssignment(value(), arg);
      // Naming a slot does not mark it as given. Whether the slot has bytes is checked after all
      // options are read.
      options.slotNames[slot] = name;
    } else if (arg == "--implode") {
      options.implode = LiteralMode::Binary;
    } else if (arg == "--implode-ascii") {
      options.implode = LiteralMode::Ascii;
    } else if (arg == "--best") {
      options.implodeLevel = ImplodeLevel::Best;
    } else if (arg == "--no-integrity") {
      options.integrity = false;
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  // These may come from the manifest or the command line. Either way they must be set once parsing
  // is done.
  if (options.stubPath.empty()) throw UsageError("build needs --stub installer.exe (or -m)");
  if (options.outputPath.empty()) throw UsageError("build needs -o OUT.exe (or output in -m)");
  for (int slot = 1; slot <= 10; ++slot) {
    const bool hasBytes =
        options.slotFiles[slot] || (slot == pkg::kSlotSettings && options.settingsItems);
    if (options.slotNames[slot] && !hasBytes) {
      throw UsageError("--slot-name " + std::to_string(slot) + " names a slot that has no file");
    }
  }
  {
    // The bar is cleared before the result is told.
    ProgressBar bar(err);
    // Without a terminal, no callback is installed here, so no carriage-return redraws end up in
    // redirected output.
    if (errIsTerminal)
      options.progress = [&bar](uint64_t done, uint64_t total) { bar.Update(done, total); };
    BuildInstaller(options);
  }
  // Reached only when BuildInstaller returns. Its failures leave as exceptions and are reported by
  // RunSspack.
  out << "wrote " << options.outputPath << "\n";
  return 0;
}

int Init(const std::vector<std::string>& args, std::ostream& out) {
  // args[0] is "init", so one optional folder makes at most two arguments.
  if (args.size() > 2) throw UsageError("init takes at most one folder");
  const fs::path folder = args.size() == 2 ? fs::path(args[1]) : fs::current_path();
  const fs::path manifest = folder / "package.toml";
  std::error_code error;
  // symlink_status does not follow links, so even a dangling link at the manifest path counts as
  // existing and is not replaced.
  if (fs::exists(fs::symlink_status(manifest, error)))
    throw BuildError("\"" + manifest.string() + "\" already exists; it is not replaced");
  // create_directories treats an already existing folder as success. On success the same
  // error_code is cleared, so the check below sees only this call's failure.
  fs::create_directories(folder, error);
  if (error) throw BuildError("cannot create \"" + folder.string() + "\": " + error.message());
  // The product's own files when sspack was built beside them; otherwise names to fill in.
  auto product = [](const char* name) {
    const fs::path path = fs::path(SSPACK_PRODUCT_BIN) / name;
    std::error_code ignored;
    return std::string(SSPACK_PRODUCT_BIN).empty() || !fs::is_regular_file(path, ignored)
               ? std::string(name)
               : path.string();
  };
  WriteWholeFile(
      manifest.string(),
      ExampleManifest(product("installer.exe"), product("impborl.dll"), product("flashax.exe")));
  out << "wrote " << manifest.string() << "; edit it, then: sspack build -m " << manifest.string()
      << "\n";
  return 0;
}

int Verify(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) throw UsageError("verify takes one installer file");
  const PackageCheck check = CheckPackage(ReadPackage(args[1]));
  // Missing slots are reported as problems too, after the table problems, and both count toward
  // the total and the exit status.
  std::vector<std::string> problems = check.problems;
  problems.insert(problems.end(), check.missing.begin(), check.missing.end());
  // Each line starts with the installer path, so output from several runs can be told apart.
  for (const std::string& problem : problems) err << args[1] << ": " << problem << "\n";
  if (!problems.empty()) {
    // Example: two problems give the lines for each one, then "FILE: 2 problems", and status 1.
    err << args[1] << ": " << problems.size()
        << (problems.size() == 1 ? " problem\n" : " problems\n");
    return 1;
  }
  // Printed only when nothing was found, as the single success line.
  out << args[1] << ": OK, " << check.entries << " entries, " << check.settingsItems
      << " settings items, "
      << (check.hasIntegrityRecord ? "integrity record matches" : "no integrity record") << "\n";
  return 0;
}

int Extract(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 3) throw UsageError("extract takes INSTALLER.exe and DIR");
  // The checks, the refusal of unsafe names and the writing of files all happen in ExtractPackage.
  // This handler only checks the argument count.
  ExtractPackage(args[1], args[2], out);
  return 0;
}

// Any kind value not listed maps to "none". List prints the number beside it, so unknown values
// stay visible.
const char* KindName(int32_t kind) {
  switch (kind) {
    case pkg::kKindData:
      return "data";
    case pkg::kKindWindows:
      return "windows";
    case pkg::kKindWindowsLibrary:
      return "windows-dll";
    case pkg::kKindSettings:
      return "settings";
    case pkg::kKindDataFile:
      return "data-file";
    case pkg::kKindImage:
      return "image";
    default:
      return "none";
  }
}

int List(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 2) throw UsageError("list takes one installer file");
  ListedPackage listed = ReadPackage(args[1]);
  const pkg::TPackageHeader& h = listed.table.Header;
  // Each header flag is converted with int{} so it prints as a number whatever its stored type.
  out << "package offset: " << listed.offset << "\n"
      << "name: \"" << Cp932ToUtf8(h.NameText()) << "\"\n"
      << "splash kind: " << int{h.SplashKind} << "\n"
      << "show licence: " << int{h.ShowLicence} << "\n"
      << "after-install document: " << int{h.HasAfterInstallDocument} << "\n"
      << "offer display properties: " << int{h.OfferDisplayProperties} << "\n"
      << "slot  start       end         kind            size        stored    packed      unpacked "
         "   name\n";
  // Covers every slot from 0 to kSlotCount - 1, slot 0 included, although build options only fill
  // slots 1 to 10.
  for (size_t slot = 0; slot < pkg::kSlotCount; ++slot) {
    const pkg::TPackageEntry& e = listed.table.Entries[slot];
    // std::left stays set for all the columns. An entry with no name shows size 0 instead of its
    // payload size.
    out << std::left << std::setw(6) << slot << std::setw(12) << e.StartOffset << std::setw(12)
        << e.EndOffset << std::setw(16) << (std::to_string(e.Kind) + " " + KindName(e.Kind))
        << std::setw(12) << (e.Name.empty() ? 0 : e.PayloadSize()) << std::setw(10)
        << (e.Imploded ? "imploded" : "stored") << std::setw(12) << e.PackedSize << std::setw(12)
        << e.UnpackedSize;
    // Streamed rather than concatenated: GCC 12 at -O3 misreads "\"" + name + "\"" as an
    // overlapping copy (-Wrestrict).
    if (e.Name.empty()) {
      out << "(empty)\n";
    } else {
      out << '"' << Cp932ToUtf8(e.Name) << "\"\n";
    }
  }
  return 0;
}

// Collects the items in argument order, where each movie, --copy or --splash-copy adds one item,
// then calls BuildSettings.
int Settings(const std::vector<std::string>& args, std::ostream& out) {
  SettingsOptions options;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "-o" || arg == "--output") {
      options.outputPath = value();
    } else if (arg == "--record") {
      options.recordPath = value();
    } else if (arg == "--first-item-source") {
      // Not range-checked here. Whichever of this and --splash-copy comes later sets the value.
      options.firstItemSource = ParseInt(value(), arg);
    } else if (arg == "--implode") {
      options.implode = LiteralMode::Binary;
    } else if (arg == "--implode-ascii") {
      options.implode = LiteralMode::Ascii;
    } else if (arg == "--best") {
      options.implodeLevel = ImplodeLevel::Best;
    } else if (arg == "--splash-copy") {
      // The splash copy must be the first item, so it is refused once any movie or copy has been
      // added.
      if (!options.items.empty()) throw UsageError("--splash-copy must name the first item");
      // A copy item carries only its stored name and the copy flag, with no file of its own.
      options.items.push_back({"", value(), true, std::nullopt});
      // Overrides an earlier --first-item-source: "--first-item-source 5 --splash-copy intro.swf"
      // ends with 3.
      options.firstItemSource = 3;
    } else if (arg == "--copy") {
      options.items.push_back({"", value(), true, std::nullopt});
    } else if (arg == "--as") {
      // --as renames the movie just before it. A copy already has its name, so "--copy a.swf --as
      // b.swf" is refused.
      if (options.items.empty() || options.items.back().copy)
        throw UsageError("--as names the movie given just before it");
      options.items.back().name = value();
    } else if (arg.starts_with("-")) {
      throw UsageError("unknown option " + arg);
    } else {
      // A movie item has only its path. Its stored name comes from --as or, per the help, from the
      // file name.
      options.items.push_back({arg, "", false, std::nullopt});
    }
  }
  if (options.outputPath.empty()) throw UsageError("settings needs -o OUT.ssd");
  BuildSettings(options);
  out << "wrote " << options.outputPath << " (" << options.items.size() << " items)\n";
  return 0;
}

// implode and explode stream through the library, so memory stays small for any file size.
int ImplodeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  LiteralMode mode = LiteralMode::Binary;
  ImplodeLevel level = ImplodeLevel::Default;
  // Without options: binary literals, default level, 4096-byte dictionary.
  unsigned dictionary = 4096;
  std::vector<std::string> files;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--ascii") {
      mode = LiteralMode::Ascii;
    } else if (args[i] == "--best") {
      level = ImplodeLevel::Best;
    } else if (args[i] == "--dict" && i + 1 < args.size()) {
      int size = ParseInt(args[++i], "--dict");
      if (size != 1024 && size != 2048 && size != 4096)
        throw UsageError("--dict takes 1024, 2048 or 4096");
      dictionary = static_cast<unsigned>(size);
    } else {
      // Unknown dash arguments also land here, so they surface only as a wrong file count.
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) throw UsageError("implode takes IN and OUT");
  StreamedSizes sizes;
  {
    ProgressBar bar(err);
    ImplodeProgress progress;
    // Left empty when the error stream is not a terminal, so no progress is reported.
    if (errIsTerminal)
      progress = [&bar](uint64_t done, uint64_t total) { bar.Update(done, total); };
    sizes = ImplodeFile(files[0], files[1], mode, dictionary, level, progress);
  }
  out << files[0] << ": " << sizes.read << " -> " << sizes.written << " bytes\n";
  return 0;
}

int ExplodeCommand(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 3) throw UsageError("explode takes IN and OUT");
  StreamedSizes sizes;
  // A runtime_error from exploding is rethrown as BuildError prefixed with the input path, so the
  // message tells which file was damaged.
  try {
    sizes = ExplodeFile(args[1], args[2]);
  } catch (const std::runtime_error& e) {
    throw BuildError(args[1] + ": " + e.what());
  }
  out << args[1] << ": " << sizes.read << " -> " << sizes.written << " bytes\n";
  return 0;
}

}  // namespace

// args[0] is the command word, not the program name. Each return value is the process exit status
// described in kExitCodes.
int RunSspack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              bool errIsTerminal) {
  std::string command = args.empty() ? "" : args[0];
  try {
    // No command at all is wrong usage: the general help goes to the error stream with status 2.
    // An explicit --help prints it to the normal output with status 0.
    if (args.empty()) {
      err << GeneralHelp();
      return 2;
    }
    if (command == "--help" || command == "-h") {
      out << GeneralHelp();
      return 0;
    }
    if (command == "--version") {
      out << "sspack " << SSI_VERSION_STRING << " (" << SSI_PRODUCT_NAME << ")\n";
      return 0;
    }
    if (command == "help") {
      if (args.size() == 1) {
        out << GeneralHelp();
        return 0;
      }
      const CommandHelp* help = FindCommand(args[1]);
      // "help" is not in the command table, so only names listed there get help text.
      if (!help) throw UsageError("no command \"" + args[1] + "\"");
      out << help->text << "\n" << kExitCodes;
      return 0;
    }
    const CommandHelp* help = FindCommand(command);
    if (!help) throw UsageError("unknown command " + command);
    // --help or -h anywhere after the command wins, even where an option expects a value: "build
    // --name --help" prints the build help.
    if (std::find(args.begin() + 1, args.end(), "--help") != args.end() ||
        std::find(args.begin() + 1, args.end(), "-h") != args.end()) {
      out << help->text << "\n" << kExitCodes;
      return 0;
    }
    if (command == "build") return Build(args, out, err, errIsTerminal);
    if (command == "init") return Init(args, out);
    if (command == "list") return List(args, out);
    if (command == "verify") return Verify(args, out, err);
    if (command == "extract") return Extract(args, out);
    if (command == "settings") return Settings(args, out);
    if (command == "settings-list") {
      if (args.size() != 2) throw UsageError("settings-list takes one settings file");
      ListSettings(args[1], out);
      return 0;
    }
    if (command == "implode") return ImplodeCommand(args, out, err, errIsTerminal);
    // FindCommand accepted the name and every other table command has returned above, so only
    // explode reaches this line.
    return ExplodeCommand(args, out);
  } catch (const UsageError& e) {
    err << "sspack: " << e.what() << "\n";
    const CommandHelp* help = FindCommand(command);
    if (help) {
      // The usage lines, up to the first blank line.
      const std::string text = help->text;
      // find returns the index of the first "\n\n", and + 1 keeps the usage lines' final newline.
      // For list this prints "usage: sspack list INSTALLER.exe\n".
      err << text.substr(0, text.find("\n\n") + 1) << "see: sspack help " << command << "\n";
    } else {
      // Also used for "sspack help NAME" with an unknown NAME, since "help" itself is not in the
      // table.
      err << "usage: sspack COMMAND [ARGUMENT]...; see: sspack --help\n";
    }
    return 2;
  } catch (const std::exception& e) {
    // Any other failure, such as an unreadable file, a bad manifest or a damaged package, gives
    // status 1 without usage lines.
    err << "sspack: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace sspack
