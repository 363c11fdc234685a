#include "platform/win32/picture_file.h"

#include <stdexcept>

namespace ssi::win32 {

HBITMAP LoadPictureFile(const std::wstring& path) {
  HANDLE image = ::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                              LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (image == nullptr) throw std::runtime_error("cannot load the picture");
  return static_cast<HBITMAP>(image);
}

}  // namespace ssi::win32
