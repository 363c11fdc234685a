// The in-memory disk of the fake backend.
#include "platform/fake/fake_file_system.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "text/cp932.h"
#include "platform/io_error.h"

namespace ssi::fake {

namespace {
// Attributes that keep an entry out of Enumerate unless the caller's mask includes them; with a
// mask of 0, only plain files are listed.
constexpr uint32_t kSpecialAttributes =
    attr::kHidden | attr::kSystem | attr::kVolumeLabel | attr::kDirectory;

// A name the system keeps an 8.3 alias for: longer than 8.3, or with a blank.
bool NeedsAlias(const std::string& name) {
  // The extension includes its dot, so "ext.size() > 4" means more than three characters after it.
  std::string ext = cp932::Extension(name);
  // The stem is everything before the extension; for "Read Me.txt" it is "Read Me", which needs an
  // alias because of the blank.
  std::string stem = name.substr(0, name.size() - ext.size());
  return stem.size() > 8 || ext.size() > 4 || cp932::FindChar(name, ' ') != std::string::npos;
}

// The alias with number n: the first six characters of the stem without blanks and dots, "~n"
// and three characters of the extension, in capitals, as the system derives them.
std::string AliasCandidate(const std::string& name, int n) {
  // Uses the same stem and extension split as NeedsAlias, so a name gets an alias exactly when one
  // can be built from it.
  std::string ext = cp932::Extension(name);
  std::string stem = name.substr(0, name.size() - ext.size());
  std::string s;
  for (char c : stem) {
    if (c != ' ' && c != '.') s += c;
  }
  // The tail grows with n, so the stem part shrinks to keep eight characters before the extension.
  std::string tail = "~" + std::to_string(n);
  // 8 - tail.size() is capped at 6. For n = 1 the tail is "~1", so six stem characters are kept
  // and "LongFileName.txt" becomes "LONGFI~1.TXT". For n = 10 the tail is "~10", so only five are
  // kept.
  return cp932::ToAsciiUpper(cp932::LeftChars(s, 8 - tail.size() > 6 ? 6 : 8 - tail.size()) + tail +
                             cp932::LeftChars(ext, 4));
}
}  // namespace

// A handle on one file node. It shares the node's data string rather than copying it, so writes
// land on the disk at once. Truncation or replacement through the node is also seen by every open
// stream.
class FakeStream : public FileStream {
 public:
  FakeStream(FakeFileSystem& disk, std::string key, bool writable)
      : disk_(disk), key_(std::move(key)), writable_(writable) {
    // The constructor uses at(), so it throws if key names no node. Callers always pass a key they
    // have just found or inserted.
    FakeFileSystem::Node& node = disk_.nodes_.at(key_);
    data_ = node.data;
    // These counts are what make DeleteFile refuse a file while any handle is open, and make
    // Create and CopyFile refuse one while a writer is open.
    ++node.openHandles;
    if (writable_) ++node.openWriters;
  }
  ~FakeStream() override { Release(); }

  uint32_t Read(void* buffer, uint32_t count) override {
    Check();
    // Reading at or past the end returns 0 rather than failing. Seek may place the position beyond
    // the data.
    if (position_ >= static_cast<int64_t>(data_->size())) return 0;
    // The count is clipped to the bytes left. For a size of 10, position 8 and count 5, it reads
    // 2.
    uint32_t n = static_cast<uint32_t>(
        std::min<int64_t>(count, static_cast<int64_t>(data_->size()) - position_));
    std::copy_n(data_->data() + position_, n, static_cast<char*>(buffer));
    position_ += n;
    return n;
  }

  uint32_t Write(const void* buffer, uint32_t count) override {
    Check();
    if (!writable_) throw IoError(syserr::kAccessDenied);
    // std::exchange makes the pending failure one-shot. The first write throws it, and later
    // writes proceed normally.
    if (failingWrite_ != 0) throw IoError(std::exchange(failingWrite_, 0));
    // A short write silently lowers count, and the lowered count is what is returned. The caller
    // must compare it with what it asked for.
    if (auto limit = disk_.shortWrites_.find(key_); limit != disk_.shortWrites_.end())
      count = static_cast<uint32_t>(std::min<int64_t>(count, limit->second));
    int64_t end = position_ + count;
    // Only bytes past the current end count against capacity, so overwriting inside the file is
    // never refused. For a size of 10, position 8 and count 5, the growth is 3.
    int64_t growth = std::max<int64_t>(0, end - static_cast<int64_t>(data_->size()));
    if (disk_.UsedBytes() + growth > disk_.capacity_) throw IoError(syserr::kDiskFull);
    // Writing after a seek past the end zero-fills the gap through resize.
    if (end > static_cast<int64_t>(data_->size())) data_->resize(static_cast<size_t>(end));
    std::copy_n(static_cast<const char*>(buffer), count, data_->data() + position_);
    position_ = end;
    return count;
  }

  // The next write fails with number, as the first write to a full disk does.
  void FailNextWrite(int32_t number) { failingWrite_ = number; }

  void Seek(int64_t position) override {
    Check();
    if (position < 0) throw IoError(131);  // the system's "negative seek"
    position_ = position;
  }

  int64_t Size() override {
    Check();
    return static_cast<int64_t>(data_->size());
  }

  void Close() override {
    if (closed_) return;
    // Check can throw an injected error here before Release. The handle then stays counted open
    // until the destructor releases it.
    Check();
    Release();
  }

 private:
  void Check() {
    if (closed_) throw IoError(6);  // the system's "invalid handle"
    // Uses at(), so an operation on a stream whose node has been erased throws std::out_of_range.
    disk_.ThrowIfInjected(disk_.nodes_.at(key_));
  }
  void Release() {
    if (closed_) return;
    closed_ = true;
    // Uses find rather than at, so releasing never throws when the node is already gone, as the
    // destructor requires.
    auto it = disk_.nodes_.find(key_);
    if (it != disk_.nodes_.end()) {
      --it->second.openHandles;
      if (writable_) --it->second.openWriters;
    }
  }

  FakeFileSystem& disk_;
  std::string key_;
  std::shared_ptr<std::string> data_;
  int64_t position_ = 0;
  bool writable_;
  bool closed_ = false;
  int32_t failingWrite_ = 0;
};

// The disk starts with only the root folder. Its key is "c:\\" and its display name is "C:".
FakeFileSystem::FakeFileSystem() {
  Node root;
  root.name = "C:";
  root.folder = true;
  root.attributes = attr::kDirectory;
  nodes_[Key("C:\\")] = root;
}

// Lower-cases the path, turns '/' into '\\' and trims trailing backslashes, but keeps the root's.
// For example, "C:/Temp/" gives "c:\\temp", and "C:" gives "c:\\". The second byte of a
// double-byte character is skipped so it is never taken for a separator.
std::string FakeFileSystem::Key(const std::string& path) {
  std::string key = cp932::ToAsciiLower(path);
  for (size_t i = 0; i < key.size(); ++i) {
    if (cp932::IsLeadByte(static_cast<unsigned char>(key[i])) && i + 1 < key.size()) {
      ++i;
    } else if (key[i] == '/') {
      key[i] = '\\';
    }
  }
  while (cp932::EndsWithBackslash(key) && key.size() > 3) key.pop_back();
  if (key.size() == 2 && key[1] == ':') key += '\\';
  return key;
}

std::string FakeFileSystem::ParentKey(const std::string& key) {
  // The root's folder part is itself, so the root, and any name without a folder, has the empty
  // parent key.
  std::string folder = cp932::FolderPart(key);
  if (folder.empty() || folder == key) return {};
  return Key(folder);
}

std::string FakeFileSystem::Resolve(const std::string& path) const {
  std::string key = Key(path);
  // The fast path: a path given by long names matches a key directly.
  if (nodes_.count(key)) return key;
  // Not there by its long name: the path may use 8.3 aliases, as ShortPath gives them, which
  // the system accepts anywhere a path is taken. Walk it one component at a time.
  std::string resolved;
  size_t start = 0;
  while (start <= key.size()) {
    size_t sep = cp932::FindChar(key, '\\', start);
    std::string part =
        key.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    if (resolved.empty()) {
      // The first component (the drive) is taken as is.
      resolved = part;
    } else if (!part.empty()) {
      std::string parent = Key(resolved);
      std::string candidate = cp932::WithTrailingBackslash(parent) + part;
      // A component that matches no long name is looked up among the parent's children by alias,
      // compared case-insensitively. The scan covers the whole map for each such component.
      if (!nodes_.count(candidate)) {
        for (const auto& [other, node] : nodes_) {
          if (other != parent && ParentKey(other) == parent && !node.alias.empty() &&
              Key(node.alias) == part) {
            candidate = other;
            break;
          }
        }
      }
      // An unresolvable component is kept as written, so the result is then just Key(path) and the
      // lookup fails later.
      resolved = candidate;
    }
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  return Key(resolved);
}

FakeFileSystem::Node* FakeFileSystem::Find(const std::string& path) {
  auto it = nodes_.find(Resolve(path));
  return it == nodes_.end() ? nullptr : &it->second;
}

FakeFileSystem::Node& FakeFileSystem::Insert(const std::string& key, Node node) {
  // Keys are lower-cased, but the alias is built from the name as created and compared through
  // Key, so aliases differing only in case collide.
  if (NeedsAlias(node.name)) {
    const std::string parent = ParentKey(key);
    // Counts up from ~1 until no sibling under the same parent already uses the candidate. Two
    // long names sharing their first six stem characters get ~1 and ~2.
    for (int n = 1; node.alias.empty(); ++n) {
      const std::string candidate = AliasCandidate(node.name, n);
      bool taken = false;
      for (const auto& [other, sibling] : nodes_) {
        if (ParentKey(other) == parent && Key(sibling.alias) == Key(candidate)) taken = true;
      }
      if (!taken) node.alias = candidate;
    }
  }
  // Assigning replaces any node already under key, so the returned reference is to the stored
  // copy.
  return nodes_[key] = std::move(node);
}

// Returns false, so a failing bool operation can record LastError and report failure in a single
// return statement.
bool FakeFileSystem::Fail(uint32_t error) {
  lastError_ = error;
  return false;
}

void FakeFileSystem::ThrowIfInjected(const Node& node) {
  if (node.ioError != 0) throw IoError(node.ioError);
}

int64_t FakeFileSystem::UsedBytes() const {
  int64_t used = 0;
  // Folders hold an empty string, so only file contents count. A deleted file's data still held by
  // a stream no longer counts.
  for (const auto& [key, node] : nodes_) used += static_cast<int64_t>(node.data->size());
  return used;
}

int32_t FakeFileSystem::Injected(OperationKind kind, const std::string& path) {
  const std::string key = Key(path);
  // Only paths strictly below a denied folder are refused: denying "c:\\a" refuses "c:\\a\\x" but
  // neither "c:\\a" nor "c:\\ab". The root "c:\\" already ends with a backslash, so everything
  // under it is refused.
  for (const std::string& denied : deniedFolders_) {
    if (key.size() > denied.size() && key.starts_with(denied) &&
        (cp932::EndsWithBackslash(denied) || key[denied.size()] == '\\'))
      return syserr::kAccessDenied;
  }
  // The plan sees the path as the caller wrote it, not its key.
  return faults != nullptr ? faults->Check(kind, path) : 0;
}

void FakeFileSystem::DenyWriting(const std::string& folder) { deniedFolders_.insert(Key(folder)); }

FakeFileSystem::Snapshot FakeFileSystem::TakeSnapshot() const {
  Snapshot snapshot;
  for (const auto& [key, node] : nodes_) {
    if (node.folder) {
      snapshot.folders.insert(key);
    } else {
      // The contents are copied by value, so later writes do not change a snapshot.
      snapshot.files[key] = *node.data;
    }
  }
  return snapshot;
}

void FakeFileSystem::AddFolder(const std::string& path) {
  std::string trimmed = path;
  while (cp932::EndsWithBackslash(trimmed) && trimmed.size() > 3) trimmed.pop_back();
  std::string key = Key(trimmed);
  if (nodes_.count(key)) return;
  // Parents are made first, so Insert can find the siblings it needs for a unique alias. Set-up
  // bypasses Injected, so it is never counted or failed.
  if (!ParentKey(key).empty()) AddFolder(cp932::FolderPart(trimmed));
  Node node;
  node.name = cp932::FileNamePart(trimmed);
  node.folder = true;
  node.attributes = attr::kDirectory;
  Insert(key, node);
}

void FakeFileSystem::AddJunction(const std::string& path, const std::string& target) {
  AddFolder(path);
  AddFolder(target);
  // The junction differs from a plain folder only by its reparse attribute. Nothing links it to
  // target, so it has no children of its own and can be removed as an empty folder.
  nodes_.at(Key(path)).attributes = attr::kDirectory | attr::kReparsePoint;
}

void FakeFileSystem::AddFile(const std::string& path, const std::string& contents,
                             uint32_t attributes) {
  // An existing file at path is replaced by a fresh node whose handle counts start at zero.
  AddFolder(cp932::FolderPart(path));
  Node node;
  node.name = cp932::FileNamePart(path);
  node.attributes = attributes;
  *node.data = contents;
  Insert(Key(path), node);
}

std::string FakeFileSystem::Contents(const std::string& path) const {
  // Resolve lets tests read a file by its 8.3 path too.
  auto it = nodes_.find(Resolve(path));
  if (it == nodes_.end() || it->second.folder) throw std::out_of_range("no file at " + path);
  return *it->second.data;
}

void FakeFileSystem::SetInUse(const std::string& path, bool inUse) {
  // These set-up calls use Key and at() without alias resolution, so they throw std::out_of_range
  // unless the long path names an existing node.
  nodes_.at(Key(path)).inUse = inUse;
}
void FakeFileSystem::InjectIoError(const std::string& path, int32_t number) {
  nodes_.at(Key(path)).ioError = number;
}
void FakeFileSystem::InjectShortWrite(const std::string& path, int64_t bytes) {
  if (bytes < 0) {
    // Any negative value clears; 0 makes every later write store nothing. Entries are keyed by
    // long-name key, which is the key a stream checks.
    shortWrites_.erase(Key(path));
  } else {
    shortWrites_[Key(path)] = bytes;
  }
}
void FakeFileSystem::SetCapacity(int64_t bytes) { capacity_ = bytes; }

void FakeFileSystem::FailFolderCreation(const std::string& path, int32_t number) {
  if (number == 0) {
    folderFailures_.erase(Key(path));
  } else {
    folderFailures_[Key(path)] = number;
  }
}

// Folders answer false here and files answer false in FolderExists, so a path is never both.
bool FakeFileSystem::FileExists(const std::string& path) {
  Node* node = Find(path);
  return node != nullptr && !node->folder;
}

bool FakeFileSystem::FolderExists(const std::string& path) {
  Node* node = Find(path);
  return node != nullptr && node->folder;
}

int64_t FakeFileSystem::FileSize(const std::string& path) {
  Node* node = Find(path);
  // Returns -1 for a missing path and for a folder, never 0, so an empty file can be told apart.
  return node != nullptr && !node->folder ? static_cast<int64_t>(node->data->size()) : -1;
}

void FakeFileSystem::FailOpening(const std::string& path, int32_t number) {
  if (number == 0) {
    openFailures_.erase(Key(path));
  } else {
    openFailures_[Key(path)] = number;
  }
}

std::unique_ptr<FileStream> FakeFileSystem::OpenRead(const std::string& path) {
  // An opening failure wins over everything, even when no file exists at path.
  if (auto it = openFailures_.find(Resolve(path)); it != openFailures_.end())
    throw IoError(it->second);
  Node* node = Find(path);
  if (node == nullptr)
    throw IoError(FolderExists(cp932::FolderPart(path)) ? syserr::kFileNotFound
                                                        : syserr::kPathNotFound);
  if (node->folder) throw IoError(syserr::kAccessDenied);
  // Readers are not blocked by open writers, only by a program holding the file.
  if (node->inUse) throw IoError(syserr::kSharingViolation);
  ThrowIfInjected(*node);
  return std::make_unique<FakeStream>(*this, Resolve(path), false);
}

std::unique_ptr<FileStream> FakeFileSystem::Create(const std::string& path) {
  // The write is counted before any check, so an attempt that fails later still uses up its
  // ordinal.
  const int32_t injected = Injected(OperationKind::FileWrite, path);
  // A planned disk-full is deferred: the file is still created or truncated, and the stream's
  // first write throws. Any other error throws before the disk changes.
  if (injected != 0 && injected != syserr::kDiskFull) throw IoError(injected);
  std::string key = Resolve(path);
  if (Node* node = Find(path)) {
    if (node->folder || (node->attributes & attr::kReadOnly)) throw IoError(syserr::kAccessDenied);
    // Readers share writing, so only another writer or a program holding it stands in the way;
    // the file is truncated where it is, so a reader sees it shrink.
    if (node->inUse || node->openWriters > 0) throw IoError(syserr::kSharingViolation);
    ThrowIfInjected(*node);
    node->data->clear();
    // Truncation resets attributes to archive alone, dropping hidden or system attributes the old
    // file had.
    node->attributes = attr::kArchive;
  } else {
    Node* parent = Find(ParentKey(key));
    // Create never makes parent folders; the parent must already exist as a folder.
    if (parent == nullptr || !parent->folder) throw IoError(syserr::kPathNotFound);
    Node file;
    file.name = cp932::FileNamePart(path);
    file.attributes = attr::kArchive;
    Insert(key, file);
  }
  auto stream = std::make_unique<FakeStream>(*this, key, true);
  if (injected != 0) stream->FailNextWrite(injected);
  return stream;
}

bool FakeFileSystem::DeleteFile(const std::string& path) {
  // Every call is counted, refused ones included.
  ++deleteCalls_;
  if (int32_t injected = Injected(OperationKind::FileDelete, path); injected != 0)
    return Fail(static_cast<uint32_t>(injected));
  Node* node = Find(path);
  if (node == nullptr) return Fail(syserr::kFileNotFound);
  if (node->folder) return Fail(syserr::kAccessDenied);
  // Any open handle, even a reader's, blocks deletion, and so does a file in use.
  if (node->inUse || node->openHandles > 0) return Fail(syserr::kSharingViolation);
  // In-use is checked before read-only, so a read-only file that is held open fails with a sharing
  // violation.
  if (node->attributes & attr::kReadOnly) return Fail(syserr::kAccessDenied);
  nodes_.erase(Resolve(path));
  return true;
}

uint32_t FakeFileSystem::GetAttributes(const std::string& path) {
  Node* node = Find(path);
  if (node == nullptr) {
    lastError_ = syserr::kFileNotFound;
    return attr::kInvalid;
  }
  return node->attributes;
}

bool FakeFileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  Node* node = Find(path);
  if (node == nullptr) return Fail(syserr::kFileNotFound);
  // Normal alone means "no attributes"; a folder keeps being a folder.
  uint32_t kept = attributes == attr::kNormal ? 0 : attributes & ~attr::kDirectory;
  node->attributes = kept | (node->folder ? attr::kDirectory : 0);
  // A file left with no attributes reports kNormal, as the system does. A call with kReadOnly
  // alone, for example, stays kReadOnly.
  if (!node->folder && node->attributes == 0) node->attributes = attr::kNormal;
  return true;
}

bool FakeFileSystem::CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  // Unlike Create, a planned disk-full here fails the copy at once and leaves the target
  // untouched.
  if (int32_t injected = Injected(OperationKind::FileWrite, to); injected != 0)
    return Fail(static_cast<uint32_t>(injected));
  Node* source = Find(from);
  if (source == nullptr || source->folder) return Fail(syserr::kFileNotFound);
  // Only a program holding the source blocks the copy; the fake's own open writers do not.
  if (source->inUse) return Fail(syserr::kSharingViolation);
  if (Node* target = Find(to)) {
    if (failIfExists) return Fail(syserr::kFileExists);
    if (target->folder || (target->attributes & attr::kReadOnly))
      return Fail(syserr::kAccessDenied);
    if (target->inUse || target->openWriters > 0) return Fail(syserr::kSharingViolation);
  } else if (!FolderExists(cp932::FolderPart(to))) {
    return Fail(syserr::kPathNotFound);
  }
  // Only the net growth is charged. A 100-byte source over a 40-byte target needs 60 free bytes,
  // and a missing target counts as 0 because FileSize's -1 is raised to 0.
  int64_t growth = static_cast<int64_t>(source->data->size()) - std::max<int64_t>(0, FileSize(to));
  if (UsedBytes() + growth > capacity_) return Fail(syserr::kDiskFull);
  if (Node* target = Find(to)) {
    // Replaced where it is: a reader of the old file sees the new contents.
    *target->data = *source->data;
    // Attributes come from the source, read-only included, so a copied read-only file cannot be
    // copied onto again.
    target->attributes = source->attributes;
    return true;
  }
  Node copy;
  copy.name = cp932::FileNamePart(to);
  copy.attributes = source->attributes;
  // A fresh string, so the copy and its source never share contents.
  copy.data = std::make_shared<std::string>(*source->data);
  Insert(Key(to), copy);
  return true;
}

bool FakeFileSystem::CreateFolder(const std::string& path) {
  if (int32_t injected = Injected(OperationKind::FolderCreation, path); injected != 0)
    return Fail(static_cast<uint32_t>(injected));
  std::string key = Key(path);
  // A scripted folder failure comes after the fault plan, so the plan has already counted this
  // creation.
  if (auto it = folderFailures_.find(key); it != folderFailures_.end())
    return Fail(static_cast<uint32_t>(it->second));
  // The existing-key check is by exact key without alias resolution, and it catches a file as well
  // as a folder of that name.
  if (nodes_.count(key)) return Fail(syserr::kAlreadyExists);
  Node* parent = Find(ParentKey(key));
  if (parent == nullptr || !parent->folder) return Fail(syserr::kPathNotFound);
  Node folder;
  std::string trimmed = path;
  while (cp932::EndsWithBackslash(trimmed)) trimmed.pop_back();
  folder.name = cp932::FileNamePart(trimmed);
  folder.folder = true;
  folder.attributes = attr::kDirectory;
  Insert(key, folder);
  return true;
}

bool FakeFileSystem::RemoveFolder(const std::string& path) {
  if (int32_t injected = Injected(OperationKind::FolderRemoval, path); injected != 0)
    return Fail(static_cast<uint32_t>(injected));
  std::string key = Resolve(path);
  // key is resolved first so that the erase and the child scan work when path uses aliases.
  Node* node = Find(path);
  if (node == nullptr) return Fail(syserr::kFileNotFound);
  if (!node->folder) return Fail(267);  // the system's "not a directory"
  if (node->attributes & attr::kReadOnly) return Fail(syserr::kAccessDenied);
  // Any child at all, file or folder, refuses removal; there is no recursive removal.
  for (const auto& [other, unused] : nodes_) {
    if (ParentKey(other) == key) return Fail(syserr::kDirNotEmpty);
  }
  nodes_.erase(key);
  return true;
}

std::vector<DirEntry> FakeFileSystem::Enumerate(const std::string& pattern, uint32_t mask) {
  std::vector<DirEntry> entries;
  // Children are matched against this key as written, while the folder itself is found through
  // Find.
  std::string folderKey = Key(cp932::FolderPart(pattern));
  Node* folder = Find(folderKey);
  if (folder == nullptr || !folder->folder) {
    lastError_ = syserr::kPathNotFound;
    return entries;
  }
  if (cp932::FileNamePart(pattern) != "*.*" && cp932::FileNamePart(pattern) != "*") {
    throw std::invalid_argument("the fake disk enumerates with *.* only");
  }
  // "." and ".." are listed only below the root and only when the mask asks for folders.
  if (folderKey.size() > 3 && (mask & attr::kDirectory)) {
    entries.push_back({".", attr::kDirectory});
    entries.push_back({"..", attr::kDirectory});
  }
  // Entries come in key order, which is the lower-cased name order, not creation order.
  for (const auto& [key, node] : nodes_) {
    if (key == folderKey || ParentKey(key) != folderKey) continue;
    if ((node.attributes & kSpecialAttributes & ~mask) != 0) continue;
    entries.push_back({node.name, node.attributes});
  }
  return entries;
}

std::string FakeFileSystem::ShortPath(const std::string& path) {
  // The comma operator records the error through Fail and returns an empty string.
  if (Find(path) == nullptr) return Fail(syserr::kFileNotFound), std::string();
  // Each component by its alias when the system gave it one.
  std::string shortened;
  std::string walked;
  size_t start = 0;
  // Walks the caller's text, keeping its case for components that have no alias. The drive and any
  // empty component (from a doubled backslash) are copied unchanged. For example, "C:\\Program
  // Files\\a.txt" gives "C:\\PROGRA~1\\a.txt" when that folder's alias is "PROGRA~1".
  while (start <= path.size()) {
    size_t sep = cp932::FindChar(path, '\\', start);
    std::string part =
        path.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
    walked += (start > 0 ? "\\" : "") + part;
    // Each lookup uses the prefix walked so far, so a component is found under its real parent.
    const Node* node = start > 0 && !part.empty() ? Find(walked) : nullptr;
    shortened += node != nullptr && !node->alias.empty() ? node->alias : part;
    if (sep == std::string::npos) break;
    shortened += '\\';
    start = sep + 1;
  }
  return shortened;
}

}  // namespace ssi::fake
