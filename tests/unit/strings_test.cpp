// The string table: every numbered text the installer shows, written out as the user reads it.
#include "res/strings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ssi {
namespace {

// Each case pairs a string id with the whole text the user sees, so a changed character, a lost
// space or a missing suffix such as the trailing ": " or " = " fails the test.
TEST(StringTable, EveryTextIsTheOneTheUserMustSee) {
  struct Case {
    res::StringId id;
    std::string text;
  };
  // These literals equal the table's bytes only when the compiler encodes the source text in code
  // page 932, the encoding that the next test pins down with byte escapes.
  for (const Case& c : std::vector<Case>{
           {res::kInstallFailed, "インストールに失敗しました。インストーラを再作成してください。"},
           {res::kOpenDisplayProperties, "画面のプロパティを開いてスクリーンセーバーを選択する"},
           {res::kWritingSaverFile, "スクリーンセーバーファイルの書出し中..."},
           {res::kUnzipError, "Zip解凍エラー：メモリへの展開ができません"},
           {res::kTavrinError, "Tavrinエラー = "},
           {res::kCannotCloseFile, "ファイルを閉じることができません"},
           {res::kSaverDataReadError, "スクリーンセーバーのデータファイル読込みエラー"},
           {res::kSaverDataFileReadError, "スクリーンセーバーデータファイルの読込みエラー"},
           {res::kSaverDataInUse, "スクリーンセーバーデータファイルが既に使用されています"},
           {res::kInstallError, "インストールエラー: "},
           {res::kInstallerCorrupt, "インストーラが破損しています"},
           {res::kFileBusy, "ファイルがビジー状態か他のアプリケーションによって開かれてます"},
           {res::kSaverFileBusy, "スクリーンセーバーファイルがビジーです"},
           {res::kInstallAgainAdvice,
            "再度インストールしてください。このメッセージが再び表示される場合は、システム管理者に"
            "権限を変更してもらってください。"},
           {res::kFileProblem, "ファイルに問題あり"},
           {res::kScreenSaverWord, "スクリーンセーバー"},
           {res::kDataFolderSuffix, " dir\\"},
           {res::kInstallWithLicence, "インストール"},
           {res::kCancel, "キャンセル"},
           {res::kClose, "閉じる"},
           {res::kInstall, "インストール"},
       }) {
    // Streaming c.id prints the failing entry's number, because one test covers the whole table.
    EXPECT_EQ(res::Str(c.id), c.text) << c.id;
  }
}

TEST(StringTable, TextsAreStoredInCodePage932) {
  // "イ" is 0x83 0x43 in code page 932 and 0xE3 0x82 0xA4 in UTF-8.
  EXPECT_EQ(res::Str(res::kInstallerCorrupt).substr(0, 2), "\x83\x43");
  EXPECT_EQ(res::Str(res::kTavrinError), "Tavrin\x83\x47\x83\x89\x81\x5B = ");
  // kWindowFontName is wrapped in std::string so that EXPECT_EQ compares its bytes rather than two
  // pointers.
  EXPECT_EQ(std::string(res::kWindowFontName),
            "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");
}

TEST(StringTable, AnUnknownIdIsAFailureNotAnEmptyText) {
  // Id 1 is not in the table, and Str throws std::out_of_range for it rather than returning an
  // empty string that would show as a blank label.
  EXPECT_THROW(res::Str(static_cast<res::StringId>(1)), std::out_of_range);
}

}  // namespace
}  // namespace ssi
