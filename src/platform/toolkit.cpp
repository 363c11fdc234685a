// What every toolkit shares: the failure box.
#include "platform/toolkit.h"

#include <exception>

namespace ssi {

void Toolkit::ShowFailure(const std::string& text) {
  std::string message = text;
  // Adds a full stop only when missing: "Disk full" becomes "Disk full.", "Done." stays, and an
  // empty text becomes ".".
  if (message.empty() || message.back() != '.') message += '.';
  ShowBox({Title(), message, BoxIcon::Error, {"OK"}});
}

void Toolkit::RunHandler(const std::function<void()>& handler) {
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& e) {
    ShowFailure(e.what());
  } catch (...) {
    // Anything not derived from std::exception carries no text to show.
    ShowFailure("Unexpected failure");
  }
}

}  // namespace ssi
