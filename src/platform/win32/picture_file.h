// Loading a splash picture file into a bitmap the picture control can stretch.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace ssi::win32 {

// The picture in the file, as a bitmap the caller owns; throws std::runtime_error when the file
// cannot be shown.
HBITMAP LoadPictureFile(const std::wstring& path);

}  // namespace ssi::win32
