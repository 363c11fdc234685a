// Installing and removing the stub in a scratch folder standing in for the system folder: what
// was in the slot decides what happens, and removing leaves the folder as it was before.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desk_install.h"
#include "desk_test_support.h"

namespace desktest {
namespace {

using ssi::deskstub::Install;
using ssi::deskstub::Outcome;
using ssi::deskstub::Uninstall;

// A file as Wine places its own libraries in a prefix: a DOS header and Wine's mark after it.
std::string WineLibrary() {
  std::string bytes(0x200, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes.replace(0x40, 16, "Wine builtin DLL");
  return bytes;
}

std::string StubBytes() { return ReadBytes(StubPath()).value(); }

struct Slot {
  const char* name;
  std::optional<std::string> (*before)();  // the slot's content; nothing: empty
  bool installs;
  // The content of the slot after removal: the same as before, except that an earlier copy of
  // the stub is removed with the new one.
  bool emptied_by_removal;
};

std::optional<std::string> Nothing() { return std::nullopt; }
// An earlier build of the stub: the same library with different bytes after its image.
std::optional<std::string> EarlierStub() { return StubBytes() + "earlier build"; }
std::optional<std::string> WineOwn() { return WineLibrary(); }
// Somebody else's library: a real one, without the stub's mark.
std::optional<std::string> Foreign() { return ReadBytes(SetupPath()).value(); }
std::optional<std::string> NotALibrary() { return std::string("desk"); }

class DeskInstallTest : public ::testing::TestWithParam<Slot> {
 protected:
  ScratchFolder folder_;
  std::wstring target_ = folder_.path() + L"desk.cpl";
  std::wstring saved_ = folder_.path() + L"desk.cpl.ssi-desk-stub-saved";
};

TEST_P(DeskInstallTest, InstallsWhereItMayAndRemovalRestoresTheSlot) {
  const Slot& slot = GetParam();
  std::optional<std::string> before = slot.before();
  if (before) WriteBytes(target_, *before);

  Outcome installed = Install(StubPath(), folder_.path());
  EXPECT_EQ(installed.ok, slot.installs) << Utf8(installed.message);
  EXPECT_EQ(ReadBytes(target_), slot.installs ? StubBytes() : before);

  Outcome removed = Uninstall(folder_.path());
  EXPECT_TRUE(removed.ok) << Utf8(removed.message);
  EXPECT_EQ(ReadBytes(target_), slot.emptied_by_removal ? std::nullopt : before);
  EXPECT_FALSE(Exists(saved_));
}

INSTANTIATE_TEST_SUITE_P(Slots, DeskInstallTest,
                         ::testing::Values(Slot{"Empty", Nothing, true, true},
                                           Slot{"EarlierStub", EarlierStub, true, true},
                                           Slot{"WineOwn", WineOwn, true, false},
                                           Slot{"Foreign", Foreign, false, false},
                                           Slot{"NotALibrary", NotALibrary, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class DeskInstallRefusalTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
  std::wstring target_ = folder_.path() + L"desk.cpl";
  std::wstring saved_ = folder_.path() + L"desk.cpl.ssi-desk-stub-saved";
};

TEST_F(DeskInstallRefusalTest, InstallsOnlyTheStubItself) {
  Outcome installed = Install(SetupPath(), folder_.path());
  EXPECT_FALSE(installed.ok);
  EXPECT_FALSE(Exists(target_));
}

// A saved copy of Wine's library may be the only one left: never overwritten, never lost.
TEST_F(DeskInstallRefusalTest, KeepsASavedWineLibraryWhateverIsInTheSlot) {
  WriteBytes(target_, WineLibrary());
  WriteBytes(saved_, WineLibrary() + "saved");
  EXPECT_FALSE(Install(StubPath(), folder_.path()).ok);
  EXPECT_EQ(ReadBytes(target_), WineLibrary());
  EXPECT_EQ(ReadBytes(saved_), WineLibrary() + "saved");

  // Removal cannot put it back while the slot holds something else.
  EXPECT_FALSE(Uninstall(folder_.path()).ok);
  EXPECT_EQ(ReadBytes(target_), WineLibrary());
  EXPECT_EQ(ReadBytes(saved_), WineLibrary() + "saved");
}

}  // namespace
}  // namespace desktest
