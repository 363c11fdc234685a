// Reading and writing package.toml.
#include "manifest.h"

#include <toml++/toml.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace sspack {

namespace pkg = ssi::pkg;
namespace fs = std::filesystem;

namespace {

// The keys naming one slot's file, in slot order.
struct FileKey {
  // JSON-like key text as written in package.toml.
  const char* key;
  int slot;
};
// ReadManifest and ManifestText both walk this table, so a key added here is read and written
// alike. stub, libraries and settings are handled separately.
constexpr FileKey kFileKeys[] = {
    {"dcl_library", pkg::kSlotLibrary}, {"flash_setup", pkg::kSlotFlashSetup},
    {"splash", pkg::kSlotSplash},       {"licence", pkg::kSlotLicence},
    {"document", pkg::kSlotDocument},   {"module", pkg::kSlotSaver},
    {"data", pkg::kSlotData},
};

// Shown in the unknown-key error. It is not derived from the branches in ReadManifest, so the two
// are kept in step by hand.
const char kPackageKeys[] =
    "stub, output, name, dcl_library, flash_setup, splash, splash_kind, licence, show_licence, "
    "document, open_document, offer_display_properties, module, data, settings, libraries, "
    "compression, best, dictionary, integrity";
const char kSettingsKeys[] = "name, record, first_item_source, compression, best, item";
const char kItemKeys[] = "movie, name, copy";

// The names splash_kind accepts; ReadManifest also takes a number from 0 to 255 as it stands.
const std::map<std::string, int> kSplashKinds = {{"none", pkg::kSplashNone},
                                                 {"bmp", pkg::kSplashBmp},
                                                 {"swf", pkg::kSplashFlash},
                                                 {"jpeg", pkg::kSplashJpeg},
                                                 {"silent", pkg::kSplashSilent}};

// Collects every mistake with its line, so one run shows them all.
class Reader {
 public:
  // Relative paths in the manifest resolve against the manifest's own folder. That folder is made
  // absolute once here, so later changes of the current directory do not affect it.
  explicit Reader(std::string path) : path_(std::move(path)) {
    folder_ = fs::absolute(path_).parent_path();
  }

  // Errors are keyed by source line, and the multimap keeps several errors on one line in the
  // order they were added.
  void Fail(const toml::node& node, const std::string& message) {
    errors_.emplace(node.source().begin.line,
                    path_ + ":" + std::to_string(node.source().begin.line) + ": " + message);
  }
  // In the order of the file's lines (the parser hands keys over sorted by name).
  std::string Errors() const {
    std::string text;
    // Messages are joined with newlines, with no trailing newline.
    for (const auto& [line, message] : errors_) text += (text.empty() ? "" : "\n") + message;
    return text;
  }

  std::optional<std::string> Text(const toml::node& node, const std::string& key) {
    // value_exact accepts only a TOML string; a number or boolean is not converted.
    if (auto value = node.value_exact<std::string>()) return *value;
    Fail(node, key + " must be a text in quotes, for example " + key + " = \"...\"");
    return std::nullopt;
  }
  std::optional<bool> Flag(const toml::node& node, const std::string& key) {
    // Only a TOML boolean passes, so "true" in quotes, or 1, fails.
    if (auto value = node.value_exact<bool>()) return *value;
    Fail(node, key + " must be true or false (without quotes)");
    return std::nullopt;
  }
  std::optional<int64_t> Number(const toml::node& node, const std::string& key) {
    // Only a TOML integer passes: 4096.0 and "4096" both fail.
    if (auto value = node.value_exact<int64_t>()) return *value;
    Fail(node, key + " must be a whole number (without quotes)");
    return std::nullopt;
  }
  // A file the package carries: relative to the manifest's folder, and it must exist.
  std::optional<std::string> File(const toml::node& node, const std::string& key) {
    std::optional<std::string> text = Text(node, key);
    if (!text) return std::nullopt;
    // An empty text is refused before the path test, because folder_ / "" would name the folder
    // itself.
    if (text->empty()) {
      Fail(node, key + " names no file; give a path or remove the line");
      return std::nullopt;
    }
    // Absolute paths are kept as given; relative ones are joined to folder_. Example: "my.scr" in
    // /work/package.toml gives /work/my.scr.
    fs::path path = fs::path(*text).is_absolute() ? fs::path(*text) : folder_ / *text;
    std::error_code error;
    // is_regular_file returns false for a folder, a missing path or any query error.
    if (!fs::is_regular_file(path, error)) {
      Fail(node, key + ": no file \"" + *text + "\"; check the path (relative to " +
                     folder_.string() + ")");
      return std::nullopt;
    }
    return path.string();
  }
  // An output path: relative to the manifest's folder, need not exist.
  std::optional<std::string> OutputPath(const toml::node& node, const std::string& key) {
    std::optional<std::string> text = Text(node, key);
    if (!text) return std::nullopt;
    // No existence check is made, because the build creates this file.
    return (fs::path(*text).is_absolute() ? fs::path(*text) : folder_ / *text).string();
  }
  // compression = "none" | "implode" | "ascii" into mode; false (mode untouched) on a mistake.
  bool Compression(const toml::node& node, std::optional<LiteralMode>& mode) {
    std::optional<std::string> text = Text(node, "compression");
    if (!text) return false;
    // "none" is stored as an empty mode.
    if (*text == "none") {
      mode.reset();
    } else if (*text == "implode") {
      mode = LiteralMode::Binary;
    } else if (*text == "ascii") {
      mode = LiteralMode::Ascii;
    } else {
      Fail(node, "compression is \"none\", \"implode\" or \"ascii\", not \"" + *text + "\"");
      return false;
    }
    return true;
  }

  void ReadSettingsTable(const toml::table& table, BuildOptions& options);
  void ReadItem(const toml::node& node, SettingsOptions& settings);

 private:
  std::string path_;
  fs::path folder_;
  std::multimap<toml::source_index, std::string> errors_;
};

void Reader::ReadItem(const toml::node& node, SettingsOptions& settings) {
  // A [[settings.item]] entry that is not a table is reported, and nothing is added.
  const toml::table* item = node.as_table();
  if (!item) {
    Fail(node, "each [[settings.item]] is a table with movie = \"...\" or copy = \"...\"");
    return;
  }
  SettingsItemSource source;
  bool movie = false;
  for (auto&& [key, value] : *item) {
    const std::string name(key.str());
    if (name == "movie") {
      movie = true;
      // movie counts as given even when the file check fails, so the either-or test below does not
      // report a second error for the same item.
      if (auto file = File(value, "movie")) source.file = *file;
    } else if (name == "name") {
      if (auto text = Text(value, "name")) source.name = *text;
    } else if (name == "copy") {
      source.copy = true;
      if (auto text = Text(value, "copy")) source.name = *text;
    } else {
      Fail(value, "unknown key \"" + name + "\" in [[settings.item]]; the keys are " + kItemKeys);
    }
  }
  // Fails when neither key is present and when both are; exactly one of movie or copy passes.
  if (movie == source.copy) {
    Fail(node,
         "a [[settings.item]] has either movie = \"FILE\" (with an optional name) or "
         "copy = \"NAME\"");
    return;
  }
  // An item whose file check failed is still added, but ReadManifest throws on any recorded error,
  // so such options never reach a build.
  settings.items.push_back(source);
}

void Reader::ReadSettingsTable(const toml::table& table, BuildOptions& options) {
  // A fresh SettingsOptions, stored into options at the end. The settings file's own name goes
  // into slotNames instead.
  SettingsOptions settings;
  bool named = false;
  for (auto&& [key, value] : table) {
    const std::string name(key.str());
    if (name == "name") {
      if (auto text = Text(value, "name")) {
        options.slotNames[pkg::kSlotSettings] = *text;
        named = true;
      }
    } else if (name == "record") {
      if (auto file = File(value, "record")) settings.recordPath = *file;
    } else if (name == "first_item_source") {
      if (auto number = Number(value, name))
        settings.firstItemSource = static_cast<int32_t>(*number);
    } else if (name == "compression") {
      Compression(value, settings.implode);
    } else if (name == "best") {
      if (auto flag = Flag(value, name))
        settings.implodeLevel = *flag ? ImplodeLevel::Best : ImplodeLevel::Default;
    } else if (name == "item") {
      // The [[settings.item]] syntax arrives as an array of tables under the key item; a plain
      // item = value is refused here.
      const toml::array* items = value.as_array();
      if (!items) {
        Fail(value, "items are written as [[settings.item]] tables");
        continue;
      }
      for (const toml::node& item : *items) ReadItem(item, settings);
    } else {
      Fail(value, "unknown key \"" + name + "\" in [settings]; the keys are " + kSettingsKeys);
    }
  }
  // The settings file needs a name in the package, so a table without one is an error even when
  // everything else is valid.
  if (!named) {
    Fail(table, "[settings] needs name = \"FILE.ssd\", the settings file's name in the package");
  }
  options.settingsItems = settings;
}

}  // namespace

BuildOptions ReadManifest(const std::string& path) {
  Reader reader(path);
  toml::table root;
  try {
    // parse_file throws on both unreadable and malformed files; the catch below tells the two
    // apart.
    root = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    std::error_code error;
    // A missing file is reported as unreadable rather than as a TOML error with a line number.
    if (!fs::exists(path, error)) throw BuildError("cannot read the manifest \"" + path + "\"");
    throw BuildError(path + ":" + std::to_string(e.source().begin.line) + ": " +
                     std::string(e.description()) + " (not valid TOML)");
  }

  BuildOptions options;
  for (auto&& [key, value] : root) {
    const std::string name(key.str());
    bool fileKey = false;
    // A name matches at most one entry; fileKey makes the loop skip the remaining branches.
    for (const FileKey& f : kFileKeys) {
      if (name != f.key) continue;
      fileKey = true;
      if (auto file = reader.File(value, name)) options.slotFiles[f.slot] = *file;
    }
    if (fileKey) continue;
    if (name == "stub") {
      if (auto file = reader.File(value, name)) options.stubPath = *file;
    } else if (name == "output") {
      if (auto file = reader.OutputPath(value, name)) options.outputPath = *file;
    } else if (name == "name") {
      if (auto text = reader.Text(value, name)) options.name = *text;
    } else if (name == "splash_kind") {
      // A number is tried first, then a name. Example: 256 fails the range check, while "swf" maps
      // through kSplashKinds.
      if (auto number = value.value_exact<int64_t>()) {
        if (*number < 0 || *number > 255)
          reader.Fail(value, "splash_kind as a number is 0 to 255");
        else
          options.splashKind = static_cast<int>(*number);
      } else if (auto text = value.value_exact<std::string>()) {
        auto it = kSplashKinds.find(*text);
        if (it != kSplashKinds.end())
          options.splashKind = it->second;
        else
          reader.Fail(value,
                      "splash_kind is \"none\", \"bmp\", \"swf\", \"jpeg\", \"silent\" "
                      "or a number, not \"" +
                          *text + "\"");
      } else {
        reader.Fail(value, "splash_kind is a text such as \"swf\" or a number");
      }
    } else if (name == "show_licence") {
      if (auto flag = reader.Flag(value, name)) options.showLicence = *flag;
    } else if (name == "open_document") {
      if (auto flag = reader.Flag(value, name)) options.afterInstallDocument = *flag;
    } else if (name == "offer_display_properties") {
      if (auto flag = reader.Flag(value, name)) options.offerDisplayProperties = *flag;
    } else if (name == "libraries") {
      const toml::array* files = value.as_array();
      // More than two entries are refused without reading any of them.
      if (!files || files->size() > 2) {
        reader.Fail(value,
                    "libraries is a list of at most two files, for example "
                    "libraries = [\"a.dll\", \"b.dll\"]");
        continue;
      }
      // Entries fill consecutive slots starting at kSlotLibraryA: the first goes there and the
      // second into the slot after it.
      int slot = pkg::kSlotLibraryA;
      for (const toml::node& file : *files) {
        if (auto path = reader.File(file, "libraries")) options.slotFiles[slot] = *path;
        ++slot;
      }
    } else if (name == "settings") {
      // settings is either a table built from a record and movies, or a path to a ready-made
      // settings file.
      if (const toml::table* table = value.as_table()) {
        reader.ReadSettingsTable(*table, options);
      } else if (auto file = reader.File(value, name)) {
        options.slotFiles[pkg::kSlotSettings] = *file;
      }
    } else if (name == "compression") {
      reader.Compression(value, options.implode);
    } else if (name == "best") {
      if (auto flag = reader.Flag(value, name))
        options.implodeLevel = *flag ? ImplodeLevel::Best : ImplodeLevel::Default;
    } else if (name == "dictionary") {
      if (auto number = reader.Number(value, name)) {
        if (*number != 1024 && *number != 2048 && *number != 4096)
          reader.Fail(value, "dictionary is 1024, 2048 or 4096");
        else
          options.dictionarySize = static_cast<unsigned>(*number);
      }
    } else if (name == "integrity") {
      if (auto flag = reader.Flag(value, name)) options.integrity = *flag;
    } else {
      reader.Fail(value, "unknown key \"" + name + "\"; the keys are " + kPackageKeys);
    }
  }
  // The settings movies use the top-level dictionary. It is copied after the loop, so the order of
  // keys in the file does not matter.
  if (options.settingsItems) {
    options.settingsItems->dictionarySize = options.dictionarySize;
  }
  const std::string errors = reader.Errors();
  // Every mistake found above is thrown together, in line order, as one BuildError.
  if (!errors.empty()) throw BuildError(errors);
  return options;
}

namespace {

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string RelativeTo(const std::string& path, const std::string& folder) {
  const fs::path relative = fs::path(path).lexically_relative(folder);
  // A path that cannot be expressed inside folder stays as given. Example: /work/items/a.swf in
  // /work becomes items/a.swf, while /other/x stays absolute. generic_string writes forward
  // slashes.
  if (relative.empty() || *relative.begin() == "..") return path;
  return relative.generic_string();
}

std::string CompressionName(const std::optional<LiteralMode>& mode) {
  if (!mode) return "none";
  return *mode == LiteralMode::Ascii ? "ascii" : "implode";
}

}  // namespace

// Writes options under the key names ReadManifest accepts, with paths relative to folder where
// possible. ExtractPackage writes this text and reads it back to build the installer again.
std::string ManifestText(const BuildOptions& options, const std::string& folder) {
  std::ostringstream out;
  auto path = [&](const std::string& file) { return Quoted(RelativeTo(file, folder)); };
  out << "# sspack package manifest: sspack build -m package.toml\n"
      << "stub = " << path(options.stubPath) << "\n";
  if (!options.outputPath.empty()) out << "output = " << path(options.outputPath) << "\n";
  out << "name = " << Quoted(options.name) << "\n";
  for (const FileKey& f : kFileKeys) {
    if (options.slotFiles[f.slot])
      out << f.key << " = " << path(*options.slotFiles[f.slot]) << "\n";
  }
  // Optional fields are written only when set, so when one is left out ReadManifest keeps its
  // default.
  if (options.splashKind) out << "splash_kind = " << *options.splashKind << "\n";
  if (options.showLicence)
    out << "show_licence = " << (*options.showLicence ? "true" : "false") << "\n";
  if (options.afterInstallDocument)
    out << "open_document = " << (*options.afterInstallDocument ? "true" : "false") << "\n";
  out << "offer_display_properties = " << (options.offerDisplayProperties ? "true" : "false")
      << "\n";
  if (options.slotFiles[pkg::kSlotLibraryA] || options.slotFiles[pkg::kSlotLibraryB]) {
    out << "libraries = [";
    const char* separator = "";
    for (int slot : {pkg::kSlotLibraryA, pkg::kSlotLibraryB}) {
      if (!options.slotFiles[slot]) continue;
      out << separator << path(*options.slotFiles[slot]);
      separator = ", ";
    }
    out << "]\n";
  }
  // These four keys are always written, so the file states the compression settings even when they
  // are the defaults.
  out << "compression = \"" << CompressionName(options.implode) << "\"\n"
      << "best = " << (options.implodeLevel == ImplodeLevel::Best ? "true" : "false") << "\n"
      << "dictionary = " << options.dictionarySize << "\n"
      << "integrity = " << (options.integrity ? "true" : "false") << "\n";
  // A ready-made settings file takes precedence; the [settings] table is written only when there
  // is none.
  if (options.slotFiles[pkg::kSlotSettings]) {
    out << "settings = " << path(*options.slotFiles[pkg::kSlotSettings]) << "\n";
  } else if (options.settingsItems) {
    const SettingsOptions& settings = *options.settingsItems;
    // The table comes last because in TOML every key after a table header belongs to that table.
    out << "\n[settings]\n"
        << "name = " << Quoted(options.slotNames[pkg::kSlotSettings].value_or("")) << "\n";
    if (settings.recordPath) out << "record = " << path(*settings.recordPath) << "\n";
    if (settings.firstItemSource)
      out << "first_item_source = " << *settings.firstItemSource << "\n";
    // No dictionary is written here, because ReadManifest copies the top-level dictionary into the
    // settings.
    out << "compression = \"" << CompressionName(settings.implode) << "\"\n"
        << "best = " << (settings.implodeLevel == ImplodeLevel::Best ? "true" : "false") << "\n";
    for (const SettingsItemSource& item : settings.items) {
      out << "\n[[settings.item]]\n";
      if (item.copy) {
        out << "copy = " << Quoted(item.name) << "\n";
      } else {
        out << "movie = " << path(item.file) << "\n";
        // name is written only when it differs from the movie's file name, which is what
        // ReadManifest uses by default.
        if (!item.name.empty() && item.name != fs::path(item.file).filename().string())
          out << "name = " << Quoted(item.name) << "\n";
      }
    }
  }
  return out.str();
}

std::string ExampleManifest(const std::string& stub, const std::string& dclLibrary,
                            const std::string& flashSetup) {
  // Only the three paths vary. They pass through Quoted, so backslashes in Windows paths remain
  // valid TOML.
  return R"(# sspack package manifest. Build the installer with:
#   sspack build -m package.toml
# Paths are relative to this file's folder. Texts are UTF-8 and stored in code page 932.
# Options given on the command line after -m override what is written here.

# The installer stub, and the installer to write.
stub = )" +
         Quoted(stub) +
         R"(
output = "setup.exe"

# The package name: the window title and the uninstall entry (at most 64 bytes in code page 932).
name = "My Screen Saver"

# The decompression library (stored as "impborl.dat") and the Flash set-up program
# ("flashax.exe") that every package carries.
dcl_library = )" +
         Quoted(dclLibrary) +
         R"(
flash_setup = )" +
         Quoted(flashSetup) +
         R"(

# The screen saver module (written to the Windows folder), its data file and the two libraries
# it loads from its data folder. The installer needs all four, and the settings file below.
module = "my.scr"
data = "my.dat"
libraries = ["first.dll", "second.dll"]

# The splash shown while the installer waits: a Flash movie, BMP or JPEG picture. Its kind
# follows the extension; splash_kind = "none", "bmp", "swf", "jpeg", "silent" (no window at
# all) or a number overrides it.
splash = "installer.swf"
# splash_kind = "swf"

# A licence text the user must see before Install (show_licence defaults to true when given).
# licence = "licence.txt"
# A document opened after the installation (open_document defaults to true when given).
# document = "readme.txt"
# Offer to open the Display Properties after a successful installation.
offer_display_properties = false

# How payloads are stored: "none", "implode" (binary) or "ascii" (text files); best = true
# searches harder for the smallest result. The library and the Flash set-up are always stored.
compression = "implode"
best = false
# An integrity record lets the installer refuse a damaged download before it writes anything.
integrity = true

# The screen saver's settings file: a ready-made one ...
# settings = "my.ssd"
# ... or one built from a record and the movies the screen saver plays.
[settings]
name = "my.ssd"
# record = "my.rec"          # the 1240-byte settings record; zero-filled when left out
# first_item_source = 3      # 3: the first item is a copy of the splash movie
compression = "none"

[[settings.item]]
movie = "first.swf"
# name = "other name.swf"    # the name it is installed under; its own file name by default

# [[settings.item]]
# copy = "again.swf"         # a copy of the first item's movie under another name
)";
}

}  // namespace sspack
