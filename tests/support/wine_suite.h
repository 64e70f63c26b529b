// The fixture of the tests that run the Windows programs under Wine: one
// fresh prefix for the whole suite, in a temporary folder of its own, made
// before the first test (each test fails with the reason when it could not
// be), every program in it ended after each test and the folder removed
// after the last; a failed test shows the visible windows, a picture of the
// screen and what the programs printed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/gui_process.h"
#include "tests/support/wine.h"

namespace sx::support {

class WineSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MakePrefix(); }

  // The prefix, its programs drawn at the display's scale `percent`.
  static void MakePrefix(int percent = 100) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sxwine-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    wine_ = std::make_unique<WinePrefix>();
    if (auto failure = wine_->Create(root_)) setUpFailure_ = *failure;
    if (setUpFailure_.empty() && percent != 100) {
      if (auto failure = wine_->SetScale(percent)) setUpFailure_ = *failure;
    }
  }

  static void TearDownTestSuite() {
    wine_.reset();
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  void SetUp() override {
    ASSERT_FALSE(root_.empty()) << "no temporary folder";
    ASSERT_TRUE(setUpFailure_.empty()) << setUpFailure_;
  }

  void TearDown() override {
    if (HasFailure()) {
      std::cerr << "visible windows:\n" << VisibleWindows();
      const std::string suite = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
      const std::filesystem::path shot = std::filesystem::current_path() / (suite + "_failure.png");
      if (Picture("root", shot.string())) std::cerr << "screenshot: " << shot.string() << "\n";
      std::cerr << "program output:\n" << ReadFileString(Log()) << "\n";
    }
    if (wine_) wine_->Kill();
  }

  // Where the programs' output and errors go.
  virtual std::filesystem::path Log() const { return root_ / "program.log"; }

  // Starts the Windows program `exe` in the prefix under `env`, in `cwd`
  // when given, its output into Log().
  ::testing::AssertionResult StartIn(Program& program, const std::string& exe,
                                     const std::vector<std::string>& args, const Env& env,
                                     const std::filesystem::path& cwd = {}) const {
    if (program.Start(wine_->Command(exe, args), env, Log().string(), cwd.string()))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cannot start " << exe;
  }

  // Runs the Windows program `exe` in the prefix under `env` to its end.
  static Result RunIn(const std::string& exe, const std::vector<std::string>& args,
                      const Env& env, std::chrono::milliseconds limit = 120s) {
    return RunCommand(wine_->Command(exe, args), &env, limit);
  }

  static inline std::filesystem::path root_;
  static inline std::unique_ptr<WinePrefix> wine_;
  static inline std::string setUpFailure_;
};

}  // namespace sx::support
