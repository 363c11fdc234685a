// Taking an installer apart.
#include "extract.h"

#include <filesystem>
#include <map>
#include <set>

#include "layout/saver_layout.h"
#include "manifest.h"
#include "package_check.h"
#include "text/safe_name.h"
#include "text_encoding.h"

namespace sspack {

namespace pkg = ssi::pkg;
namespace ssd = ssi::ssd;
namespace fs = std::filesystem;

namespace {

// Reserved at the folder's top level: Plan moves any file that would take this name down into a
// subfolder.
const char kManifestName[] = "package.toml";

// A name from the package as a file name here: nothing when it is not plain, or would not come
// back as the same bytes.
std::optional<std::string> LocalName(const std::string& cp932) {
  // A name passes only when it round-trips: CP932 to UTF-8 and back must give the original bytes,
  // so a build from the manifest stores exactly the name the package held.
  if (!ssi::IsSafeFileName(cp932)) return std::nullopt;
  std::string utf8 = Cp932ToUtf8(cp932);
  if (Utf8ToCp932(utf8) != cp932) return std::nullopt;
  return utf8;
}

// The files to write, by path relative to the folder; a name used twice goes one folder down.
class Plan {
 public:
  // A clash with an earlier path, or with package.toml, inserts tag as an extra folder level.
  // Example: adding "a.swf" to "items" with tag 1 and then with tag 2 gives items/a.swf and then
  // items/2/a.swf. The second path is not checked again, so callers pass tags that differ.
  std::string Add(const std::string& folder, const std::string& name, std::string bytes,
                  const std::string& tag) {
    std::string path = folder.empty() ? name : folder + "/" + name;
    if (files_.count(path) || path == kManifestName)
      path = folder.empty() ? tag + "/" + name : folder + "/" + tag + "/" + name;
    files_[path] = std::move(bytes);
    return path;
  }
  bool Has(const std::string& path) const { return files_.count(path) != 0; }
  const std::map<std::string, std::string>& Files() const { return files_; }

 private:
  std::map<std::string, std::string> files_;
};

// mode stays empty until an imploded stream is seen. 4096 is the dictionary used when the package
// has no imploded stream.
struct ImplodeSettings {
  std::optional<LiteralMode> mode;
  unsigned dictionary = 4096;
};

// The literal mode and dictionary size from the first imploded stream's two header bytes.
void NoteStream(const std::string& stream, ImplodeSettings& settings) {
  // Only the first stream counts; later streams leave the settings unchanged. Byte 0 equal to 1
  // selects ASCII literals. Byte 1 of 4 or 5 gives 1024 or 2048, and any other value gives 4096.
  if (settings.mode || stream.size() < 2) return;
  settings.mode = stream[0] == 1 ? LiteralMode::Ascii : LiteralMode::Binary;
  settings.dictionary = stream[1] == 4 ? 1024 : stream[1] == 5 ? 2048 : 4096;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The settings file as record and movies, when building them again gives the same bytes.
std::optional<SettingsOptions> SettingsAsItems(const std::string& file, const fs::path& folder,
                                               Plan& plan) {
  // CheckSettingsFile must report no problems before the item table and item headers are read by
  // offset below.
  if (!CheckSettingsFile(file).empty()) return std::nullopt;
  ssd::TSaverSettings record;
  std::copy_n(file.begin(), ssd::kSettingsSize, record.bytes.begin());
  SettingsOptions options;
  ImplodeSettings implode;
  Plan items;
  // Items are numbered from 1; the entry for item n sits kItemSize * (n - 1) bytes after the
  // record.
  for (int32_t n = 1; n <= record.ItemCount(); ++n) {
    const ssd::TSaverItem item = ssd::ParseItem(Bytes(file) + ssd::kSettingsSize +
                                                ssd::kItemSize * static_cast<size_t>(n - 1));
    std::optional<std::string> name = LocalName(item.ItemName);
    if (!name) return std::nullopt;
    // A copy item carries no movie of its own, so only its name is kept.
    if (item.ItemKind == ssd::kItemKindCopy) {
      options.items.push_back({"", *name, true, std::nullopt});
      continue;
    }
    const ssd::TSaverItemHeader header = ssd::ParseItemHeader(Bytes(file) + item.HeaderOffset);
    const size_t start = static_cast<size_t>(item.HeaderOffset) + ssd::kItemHeaderSize;
    std::string movie;
    if (header.Compressed) {
      const std::string stream = file.substr(start, static_cast<size_t>(header.StoredSize));
      NoteStream(stream, implode);
      movie = Explode(stream);
    } else {
      movie = file.substr(start, static_cast<size_t>(header.FileSize));
    }
    // An empty movie makes the whole settings file go out as a single file instead of as items.
    if (movie.empty()) return std::nullopt;
    // Movies go into a local Plan first, so nothing reaches the caller's plan unless the rebuild
    // below matches. A second movie with the same name goes to items/<n>/<name>.
    const std::string path = items.Add("items", *name, movie, std::to_string(n));
    options.items.push_back({(folder / path).string(), *name, false, movie});
  }
  options.recordBytes = file.substr(0, ssd::kSettingsSize);
  options.implode = implode.mode;
  options.dictionarySize = implode.dictionary;
  // The level used to make the file cannot be read from the file itself, so both levels are tried.
  // The first level whose rebuilt bytes equal the original is kept.
  for (ImplodeLevel level : {ImplodeLevel::Default, ImplodeLevel::Best}) {
    options.implodeLevel = level;
    try {
      // The rebuild works from recordBytes and the in-memory movie bytes, before any file is
      // written.
      if (SettingsFileBytes(options) != file) continue;
    } catch (const BuildError&) {
      // A build error means the items cannot express this file, so it stays whole.
      return std::nullopt;
    }
    // The staged movies move into the caller's plan only after a match. The record is then planned
    // as settings-record.dat, or as settings/settings-record.dat on a clash.
    for (const auto& [path, bytes] : items.Files()) plan.Add("", path, bytes, "");
    options.recordPath =
        (folder / plan.Add("", "settings-record.dat", *options.recordBytes, "settings")).string();
    // From here the manifest names these files by path, so the in-memory copies are dropped.
    options.recordBytes.reset();
    for (SettingsItemSource& item : options.items) item.bytes.reset();
    return options;
  }
  // Neither level reproduced the file byte for byte; the caller then extracts it as a single file.
  return std::nullopt;
}

// Creates each file's folders as needed. The paths come from Plan and are checked by
// ExtractPackage before this runs.
void WritePlanned(const fs::path& folder, const Plan& plan) {
  for (const auto& [path, bytes] : plan.Files()) {
    const fs::path target = folder / path;
    fs::create_directories(target.parent_path());
    WriteWholeFile(target.string(), bytes);
  }
}

}  // namespace

void ExtractPackage(const std::string& installerPath, const std::string& folderText,
                    std::ostream& out) {
  // ReadPackage and CheckPackage run before anything is planned, so a package with problems is
  // refused before any file is touched.
  const ListedPackage listed = ReadPackage(installerPath);
  const PackageCheck check = CheckPackage(listed);
  if (!check.problems.empty()) {
    std::string text = "\"" + installerPath + "\" is not extracted, it has problems:";
    for (const std::string& problem : check.problems) text += "\n  " + problem;
    throw BuildError(text);
  }
  const pkg::TPackageTable& table = listed.table;
  const fs::path folder = fs::absolute(folderText);

  Plan plan;
  BuildOptions options;
  // The stub as it was before a package was appended: its PackageOffset back to 0.
  std::string stub = listed.image.substr(0, static_cast<size_t>(listed.offset));
  // Only the first locator found in the stub is patched.
  const std::vector<size_t> locators = FindOffsetLocators(stub);
  if (locators.empty())
    throw BuildError("\"" + installerPath + "\": no PackageOffset locator before its package");
  // The offset field starts right after the locator's marker bytes and is stored little-endian by
  // WriteLe32.
  const size_t locator = locators[0] + pkg::kOffsetLocator.size();
  pkg::WriteLe32(reinterpret_cast<uint8_t*>(stub.data() + locator), 0);
  // The stub keeps the installer slot's name when that name passes LocalName; otherwise it is
  // called installer.exe.
  const std::string stubName =
      LocalName(table.Entries[pkg::kSlotInstaller].Name).value_or("installer.exe");
  options.stubPath = (folder / plan.Add("", stubName, stub, "stub")).string();

  const pkg::TPackageHeader& header = table.Header;
  options.name = Cp932ToUtf8(header.NameText());
  options.splashKind = header.SplashKind;
  options.showLicence = header.ShowLicence != 0;
  options.afterInstallDocument = header.HasAfterInstallDocument != 0;
  options.offerDisplayProperties = header.OfferDisplayProperties != 0;
  options.integrity = check.hasIntegrityRecord;

  ImplodeSettings implode;
  std::vector<std::string> unsafe;
  // Slots from 1 up are payloads; an empty name marks an unused slot.
  for (int slot = 1; slot < static_cast<int>(pkg::kSlotCount); ++slot) {
    const pkg::TPackageEntry& e = table.Entries[slot];
    if (e.Name.empty()) continue;
    std::optional<std::string> name = LocalName(e.Name);
    // Unusable names are gathered rather than thrown at once, so one error lists them all.
    if (!name) {
      unsafe.push_back("slot " + std::to_string(slot) + " \"" + Cp932ToUtf8(e.Name) + "\"");
      continue;
    }
    const std::string payload = listed.image.substr(static_cast<size_t>(e.StartOffset),
                                                    static_cast<size_t>(e.PayloadSize()));
    // Every imploded payload is offered to NoteStream, but only the first one sets the manifest's
    // compression and dictionary.
    if (e.Imploded) NoteStream(payload, implode);
    std::string content = e.Imploded ? Explode(payload) : payload;
    // The settings slot becomes a [settings] table, with only its name kept in slotNames, when
    // SettingsAsItems can reproduce it. Otherwise it falls through and is written as an ordinary
    // file like the other slots.
    if (slot == pkg::kSlotSettings) {
      if (auto items = SettingsAsItems(content, folder, plan)) {
        options.settingsItems = std::move(items);
        options.slotNames[slot] = *name;
        continue;
      }
    }
    // On a name clash the file goes one folder down. Example: a second readme.txt coming from slot
    // 5 goes to slot-5/readme.txt.
    options.slotFiles[slot] =
        (folder / plan.Add("", *name, content, "slot-" + std::to_string(slot))).string();
  }
  if (!unsafe.empty()) {
    std::string text =
        "\"" + installerPath +
        "\" is not extracted: these names cannot be written as files here unchanged:";
    for (const std::string& name : unsafe) text += "\n  " + name;
    throw BuildError(text);
  }
  options.implode = implode.mode;
  options.dictionarySize = implode.dictionary;
  // The rebuilt installer takes the original's file name, with the prefix rebuilt- when a planned
  // file already uses that name.
  std::string output = fs::path(installerPath).filename().string();
  if (plan.Has(output)) output = "rebuilt-" + output;
  options.outputPath = (folder / output).string();

  // Nothing is replaced: every file must be new.
  std::error_code error;
  // The error_code overloads do not throw, and a failed query reads as false.
  if (fs::exists(folder, error) && !fs::is_directory(folder, error))
    throw BuildError("\"" + folder.string() + "\" exists and is not a folder");
  // package.toml is checked with the planned files because it is written into the same folder.
  std::vector<std::string> planned = {kManifestName};
  for (const auto& [path, bytes] : plan.Files()) planned.push_back(path);
  for (const std::string& path : planned) {
    // symlink_status also sees a dangling link, which exists() on the followed status would miss.
    if (fs::exists(fs::symlink_status(folder / path, error))) {
      throw BuildError("\"" + (folder / path).string() +
                       "\" already exists; extract into a new or empty folder");
    }
    // A link in place of one of our sub-folders would lead the file elsewhere.
    for (fs::path within = fs::path(path).parent_path(); !within.empty();
         within = within.parent_path()) {
      // Each parent is tested from the deepest up: for items/2/a.swf that is items/2 and then
      // items.
      if (fs::is_symlink(fs::symlink_status(folder / within, error))) {
        throw BuildError("\"" + (folder / within).string() +
                         "\" is a link; extract into a new or empty folder");
      }
    }
  }
  // Writing starts only after every check has passed, so a refused extraction creates nothing.
  fs::create_directories(folder);
  WritePlanned(folder, plan);

  // Which implode level made the payloads shows only by imploding again.
  const std::string manifestPath = (folder / kManifestName).string();
  bool identical = false;
  // Each try writes the manifest and builds from it, reading the written files back. Without
  // compression the level makes no difference, so only Default is tried.
  for (ImplodeLevel level : {ImplodeLevel::Default, ImplodeLevel::Best}) {
    options.implodeLevel = level;
    WriteWholeFile(manifestPath, ManifestText(options, folder.string()));
    identical = BuildInstallerImage(ReadManifest(manifestPath)) == listed.image;
    if (identical || !options.implode) break;
  }
  // When the last try used Best without matching, the manifest is rewritten with best = false.
  if (!identical) {
    options.implodeLevel = ImplodeLevel::Default;
    WriteWholeFile(manifestPath, ManifestText(options, folder.string()));
  }
  out << "wrote " << plan.Files().size() << " files and " << manifestPath << "\n"
      << (identical ? "sspack build -m " + manifestPath + " rebuilds this installer byte for byte\n"
                    : "sspack build -m " + manifestPath +
                          " builds an equivalent installer; another builder laid this one out, "
                          "so its bytes differ\n");
}

}  // namespace sspack
