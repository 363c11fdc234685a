// Which build of the stub control this is. The variants share every source but this one; each
// is compiled with its own FLASH_STUB_* definitions, which also feed its version resource.
#pragma once

#include <windows.h>

namespace ssi::flashstub {

struct StubVariant {
  const char* name;  // "6.0.47.0", ..., or "failing"; names the variant in the log
  WORD major, minor, build, revision;
  bool creationFails;  // the class factory refuses every instance
};

extern const StubVariant kVariant;

// What FlashVersion answers: the major number in the high word, the minor in the low word.
inline long FlashVersionNumber(const StubVariant& variant) {
  return static_cast<long>((static_cast<DWORD>(variant.major) << 16) | variant.minor);
}

}  // namespace ssi::flashstub
