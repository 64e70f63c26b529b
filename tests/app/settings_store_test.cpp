/*
 * Runs ExpandEnvironment over a table of texts with a lookup into a fixed two-entry map, so the
 * results do not depend on the machine's own environment.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>

#include <map>

namespace sx::app {
namespace {

struct ExpandCase {
  const char* in;
  const char* out;
};

class ExpandTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTest, Expands) {
  const std::map<std::string, std::string> env = {{"TEMP", "C:\\Tmp"}, {"HOME", "/home/u"}};
  // Null stands for an unset variable; the returned pointer stays valid because env outlives the
  // call.
  auto lookup = [&](const std::string& n) -> const char* {
    auto it = env.find(n);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(ExpandEnvironment(GetParam().in, lookup), GetParam().out);
}

// Unknown names and unfinished references come back unchanged, and expansion goes on after them.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExpandTest,
    ::testing::Values(ExpandCase{"%TEMP%\\Drive.img", "C:\\Tmp\\Drive.img"},
                      ExpandCase{"$HOME/d.img", "/home/u/d.img"},
                      ExpandCase{"${HOME}x", "/home/ux"},
                      ExpandCase{"%NOPE%\\a%TEMP%", "%NOPE%\\aC:\\Tmp"},
                      ExpandCase{"100% sure", "100% sure"}, ExpandCase{"50%%", "50%%"},
                      ExpandCase{"a$", "a$"}, ExpandCase{"${HOME", "${HOME"},
                      ExpandCase{"$NOPE/x", "$NOPE/x"}, ExpandCase{"", ""}));

}  // namespace
}  // namespace sx::app
