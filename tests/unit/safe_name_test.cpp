#include "text/safe_name.h"

#include <gtest/gtest.h>

namespace ssi {
namespace {

TEST(SafeName, AcceptsPlainNamesIncludingBackslashTrailBytes) {
  for (const char* name : {"saver.scr", "impborl.dat", "ソフト.scr", "表示", "a b.txt", "x..y",
                           ".hidden", "console.txt"}) {
    EXPECT_TRUE(IsSafeFileName(name)) << name;
  }
}

TEST(SafeName, RefusesNamesThatLeaveTheFolderOrNameADevice) {
  for (const char* name : {"",         ".",      "..",       "..\\evil.dll",  "a\\b",
                           "a/b",      "C:evil", "C:\\evil", "\\\\server\\x", "a:b",
                           "trail.",   "trail ", "NUL",      "nul.txt",       "CON",
                           "com1.dat", "LPT9",   "a*b",      "a?b",           "a\"b",
                           "a<b",      "a>b",    "a|b",      "tab\there"}) {
    EXPECT_FALSE(IsSafeFileName(name)) << name;
  }
}

TEST(SafeName, RefusesNamesThatAreNotCodePage932) {
  // A lead byte must be followed by a second byte; the system's conversion might otherwise read
  // the separator, dot or blank after it as a character of its own.
  for (const char* name : {"a\x81/..\x81/evil.dat", "evil.dat\x81", "x\x81.", "Demo\x81 dir",
                           "\xE0\x7F", "\x9F\x1F.txt"}) {
    EXPECT_FALSE(IsSafeFileName(name)) << name;
  }
  EXPECT_TRUE(IsSafeFileName("\x81\x40\x9F\xFC\xE0\x80.txt")) << "the edges of the second byte";
}

}  // namespace
}  // namespace ssi
