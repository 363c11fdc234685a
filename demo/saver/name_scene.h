// What the saver shows: the names of the files in its data folder, each drifting across the
// window at its own speed and colour and bouncing off the edges. The scene knows sizes and
// positions only; the window measures and draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ssi::demosaver {

struct NameSprite {
  std::wstring text;
  int width = 0, height = 0;  // measured text size in pixels
  double x = 0, y = 0;        // top left
  double dx = 0, dy = 0;      // pixels per step
  std::uint32_t colour = 0;   // 0x00BBGGRR
};

class NameScene {
 public:
  explicit NameScene(std::uint32_t seed) : random_(seed == 0 ? 1 : seed) {}

  // Starts the names at scattered places with scattered speeds. Each name's size is its
  // measured text size.
  void Reset(const std::vector<std::wstring>& names, const std::vector<std::pair<int, int>>& sizes,
             int width, int height);
  // Moves every name one step, bouncing off the edges of a width by height area.
  void Step(int width, int height);

  const std::vector<NameSprite>& sprites() const { return sprites_; }

 private:
  double Uniform(double low, double high);  // a pseudo-random number in [low, high)

  std::vector<NameSprite> sprites_;
  std::uint32_t random_;
};

// The files of the data folder to show, sorted, without the settings record itself; at most
// `limit` of them.
std::vector<std::wstring> DataFileNames(const std::wstring& data_folder, size_t limit);

}  // namespace ssi::demosaver
