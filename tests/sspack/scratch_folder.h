// A scratch folder per test, and sspack's command line run in-process on files in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"

namespace sspack {

class ScratchFolderTest : public ::testing::Test {
 public:
  // prefix names the suite in the folder's name, so suites running at once never share one.
  explicit ScratchFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + "-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  int Run(std::vector<std::string> args, bool terminal = false) {
    out_.str("");
    err_.str("");
    return RunSspack(args, out_, err_, terminal);
  }

  std::filesystem::path dir_;
  std::ostringstream out_, err_;

 private:
  std::string prefix_;
};

}  // namespace sspack
