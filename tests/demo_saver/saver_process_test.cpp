// The built demo_saver.scr run as Windows and the uninstall entry run it, in a fake installed
// state: the module as <Windows folder><name>.scr, its data folder with saver.dat and a few
// files, system.ini's screen saver and the HKEY_LOCAL_MACHINE uninstall entry, beside an
// unrelated file and uninstall entry that must survive.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "saver_install.h"
#include "saver_test_support.h"

namespace {

using namespace savertest;
using ssi::demosaver::ShortPath;

// A blank and 表 (0x955C in code page 932, its second byte the backslash's) in one name, as in
// the demo package's name: the uninstall entry runs "<folder>\表示 セーバー.scr /u" unquoted.
const std::wstring kName = L"表示 セーバー";
const std::wstring kUnrelatedName = L"demo_saver_test unrelated";
constexpr DWORD kBoxWaitMs = 30000;
constexpr DWORD kEndWaitMs = 15000;
constexpr DWORD kModuleGoneMs = 30000;
constexpr int kItemCountControl = 103;
constexpr int kDataFolderControl = 102;

std::wstring WinDirFolder() {
  wchar_t value[MAX_PATH + 1] = {};
  DWORD length = ::GetEnvironmentVariableW(L"WINDIR", value, MAX_PATH + 1);
  std::wstring folder(value, length);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::wstring ProfileValue(const wchar_t* key) {
  wchar_t value[256] = {};
  ::GetPrivateProfileStringW(L"boot", key, L"", value, 256, L"system.ini");
  return value;
}

class InstalledSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    had_boot_section_ = HasBootSection();
    previous_saver_ = ActiveSaver();
    helpers_before_ = HelperFolders();
    RemoveInstall();  // what an interrupted run of this suite left
    ASSERT_TRUE(::CopyFileW(SaverModule().c_str(), module_.c_str(), FALSE)) << ::GetLastError();
    ASSERT_TRUE(::CreateDirectoryW(data_.c_str(), nullptr)) << ::GetLastError();
    ASSERT_TRUE(::CreateDirectoryW((data_ + L"映像").c_str(), nullptr));
    WriteBytes(data_ + L"saver.dat", SettingsRecord(2));
    WriteBytes(data_ + L"夜桜.swf", "movie");
    WriteBytes(data_ + L"花火.swf", "movie");
    WriteBytes(data_ + L"映像\\予備.swf", "movie");
    WriteBytes(data_ + L"readme.txt", "document");
    ::SetFileAttributesW((data_ + L"readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetActiveSaver(ShortPath(module_));
    ::WritePrivateProfileStringW(L"boot", kOtherProfileKey, L"keep", L"system.ini");
    WriteUninstallEntry(kName, kName + L"スクリーンセーバー", uninstall_command_);
    WriteUninstallEntry(kUnrelatedName, L"Unrelated", unrelated_command_);
    WriteBytes(unrelated_file_, "not the saver's");
  }

  void TearDown() override {
    // A removal helper still at work would race the clean-up.
    WaitFor([this] { return HelperFolders() == helpers_before_; }, kModuleGoneMs);
    RemoveInstall();
    DeleteUninstallEntry(kUnrelatedName);
    ::DeleteFileW(unrelated_file_.c_str());
    ::WritePrivateProfileStringW(L"boot", kOtherProfileKey, nullptr, L"system.ini");
    SetActiveSaver(previous_saver_);
    if (!had_boot_section_) RemoveEmptyBootSection();
  }

  void RemoveInstall() {
    ::SetFileAttributesW(module_.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(module_.c_str());
    RemoveTree(data_);
    DeleteUninstallEntry(kName);
  }

  void ExpectUnrelatedThingsStay() {
    EXPECT_TRUE(Exists(unrelated_file_));
    EXPECT_EQ(UninstallString(kUnrelatedName), unrelated_command_);
    EXPECT_EQ(ProfileValue(kOtherProfileKey), L"keep");
  }

  void ExpectInstallStays() {
    EXPECT_TRUE(Exists(module_));
    for (const wchar_t* file :
         {L"saver.dat", L"夜桜.swf", L"花火.swf", L"映像\\予備.swf", L"readme.txt"}) {
      EXPECT_TRUE(Exists(data_ + file)) << Utf8(file);
    }
    EXPECT_EQ(ActiveSaver(), ShortPath(module_));
    EXPECT_EQ(UninstallString(kName), uninstall_command_);
  }

  // The module started as the uninstall entry starts it, the question answered with `answer`.
  // Returns the exit status and the boxes shown.
  std::pair<std::optional<DWORD>, std::vector<SaverProcess::Box>> Uninstall(
      const std::wstring& command, std::vector<int> answers) {
    SaverProcess saver(command);
    EXPECT_TRUE(saver.started()) << ::GetLastError();
    std::vector<SaverProcess::Box> boxes = saver.AnswerBoxes(answers, kBoxWaitMs);
    return {saver.Wait(kEndWaitMs), boxes};
  }

  static constexpr const wchar_t* kOtherProfileKey = L"demo_saver_test.other";
  const std::wstring windows_ = WindowsFolder();
  const std::wstring module_ = windows_ + kName + L".scr";
  const std::wstring data_ = windows_ + kName + L" dir\\";
  const std::wstring uninstall_command_ = WinDirFolder() + kName + L".scr /u";
  const std::wstring unrelated_command_ = windows_ + L"demo_saver_test_unrelated.exe /u";
  const std::wstring unrelated_file_ = windows_ + L"demo_saver_test_unrelated.txt";
  bool had_boot_section_ = false;
  std::optional<std::wstring> previous_saver_;
  std::vector<std::wstring> helpers_before_;
};

TEST_F(InstalledSaverTest, UninstallAnsweredYesRemovesEverythingTheInstallMade) {
  // Whatever else was put under the entry goes with it.
  HKEY below;
  ASSERT_EQ(
      ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (UninstallKey(kName) + L"\\Extra").c_str(), 0, nullptr,
                        0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &below, nullptr),
      ERROR_SUCCESS);
  ::RegCloseKey(below);

  auto [status, boxes] = Uninstall(uninstall_command_, {IDYES, IDOK});
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].text.find(data_), std::wstring::npos) << Utf8(boxes[0].text);
  EXPECT_NE(boxes[1].text.find(L"アンインストールしました"), std::wstring::npos)
      << Utf8(boxes[1].text);

  EXPECT_FALSE(Exists(data_));
  EXPECT_EQ(UninstallString(kName), std::nullopt);
  EXPECT_EQ(ActiveSaver(), std::nullopt);
  EXPECT_TRUE(WaitFor([this] { return !Exists(module_); }, kModuleGoneMs))
      << "the module is still there";
  EXPECT_TRUE(WaitFor([this] { return HelperFolders() == helpers_before_; }, kModuleGoneMs))
      << "the removal helper left its folder in %TEMP%";
  ExpectUnrelatedThingsStay();
}

TEST_F(InstalledSaverTest, UninstallRemovesTheBootSectionItEmpties) {
  ::WritePrivateProfileStringW(L"boot", kOtherProfileKey, nullptr, L"system.ini");
  // Entries come null-separated: the screen saver's alone leaves a second null right after it.
  wchar_t section[512] = {};
  ::GetPrivateProfileSectionW(L"boot", section, 511, L"system.ini");
  if (section[std::wcslen(section) + 1] != L'\0') {
    GTEST_SKIP() << "system.ini's [boot] holds more than the screen saver here";
  }
  auto [status, boxes] = Uninstall(uninstall_command_, {IDYES, IDOK});
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(ActiveSaver(), std::nullopt);
  EXPECT_FALSE(HasBootSection()) << "an empty [boot] section stays behind";
}

TEST_F(InstalledSaverTest, UninstallAnsweredNoChangesNothing) {
  auto [status, boxes] = Uninstall(uninstall_command_, {IDNO});
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(boxes.size(), 1u);
  ExpectInstallStays();
  ExpectUnrelatedThingsStay();
  EXPECT_EQ(HelperFolders(), helpers_before_);
}

TEST_F(InstalledSaverTest, UninstallTellsWhatItCouldNotRemoveAndRemovesTheRest) {
  // A movie held open by another program, without leave to delete it.
  HANDLE busy = ::CreateFileW((data_ + L"夜桜.swf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  auto [status, boxes] = Uninstall(uninstall_command_, {IDYES, IDOK});
  ::CloseHandle(busy);

  EXPECT_EQ(status, 3u);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].text.find(data_ + L"夜桜.swf"), std::wstring::npos) << Utf8(boxes[1].text);
  EXPECT_TRUE(Exists(data_ + L"夜桜.swf"));
  EXPECT_FALSE(Exists(data_ + L"花火.swf"));
  EXPECT_EQ(UninstallString(kName), std::nullopt);
  EXPECT_EQ(ActiveSaver(), std::nullopt);
  EXPECT_TRUE(WaitFor([this] { return !Exists(module_); }, kModuleGoneMs));
  ExpectUnrelatedThingsStay();
}

TEST_F(InstalledSaverTest, UninstallLeavesAScreenSaverAndEntryThatNameAnotherModule) {
  // The same package name installed again from elsewhere, or another saver made active since.
  const std::wstring other_saver = windows_ + L"OTHERS~1.SCR";
  const std::wstring other_command = windows_ + L"others.scr /u";
  SetActiveSaver(other_saver);
  WriteUninstallEntry(kName, kName, other_command);

  auto [status, boxes] = Uninstall(uninstall_command_, {IDYES, IDOK});
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(Exists(data_));
  EXPECT_TRUE(WaitFor([this] { return !Exists(module_); }, kModuleGoneMs));
  EXPECT_EQ(ActiveSaver(), other_saver);
  EXPECT_EQ(UninstallString(kName), other_command);
  ExpectUnrelatedThingsStay();
}

TEST_F(InstalledSaverTest, UninstallOfACopyOutsideTheWindowsFolderRemovesNothing) {
  ScratchFolder scratch;
  std::wstring copy = scratch.path() + kName + L".scr";
  std::wstring copy_data = scratch.path() + kName + L" dir\\";
  ASSERT_TRUE(::CopyFileW(SaverModule().c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(::CreateDirectoryW(copy_data.c_str(), nullptr));
  WriteBytes(copy_data + L"夜桜.swf", "movie");
  // Even an entry and a system.ini value that name the copy do not make it installed.
  SetActiveSaver(ShortPath(copy));
  WriteUninstallEntry(kName, kName, copy + L" /u");

  auto [status, boxes] = Uninstall(L"\"" + copy + L"\" /u", {IDOK});
  EXPECT_EQ(status, 2u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(copy), std::wstring::npos) << Utf8(boxes[0].text);
  EXPECT_TRUE(Exists(copy));
  EXPECT_TRUE(Exists(copy_data + L"夜桜.swf"));
  EXPECT_TRUE(Exists(data_ + L"夜桜.swf"));
  EXPECT_EQ(ActiveSaver(), ShortPath(copy));
  EXPECT_EQ(UninstallString(kName), copy + L" /u");
  EXPECT_EQ(HelperFolders(), helpers_before_);
}

// The screen saver window of a process: visible, top-level, not a dialog.
HWND SaverWindowOf(const SaverProcess& saver) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND window : WindowsOf(saver.id())) {
          wchar_t name[64] = {};
          ::GetClassNameW(window, name, 64);
          if (std::wstring(name) != L"#32770") found = window;
        }
        return found != nullptr;
      },
      kBoxWaitMs);
  return found;
}

// The pixels of a window's area as the screen shows it, 0x00RRGGBB, row by row.
std::vector<DWORD> ScreenPixels(HWND window) {
  RECT area{};
  ::GetWindowRect(window, &area);
  int width = area.right - area.left, height = area.bottom - area.top;
  std::vector<DWORD> pixels;
  if (width <= 0 || height <= 0) return pixels;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    ::GdiFlush();
    const auto* pixel = static_cast<const DWORD*>(bits);
    pixels.reserve(static_cast<size_t>(width) * height);
    for (int i = 0; i < width * height; ++i) pixels.push_back(pixel[i] & 0xFFFFFF);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
  }
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return pixels;
}

// Whether a frame shows the saver's picture: mostly black background, and names in colour.
bool ShowsNamesOnBlack(const std::vector<DWORD>& pixels) {
  size_t black = static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 0u));
  return !pixels.empty() && black > pixels.size() / 2 && black < pixels.size();
}

TEST_F(InstalledSaverTest, FullScreenCoversTheScreenOnTopAndEndsOnAKeyAClickOrAMove) {
  struct Ending {
    const char* name;
    UINT message;
    WPARAM wparam;
    int dx, dy;  // from where the pointer was first seen
  };
  const Ending endings[] = {
      {"key", WM_KEYDOWN, VK_SPACE, 0, 0},
      {"click", WM_LBUTTONDOWN, MK_LBUTTON, 0, 0},
      {"mouse movement", WM_MOUSEMOVE, 0, 20, 0},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    // As Windows starts it: by the short path that system.ini holds.
    SaverProcess saver(ShortPath(module_) + L" /s");
    ASSERT_TRUE(saver.started());
    HWND window = SaverWindowOf(saver);
    ASSERT_NE(window, nullptr);
    RECT area{};
    ::GetWindowRect(window, &area);
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(area.bottom, ::GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // The names on black, and moving: two frames a moment apart differ.
    std::vector<DWORD> first;
    EXPECT_TRUE(WaitFor([&] { return ShowsNamesOnBlack(first = ScreenPixels(window)); }, 5000));
    std::vector<DWORD> later;
    EXPECT_TRUE(WaitFor(
        [&] {
          later = ScreenPixels(window);
          return ShowsNamesOnBlack(later) && later != first;
        },
        5000));

    // The first mouse message only says where the pointer is; a nudge of a few pixels after it
    // is no reason to end.
    POINT at{};
    ::GetCursorPos(&at);
    ::PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    ::PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(at.x + 3, at.y - 3));
    EXPECT_EQ(saver.Wait(1000), std::nullopt) << "ended on a nudge";

    ::PostMessageW(window, ending.message, ending.wparam,
                   MAKELPARAM(at.x + ending.dx, at.y + ending.dy));
    EXPECT_EQ(saver.Wait(kEndWaitMs), 0u);
  }
}

// A window standing in for the Display Properties' preview area.
class PreviewHost {
 public:
  PreviewHost() {
    WNDCLASSW host_class{};
    host_class.lpfnWndProc = ::DefWindowProcW;
    host_class.hInstance = ::GetModuleHandleW(nullptr);
    host_class.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    host_class.lpszClassName = L"DemoSaverTestHost";
    ::RegisterClassW(&host_class);
    top_ = ::CreateWindowExW(0, L"DemoSaverTestHost", L"preview host",
                             WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 50, 50, 300, 250, nullptr,
                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
    area_ = ::CreateWindowExW(0, L"DemoSaverTestHost", L"", WS_CHILD | WS_VISIBLE, 20, 20, 152, 112,
                              top_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    WaitFor([] { return false; }, 200);  // let it show
  }
  ~PreviewHost() { Destroy(); }
  PreviewHost(const PreviewHost&) = delete;
  PreviewHost& operator=(const PreviewHost&) = delete;

  HWND top() const { return top_; }
  HWND area() const { return area_; }
  void Destroy() {
    if (top_ != nullptr && ::IsWindow(top_)) ::DestroyWindow(top_);
    top_ = area_ = nullptr;
  }

 private:
  HWND top_ = nullptr;
  HWND area_ = nullptr;
};

TEST_F(InstalledSaverTest, PreviewDrawsInsideTheGivenWindowUntilItGoes) {
  PreviewHost host;
  ASSERT_NE(host.area(), nullptr);
  SaverProcess saver(module_ + L" /p " +
                     std::to_wstring(reinterpret_cast<std::uintptr_t>(host.area())));
  ASSERT_TRUE(saver.started());
  HWND preview = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        preview = ::GetWindow(host.area(), GW_CHILD);
        return preview != nullptr;
      },
      kBoxWaitMs));
  DWORD owner = 0;
  ::GetWindowThreadProcessId(preview, &owner);
  EXPECT_EQ(owner, saver.id());
  RECT client{}, inner{};
  ::GetClientRect(host.area(), &client);
  ::GetClientRect(preview, &inner);
  EXPECT_EQ(inner.right, client.right);
  EXPECT_EQ(inner.bottom, client.bottom);

  // Wine draws a child window of another process nowhere, so the picture cannot be read back
  // from the screen (the full-screen test reads it). What shows here is that the preview paints:
  // a region made invalid from outside is validated again by its painting.
  for (int round = 0; round < 2; ++round) {
    ::InvalidateRect(preview, nullptr, FALSE);
    EXPECT_TRUE(WaitFor([&] { return !::GetUpdateRect(preview, nullptr, FALSE); }, 5000));
  }

  EXPECT_EQ(saver.Wait(500), std::nullopt);
  host.Destroy();
  EXPECT_EQ(saver.Wait(kEndWaitMs), 0u);
}

TEST_F(InstalledSaverTest, SettingsBoxShowsTheDataFolderAndItemCount) {
  PreviewHost owner;
  struct Case {
    const char* name;
    std::wstring command;
    HWND owner;
  };
  const Case cases[] = {
      {"/c:HWND",
       module_ + L" /c:" + std::to_wstring(reinterpret_cast<std::uintptr_t>(owner.top())),
       owner.top()},
      // Started by its short path, it still finds the data folder of its long name.
      {"no switch", ShortPath(module_), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaverProcess saver(c.command);
    ASSERT_TRUE(saver.started());
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
          std::vector<HWND> boxes = WindowsOf(saver.id(), L"#32770");
          box = boxes.empty() ? nullptr : boxes[0];
          return box != nullptr;
        },
        kBoxWaitMs));
    EXPECT_EQ(::GetWindow(box, GW_OWNER), c.owner);
    EXPECT_EQ(ControlText(::GetDlgItem(box, kDataFolderControl)), data_);
    EXPECT_EQ(ControlText(::GetDlgItem(box, kItemCountControl)), L"アイテム数: 2");
    EXPECT_NE(WindowText(box).find(kName), std::wstring::npos) << Utf8(WindowText(box));
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(saver.Wait(kEndWaitMs), 0u);
  }
}

}  // namespace
