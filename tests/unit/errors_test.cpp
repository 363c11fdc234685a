// Error message texts, the system text trimming and the shape of the error box.
#include "app/errors.h"

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "core/system_text.h"
#include "platform/fake/fake_environment.h"
#include "res/strings.h"

namespace ssi {
namespace {

const std::string kCrLf2 = "\r\n\r\n";

// Each code builds its own shape: -32 puts the path straight after the fixed text, -38 drops the
// path, -523 and -41 put it after the empty line (kCrLf2), and -31, -531 and 5 end with the
// problem text, the path and ". ". For 5, the only case with a system text, that text sits before
// the empty line.
TEST(ErrorMessages, EachCodeHasItsOwnComposition) {
  struct Case {
    int32_t code;
    std::string path;
    std::string systemText;
    std::string expected;
  };
  const std::string path = "C:\\WINDOWS\\flashax.exe";
  for (const Case& c : std::vector<Case>{
           {-32, path, "",
            "インストールエラー: ファイルがビジー状態か他のアプリケーションによって開かれてます" +
                path},
           {-38, path, "", "インストールエラー: スクリーンセーバーファイルがビジーです"},
           {-523, path, "",
            "インストールエラー: " + path + kCrLf2 +
                "再度インストールしてください。このメッセージが再び表示される場合は、システム管理"
                "者に権限を変更してもらってください。"},
           {-31, path, "", "インストールエラー: " + kCrLf2 + "ファイルに問題あり" + path + ". "},
           {-531, "", "", "インストールエラー: " + kCrLf2 + "ファイルに問題あり. "},
           {-41, path, "",
            "インストールエラー: " + std::string(res::kPackageDamagedText) + kCrLf2 + path},
           {5, path, "Access is denied",
            "インストールエラー: Access is denied" + kCrLf2 + "ファイルに問題あり" + path + ". "},
       }) {
    EXPECT_EQ(ComposeErrorMessage(c.code, c.path, c.systemText), c.expected) << c.code;
  }
}

TEST(ErrorMessages, TheSummaryShowsTheCodeInDecimal) {
  // Negative and positive codes alike appear as plain decimal digits with the sign kept, between
  // the fixed texts and ". ".
  for (const auto& [code, digits] :
       std::vector<std::pair<int32_t, std::string>>{{-531, "-531"}, {-402, "-402"}, {112, "112"}}) {
    EXPECT_EQ(ComposeSummaryMessage(code),
              "インストーラが破損しています"
              "Tavrinエラー = " +
                  digits + ". ");
  }
}

TEST(ErrorMessages, TheDecompressionErrorHasAnEmptyLineBeforeTheSystemsText) {
  // The two texts are joined by two CR LF pairs, so an empty line separates them.
  EXPECT_EQ(
      ComposeSystemErrorMessage("Zip解凍エラー：メモリへの展開ができません", "Access is denied"),
      "Zip解凍エラー：メモリへの展開ができません\r\n\r\nAccess is denied");
}

TEST(SystemErrorText, TrimsBlanksControlsAndFullStops) {
  // messages maps a system error number to the raw text the fake environment hands back for it.
  fake::FakeEnvironment env;
  env.messages = {{5, "Access is denied.\r\n"},
                  {7, "Odd text. . \t\n"},
                  {8, "No trim needed"},
                  {9, "...\r\n"},
                  {10, "Delete at the end\x7F.\x7F"}};
  EXPECT_EQ(SystemErrorText(env, 5), "Access is denied");
  // Stripping repeats from the end until a kept character is met, so ". . \t\n" all goes, and a
  // text made only of stops and line ends (9) comes back empty.
  EXPECT_EQ(SystemErrorText(env, 7), "Odd text");
  EXPECT_EQ(SystemErrorText(env, 8), "No trim needed");
  EXPECT_EQ(SystemErrorText(env, 9), "");
  // DEL bytes (0x7F) count as controls, so the stop between the two of them goes too.
  EXPECT_EQ(SystemErrorText(env, 10), "Delete at the end");
  EXPECT_EQ(SystemErrorText(env, 1234), "");  // no text for the number
  EXPECT_EQ(SystemErrorText(env, -31), "");   // the installer's own codes have none
}

TEST(SystemErrorText, KeepsADoubleByteCharacterAtTheEnd) {
  fake::FakeEnvironment env;
  env.messages = {{5, "\x83\x5C\r\n"}};  // "ソ": its trail byte must not be taken for a control
  // Only the CR LF goes; both bytes of the two-byte character stay.
  EXPECT_EQ(SystemErrorText(env, 5), "\x83\x5C");
}

}  // namespace
}  // namespace ssi
