// Everything the installer's logic may ask of the operating system, handed down by reference.
#pragma once

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/flash_control.h"
#include "platform/libraries.h"
#include "platform/system.h"
#include "platform/toolkit.h"

namespace ssi {

struct Platform {
  FileSystem& files;
  Environment& env;
  Toolkit& ui;
  Libraries& libs;
  Registry& registry;
  SystemServices& system;
  FlashControls& flash;
};

}  // namespace ssi
