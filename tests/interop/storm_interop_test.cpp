// Cross-checks our codec with StormLib's implode/explode (libstorm-dev), an independent
// implementation used only through its public functions: our streams, at both levels, in both
// literal modes and all dictionary sizes, must explode with StormLib to the input, and StormLib's
// streams must explode with ours. Inputs: generated text and executable-like data, and the edge
// cases of the format.
#include <StormLib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dcl.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Pipe {
  const Bytes *in;
  size_t pos = 0;
  Bytes out;
  static unsigned int read(char *buf, unsigned int *size, void *param) {
    auto *p = static_cast<Pipe *>(param);
    size_t n = std::min<size_t>(*size, p->in->size() - p->pos);
    if (n) std::memcpy(buf, p->in->data() + p->pos, n);
    p->pos += n;
    return static_cast<unsigned int>(n);
  }
  static void write(char *buf, unsigned int *size, void *param) {
    auto *p = static_cast<Pipe *>(param);
    p->out.insert(p->out.end(), buf, buf + *size);
  }
};

Bytes our_implode(const Bytes &in, unsigned type, unsigned dict, unsigned level) {
  Pipe pipe{&in, 0, {}};
  std::vector<char> work(DCL_IMPLODE_WORK_SIZE);
  EXPECT_EQ(dcl_implode_level(Pipe::read, Pipe::write, work.data(), &pipe, &type, &dict, level),
            DCL_OK);
  return pipe.out;
}

bool our_explode(const Bytes &packed, Bytes &out) {
  Pipe pipe{&packed, 0, {}};
  std::vector<char> work(DCL_EXPLODE_WORK_SIZE);
  unsigned rc = dcl_explode(Pipe::read, Pipe::write, work.data(), &pipe);
  out = pipe.out;
  return rc == DCL_OK;
}

// StormLib's explode wants an output buffer larger than the stream it reads, so it gets room
// for whichever is larger, and must report exactly the original size.
bool storm_explode(const Bytes &packed, size_t expect, Bytes &out) {
  out.assign(std::max(expect, packed.size()) + 1, 0);
  int size = static_cast<int>(out.size());
  Bytes in = packed;  // its input pointer is not const
  if (!SCompExplode(out.data(), &size, in.data(), static_cast<int>(in.size()))) return false;
  out.resize(static_cast<size_t>(size));
  return true;
}

bool storm_implode(const Bytes &data, Bytes &packed) {
  packed.assign(data.size() * 2 + 64, 0);
  int size = static_cast<int>(packed.size());
  Bytes in = data;
  if (!SCompImplode(packed.data(), &size, in.data(), static_cast<int>(in.size()))) return false;
  packed.resize(static_cast<size_t>(size));
  return true;
}

Bytes text(size_t size, unsigned seed) {
  static const char *words[] = {"the ",       "screen ", "saver ", "installs ",  "into ",
                                "Windows ",   "folder ", "and ",   "registers ", "its ",
                                "settings ",  "file",    ". ",     ", ",         "\r\n",
                                "Copyright ", "(C) ",    "1999 ",  "package ",   "slot "};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const char *w = words[rng() % (sizeof words / sizeof *words)];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(size);
  return out;
}

// Records, zero runs, small integers, noise and near and far repeats, roughly like an executable.
Bytes binary(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    unsigned kind = rng() % 4, len = 8 + rng() % 200;
    for (unsigned k = 0; k < len; k++) {
      if (kind == 0)
        out.push_back(0);
      else if (kind == 1)
        out.push_back(uint8_t(rng()));
      else if (kind == 2)
        out.push_back(k % 4 == 0 ? uint8_t(rng() & 0x0F) : 0);
      else
        out.push_back(
            out.empty() ? 0 : out[out.size() - 1 - rng() % std::min<size_t>(out.size(), 4000)]);
    }
  }
  out.resize(size);
  return out;
}

Bytes random_bytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto &b : out) b = uint8_t(rng());
  return out;
}

// A random block of `period` bytes, repeated: with period one past a dictionary size the repeat
// is just out of that dictionary's reach, with period equal to it just within.
Bytes repeating(size_t period, size_t size, unsigned seed) {
  Bytes block = random_bytes(period, seed), out;
  while (out.size() < size) out.insert(out.end(), block.begin(), block.end());
  out.resize(size);
  return out;
}

struct Sample {
  std::string name;
  Bytes data;
};

std::vector<Sample> samples() {
  std::vector<Sample> s = {
      {"empty", {}},
      {"one_byte", {0x41}},
      {"two_bytes", {0x00, 0xFF}},
      {"run_past_longest_copy", Bytes(5000, 'a')},
      {"zero_run", Bytes(1500, 0)},
      {"text_20k", text(20000, 1)},
      {"text_70k", text(70000, 2)},
      {"binary_30k", binary(30000, 3)},
      {"binary_100k", binary(100000, 4)},
      {"random_9k", random_bytes(9000, 5)},
  };
  Bytes all;
  for (int b = 0; b < 256; b++) all.insert(all.end(), size_t(1 + b % 3), uint8_t(b));
  s.push_back({"all_bytes", all});
  for (size_t dict : {1024u, 2048u, 4096u}) {
    for (size_t period : {dict, dict + 1, dict + 7}) {
      s.push_back({"period_" + std::to_string(period),
                   repeating(period, 3 * period + 100, unsigned(period))});
    }
  }
  return s;
}

// StormLib has no empty original in either direction: its implode refuses one and its explode
// reports failure for every stream of one. Our own tests cover that case.
TEST(StormInterop, OurStreamsExplodeWithStormLib) {
  for (const auto &sample : samples()) {
    if (sample.data.empty()) continue;
    for (unsigned level : {DCL_LEVEL_DEFAULT, DCL_LEVEL_BEST}) {
      for (unsigned type : {DCL_BINARY, DCL_ASCII}) {
        for (unsigned dict : {1024u, 2048u, 4096u}) {
          SCOPED_TRACE(sample.name + " level " + std::to_string(level) + " type " +
                       std::to_string(type) + " dict " + std::to_string(dict));
          Bytes packed = our_implode(sample.data, type, dict, level), back;
          ASSERT_TRUE(storm_explode(packed, sample.data.size(), back));
          EXPECT_EQ(back, sample.data);
        }
      }
    }
  }
}

TEST(StormInterop, StormLibStreamsExplodeWithOurs) {
  for (const auto &sample : samples()) {
    if (sample.data.empty()) continue;  // see below
    SCOPED_TRACE(sample.name);
    Bytes packed, back;
    ASSERT_TRUE(storm_implode(sample.data, packed));
    ASSERT_TRUE(our_explode(packed, back));
    EXPECT_EQ(back, sample.data);
  }
}

}  // namespace
