// Picture loading for the real backend. libjpeg reports errors through a callback that must not
// return; it jumps back to the one function that drives the decoder, which holds nothing that
// needs a destructor, and the caller then destroys the decoder, which frees all it allocated.
#include "platform/win32/picture_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/picture_format.h"

// libjpeg's headers need the standard library's FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace ssi::win32 {

namespace {

[[noreturn]] void Fail(const std::string& why) {
  throw std::runtime_error("picture cannot be shown: " + why);
}

// Reads the system's error number before anything else can change it.
std::string ErrorText(const char* what) {
  const DWORD error = ::GetLastError();
  return std::string(what) + " (error " + std::to_string(error) + ")";
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Reads up to `count` bytes, fewer only at the end of the file.
std::string ReadBytes(HANDLE file, size_t count) {
  std::string bytes(count, '\0');
  size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, 1 << 16));
    if (!::ReadFile(file, bytes.data() + done, want, &got, nullptr)) {
      Fail(ErrorText("the file cannot be read"));
    }
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

PictureBitmap LoadBmp(const std::wstring& path, const PictureCheck& check) {
  HANDLE loaded = ::LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                               LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (loaded == nullptr) Fail(ErrorText("the system cannot load the BMP"));
  PictureBitmap bitmap(static_cast<HBITMAP>(loaded), check.width, check.height);
  DIBSECTION dib;
  if (::GetObjectW(bitmap.handle(), sizeof dib, &dib) != sizeof dib ||
      dib.dsBm.bmWidth != check.width || dib.dsBm.bmHeight != check.height) {
    Fail("the system loaded the BMP at another size than its header gives");
  }
  return bitmap;
}

// The most memory libjpeg may take for one picture. Within the dimension limit a progressive
// CMYK picture needs 128 MB of coefficients; anything beyond fails instead of being allocated.
constexpr long kJpegMemoryLimit = 192L << 20;

struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegFileSource {
  jpeg_source_mgr pub;
  HANDLE file;
  JOCTET buffer[1 << 14];
};

// Everything the decoding touches, in the caller's frame so that it stays valid across the jump.
struct JpegSession {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  JpegFileSource source;
  jpeg_progress_mgr progress;
  int expectedWidth;
  int expectedHeight;
  HBITMAP bitmap;
};

[[noreturn]] void JumpOut(j_common_ptr cinfo, const char* message) {
  JpegErrors* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  // A plain bounded copy: the C library's formatting would add its whole printf to the stub.
  const size_t length = std::min(std::strlen(message), sizeof errors->message - 1);
  std::memcpy(errors->message, message, length);
  errors->message[length] = '\0';
  std::longjmp(errors->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  JumpOut(cinfo, text);
}

// Warnings pass, except those of data that ends early: a truncated picture does not load.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0 &&
      (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)) {
    OnError(cinfo);
  }
}

void NoOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
    JumpOut(cinfo, "too many scans");
  }
}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  JpegFileSource* source = reinterpret_cast<JpegFileSource*>(cinfo->src);
  DWORD got = 0;
  if (!::ReadFile(source->file, source->buffer, sizeof source->buffer, &got, nullptr)) {
    JumpOut(reinterpret_cast<j_common_ptr>(cinfo), "the file cannot be read");
  }
  if (got == 0) JumpOut(reinterpret_cast<j_common_ptr>(cinfo), "premature end of the JPEG file");
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = got;
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = cinfo->src;
  size_t left = static_cast<size_t>(count);
  while (left > source->bytes_in_buffer) {
    left -= source->bytes_in_buffer;
    FillInput(cinfo);
  }
  source->next_input_byte += left;
  source->bytes_in_buffer -= left;
}

void TermSource(j_decompress_ptr) {}

// CMYK as Adobe applications write it, inverted (255 is no ink), or plain without their marker.
void CmykToBgr(const JSAMPLE* cmyk, uint8_t* bgr, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    bgr[0] = static_cast<uint8_t>(y * k / 255);
    bgr[1] = static_cast<uint8_t>(m * k / 255);
    bgr[2] = static_cast<uint8_t>(c * k / 255);
  }
}

// Decodes into a new 24-bit top-down DIB section in s->bitmap. Errors jump back here, so this
// function and the callbacks hold only objects without destructors; false on failure, with the
// reason in s->errors.message.
bool DecodeJpeg(JpegSession* s) {
  j_decompress_ptr cinfo = &s->cinfo;
  cinfo->err = jpeg_std_error(&s->errors.pub);
  s->errors.pub.error_exit = OnError;
  s->errors.pub.emit_message = OnMessage;
  s->errors.pub.output_message = NoOutput;
  if (setjmp(s->errors.jump)) return false;

  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kJpegMemoryLimit;
  s->progress.progress_monitor = OnProgress;
  cinfo->progress = &s->progress;
  s->source.pub.init_source = InitSource;
  s->source.pub.fill_input_buffer = FillInput;
  s->source.pub.skip_input_data = SkipInput;
  s->source.pub.resync_to_restart = jpeg_resync_to_restart;
  s->source.pub.term_source = TermSource;
  s->source.pub.bytes_in_buffer = 0;
  s->source.pub.next_input_byte = nullptr;
  cinfo->src = &s->source.pub;

  jpeg_read_header(cinfo, TRUE);
  // The frame the decoder read is the one the check passed; said again in case they differ.
  if (static_cast<int>(cinfo->image_width) != s->expectedWidth ||
      static_cast<int>(cinfo->image_height) != s->expectedHeight) {
    JumpOut(reinterpret_cast<j_common_ptr>(cinfo), "the frame differs from the one checked");
  }
  const bool cmyk = cinfo->num_components == 4;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(cinfo);

  const JDIMENSION width = cinfo->output_width;
  const JDIMENSION height = cinfo->output_height;
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  s->bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (s->bitmap == nullptr || bits == nullptr) {
    JumpOut(reinterpret_cast<j_common_ptr>(cinfo), "no memory for the picture");
  }
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  JSAMPARRAY cmykRow = cmyk ? (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo),
                                                          JPOOL_IMAGE, width * 4, 1)
                            : nullptr;
  while (cinfo->output_scanline < height) {
    uint8_t* row = static_cast<uint8_t*>(bits) + stride * cinfo->output_scanline;
    JSAMPROW target = cmyk ? cmykRow[0] : row;
    if (jpeg_read_scanlines(cinfo, &target, 1) != 1) {
      JumpOut(reinterpret_cast<j_common_ptr>(cinfo), "the decoder gave no row");
    }
    if (cmyk) CmykToBgr(cmykRow[0], row, width, cinfo->saw_Adobe_marker);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

PictureBitmap LoadJpeg(HANDLE file, const PictureCheck& check) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    Fail(ErrorText("the file cannot be read"));
  }
  JpegSession session;
  std::memset(&session, 0, sizeof session);
  session.source.file = file;
  session.expectedWidth = check.width;
  session.expectedHeight = check.height;
  const bool decoded = DecodeJpeg(&session);
  jpeg_destroy_decompress(&session.cinfo);
  PictureBitmap bitmap(session.bitmap, check.width, check.height);
  if (!decoded) Fail(std::string("the JPEG cannot be decoded: ") + session.errors.message);
  return bitmap;
}

}  // namespace

PictureBitmap::~PictureBitmap() {
  if (handle_ != nullptr) ::DeleteObject(handle_);
}

PictureBitmap::PictureBitmap(PictureBitmap&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

PictureBitmap& PictureBitmap::operator=(PictureBitmap&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::DeleteObject(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
  }
  return *this;
}

HBITMAP PictureBitmap::Release() {
  width_ = height_ = 0;
  return std::exchange(handle_, nullptr);
}

PictureBitmap LoadPictureFile(const std::wstring& path) {
  const std::optional<PictureFormat> format = PictureFormatOfName(path);
  if (!format) Fail("neither a .bmp nor a .jpg name");
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) Fail(ErrorText("the file cannot be opened"));
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.get(), &size)) Fail(ErrorText("the file's size cannot be read"));
  const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
  const std::string head =
      ReadBytes(file.get(), static_cast<size_t>(std::min<uint64_t>(fileSize, kPictureHeadBytes)));
  const PictureCheck check = CheckPicture(head, fileSize, *format);
  if (!check.ok) Fail(check.reason);
  if (*format == PictureFormat::kBmp) return LoadBmp(path, check);
  return LoadJpeg(file.get(), check);
}

}  // namespace ssi::win32
