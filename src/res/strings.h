// The numbered texts the installer shows. All are CP932 bytes; tests compare against this table.
#pragma once

#include <cstdint>
#include <string>

namespace ssi::res {

enum StringId : uint16_t {
  kInstallFailed = 65270,
  kOpenDisplayProperties = 65271,
  kWritingSaverFile = 65276,
  kPreparing = 65272,
  kUnzipError = 65277,
  kTavrinError = 65281,
  kCannotCloseFile = 65282,
  kSaverDataReadError = 65283,
  kSaverDataFileReadError = 65284,
  kSaverDataInUse = 65285,
  kInstallError = 65286,
  kInstallerCorrupt = 65287,
  kFileBusy = 65289,
  kSaverFileBusy = 65290,
  kInstallAgainAdvice = 65291,
  kFileProblem = 65292,
  kScreenSaverWord = 65293,
  kCloseApplications = 65294,
  kDataFolderSuffix = 65305,
  kInstallWithLicence = 65307,
  kCancel = 65308,
  kClose = 65309,
  kContinue = 65310,
  kInstall = 65311,
};

// The window font, "ＭＳ ゴシック".
extern const char kWindowFontName[];

// Texts the installer shows that are not numbered strings.
extern const char kPreparingInstall[];   // "インストールの準備中..."
extern const char kInstallComplete[];    // "スクリーンセーバーのインストール完了"
extern const char kRemovingInstalled[];  // " インストールしたファイルを削除中..."
extern const char kExpandingFiles[];     // "ファイルを展開中..."
extern const char kWritingSaverData[];   // "スクリーンセーバーデータの書出し"
extern const char kOpenDisplayQuestion[];  // "スクリーンセーバーをインストールしました。..."
extern const char kInstalledCaption[];        // "インストールされました"
extern const char kDisplayPropertiesTitle[];  // "プロパティを表示"
// Failures of the splash movie, shown in the failure box; the file's path or zlib's reason follows.
extern const char kMovieCutShort[];  // "ムービーのファイルが途中で切れています: "
extern const char kMovieDamaged[];   // "圧縮されたムービーが壊れています: "
extern const char kPackageDamagedText[];  // "インストーラのファイルが壊れています。..."

// The text of a string id; throws std::out_of_range for an id the table lacks.
const std::string& Str(StringId id);

}  // namespace ssi::res
