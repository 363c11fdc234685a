// The UI driver's script: what a person does with the program's main window, one command a line,
// carried out in order while the driver keeps answering boxes. A command that needs the main
// window waits until it is shown and no box is open.
//
//   wait-window            the main window is shown
//   sleep MS               let MS milliseconds pass
//   probe                  log the main window and every control that has an id (see below)
//   resize W H             drag the frame to an outer size of W x H (the window's minimum holds)
//   click ID               a left click in the middle of the control with that id
//   rightclick ID          a right click there
//   screenshot FILE        the window's area of the screen as a 24-bit BMP file
//   close                  ask the main window to close (as its close box does)
//   watch ID               from now on, log the control's text or position whenever it changes
//   wait-pos ID N          wait until the progress bar with that id stands at N
//
// Probe lines (CP932 texts in hex):
//   WINDOW rect=L,T,W,H client=W,H sizeable=0|1 sysmenuonly=0|1 topmost=0|1 text=HEX
//   CONTROL id=N class=NAME rect=L,T,W,H visible=0|1 enabled=0|1 text=HEX [range=LO,HI pos=P]
//   FOCUS id=N             the control with the keyboard focus (0: none of ours)
//   MENU open=0|1          whether a pop-up menu (a context menu) is on screen
//   WATCH id=N text=HEX | WATCH id=N pos=P      a watched control changed
//   CLICKED ID TICK        a click was made, at that system tick count
// Control rectangles are in the parent's client coordinates; "visible" is the control's own flag.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

namespace uidriver {

class Script {
 public:
  // Reads the commands; false with a message when a line is not one.
  bool Load(const std::wstring& path, std::string& error);
  bool empty() const { return commands_.empty(); }
  bool done() const { return next_ >= commands_.size(); }

  // Carries out what is due. main is the program's main window (nullptr before it shows);
  // boxOpen says a box is on screen. log writes one line of the driver's log.
  void Step(HWND main, bool boxOpen, DWORD now, const std::function<void(const std::string&)>& log);

 private:
  struct Command {
    std::string verb;
    std::vector<std::string> args;
  };
  struct Watched {
    int id;
    std::string text;
    int position = -1;
    bool seen = false;
  };
  void Watch(HWND main, const std::function<void(const std::string&)>& log);
  std::vector<Command> commands_;
  std::vector<Watched> watched_;
  size_t next_ = 0;
  DWORD sleepUntil_ = 0;
  bool sleeping_ = false;
};

}  // namespace uidriver
