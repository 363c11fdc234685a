// The names drifting across the saver's window.
#include "name_scene.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "path_text.h"
#include "saver_install.h"

namespace ssi::demosaver {

namespace {

constexpr std::uint32_t kPalette[] = {
    0x0000D7FF,  // gold
    0x00FFBF00,  // sky blue
    0x007FFF00,  // spring green
    0x00B469FF,  // pink
    0x0000A5FF,  // orange
    0x00FFFF00,  // cyan
    0x00EE82EE,  // violet
    0x00F0F0F0,  // white
};

// Keeps one coordinate inside [0, room], turning the speed back at an edge. When the name is
// wider than the area, room is negative and the name stays at 0.
void Bounce(double& position, double& speed, double room) {
  if (room <= 0) {
    position = 0;
    return;
  }
  if (position < 0) {
    position = -position;
    speed = std::fabs(speed);
  }
  if (position > room) {
    position = std::max(0.0, 2 * room - position);
    speed = -std::fabs(speed);
  }
}

}  // namespace

double NameScene::Uniform(double low, double high) {
  // xorshift32: small and good enough to scatter a few names.
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return low + (high - low) * (static_cast<double>(random_) / 4294967296.0);
}

void NameScene::Reset(const std::vector<std::wstring>& names,
                      const std::vector<std::pair<int, int>>& sizes, int width, int height) {
  sprites_.clear();
  // About two hundred steps to cross the area, whatever its size.
  double speed = std::max(1.0, std::min(width, height) / 200.0);
  for (size_t i = 0; i < names.size() && i < sizes.size(); ++i) {
    NameSprite sprite;
    sprite.text = names[i];
    sprite.width = sizes[i].first;
    sprite.height = sizes[i].second;
    sprite.x = Uniform(0, std::max(1, width - sprite.width));
    sprite.y = Uniform(0, std::max(1, height - sprite.height));
    sprite.dx = Uniform(0.5, 1.5) * speed * (Uniform(0, 1) < 0.5 ? -1 : 1);
    sprite.dy = Uniform(0.5, 1.5) * speed * (Uniform(0, 1) < 0.5 ? -1 : 1);
    sprite.colour = kPalette[i % std::size(kPalette)];
    sprites_.push_back(sprite);
  }
}

void NameScene::Step(int width, int height) {
  for (NameSprite& sprite : sprites_) {
    sprite.x += sprite.dx;
    sprite.y += sprite.dy;
    Bounce(sprite.x, sprite.dx, width - sprite.width);
    Bounce(sprite.y, sprite.dy, height - sprite.height);
  }
}

std::vector<std::wstring> DataFileNames(const std::wstring& data_folder, size_t limit) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((WithTrailingBackslash(data_folder) + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
    if (EqualNoCase(found.cFileName, kSettingsFileName)) continue;
    names.emplace_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  if (names.size() > limit) names.resize(limit);
  return names;
}

}  // namespace ssi::demosaver
