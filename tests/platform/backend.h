// What the contract suite needs from a backend: the platform, a fresh empty scratch folder that
// the backend removes afterwards, a way to answer the next message box the way a user would, a
// probe that reads a control's state back from what the system shows (never from the control
// object or fields the backend keeps), and a user's hand for input that goes through the system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace contract {

struct SeenBox {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;
  bool ownedByApplication = false;  // the application's window owns it, not a form
};

// A control as the system shows it.
struct Probed {
  ssi::Rect bounds;  // a form's outer rectangle on the screen; a child's in its parent
  ssi::Size client;
  bool visible = false;  // its own visibility flag
  bool enabled = false;
  std::string text;
  ssi::FontSpec font;
  bool sizeable = false;        // forms: a frame the user can drag
  bool systemMenuOnly = false;  // forms: the system menu without minimise or maximise box
  bool stayOnTop = false;
  ssi::Size minTrack;  // forms: the smallest size the user can drag it to
  int rangeMin = 0;
  int rangeMax = 0;
  int position = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual ssi::Platform& platform() = 0;
  // A folder path ending in a backslash.
  virtual const std::string& scratch() const = 0;
  // The next box is answered with button index (-1: closed without a button) after it has been
  // open for about 50 ms; what it showed is kept for LastBox().
  virtual void AnswerNextBox(int button) = 0;
  virtual SeenBox LastBox() const = 0;

  virtual Probed Probe(ssi::Control& control) = 0;
  // The application's title as the task bar shows it.
  virtual std::string ApplicationTitle() = 0;
  virtual ssi::Size Screen() = 0;
  // Time passes without the loop handling anything.
  virtual void Sleep(int ms) = 0;
  // Input through the system: a left click, a right click, the close box, dragging a sizeable
  // form's frame to a new outer size.
  virtual void UserClick(ssi::Control& control) = 0;
  struct RightClick {
    bool pressReached = false;  // the control got the button's press
    bool menuOpened = false;    // a context menu came up (and was closed again)
  };
  virtual RightClick UserRightClick(ssi::Control& control) = 0;
  virtual void UserPressCloseBox(ssi::Form& form) = 0;
  virtual void UserResize(ssi::Form& form, int width, int height) = 0;

  // A file with a version resource of 6.0.47.0 (the test kit's Flash stub control).
  virtual std::string VersionedFile() = 0;
  // A document in the scratch folder whose opening runs a program that, at its end, writes the
  // file marker.
  virtual std::string DocumentThatWrites(const std::string& marker) = 0;
};

std::unique_ptr<Backend> MakeBackend();

}  // namespace contract
