// Helpers shared by the unit suites: a context on the fake backend with recording hooks, and a
// package image builder that lays out a table and payloads independently of sspack.
#pragma once

#include <algorithm>
#include <optional>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/installer_context.h"
#include "dcl.h"
#include "core/installer_hooks.h"
#include "layout/package_layout.h"
#include "movie_fixtures.h"
#include "platform/fake/fake_platform.h"

namespace ssi::test {

struct ReportedError {
  int32_t code;
  std::string path;
  bool operator==(const ReportedError&) const = default;
};

class RecordingHooks : public InstallerHooks {
 public:
  std::vector<std::string> statuses;
  int progressSteps = 0;
  int pauses = 0;
  std::vector<ReportedError> errors;
  std::vector<ReportedError> systemErrors;  // code and text
  std::vector<std::string> boxes;
  std::vector<std::string> informationBoxes;

  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void StepProgress() override { ++progressSteps; }
  void Pause() override { ++pauses; }
  void ReportError(int32_t code, const std::string& path) override {
    errors.push_back({code, path});
  }
  void ReportSystemError(int32_t code, const std::string& text) override {
    systemErrors.push_back({code, text});
  }
  void ErrorBox(const std::string& text) override { boxes.push_back(text); }
  void InformationBox(const std::string& text) override { informationBoxes.push_back(text); }
};

// A fake machine with a context whose folders are computed as start-up would compute them.
struct Fixture {
  fake::FakePlatform fake;
  RecordingHooks hooks;
  InstallerContext ctx{fake.platform, hooks, 0};

  Fixture() {
    ctx.WindowsFolder = "C:\\WINDOWS\\";
    ctx.SystemFolder = "C:\\WINDOWS\\system32\\";
    ctx.ExePath = fake.env.modulePath;
    ctx.WorkCopyPath = "C:\\TEMP\\ZPX\\temp.dat";
    ctx.DataFolder = "C:\\WINDOWS\\Demo dir\\";
    fake.files.AddFolder("C:\\TEMP\\ZPX");
    fake.files.AddFolder(ctx.DataFolder);
  }
};

struct PayloadSpec {
  std::string name;
  std::string bytes;
  int32_t kind = pkg::kKindDataFile;
  bool imploded = false;
  int32_t unpackedSize = -1;  // -1: the payload's size
};

// An installer image: a stub of stubSize bytes, the table, then the payloads of slots 1 to 10
// without gaps. Returns the file bytes and sets offset to the table's position.
struct PackageImage {
  std::string bytes;
  int32_t offset = 0;
  pkg::TPackageTable table;
};

inline PackageImage BuildImage(const pkg::TPackageHeader& header,
                               const std::vector<std::pair<int, PayloadSpec>>& slots,
                               size_t stubSize = 1024) {
  PackageImage image;
  image.offset = static_cast<int32_t>(stubSize);
  image.table.Header = header;
  image.table.Entries[0] = {"installer.exe", 0, image.offset - 1, pkg::kKindImage, 0, 0,
                            image.offset};
  std::string payloads;
  int32_t next = image.offset + static_cast<int32_t>(pkg::kTableSize);
  for (int slot = 1; slot < static_cast<int>(pkg::kSlotCount); ++slot) {
    pkg::TPackageEntry& entry = image.table.Entries[static_cast<size_t>(slot)];
    entry.StartOffset = next;
    entry.EndOffset = next;
    for (const auto& [index, payload] : slots) {
      if (index != slot) continue;
      entry.Name = payload.name;
      entry.Kind = payload.kind;
      entry.Imploded = payload.imploded ? 1 : 0;
      entry.EndOffset = next + static_cast<int32_t>(payload.bytes.size()) - 1;
      entry.PackedSize = payload.imploded ? static_cast<int32_t>(payload.bytes.size()) : 0;
      entry.UnpackedSize = payload.unpackedSize >= 0 ? payload.unpackedSize
                                                     : static_cast<int32_t>(payload.bytes.size());
      payloads += payload.bytes;
      next += static_cast<int32_t>(payload.bytes.size());
    }
  }
  auto table = pkg::SerializeTable(image.table);
  image.bytes = std::string(stubSize, 'M') + std::string(table.begin(), table.end()) + payloads;
  return image;
}

// A settings file (".ssd") laid out byte by byte, as the format document gives it: the 1240-byte
// record, the item records, then each header and payload behind the table.
struct SettingsItem {
  std::string name;
  std::string file;  // the file the item becomes
  uint8_t kind = 1;  // 3: a copy of a movie already in the data folder
  bool imploded = false;
  int32_t fileSizeOverride = -1;  // written instead of the file's size when >= 0
  int32_t headerOffsetOverride = -1;
};

inline void PutLe32(std::string& out, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
}

inline std::string Implode(const std::string& data);

inline std::string MakeSettings(const std::vector<SettingsItem>& items, int32_t firstItemSource = 0,
                                std::optional<int32_t> itemCount = std::nullopt) {
  std::string record(1240, 'r');
  PutLe32(record, 212, itemCount.value_or(static_cast<int32_t>(items.size())));
  PutLe32(record, 1204, firstItemSource);
  std::string table(264 * items.size(), '\0');
  std::string payloads;
  const size_t payloadStart = 1240 + table.size();
  for (size_t i = 0; i < items.size(); ++i) {
    const SettingsItem& item = items[i];
    const size_t e = 264 * i;
    table[e] = static_cast<char>(item.kind);
    table.replace(e + 2, item.name.size(), item.name);
    PutLe32(table, e + 260,
            item.headerOffsetOverride >= 0 ? item.headerOffsetOverride
                                           : static_cast<int32_t>(payloadStart + payloads.size()));
    if (item.kind == 3) continue;  // a copy carries no payload
    const std::string payload = item.imploded ? Implode(item.file) : item.file;
    std::string header(44, '\0');
    header.replace(0, 4, "ITEM");
    header[4] = static_cast<char>(item.kind);
    PutLe32(header, 8,
            item.fileSizeOverride >= 0 ? item.fileSizeOverride
                                       : static_cast<int32_t>(item.file.size()));
    PutLe32(header, 12, static_cast<int32_t>(payload.size()));
    PutLe32(header, 16, item.imploded ? 1 : 0);
    payloads += header + payload;
  }
  return record + table + payloads;
}

// Imploded with the codec (binary literals, 4096-byte dictionary), as packages carry entries.
inline std::string Implode(const std::string& data) {
  struct Io {
    const std::string& in;
    size_t at;
    std::string out;
  } io{data, 0, {}};
  std::vector<char> work(DCL_IMPLODE_WORK_SIZE);
  unsigned type = DCL_BINARY;
  unsigned dict = 4096;
  auto read = [](char* buf, unsigned* size, void* param) -> unsigned {
    auto* s = static_cast<Io*>(param);
    unsigned n = static_cast<unsigned>(std::min<size_t>(*size, s->in.size() - s->at));
    std::copy_n(s->in.data() + s->at, n, buf);
    s->at += n;
    return n;
  };
  auto write = [](char* buf, unsigned* size, void* param) {
    static_cast<Io*>(param)->out.append(buf, *size);
  };
  if (dcl_implode(read, write, work.data(), &io, &type, &dict) != DCL_OK)
    throw std::runtime_error("implode failed");
  return io.out;
}

}  // namespace ssi::test
