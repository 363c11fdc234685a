// The saver's settings box.
#include "settings_box.h"

#include <string>

#include "resource.h"

namespace ssi::demosaver {

namespace {

// A package without a name gets a fixed title.
std::wstring SaverTitle(const SaverInstall& install) {
  return install.package_name.empty() ? std::wstring(L"スクリーンセーバー") : install.package_name;
}

INT_PTR CALLBACK SettingsProcedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The lParam is &install from RunSettingsBox, valid while the box is open, since
      // DialogBoxParamW returns only after it closes.
      const auto& install = *reinterpret_cast<const SaverInstall*>(lparam);
      std::wstring caption = SaverTitle(install) + L" の設定";
      ::SetWindowTextW(box, caption.c_str());
      ::SetDlgItemTextW(box, IDC_DATA_FOLDER, install.data_folder.c_str());
      std::optional<std::int32_t> count = ReadItemCount(install.data_folder);
      // Shows the count, or a fixed message when saver.dat is missing, too short or holds a count
      // out of range.
      std::wstring items = count ? L"アイテム数: " + std::to_wstring(*count)
                                 : std::wstring(L"saver.dat を読めません。");
      ::SetDlgItemTextW(box, IDC_ITEM_COUNT, items.c_str());
      return TRUE;
    }
    case WM_COMMAND:
      // IDCANCEL also comes from Esc and from the close button.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        ::EndDialog(box, LOWORD(wparam));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

int RunSettingsBox(HINSTANCE instance, const SaverInstall& install, HWND owner) {
  // An owner handle that is no longer a window is dropped, and the box opens without an owner.
  if (owner != nullptr && !::IsWindow(owner)) owner = nullptr;
  INT_PTR result = ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), owner,
                                     &SettingsProcedure, reinterpret_cast<LPARAM>(&install));
  // DialogBoxParamW answers -1 when the box could not be made: exit status 1.
  return result == -1 ? 1 : 0;
}

}  // namespace ssi::demosaver
