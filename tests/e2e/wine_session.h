// Runs Windows programs of the build under Wine for the end-to-end scenarios, and reads what the
// UI driver saw.
#pragma once

#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct SeenBox {
  std::string caption;  // CP932
  std::string text;     // CP932
  std::vector<std::string> buttons;
  int pressed = -1;
};

// The main window and its controls as a probe of the UI driver saw them.
struct SeenControl {
  std::string cls;
  int left = 0, top = 0, width = 0, height = 0;  // in the parent's client area
  bool visible = false;
  bool enabled = false;
  std::string text;  // CP932
  int rangeMin = 0, rangeMax = 0, position = 0;
  int bottom() const { return top + height; }
  int right() const { return left + width; }
};
struct SeenWindow {
  int left = 0, top = 0, width = 0, height = 0;  // outer, on the screen
  int clientWidth = 0, clientHeight = 0;
  bool sizeable = false;
  bool systemMenuOnly = false;
  bool topmost = false;
  std::string text;                     // CP932
  std::map<int, SeenControl> controls;  // by id
  int focus = 0;
  bool menuOpen = false;
  const SeenControl& Control(int id) const;
};

struct DriverReport {
  std::vector<SeenBox> boxes;
  std::vector<SeenWindow> probes;  // one per probe command, in order
  // What watched controls showed, in order: texts (CP932) and progress positions.
  std::map<int, std::vector<std::string>> watchedTexts;
  std::map<int, std::vector<int>> watchedPositions;
  bool scriptFinished = true;
  std::vector<std::string> mainWindows;  // captions, CP932
  bool exited = false;
  long exitCode = -1;
  std::string raw;
};

class WineSession {
 public:
  WineSession();

  // Runs a Windows command line; returns the exit status and fills output with its stdout and
  // errors with what it wrote to stderr (Wine's and the program's own complaints).
  int Run(const std::string& commandLine, std::string* output = nullptr,
          std::string* errors = nullptr, const std::string& environment = "") const;
  // Starts program under the UI driver, which answers every box with its first button and closes
  // the main window closeAfterSeconds after it appears.
  DriverReport Drive(const std::filesystem::path& program, int closeAfterSeconds = 4) const;
  // Starts program under the UI driver playing script (lines of uidriver_script.h), answering
  // boxes with the answers given and then the first button; extraEnvironment is put before the
  // command (VAR=value ...).
  DriverReport DriveScript(const std::filesystem::path& program,
                           const std::vector<std::string>& script,
                           const std::vector<int>& answers = {},
                           const std::string& extraEnvironment = "") const;

  // The same for a program given as a Windows command line (program and arguments, in ASCII: a
  // short path for a Japanese name), such as an installed screen saver with its switch.
  DriverReport DriveCommand(const std::string& windowsCommand,
                            const std::vector<std::string>& script = {},
                            const std::vector<int>& answers = {}) const;

  // The test kit's probe: registry values, short paths and profile values as the installer sees
  // them, in CP932. root is "HKCU" or "HKLM".
  std::optional<std::string> RegGet(const std::string& root, const std::string& key,
                                    const std::string& name) const;
  void RegSet(const std::string& root, const std::string& key, const std::string& name,
              const std::string& value) const;
  bool RegExists(const std::string& root, const std::string& key) const;
  void RegDelete(const std::string& root, const std::string& key) const;
  std::optional<std::string> ShortPath(const std::string& path) const;
  std::string IniGet(const std::string& file, const std::string& section,
                     const std::string& key) const;
  bool ScreenSaveActive() const;
  // Holds a file (a Windows path, CP932) open without delete sharing for ms milliseconds, as a
  // program using it does, in the background. The probe has it open by the time this returns (it
  // starts in well under the two seconds this waits); the future ends with the hold and says
  // whether the file was there to hold.
  std::future<bool> HoldFile(const std::string& windowsPath, int ms) const;

  // The Windows path of a Unix file (through drive Z:) and the Unix path of a Windows one.
  static std::string WindowsPath(const std::filesystem::path& unixPath);
  std::filesystem::path UnixPath(const std::string& windowsPath) const;

  // The Flash control of the test kit, as its set-up program installs it (/Q), in a variant
  // ("6.0.47.0", "6.0.46.0", "5.0.30.0" or "failing"); true when it was installed.
  bool InstallFlashStub(const std::string& variant = "6.0.47.0") const;
  // No Flash control on the machine: its files gone and its class unregistered.
  void RemoveFlashControl() const;
  // The system folder the product sees, on the Unix side (a 32-bit program in a 64-bit prefix
  // sees syswow64).
  std::filesystem::path systemFolder() const;
  std::filesystem::path flashFolder() const { return systemFolder() / "Macromed" / "Flash"; }

  const std::filesystem::path& windowsBin() const { return windowsBin_; }
  const std::filesystem::path& scratch() const { return scratch_; }
  std::filesystem::path windowsFolder() const { return UnixPath("C:\\windows"); }
  // The TEMP folder the installer sees.
  const std::filesystem::path& temp() const { return temp_; }

 private:
  DriverReport Drive(const std::string& logName, const std::string& windowsCommand,
                     const std::vector<std::string>& script, const std::vector<int>& answers,
                     const std::string& extraEnvironment) const;

  std::filesystem::path root_;
  std::filesystem::path windowsBin_;
  std::filesystem::path prefix_;
  std::filesystem::path scratch_;
  std::filesystem::path temp_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string FromHex(const std::string& hex);

}  // namespace e2e
