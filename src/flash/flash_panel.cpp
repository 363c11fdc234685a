#include "flash/flash_panel.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/error_codes.h"
#include "flash/inflate_reader.h"
#include "res/strings.h"
#include "winsys/folders.h"
#include "winsys/removal.h"

namespace ssi {

namespace {

constexpr uint32_t kBlockSize = 2048;
constexpr int kSetBackgroundColorTag = 9;
const char kSegmentFile[] = "compressedSWFSegment.swf";
const char kInflatedFile[] = "unCompressedSWF.swf";

// A header read that comes up short is a damaged movie, not a code.
void ReadExactly(FileStream& file, void* buffer, uint32_t count, const std::string& path) {
  if (file.Read(buffer, count) != count) throw std::runtime_error(res::kMovieCutShort + path);
}

}  // namespace

TFlashPanel::TFlashPanel(Panel& panel, Platform& platform) : panel_(panel), platform_(platform) {}

TFlashPanel::~TFlashPanel() {
  try {
    panel_.SetWidth(0);
    panel_.SetHeight(0);
    // A second attempt, as closing makes for the working folder: a folder another program held
    // for a moment (a scanner looking at the new files) would otherwise stay in TEMP for good.
    if (!TempFolder.empty() && DeleteFolderTree(platform_, TempFolder) != 0)
      DeleteFolderTree(platform_, TempFolder);
  } catch (const std::exception&) {
    // Teardown goes on; what could not be removed stays in TEMP.
  }
}

int32_t TFlashPanel::LoadSWF(const std::string& fileName) {
  if (fileName.empty() || fileName == swfFilename_) return 0;
  swfFilename_ = fileName;
  int32_t result = ReadSignature();
  if (result == 0 && Signature == "FWS") {
    result = ParseSWFHeader(swfFilename_);
  } else if (result == 0 && Signature == "CWS") {
    result = InflateSWF();
    if (result == 0) result = ParseSWFHeader(TempFolder + kInflatedFile);
  }
  if (result == 0) {
    ReleaseFlashControl();
    result = CreateFlashControl();
    if (result == 0) StartMovie();
  }
  return result;
}

int32_t TFlashPanel::ReadSignature() {
  Signature.clear();
  if (!platform_.files.FileExists(swfFilename_)) return 0;
  std::array<char, 3> bytes{};
  {
    std::unique_ptr<FileStream> file = platform_.files.OpenRead(swfFilename_);
    ReadExactly(*file, bytes.data(), 3, swfFilename_);
    file->Close();
  }
  Signature.assign(bytes.data(), bytes.size());
  return Signature == "FWS" || Signature == "CWS" ? 0 : err::kNotAMovie;
}

int32_t TFlashPanel::ParseSWFHeader(const std::string& path) {
  BackRed = BackGreen = BackBlue = 255;
  if (!platform_.files.FileExists(path)) return 0;
  std::unique_ptr<FileStream> file = platform_.files.OpenRead(path);
  std::array<unsigned char, 16> bytes{};
  ReadExactly(*file, bytes.data(), 3, path);
  if (bytes[0] != 'F' || bytes[1] != 'W' || bytes[2] != 'S') return err::kNotAMovie;
  ReadExactly(*file, bytes.data(), 1, path);
  if (bytes[0] > 6) return err::kMovieTooNew;
  if (bytes[0] < 3) return err::kMovieTooOld;
  ReadExactly(*file, bytes.data(), 4, path);  // the length
  // The frame rectangle: five bits give the width of its four fields.
  ReadExactly(*file, bytes.data(), 1, path);
  const uint32_t fieldBits = bytes[0] >> 3;
  const uint32_t rectangleBytes = (5 + 4 * fieldBits + 7) / 8;
  ReadExactly(*file, bytes.data(), rectangleBytes - 1, path);
  ReadExactly(*file, bytes.data(), 4, path);  // frame rate and count
  ReadExactly(*file, bytes.data(), 6, path);
  const int tagCode = (bytes[0] | bytes[1] << 8) >> 6;
  if (tagCode == kSetBackgroundColorTag) {
    BackRed = bytes[2];
    BackGreen = bytes[3];
    BackBlue = bytes[4];
  }
  file->Close();
  ApplyBackground();
  return 0;
}

int32_t TFlashPanel::InflateSWF() {
  if (TempFolder.empty()) {
    TempSubFolder made = CreateTempSubFolder(platform_, "FlashPanel");
    if (made.code != 0) return made.code;
    TempFolder = made.folder;
  }
  if (!platform_.files.FileExists(swfFilename_)) return 0;

  std::array<unsigned char, kBlockSize> block{};
  std::array<unsigned char, 8> header{};
  {
    std::unique_ptr<FileStream> movie = platform_.files.OpenRead(swfFilename_);
    ReadExactly(*movie, header.data(), 8, swfFilename_);
    std::unique_ptr<FileStream> segment = platform_.files.Create(TempFolder + kSegmentFile);
    for (;;) {
      const uint32_t got = movie->Read(block.data(), kBlockSize);
      if (got == 0 || segment->Write(block.data(), got) < got) break;
    }
    segment->Close();
    movie->Close();
  }

  // Only as much as the header says the movie holds, and never more than a sane limit: a few
  // kilobytes of stream could otherwise fill the disk.
  const int64_t claimed = static_cast<int64_t>(header[4]) | static_cast<int64_t>(header[5]) << 8 |
                          static_cast<int64_t>(header[6]) << 16 |
                          static_cast<int64_t>(header[7]) << 24;
  int64_t remaining = std::clamp<int64_t>(claimed - 8, 0, kInflateLimit);
  std::unique_ptr<FileStream> segment = platform_.files.OpenRead(TempFolder + kSegmentFile);
  std::unique_ptr<FileStream> inflated = platform_.files.Create(TempFolder + kInflatedFile);
  const unsigned char start[8] = {'F',       'W',       'S',       header[3],
                                  header[4], header[5], header[6], header[7]};
  inflated->Write(start, sizeof(start));
  InflatingReader reader(*segment);
  while (remaining > 0) {
    const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(remaining, kBlockSize));
    const uint32_t got = reader.Read(block.data(), want);
    if (got == 0 || inflated->Write(block.data(), got) < got) break;
    remaining -= got;
  }
  inflated->Close();
  segment->Close();
  return 0;
}

int32_t TFlashPanel::CreateFlashControl() {
  if (FlashControl_ != nullptr) return 0;
  for (int attempt = 0; FlashControl_ == nullptr && attempt < kCreateAttempts; ++attempt) {
    try {
      FlashControl_ = platform_.flash.Create();
      FlashControl_->Place(panel_, {panel_.bounds().width, panel_.bounds().height});
      FlashControl_->PutScaleMode(0);
      FlashControl_->SetVariable("Align", "AlClient");
      FlashControl_->PutWMode("Opaque");
      FlashControl_->PutMenu(false);
    } catch (const std::exception&) {
      // A control that was made stays, configured as far as it got.
      if (FlashControl_ != nullptr) break;
    }
  }
  return FlashControl_ != nullptr ? 0 : err::kNoMovieControl;
}

void TFlashPanel::StartMovie() {
  FlashControl_->DoVerb(flash::kVerbHide);
  FlashControl_->PutMovie(swfFilename_);
  FlashControl_->Play();
  FlashControl_->DoVerb(flash::kVerbShow);
}

int32_t TFlashPanel::ReleaseFlashControl() {
  if (FlashControl_ == nullptr) return 0;
  try {
    FlashControl_->StopPlay();
    std::unique_ptr<FlashControl> control = std::move(FlashControl_);
    control->Destroy();
    // Events queued by the control's going are handled now; waiting for a message could hang a
    // hidden window that gets none.
    platform_.ui.ProcessMessages();
  } catch (const std::exception&) {
    return err::kMovieControlNotReleased;
  }
  return 0;
}

void TFlashPanel::UnloadSWF() {
  ReleaseFlashControl();
  panel_.SetColor(0);
  swfFilename_.clear();
}

void TFlashPanel::FocusMovie() {
  if (!panel_.Showing() || FlashControl_ == nullptr) return;
  try {
    panel_.Repaint();
    panel_.SetFocus();
    FlashControl_->Focus();
  } catch (const std::exception&) {
    // The movie plays without the focus.
  }
}

void TFlashPanel::ApplyBackground() {
  panel_.SetColor(static_cast<Color>(BackRed) | static_cast<Color>(BackGreen) << 8 |
                  static_cast<Color>(BackBlue) << 16);
}

}  // namespace ssi
