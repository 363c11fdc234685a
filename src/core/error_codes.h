// The installer's own error codes. 0 is success, positive values are system or I/O error numbers.
#pragma once

#include <cstdint>

namespace ssi::err {

constexpr int32_t kOk = 0;
constexpr int32_t kFolderNotRemoved = -1;
constexpr int32_t kBadBlockSize = -7;
constexpr int32_t kItemIndex = -12;
constexpr int32_t kSizeMismatch = -13;
constexpr int32_t kDataNotOpen = -15;
constexpr int32_t kNoOutputFile = -16;
constexpr int32_t kActivationFailed = -25;
// The screen saver could not be recorded in system.ini.
constexpr int32_t kProfileNotWritten = -26;
constexpr int32_t kShortPayload = -30;
constexpr int32_t kNoPackage = -31;
constexpr int32_t kCannotDelete = -32;
constexpr int32_t kNoDecompressor = -35;
constexpr int32_t kSaverBusy = -38;
// A stored entry name that would leave its folder (separator, drive, "..", device name).
constexpr int32_t kUnsafeEntryName = -39;
// The settings file contradicts itself: an item count outside the table, or an item's header or
// payload beyond the end of the file.
constexpr int32_t kBadSettingsFile = -40;
// The package's integrity record does not match its bytes: the file was cut short or changed.
constexpr int32_t kPackageDamaged = -41;
// The shell started nothing and gave no reason (its result 0).
constexpr int32_t kLaunchFailed = -7;
constexpr int32_t kFlashSetupMissing = -401;
constexpr int32_t kNoFlashControl = -402;
// The movie panel: no control in all attempts, not a movie, a version above 6 or below 3, a
// control that cannot be stopped or destroyed.
constexpr int32_t kNoMovieControl = -403;
constexpr int32_t kNotAMovie = -404;
constexpr int32_t kMovieTooNew = -405;
constexpr int32_t kMovieTooOld = -406;
constexpr int32_t kMovieControlNotReleased = -408;
constexpr int32_t kWorkCopyFailed = -523;
constexpr int32_t kEmptySlot = -531;
constexpr int32_t kItemCopyFailed = -532;
constexpr int32_t kUserDeclined = 409;

}  // namespace ssi::err
