// The stub control's window: a child of the host's window that paints the movie's background
// colour with the movie's file name on it, and logs every mouse button message and focus change
// it receives (a host that filters input must keep them from arriving here).
#pragma once

#include <windows.h>

#include <string>

#include "movie_header.h"

namespace ssi::flashstub {

class MovieWindow {
 public:
  MovieWindow() = default;
  ~MovieWindow() { Destroy(); }
  MovieWindow(const MovieWindow&) = delete;
  MovieWindow& operator=(const MovieWindow&) = delete;

  bool Create(HWND parent, const RECT& position);
  void Destroy();
  HWND handle() const { return window_; }

  void Move(const RECT& position);
  void Show(bool visible);
  // What to paint; kept while there is no window and used when one is made.
  void SetMovie(const std::wstring& path, const MovieBackground& background);

  // The window class lives in the DLL; it goes when the last control does.
  static void UnregisterClass();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Paint();

  HWND window_ = nullptr;
  std::wstring caption_ = L"(no movie)";
  COLORREF colour_ = RGB(255, 255, 255);
};

}  // namespace ssi::flashstub
