// Loads a splash picture file into a bitmap the picture control can stretch: a BMP through the
// system, a JPEG through libjpeg, as the file name's extension says. Every file passes the shared
// header check first, so what loads here is what loads in the fake backend, and no file makes the
// installer allocate more than the check's dimension limit allows.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace ssi::win32 {

// A loaded picture's bitmap (a DIB section), deleted with this object unless released.
class PictureBitmap {
 public:
  PictureBitmap() = default;
  PictureBitmap(HBITMAP handle, int width, int height)
      : handle_(handle), width_(width), height_(height) {}
  ~PictureBitmap();
  PictureBitmap(PictureBitmap&& other) noexcept;
  PictureBitmap& operator=(PictureBitmap&& other) noexcept;
  PictureBitmap(const PictureBitmap&) = delete;
  PictureBitmap& operator=(const PictureBitmap&) = delete;

  HBITMAP handle() const { return handle_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Hands the bitmap to the caller, who deletes it.
  HBITMAP Release();

 private:
  HBITMAP handle_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// Throws std::runtime_error saying why, when the file cannot be read or is not a picture that
// may be shown (see platform/picture_format.h).
PictureBitmap LoadPictureFile(const std::wstring& path);

}  // namespace ssi::win32
