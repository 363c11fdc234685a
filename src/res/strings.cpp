// The string table. This file is compiled with -fexec-charset=CP932: the literals below are
// written in UTF-8 and stored as code page 932 bytes.
#include "res/strings.h"

#include <map>
#include <stdexcept>

namespace ssi::res {

// Like every literal here, the face name is stored as CP932 bytes, so it must be widened from
// CP932, not UTF-8, before it reaches the system.
const char kWindowFontName[] = "ＭＳ ゴシック";
// Holds the same text as the table's kPreparing entry but is reached without a lookup.
const char kPreparingInstall[] = "インストールの準備中...";
const char kInstallComplete[] = "スクリーンセーバーのインストール完了";
// The leading space is part of the text.
const char kRemovingInstalled[] = " インストールしたファイルを削除中...";
const char kExpandingFiles[] = "ファイルを展開中...";
const char kWritingSaverData[] = "スクリーンセーバーデータの書出し";
const char kOpenDisplayQuestion[] =
    "スクリーンセーバーをインストールしました。画面のプロパティを開きますか？";
const char kInstalledCaption[] = "インストールされました";
const char kDisplayPropertiesTitle[] = "プロパティを表示";
// This text and the next end in a colon and a space so that a name can be appended.
const char kMovieCutShort[] = "ムービーのファイルが途中で切れています: ";
const char kMovieDamaged[] = "圧縮されたムービーが壊れています: ";
// The compiler joins the adjacent literals into one string.
const char kPackageDamagedText[] =
    "インストーラのファイルが壊れています（ダウンロードが途中で切れたか、内容が書き換えられています"
    "）。"
    "インストーラを入手し直してください。";

namespace {
// A function-local static is built on the first call, so no other file's static initialisation
// order can reach the table unbuilt.
const std::map<uint16_t, std::string>& Table() {
  // Keys are StringId values and each appears once; kDataFolderSuffix holds a single backslash,
  // written escaped.
  static const std::map<uint16_t, std::string> table = {
      {kInstallFailed, "インストールに失敗しました。インストーラを再作成してください。"},
      {kOpenDisplayProperties, "画面のプロパティを開いてスクリーンセーバーを選択する"},
      {kWritingSaverFile, "スクリーンセーバーファイルの書出し中..."},
      {kPreparing, "インストールの準備中..."},
      {kUnzipError, "Zip解凍エラー：メモリへの展開ができません"},
      {kTavrinError, "Tavrinエラー = "},
      {kCannotCloseFile, "ファイルを閉じることができません"},
      {kSaverDataReadError, "スクリーンセーバーのデータファイル読込みエラー"},
      {kSaverDataFileReadError, "スクリーンセーバーデータファイルの読込みエラー"},
      {kSaverDataInUse, "スクリーンセーバーデータファイルが既に使用されています"},
      {kInstallError, "インストールエラー: "},
      {kInstallerCorrupt, "インストーラが破損しています"},
      {kFileBusy, "ファイルがビジー状態か他のアプリケーションによって開かれてます"},
      {kSaverFileBusy, "スクリーンセーバーファイルがビジーです"},
      {kInstallAgainAdvice,
       "再度インストールしてください。このメッセージが再び表示される場合は、システム管理者に権限を"
       "変更してもらってください。"},
      {kFileProblem, "ファイルに問題あり"},
      {kCloseApplications,
       "全てのアプリケーションを終了し、「続行」もしくは「キャンセル」をクリックしてインストールを"
       "中止"
       "してください"},
      {kScreenSaverWord, "スクリーンセーバー"},
      {kDataFolderSuffix, " dir\\"},
      {kInstallWithLicence, "インストール"},
      {kCancel, "キャンセル"},
      {kClose, "閉じる"},
      {kContinue, "続行"},
      {kInstall, "インストール"},
  };
  return table;
}
}  // namespace

// map::at throws std::out_of_range for an id missing from the table; the returned reference stays
// valid for the whole run.
const std::string& Str(StringId id) { return Table().at(id); }

}  // namespace ssi::res
