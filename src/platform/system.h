// The rest of the system the installer talks to: the registry, the profile file system.ini, the
// screen saver switch, the system's version, starting programs and documents, files' version
// resources, and the top-level windows of other programs. Texts are CP932 byte strings, as
// everywhere in the logic.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ssi {

enum class RegistryRoot { CurrentUser, LocalMachine };

// Keys are paths below their root ("Software\\Microsoft\\..."). Each call returns 0 or the
// system's error number.
class Registry {
 public:
  virtual ~Registry() = default;
  // Opens the key, creating it and any missing parents.
  virtual int32_t CreateKey(RegistryRoot root, const std::string& key) = 0;
  virtual bool KeyExists(RegistryRoot root, const std::string& key) = 0;
  // A string value (REG_SZ) of an existing key; an existing value is replaced.
  virtual int32_t WriteString(RegistryRoot root, const std::string& key, const std::string& name,
                              const std::string& value) = 0;
  virtual std::optional<std::string> ReadString(RegistryRoot root, const std::string& key,
                                                const std::string& name) = 0;
  virtual int32_t DeleteValue(RegistryRoot root, const std::string& key,
                              const std::string& name) = 0;
  // Deletes the key with everything below it.
  virtual int32_t DeleteKeyTree(RegistryRoot root, const std::string& key) = 0;
};

struct SystemVersion {
  uint32_t platformId = 0;  // 1: the Windows 95, 98 and ME family; 2: the NT family
  uint32_t major = 0;
  uint32_t minor = 0;
};

// The fixed file version of a version resource: 6.0.47.0 is {0x00060000, 0x002F0000}.
struct FileVersion {
  uint32_t mostSignificant = 0;
  uint32_t leastSignificant = 0;
};

// A top-level window of any program, as found by its title; 0 is none.
using WindowId = uintptr_t;

class SystemServices {
 public:
  virtual ~SystemServices() = default;

  // The profile functions: file is a name like "system.ini", resolved to the Windows folder.
  virtual bool WriteProfileValue(const std::string& file, const std::string& section,
                                 const std::string& key, const std::string& value) = 0;
  virtual std::string ReadProfileValue(const std::string& file, const std::string& section,
                                       const std::string& key) = 0;

  // Switches screen saving on and tells every program (SystemParametersInfo, action 17,
  // parameter 1, flags 2); false when the system refuses.
  virtual bool SetScreenSaveActive() = 0;
  // false when the query fails.
  virtual bool QueryVersion(SystemVersion& version) = 0;

  // Starts a command line (program and arguments) with a show mode; the program must be named by
  // its full path. Returns 0 or the system's error number.
  virtual int32_t RunCommandLine(const std::string& commandLine, int showMode) = 0;
  // The shell's open of a file with its default action, owned by the application or by no
  // window; the shell's result (above 32: started).
  virtual int32_t ShellOpen(const std::string& file, const std::string& parameters, int showMode,
                            bool ownedByApplication) = 0;
  // The same open, and when it started a program, a wait until that program ends or timeoutMs
  // pass, handling the application's window messages meanwhile.
  virtual int32_t ShellOpenAndWait(const std::string& file, const std::string& parameters,
                                   int showMode, bool ownedByApplication, uint32_t timeoutMs) = 0;

  // The file's version resource; nullopt when it has none or it cannot be read.
  virtual std::optional<FileVersion> ReadFileVersion(const std::string& path) = 0;

  virtual WindowId FindTopLevelWindow(const std::string& title) = 0;
  // Sends the control with that id in window a click (BM_CLICK).
  virtual void ClickDialogControl(WindowId window, int controlId) = 0;
};

}  // namespace ssi
