// The fixture of the end-to-end scenarios: one Wine session for the suite, packages laid out by
// hand or built with sspack, and a clean Windows folder and TEMP around every scenario.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "text_encoding.h"
#include "wine_session.h"

namespace e2e {

namespace fs = std::filesystem;

// Literals in the scenarios are UTF-8, as Unix file names and sspack arguments are; CP932 bytes
// are written out in hex or converted with Cp932.

// The installer's texts as the user reads them, in code page 932.
inline std::string Cp932(const std::string& utf8) { return sspack::Utf8ToCp932(utf8).value(); }
inline std::string Summary(const std::string& code) {
  return Cp932(
      "インストーラが破損しています"
      "Tavrinエラー = " +
      code + ". ");
}
// The report of a code without a system text: an empty line, then the file named.
inline std::string FileProblem(const std::string& cp932Path) {
  return Cp932("インストールエラー: \r\n\r\nファイルに問題あり") + cp932Path + ". ";
}

// A package laid out by hand, byte by byte, without sspack or the installer's layout code.
struct HandSlot {
  int slot;
  std::string name;  // CP932
  int32_t kind;
  std::string payload;
  bool imploded = false;
  int32_t unpackedSize = 0;
};

inline void PutLe32(std::string& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

inline std::string HandBuiltInstaller(std::string stub, const std::string& name,
                                      uint8_t documentFlag, const std::vector<HandSlot>& slots) {
  const std::string locator = "SSPACK:OFFSET:01";
  size_t at = stub.find(locator);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(stub.find(locator, at + 1), std::string::npos) << "the locator must occur once";
  const uint32_t offset = static_cast<uint32_t>(stub.size());
  PutLe32(stub, at + locator.size(), offset);

  std::string table(3152, '\0');
  table[0] = 2;  // Flash splash kind; start-up stops before the splash matters
  table[2] = static_cast<char>(documentFlag);
  table.replace(5, name.size(), name);
  std::string payloads;
  uint32_t next = offset + 3152;
  for (int slot = 1; slot <= 10; ++slot) {
    size_t e = 72 + 280 * static_cast<size_t>(slot);
    PutLe32(table, e + 256, next);
    PutLe32(table, e + 260, next);
    for (const HandSlot& s : slots) {
      if (s.slot != slot) continue;
      table[e] = static_cast<char>(s.name.size());
      table.replace(e + 1, s.name.size(), s.name);
      PutLe32(table, e + 260, next + static_cast<uint32_t>(s.payload.size()) - 1);
      PutLe32(table, e + 264, static_cast<uint32_t>(s.kind));
      table[e + 268] = s.imploded ? 1 : 0;
      PutLe32(table, e + 272, s.imploded ? static_cast<uint32_t>(s.payload.size()) : 0);
      PutLe32(table, e + 276,
              static_cast<uint32_t>(s.imploded ? s.unpackedSize
                                               : static_cast<int32_t>(s.payload.size())));
      payloads += s.payload;
      next += static_cast<uint32_t>(s.payload.size());
    }
  }
  return stub + table + payloads;
}

class Installer : public ::testing::Test {
 protected:
  // Every scenario starts on a machine with a recent Flash control; one that changes it puts the
  // usual one back.
  static void SetUpTestSuite() {
    session_ = new WineSession();
    ASSERT_TRUE(session_->InstallFlashStub()) << "the test kit's Flash set-up failed";
  }
  // The control goes with the suite: the Windows suites that run in the same prefix expect a
  // machine without one.
  static void TearDownTestSuite() {
    session_->RemoveFlashControl();
    delete session_;
    session_ = nullptr;
  }
  // Each scenario starts without what an installer run leaves (working folders, the library, the
  // set-up program) and removes it again, with every data folder it declared, when it ends; so a
  // check that something was made cannot pass on an earlier run's leftovers.
  void SetUp() override { RemoveRunOutputs(); }
  void TearDown() override {
    RemoveRunOutputs();
    for (const fs::path& path : leaves_) fs::remove_all(path);
  }
  void RemoveRunOutputs() {
    for (const auto& entry : fs::directory_iterator(session_->temp())) {
      if (entry.path().filename().string().starts_with("ZPX")) fs::remove_all(entry.path());
    }
    fs::remove(session_->windowsFolder() / "impborl.dll");
    fs::remove(session_->windowsFolder() / "flashax.exe");
  }
  // A path the scenario's run may create: gone before it starts, removed when it ends.
  fs::path Leaves(const fs::path& path) {
    fs::remove_all(path);
    leaves_.push_back(path);
    return path;
  }
  fs::path Stub() const { return session_->windowsBin() / "installer.exe"; }
  std::string WorkCopy() const {
    std::string temp;
    session_->Run("cmd /c echo %TEMP%", &temp);
    while (!temp.empty() && (temp.back() == '\n' || temp.back() == '\r')) temp.pop_back();
    return temp + "\\ZPX\\temp.dat";
  }
  static void ExpectErrorBoxes(const DriverReport& report, const std::vector<std::string>& texts) {
    ASSERT_EQ(report.boxes.size(), texts.size()) << report.raw;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(report.boxes[i].caption, "Error") << report.raw;
      EXPECT_EQ(report.boxes[i].text, texts[i]) << report.raw;
      EXPECT_EQ(report.boxes[i].buttons, std::vector<std::string>{"&Abort"}) << report.raw;
    }
  }

  static inline WineSession* session_ = nullptr;
  std::vector<fs::path> leaves_;
};

}  // namespace e2e
