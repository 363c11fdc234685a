// The variant data of one build of the stub control, from the header its target generates.
#include "variant.h"

#include "flash_stub_variant.h"

#if !defined(FLASH_STUB_NAME) || !defined(FLASH_STUB_MAJOR) || !defined(FLASH_STUB_MINOR) || \
    !defined(FLASH_STUB_BUILD) || !defined(FLASH_STUB_REVISION) ||                           \
    !defined(FLASH_STUB_CREATION_FAILS)
#error "flash_stub_variant.h lacks a FLASH_STUB_ definition"
#endif

namespace ssi::flashstub {

const StubVariant kVariant = {
    .name = FLASH_STUB_NAME,
    .major = FLASH_STUB_MAJOR,
    .minor = FLASH_STUB_MINOR,
    .build = FLASH_STUB_BUILD,
    .revision = FLASH_STUB_REVISION,
    .creationFails = FLASH_STUB_CREATION_FAILS != 0,
};

}  // namespace ssi::flashstub
