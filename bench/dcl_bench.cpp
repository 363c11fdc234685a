// Codec benchmark: our implode (both levels) and explode beside StormLib's implode/explode (the
// strongest other implementation of the format), zlib level 9 and node-pkware, per file, over a
// corpus of text, Windows PE and image files found on a Debian machine plus 40 MB of shuffled
// words; and the peak memory of `sspack implode` and `sspack explode` on that 40 MB input.
//   dcl_bench [FILE...]      without arguments the built-in corpus is used
// Every stream is checked to explode back with both decoders. Exit status 1 when a target is
// missed.
#include <StormLib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dcl.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// Targets.
constexpr double kMaxBestToStorm = 0.97;  // best level, every file
constexpr double kMinImplodeMBs = 20.0;   // default level, the 40 MB input
constexpr double kMaxRatioToZlib = 1.20;  // default level, text and PE
constexpr double kMinExplodeShareOfInflate = 0.5;
constexpr double kMaxPeakMiB = 32.0;  // sspack implode / explode, the 40 MB input
constexpr size_t kWordsSize = 40000000;

struct Item {
  std::string kind;  // text, pe, image, words (or a fallback kind)
  std::string name;
  fs::path path;
};

Bytes read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// First files (in name order) under `dir` with one of the extensions and a size in range.
std::vector<fs::path> find_files(const fs::path &dir, std::vector<std::string> exts,
                                 uintmax_t min_size, uintmax_t max_size, size_t count) {
  std::vector<fs::path> found;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return found;
  for (auto it =
           fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto &e = *it;
    if (!e.is_regular_file(ec) || e.is_symlink(ec)) continue;
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (std::find(exts.begin(), exts.end(), ext) == exts.end()) continue;
    uintmax_t size = e.file_size(ec);
    if (!ec && size >= min_size && size <= max_size) found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  if (found.size() > count) found.resize(count);
  return found;
}

// 40 MB of words drawn at random from the licence texts, joined by spaces: text with short
// repeats at every distance and no long ones. Written to `file`, not kept in memory.
void write_shuffled_words(const std::vector<fs::path> &sources, const fs::path &file) {
  std::vector<std::string> words;
  for (const auto &p : sources) {
    std::ifstream in(p);
    for (std::string w; in >> w;) words.push_back(w);
  }
  if (words.empty()) words = {"the", "screen", "saver", "installer", "window", "settings"};
  std::mt19937 rng(1);
  Bytes out;
  out.reserve(kWordsSize + 64);
  while (out.size() < kWordsSize) {
    const std::string &w = words[rng() % words.size()];
    out.insert(out.end(), w.begin(), w.end());
    out.push_back(' ');
  }
  out.resize(kWordsSize);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char *>(out.data()), std::streamsize(out.size()));
}

std::vector<Item> default_corpus(const fs::path &scratch) {
  std::vector<Item> items;
  std::vector<fs::path> licences;
  for (const char *name : {"GPL-3", "GPL-2", "LGPL-2.1", "Apache-2.0", "Artistic"}) {
    fs::path p = fs::path("/usr/share/common-licenses") / name;
    if (fs::exists(p)) {
      items.push_back({"text", name, p});
      licences.push_back(p);
    }
  }
  // PE files of the MinGW-w64 runtime (g++-mingw-w64-i686 and libz-mingw-w64-dev, see
  // scripts/setup).
  std::vector<fs::path> pe;
  for (const char *p :
       {"/usr/i686-w64-mingw32/lib/zlib1.dll", "/usr/i686-w64-mingw32/lib/libwinpthread-1.dll"})
    if (fs::exists(p)) pe.push_back(p);
  for (auto &p : find_files("/usr/lib/gcc/i686-w64-mingw32", {".dll"}, 50000, 2000000, 3))
    pe.push_back(p);
  for (auto &p : pe) items.push_back({"pe", p.filename().string(), p});
  if (pe.empty()) {
    std::printf(
        "note: no MinGW-w64 PE files found (run scripts/setup); using ELF binaries instead\n");
    for (const char *p : {"/usr/bin/cmake", "/bin/bash"})
      if (fs::exists(p)) items.push_back({"elf", fs::path(p).filename().string(), p});
  }
  for (auto &p : find_files("/usr/share", {".png", ".bmp", ".jpg", ".jpeg"}, 20000, 3000000, 3))
    items.push_back({"image", p.filename().string(), p});
  write_shuffled_words(licences, scratch / "words.txt");
  items.push_back({"words", "words-40MB", scratch / "words.txt"});
  return items;
}

// ----- our codec through its callbacks, in memory -----

struct Mem {
  const Bytes *in;
  size_t pos = 0;
  Bytes *out;
  static unsigned int read(char *buf, unsigned int *size, void *param) {
    auto *m = static_cast<Mem *>(param);
    size_t n = std::min<size_t>(*size, m->in->size() - m->pos);
    std::memcpy(buf, m->in->data() + m->pos, n);
    m->pos += n;
    return static_cast<unsigned int>(n);
  }
  static void write(char *buf, unsigned int *size, void *param) {
    auto *m = static_cast<Mem *>(param);
    m->out->insert(m->out->end(), buf, buf + *size);
  }
};

std::vector<char> work_area(DCL_IMPLODE_WORK_SIZE);

Bytes dcl_pack(const Bytes &in, unsigned type, unsigned dict, unsigned level) {
  Bytes out;
  out.reserve(in.size() / 2 + 64);
  Mem m{&in, 0, &out};
  if (dcl_implode_level(Mem::read, Mem::write, work_area.data(), &m, &type, &dict, level) != DCL_OK)
    std::abort();
  return out;
}

bool dcl_unpack(const Bytes &in, Bytes &out) {
  out.clear();
  Mem m{&in, 0, &out};
  return dcl_explode(Mem::read, Mem::write, work_area.data(), &m) == DCL_OK;
}

// ----- StormLib, through its public functions only -----

Bytes storm_pack(const Bytes &in) {
  Bytes out(in.size() + in.size() / 2 + 64);
  int size = static_cast<int>(out.size());
  Bytes copy = in;  // its input pointer is not const
  if (!SCompImplode(out.data(), &size, copy.data(), static_cast<int>(copy.size()))) std::abort();
  out.resize(static_cast<size_t>(size));
  return out;
}

// Its explode wants an output buffer larger than the stream it reads.
bool storm_unpack(const Bytes &in, size_t expect, Bytes &out) {
  out.assign(std::max(expect, in.size()) + 1, 0);
  int size = static_cast<int>(out.size());
  Bytes copy = in;
  if (!SCompExplode(out.data(), &size, copy.data(), static_cast<int>(copy.size()))) return false;
  out.resize(static_cast<size_t>(size));
  return true;
}

Bytes zlib_pack(const Bytes &in) {
  uLongf len = compressBound(in.size());
  Bytes out(len);
  if (compress2(out.data(), &len, in.data(), in.size(), 9) != Z_OK) std::abort();
  out.resize(len);
  return out;
}

void zlib_unpack(const Bytes &in, Bytes &out) {
  uLongf len = out.size();
  if (uncompress(out.data(), &len, in.data(), in.size()) != Z_OK || len != out.size()) std::abort();
}

// Best of three rounds, each repeating the work until it has run for a while: the machine is
// shared, and the best round is the least disturbed one.
double mb_per_s(size_t bytes, const std::function<void()> &work) {
  using clock = std::chrono::steady_clock;
  double best = 0;
  for (int round = 0; round < 3; round++) {
    int reps = 0;
    auto start = clock::now();
    double secs;
    do {
      work();
      reps++;
      secs = std::chrono::duration<double>(clock::now() - start).count();
    } while (secs < 0.15);
    best = std::max(best, double(bytes) * reps / secs / 1e6);
  }
  return best;
}

std::string shell_quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// node-pkware's binary-mode 4096 implode size, or -1 when node or the module is missing.
long pkware_size(const fs::path &file) {
  static const std::string module = DCL_BENCH_PKWARE_MODULE;
  if (!fs::exists(fs::path(module) / "package.json")) return -1;
  fs::path out = fs::temp_directory_path() / "dcl_bench_pkware.imp";
  std::string cmd = "node " + shell_quote(DCL_BENCH_PKWARE_SCRIPT) + " " + shell_quote(module) +
                    " implode binary 4096 " + shell_quote(file.string()) + " " +
                    shell_quote(out.string()) + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return -1;
  // Count only a stream that gives the file back; -2 marks one that does not.
  Bytes packed = read_file(out), back;
  fs::remove(out);
  if (!dcl_unpack(packed, back) || back != read_file(file)) return -2;
  return long(packed.size());
}

// Runs a program and returns its peak resident memory in MiB, or -1 when it fails. The child
// starts as a copy of this process and the kernel counts that copy's memory too, so this must run
// while this process holds little.
double peak_mib(const std::vector<std::string> &argv) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::string cell(double v, const char *fmt) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

bool same_file_contents(const fs::path &a, const fs::path &b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> bx(1 << 16), by(1 << 16);
  while (x && y) {
    x.read(bx.data(), std::streamsize(bx.size()));
    y.read(by.data(), std::streamsize(by.size()));
    if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin()))
      return false;
  }
  return !x && !y;
}

}  // namespace

int main(int argc, char **argv) {
  fs::path scratch = fs::temp_directory_path() / ("dcl_bench_" + std::to_string(getpid()));
  fs::create_directories(scratch);
  std::vector<Item> items;
  for (int i = 1; i < argc; i++)
    items.push_back({"file", fs::path(argv[i]).filename().string(), argv[i]});
  if (items.empty()) items = default_corpus(scratch);

  // Peak memory of the command-line tool streaming the 40 MB input, measured first, while this
  // process is small.
  double imp_mib = -1, exp_mib = -1;
  fs::path words_file = scratch / "words.txt";
  bool have_words = fs::exists(words_file);
  if (have_words) {
    imp_mib = peak_mib(
        {DCL_BENCH_SSPACK, "implode", words_file.string(), (scratch / "words.imp").string()});
    exp_mib = peak_mib({DCL_BENCH_SSPACK, "explode", (scratch / "words.imp").string(),
                        (scratch / "words.out").string()});
    if (!same_file_contents(words_file, scratch / "words.out")) exp_mib = -1;
  }

  std::printf("%-24s %-5s %9s %9s %9s %9s %6s %9s %6s %6s %6s %8s %6s %6s %6s %6s %6s %5s\n",
              "file", "kind", "size", "zlib-9", "storm", "ours", "/st", "best", "/st", "/zlib",
              "txt/st", "pkware", "imp", "st-imp", "best", "exp", "st-exp", "hdr");
  bool size_ok = true, best_ok = true, imp_vs_storm_ok = true, exp_vs_storm_ok = true;
  bool pk_ok = true, zlib_ok = true, pk_missing = false, pk_broken = false;
  double words_mbs = -1, words_storm_mbs = -1, exp_secs = 0, inf_secs = 0;

  for (auto &item : items) {
    Bytes data = read_file(item.path);
    if (data.empty()) continue;
    // StormLib picks the header (literal mode and dictionary); ours uses the same.
    Bytes storm = storm_pack(data);
    unsigned type = storm[0], dict = 64u << storm[1];
    Bytes ours = dcl_pack(data, type, dict, DCL_LEVEL_DEFAULT);
    auto best_start = std::chrono::steady_clock::now();
    Bytes best = dcl_pack(data, type, dict, DCL_LEVEL_BEST);
    double best_mbs =
        double(data.size()) / 1e6 /
        std::chrono::duration<double>(std::chrono::steady_clock::now() - best_start).count();
    // The other literal mode, for comparison: StormLib writes only the one it picked.
    Bytes best_other = dcl_pack(data, type ^ 1u, dict, DCL_LEVEL_BEST);

    // Every stream back through both decoders.
    Bytes back;
    for (const Bytes *stream : {&ours, &best, &best_other, &storm}) {
      bool mine = dcl_unpack(*stream, back) && back == data;
      bool theirs = storm_unpack(*stream, data.size(), back) && back == data;
      if (!mine || !theirs) {
        std::printf("%s: ROUND TRIP FAILED (%s stream, %s explode)\n", item.name.c_str(),
                    stream == &storm        ? "StormLib's"
                    : stream == &best       ? "best"
                    : stream == &best_other ? "best, other literal mode"
                                            : "default",
                    mine ? "StormLib's" : "our");
        return 1;
      }
    }
    Bytes z = zlib_pack(data);
    long pk = item.kind == "words" ? -3 : pkware_size(item.path);

    double imp = mb_per_s(data.size(), [&] { dcl_pack(data, type, dict, DCL_LEVEL_DEFAULT); });
    double st_imp = mb_per_s(data.size(), [&] { storm_pack(data); });
    double exp = mb_per_s(data.size(), [&] { dcl_unpack(ours, back); });
    double st_exp = mb_per_s(data.size(), [&] { storm_unpack(ours, data.size(), back); });
    Bytes inflated(data.size());
    double inf = mb_per_s(data.size(), [&] { zlib_unpack(z, inflated); });
    exp_secs += double(data.size()) / 1e6 / exp;
    inf_secs += double(data.size()) / 1e6 / inf;

    double to_storm = double(ours.size()) / double(storm.size());
    double best_to_storm = double(best.size()) / double(storm.size());
    if (ours.size() > storm.size()) size_ok = false;
    if (best_to_storm > kMaxBestToStorm) best_ok = false;
    if (imp < st_imp) imp_vs_storm_ok = false;
    if (exp < st_exp) exp_vs_storm_ok = false;
    bool zlib_applies = item.kind == "text" || item.kind == "pe";
    if (zlib_applies && double(ours.size()) > kMaxRatioToZlib * double(z.size())) zlib_ok = false;
    std::string pk_cell = "n/a";
    if (pk == -1) {
      pk_missing = true;
    } else if (pk == -2) {
      pk_cell = "broken";
      pk_broken = true;
    } else if (pk >= 0) {
      pk_cell = std::to_string(pk);
      if (long(ours.size()) > pk) pk_ok = false;
    }
    if (item.kind == "words") {
      words_mbs = imp;
      words_storm_mbs = st_imp;
    }
    std::string name = item.name.size() > 24 ? item.name.substr(0, 21) + "..." : item.name;
    std::printf(
        "%-24s %-5s %9zu %9zu %9zu %9zu %5.3f%s %9zu %5.3f%s %6.3f %6.3f %8s %6.1f %6.1f %6.1f "
        "%6.1f %6.1f %u/%u\n",
        name.c_str(), item.kind.c_str(), data.size(), z.size(), storm.size(), ours.size(), to_storm,
        to_storm > 1 ? "!" : " ", best.size(), best_to_storm,
        best_to_storm > kMaxBestToStorm ? "!" : " ", double(best.size()) / double(z.size()),
        double(best_other.size()) / double(storm.size()), pk_cell.c_str(), imp, st_imp, best_mbs,
        exp, st_exp, type, dict);
  }

  std::printf(
      "\ncolumns: sizes in bytes; ours = default level, best = best level, both with StormLib's "
      "header (hdr: literal mode / dictionary); /st = to StormLib; /zlib = best level to zlib -9; "
      "pkware = node-pkware, binary 4096; speeds in MB/s of uncompressed data: imp = our default "
      "implode, st-imp = StormLib's, best = our best level (one run), exp = our explode, st-exp = "
      "StormLib's explode of the same stream; txt/st = best level in the other literal mode (text "
      "mode where StormLib chose binary) to StormLib\n");

  fs::remove_all(scratch);
  if (imp_mib != -1 || exp_mib != -1)
    std::printf("sspack on the 40 MB input: implode peaks at %.1f MiB, explode at %.1f MiB\n",
                imp_mib, exp_mib);

  if (pk_broken)
    std::printf(
        "note: 'broken' = node-pkware's stream does not explode back to the file; not compared\n");
  std::printf("\n");
  bool ok = true;
  auto verdict = [&](bool pass, const std::string &what) {
    std::printf("%s  %s\n", pass ? "PASS" : "FAIL", what.c_str());
    ok = ok && pass;
  };
  verdict(size_ok, "default level <= StormLib on every file");
  verdict(best_ok, "best level <= " + cell(kMaxBestToStorm, "%.2f") + " x StormLib on every file");
  if (have_words)
    verdict(words_mbs >= kMinImplodeMBs,
            "default implode >= " + cell(kMinImplodeMBs, "%.0f") + " MB/s on the 40 MB input (" +
                cell(words_mbs, "%.1f") + "; StormLib " + cell(words_storm_mbs, "%.1f") + ")");
  verdict(imp_vs_storm_ok, "default implode not slower than StormLib's on every file");
  verdict(exp_vs_storm_ok, "explode not slower than StormLib's on every file");
  if (have_words)
    verdict(imp_mib > 0 && imp_mib < kMaxPeakMiB && exp_mib > 0 && exp_mib < kMaxPeakMiB,
            "sspack implode and explode peak below " + cell(kMaxPeakMiB, "%.0f") + " MiB");
  verdict(pk_ok && !pk_missing,
          pk_missing ? "size <= node-pkware on every file (node-pkware missing: run scripts/setup)"
                     : "size <= node-pkware on every file");
  verdict(zlib_ok,
          "size <= " + cell(kMaxRatioToZlib, "%.2f") + " x zlib-9 on every text and PE file");
  verdict(exp_secs > 0 && inf_secs / exp_secs >= kMinExplodeShareOfInflate,
          "explode >= " + cell(kMinExplodeShareOfInflate, "%.1f") + " x zlib inflate (" +
              cell(exp_secs > 0 ? inf_secs / exp_secs : 0, "%.2f") + ")");
  return ok ? 0 : 1;
}
