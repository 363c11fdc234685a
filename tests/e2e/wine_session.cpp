/*
 * Runs Windows programs under Wine through the wine-run script and turns their results into plain
 * values for the tests. Most calls go through Run, which sends a program's output to two fixed
 * files in the scratch folder and reads them back, so calls on one session must not overlap. The
 * UI driver gets a script and a log path, and ParseLog rebuilds boxes, window probes, controls and
 * watched values from that log. probe.exe answers registry, ini, short-path and screen-saver
 * questions, with arguments and replies passed as hex, while WindowsPath and UnixPath carry paths
 * between the two sides.
 */
#include "wine_session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <sys/wait.h>

#include "text_encoding.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

// Wraps text as one single-quoted shell word; an embedded quote closes the quoting, is escaped and
// reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Turns each pair of hex digits into one byte, so 4142 gives AB; an odd last digit is dropped, and
// a pair that is not hex makes std::stoi throw.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

WineSession::WineSession()
    : root_(SSINST_SOURCE_DIR),
      windowsBin_(SSINST_WINDOWS_BIN),
      prefix_(root_ / "build" / "windows" / "wineprefix"),
      scratch_(SSINST_E2E_SCRATCH) {
  fs::create_directories(scratch_);
  std::string echoed;
  // Asking cmd for %TEMP% checks that Wine runs and also learns where the programs' temporary
  // folder lies, as a drive path that UnixPath then maps.
  if (Run("cmd /c echo %TEMP%", &echoed) != 0) throw std::runtime_error("wine cannot run cmd");
  while (!echoed.empty() && (echoed.back() == '\n' || echoed.back() == '\r')) echoed.pop_back();
  temp_ = UnixPath(echoed);
}

int WineSession::Run(const std::string& commandLine, std::string* output, std::string* errors,
                     const std::string& environment) const {
  // Output goes to files, not a pipe: a program the run starts (a dialog, a document's viewer)
  // may outlive it and would hold a pipe open.
  const fs::path stdoutFile = scratch_ / "wine-stdout.txt";
  const fs::path stderrFile = scratch_ / "wine-stderr.txt";
  // An environment, when given, goes in front through env as NAME=value words; stdin is tied to
  // /dev/null so no program waits on the terminal.
  std::string command = (environment.empty() ? "" : "env " + environment + " ") +
                        Quote((root_ / "scripts" / "wine-run").string()) + " " + commandLine +
                        " >" + Quote(stdoutFile.string()) + " 2>" + Quote(stderrFile.string()) +
                        " </dev/null";
  const int status = std::system(command.c_str());
  // Both files are rewritten by each run; a file that was never made reads as empty.
  if (output != nullptr) *output = fs::exists(stdoutFile) ? ReadFile(stdoutFile) : std::string();
  if (errors != nullptr) *errors = fs::exists(stderrFile) ? ReadFile(stderrFile) : std::string();
  // The program's exit code, or -1 when the shell did not exit normally, for example after a
  // signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WineSession::InstallFlashStub(const std::string& variant) const {
  return Run(Quote((windowsBin_ / "flashax.exe").string()) + " /Q", nullptr, nullptr,
             "SSI_FLASHAX_VARIANT=" + variant) == 0;
}

void WineSession::RemoveFlashControl() const {
  fs::remove(flashFolder() / "Flash.ocx");
  fs::remove(flashFolder() / "swflash.ocx");
  // The probe has the product's width, so it sees the registry view the installer sees.
  RegDelete("HKLM", "Software\\Classes\\CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}");
}

// Reads the PE header offset as two little-endian bytes at 0x3C, then compares the machine field
// after the PE signature with 4C 01.
fs::path WineSession::systemFolder() const {
  // The machine field of the product's PE header: 0x14C is a 32-bit x86 program.
  const std::string image = ReadFile(windowsBin_ / "installer.exe");
  const uint32_t header =
      static_cast<unsigned char>(image.at(0x3C)) | static_cast<unsigned char>(image.at(0x3D)) << 8;
  const bool x86 = static_cast<unsigned char>(image.at(header + 4)) == 0x4C &&
                   static_cast<unsigned char>(image.at(header + 5)) == 0x01;
  const fs::path windows = windowsFolder();
  // A 32-bit product finds its system folder in syswow64 on a prefix that has one; otherwise
  // system32 is used.
  return x86 && fs::exists(windows / "syswow64") ? windows / "syswow64" : windows / "system32";
}

// A missing id throws with the id in the message rather than handing back an empty control.
const SeenControl& SeenWindow::Control(int id) const {
  auto it = controls.find(id);
  if (it == controls.end()) throw std::runtime_error("no control " + std::to_string(id));
  return it->second;
}

namespace {

// "key=value key=value" into a map.
std::map<std::string, std::string> Fields(const std::string& text) {
  // Words are split on whitespace, words without an equals sign are skipped, and a repeated key
  // keeps its last value; no value can hold a space, so texts arrive hex-encoded and go through
  // FromHex.
  std::map<std::string, std::string> fields;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    size_t eq = word.find('=');
    if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return fields;
}

// Splits on commas and converts each part, so 1,2,3 gives {1, 2, 3}; an empty list gives no
// numbers, and an empty or non-numeric part throws.
std::vector<int> Numbers(const std::string& list) {
  std::vector<int> numbers;
  std::istringstream parts(list);
  for (std::string part; std::getline(parts, part, ',');) numbers.push_back(std::stoi(part));
  return numbers;
}

// Each line is a keyword, a space and a value. Lines that add to a box or a probe are dropped if
// no BOX or WINDOW line has come before them.
DriverReport ParseLog(const std::string& logText) {
  DriverReport report;
  std::istringstream lines(logText);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string key = line.substr(0, line.find(' '));
    std::string value = line.size() > key.size() ? line.substr(key.size() + 1) : std::string();
    if (key == "BOX") {
      report.boxes.emplace_back();
    } else if (key == "CAPTION" && !report.boxes.empty()) {
      report.boxes.back().caption = FromHex(value);
    } else if (key == "TEXT" && !report.boxes.empty()) {
      report.boxes.back().text = FromHex(value);
    } else if (key == "BUTTONS" && !report.boxes.empty()) {
      std::istringstream parts(value);
      for (std::string part; std::getline(parts, part, ',');)
        report.boxes.back().buttons.push_back(FromHex(part));
    } else if (key == "PRESSED" && !report.boxes.empty()) {
      report.boxes.back().pressed = std::stoi(value);
    } else if (key == "MAINWINDOW") {
      report.mainWindows.push_back(FromHex(value));
    } else if (key == "WINDOW") {
      auto f = Fields(value);
      SeenWindow window;
      auto rect = Numbers(f["rect"]);
      auto client = Numbers(f["client"]);
      // Every WINDOW line must carry four rect numbers (left, top, width, height) and two client
      // numbers (width, height).
      window.left = rect[0], window.top = rect[1], window.width = rect[2], window.height = rect[3];
      window.clientWidth = client[0], window.clientHeight = client[1];
      window.sizeable = f["sizeable"] == "1";
      window.systemMenuOnly = f["sysmenuonly"] == "1";
      window.topmost = f["topmost"] == "1";
      window.text = FromHex(f["text"]);
      report.probes.push_back(window);
    } else if (key == "CONTROL" && !report.probes.empty()) {
      auto f = Fields(value);
      SeenControl control;
      auto rect = Numbers(f["rect"]);
      control.cls = f["class"];
      control.left = rect[0], control.top = rect[1], control.width = rect[2];
      control.height = rect[3];
      control.visible = f["visible"] == "1";
      control.enabled = f["enabled"] == "1";
      control.text = FromHex(f["text"]);
      // Only controls that report a range, such as the progress bar, carry range and pos, and pos
      // is read whenever range is present.
      if (f.count("range")) {
        auto range = Numbers(f["range"]);
        control.rangeMin = range[0], control.rangeMax = range[1];
        control.position = std::stoi(f["pos"]);
      }
      // Controls are keyed by id within the latest probe, so a second line for the same id
      // replaces the first.
      report.probes.back().controls[std::stoi(f["id"])] = control;
    } else if (key == "FOCUS" && !report.probes.empty()) {
      report.probes.back().focus = std::stoi(Fields(value)["id"]);
    } else if (key == "MENU" && !report.probes.empty()) {
      report.probes.back().menuOpen = Fields(value)["open"] == "1";
    } else if (key == "WATCH") {
      // WATCH lines build a history per control id, one entry per reported text or position, in
      // log order.
      auto f = Fields(value);
      const int id = std::stoi(f["id"]);
      if (f.count("text")) report.watchedTexts[id].push_back(FromHex(f["text"]));
      if (f.count("pos")) report.watchedPositions[id].push_back(std::stoi(f["pos"]));
    } else if (key == "SCRIPTUNFINISHED") {
      report.scriptFinished = false;
    } else if (key == "EXIT") {
      report.exited = true;
      report.exitCode = std::stol(value);
    }
  }
  return report;
}

}  // namespace

DriverReport WineSession::Drive(const fs::path& program, int closeAfterSeconds) const {
  const fs::path log = scratch_ / (program.stem().string() + ".driver.log");
  // Removing the log first keeps a stale log from an earlier run from being parsed when the driver
  // writes none.
  fs::remove(log);
  std::string command = Quote((windowsBin_ / "uidriver.exe").string()) +
                        " --timeout 90 --close-main-after " + std::to_string(closeAfterSeconds) +
                        " --log " + Quote(WindowsPath(log)) + " " + Quote(WindowsPath(program));
  std::string output;
  std::string errors;
  Run(command, &output, &errors);
  const std::string logText = fs::exists(log) ? ReadFile(log) : std::string();
  DriverReport report = ParseLog(logText);
  report.raw = output + "\n--- driver log ---\n" + (logText.empty() ? "(none)" : logText) +
               "\n--- stderr ---\n" + errors;
  return report;
}

// The log and script file are named after the program's stem, so two programs with the same stem
// share and overwrite them.
DriverReport WineSession::DriveScript(const fs::path& program,
                                      const std::vector<std::string>& script,
                                      const std::vector<int>& answers,
                                      const std::string& extraEnvironment) const {
  return Drive(program.stem().string(), Quote(WindowsPath(program)), script, answers,
               extraEnvironment);
}

// windowsCommand goes into the command line as it stands, so the caller quotes it; the log is
// always named command.
DriverReport WineSession::DriveCommand(const std::string& windowsCommand,
                                       const std::vector<std::string>& script,
                                       const std::vector<int>& answers) const {
  return Drive("command", windowsCommand, script, answers, "");
}

DriverReport WineSession::Drive(const std::string& logName, const std::string& windowsCommand,
                                const std::vector<std::string>& script,
                                const std::vector<int>& answers,
                                const std::string& extraEnvironment) const {
  const fs::path log = scratch_ / (logName + ".driver.log");
  const fs::path scriptFile = scratch_ / (logName + ".script");
  fs::remove(log);
  std::string lines;
  for (const std::string& line : script) lines += line + "\n";
  WriteFile(scriptFile, lines);
  std::string command = Quote((windowsBin_ / "uidriver.exe").string()) + " --timeout 90";
  for (int answer : answers) command += " --answer " + std::to_string(answer);
  command += " --script " + Quote(WindowsPath(scriptFile)) + " --log " + Quote(WindowsPath(log)) +
             " " + windowsCommand;
  std::string output;
  std::string errors;
  // Run's exit code is not checked; the report comes only from the log and the captured output.
  Run(command, &output, &errors, extraEnvironment);
  const std::string logText = fs::exists(log) ? ReadFile(log) : std::string();
  DriverReport report = ParseLog(logText);
  report.raw = output + "\n--- driver log ---\n" + (logText.empty() ? "(none)" : logText) +
               "\n--- stderr ---\n" + errors;
  return report;
}

namespace {
// Writes two upper-case hex digits per byte, the inverse of FromHex: AB gives 4142.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}
}  // namespace

std::optional<std::string> WineSession::RegGet(const std::string& root, const std::string& key,
                                               const std::string& name) const {
  std::string output;
  Run(Quote((windowsBin_ / "probe.exe").string()) + " reg-get " + root + " " + Hex(key) + " " +
          Hex(name),
      &output);
  output = Trimmed(output);
  // A reply is either the word missing or hex, and hex digits never spell missing, so the two
  // cannot be confused.
  if (output == "missing") return std::nullopt;
  return FromHex(output);
}

void WineSession::RegSet(const std::string& root, const std::string& key, const std::string& name,
                         const std::string& value) const {
  Run(Quote((windowsBin_ / "probe.exe").string()) + " reg-set " + root + " " + Hex(key) + " " +
      Hex(name) + " " + Hex(value));
}

bool WineSession::RegExists(const std::string& root, const std::string& key) const {
  std::string output;
  Run(Quote((windowsBin_ / "probe.exe").string()) + " reg-exists " + root + " " + Hex(key),
      &output);
  return Trimmed(output) == "yes";
}

// Starts probe.exe holding the file for ms milliseconds on a separate thread and waits two seconds
// before returning, which gives the probe time to open the file. The future yields true when the
// probe's output begins with held, and dropping it waits until the hold ends.
std::future<bool> WineSession::HoldFile(const std::string& windowsPath, int ms) const {
  const fs::path output = scratch_ / "hold-output.txt";
  // The reply file is shared by every hold, so it is removed before each one.
  fs::remove(output);
  const std::string command = Quote((root_ / "scripts" / "wine-run").string()) + " " +
                              Quote((windowsBin_ / "probe.exe").string()) + " hold " +
                              Hex(windowsPath) + " " + std::to_string(ms) + " >" +
                              Quote(output.string()) + " 2>/dev/null </dev/null";
  std::future<bool> hold = std::async(std::launch::async, [command, output] {
    std::system(command.c_str());
    return fs::exists(output) && ReadFile(output).starts_with("held");
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return hold;
}

void WineSession::RegDelete(const std::string& root, const std::string& key) const {
  Run(Quote((windowsBin_ / "probe.exe").string()) + " reg-delete " + root + " " + Hex(key));
}

std::optional<std::string> WineSession::ShortPath(const std::string& path) const {
  std::string output;
  Run(Quote((windowsBin_ / "probe.exe").string()) + " short-path " + Hex(path), &output);
  output = Trimmed(output);
  if (output == "missing") return std::nullopt;
  return FromHex(output);
}

std::string WineSession::IniGet(const std::string& file, const std::string& section,
                                const std::string& key) const {
  std::string output;
  Run(Quote((windowsBin_ / "probe.exe").string()) + " ini-get " + Hex(file) + " " + Hex(section) +
          " " + Hex(key),
      &output);
  // There is no missing case here: an empty reply decodes to an empty string.
  return FromHex(Trimmed(output));
}

bool WineSession::ScreenSaveActive() const {
  std::string output;
  Run(Quote((windowsBin_ / "probe.exe").string()) + " screen-save-active", &output);
  return Trimmed(output) == "1";
}

// Makes the path absolute and puts it on Wine's Z: drive, so /tmp/a becomes Z:\tmp\a.
std::string WineSession::WindowsPath(const fs::path& unixPath) {
  std::string path = "Z:" + fs::absolute(unixPath).string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

fs::path WineSession::UnixPath(const std::string& windowsPath) const {
  // The Windows path comes as CP932 bytes and is converted to UTF-8 before being matched against
  // file names on disk.
  std::string utf8 = sspack::Cp932ToUtf8(windowsPath);
  if (utf8.size() < 2 || utf8[1] != ':') throw std::runtime_error("not a drive path: " + utf8);
  std::string drive(1, static_cast<char>(std::tolower(static_cast<unsigned char>(utf8[0]))));
  std::string rest = utf8.substr(2);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  // Z: paths are used as they stand; any other drive letter is walked from drive_<letter> under
  // the prefix, one component at a time.
  if (drive == "z") return fs::path(rest);
  // Wine keeps the names' case on disk but looks them up without it; match the same way.
  fs::path current = prefix_ / ("drive_" + drive);
  std::istringstream parts(rest);
  for (std::string part; std::getline(parts, part, '/');) {
    if (part.empty()) continue;
    fs::path next = current / part;
    // A component is searched case-insensitively only when the exact name does not exist; if
    // nothing matches, the path goes on as written, and the result may not exist.
    if (!fs::exists(next) && fs::is_directory(current)) {
      for (const auto& entry : fs::directory_iterator(current)) {
        std::string name = entry.path().filename().string();
        if (name.size() == part.size() &&
            std::equal(name.begin(), name.end(), part.begin(), [](char a, char b) {
              return std::tolower(static_cast<unsigned char>(a)) ==
                     std::tolower(static_cast<unsigned char>(b));
            })) {
          next = entry.path();
          break;
        }
      }
    }
    current = next;
  }
  return current;
}

}  // namespace e2e
