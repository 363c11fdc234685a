// The real backend, wired together for the program entry and the Windows contract tests.
#pragma once

#include "platform/win32/windows_api.h"

#include "platform/platform.h"
#include "platform/win32/win32_environment.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_flash.h"
#include "platform/win32/win32_libraries.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_toolkit.h"

namespace ssi::win32 {

struct Win32Platform {
  explicit Win32Platform(HINSTANCE instance) : ui(instance) {}

  Win32FileSystem files;
  Win32Environment env;
  Win32Toolkit ui;
  Win32Libraries libs;
  Win32Registry registry;
  Win32SystemServices system{ui};
  Win32FlashControls flash;
  Platform platform{files, env, ui, libs, registry, system, flash};
};

}  // namespace ssi::win32
