// One fake backend, wired together, for a test.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/fake/fake_environment.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_flash.h"
#include "platform/fake/fake_libraries.h"
#include "platform/fake/fake_system.h"
#include "platform/fake/fake_toolkit.h"
#include "platform/picture_format.h"
#include "platform/platform.h"

namespace ssi::fake {

struct FakePlatform {
  // Shared by the disk, the registry and the system services; it fails nothing until planned.
  FaultPlan faults;
  FakeFileSystem files;
  FakeEnvironment env;
  FakeToolkit ui;
  FakeLibraries libs{files};
  FakeRegistry registry;
  FakeSystemServices system{ui, files};
  FakeFlashControls flash;
  Platform platform{files, env, ui, libs, registry, system, flash};

  FakePlatform() {
    files.faults = &faults;
    registry.faults = &faults;
    system.faults = &faults;
    files.AddFolder("C:\\WINDOWS\\system32");
    files.AddFolder("C:\\TEMP");
    // A picture loads when the shared header check accepts the whole file, as the real loader
    // checks it before decoding.
    ui.pictureLoader = [this](const std::string& path) {
      if (!files.FileExists(path)) throw std::runtime_error("cannot open " + path);
      const std::string bytes = files.Contents(path);
      const PictureCheck check = CheckPictureFile(path, bytes, bytes.size());
      if (!check.ok) throw std::runtime_error("picture cannot be shown: " + check.reason);
    };
  }
};

}  // namespace ssi::fake
