// Error message texts.
#include "app/errors.h"

#include "core/error_codes.h"
#include "res/strings.h"

namespace ssi {

const char kErrorBoxCaption[] = "Error";
const char kInformationBoxCaption[] = "Information";
const char kAbortButton[] = "&Abort";

namespace {
const char kCrLf[] = "\r\n";
}

std::string ComposeErrorMessage(int32_t code, const std::string& path,
                                const std::string& systemText) {
  // Each case below starts with this install-error text; only what follows it differs by code, and
  // the path goes last where a case names it.
  const std::string& prefix = res::Str(res::kInstallError);
  switch (code) {
    case err::kCannotDelete:
      return prefix + res::Str(res::kFileBusy) + path;
    case err::kSaverBusy:
      return prefix + res::Str(res::kSaverFileBusy);
    case err::kPackageDamaged:
      return prefix + res::kPackageDamagedText + kCrLf + kCrLf + path;
    case err::kWorkCopyFailed:
      return prefix + path + kCrLf + kCrLf + res::Str(res::kInstallAgainAdvice);
    default:
      // Any other code shows the system's text, an empty line, the file-problem text, then the
      // path and ". ".
      return prefix + systemText + kCrLf + kCrLf + res::Str(res::kFileProblem) + path + ". ";
  }
}

std::string ComposeSystemErrorMessage(const std::string& text, const std::string& systemText) {
  // Two CR LF pairs leave one empty line between the caller's text and the system's text.
  return text + kCrLf + kCrLf + systemText;
}

std::string ComposeSummaryMessage(int32_t code) {
  // The code is printed as a signed decimal, so -41 ends the message with "-41. ".
  return res::Str(res::kInstallerCorrupt) + res::Str(res::kTavrinError) + std::to_string(code) +
         ". ";
}

}  // namespace ssi
