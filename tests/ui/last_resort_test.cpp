// What a program says and returns when something it did not expect is
// thrown up to its top.
#include "ui/last_resort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <sstream>
#include <stdexcept>

namespace sx::ui {
namespace {

// Each case throws inside RunGuarded(), which has to turn it into a line on `err`, led by the
// program's name, and the status 1.
TEST(LastResort, AFailureReachingTheTopIsAMessageAndStatusOne) {
  struct Case {
    const char* what;
    std::function<int()> run;
    // Only the start of the output is compared, since the rest of a file system error's text is
    // the library's own wording.
    const char* said;
  };
  const Case cases[] = {
      {"out of memory", [] () -> int { throw std::bad_alloc(); }, "tool: not enough memory\n"},
      {"a file system error",
       [] () -> int { return static_cast<int>(std::filesystem::absolute("").empty()); },
       "tool: filesystem error: "},
      {"a runtime error", [] () -> int { throw std::runtime_error("disk on fire"); }, "tool: disk on fire\n"},
      {"anything else", [] () -> int { throw 42; }, "tool: an unexpected error\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    EXPECT_EQ(RunGuarded(err, "tool", c.run), 1) << c.what;
    EXPECT_EQ(err.str().rfind(c.said, 0), 0u) << c.what << ": " << err.str();
  }
  std::ostringstream err;
  // 3 rather than 1, so that a status passed through cannot be mistaken for the one a failure
  // gives.
  EXPECT_EQ(RunGuarded(err, "tool", [] { return 3; }), 3) << "a status goes through";
  EXPECT_TRUE(err.str().empty());
}

}  // namespace
}  // namespace sx::ui
