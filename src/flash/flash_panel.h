// TFlashPanel: the panel that plays the splash movie through the Flash control. It reads the
// movie header itself (versions 3 to 6, plain "FWS" or zlib-compressed "CWS") to paint itself in
// the movie's background colour before the control is created; a compressed movie is inflated
// into a temporary folder of its own only to read that header. The control always gets the file
// that was passed to LoadSWF.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/controls.h"
#include "platform/flash_control.h"
#include "platform/platform.h"

namespace ssi {

class TFlashPanel {
 public:
  // Plays movies in panel, which the window's layout made and placed.
  TFlashPanel(Panel& panel, Platform& platform);
  // Removes the temporary folder with its files; the control goes with the panel.
  ~TFlashPanel();
  TFlashPanel(const TFlashPanel&) = delete;
  TFlashPanel& operator=(const TFlashPanel&) = delete;

  Panel& panel() { return panel_; }

  // Design settings the layout stores; they change nothing.
  bool enableAllowScale = false;
  int scaleFactor = 0;
  std::string defaultSWF;
  // The current movie's path; set by LoadSWF, cleared by UnloadSWF.
  const std::string& swfFilename() const { return swfFilename_; }

  // 0, or -403 to -406, or the system's number when the temporary folder cannot be made. A file
  // that cannot be read, a damaged compressed stream and a failing control throw.
  int32_t LoadSWF(const std::string& fileName);
  void UnloadSWF();
  void FocusMovie();

  // The steps of LoadSWF.
  int32_t ReadSignature();
  int32_t ParseSWFHeader(const std::string& path);
  int32_t InflateSWF();
  int32_t CreateFlashControl();
  void StartMovie();
  int32_t ReleaseFlashControl();

  bool hasControl() const { return FlashControl_ != nullptr; }
  const std::string& tempFolder() const { return TempFolder; }

  // Creation attempts before a movie is given up; the control may still be being installed.
  static constexpr int kCreateAttempts = 10000;
  // Inflated movie data kept at most, whatever a header claims.
  static constexpr int64_t kInflateLimit = 64 * 1024 * 1024;

 private:
  void ApplyBackground();

  Panel& panel_;
  Platform& platform_;
  std::string swfFilename_;
  std::unique_ptr<FlashControl> FlashControl_;
  std::string Signature;
  std::string TempFolder;
  uint8_t BackRed = 255;
  uint8_t BackGreen = 255;
  uint8_t BackBlue = 255;
};

}  // namespace ssi
