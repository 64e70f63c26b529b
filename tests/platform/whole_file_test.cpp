// Whole files read within a bound, and the user's configuration folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/file_names.h"
#include "platform/whole_file.h"
#include "platform/win32_types.h"
#include "tests/support/files.h"

namespace sx::platform {
namespace {

// The bound is inclusive: ten bytes pass within 10 and fail within 9. A device such as /dev/zero
// never ends, so the limit must hold for the bytes actually read and not just for a reported size.
TEST(WholeFile, AReadKeepsToItsBoundAndNamesWhatStoppedIt) {
  support::TempDir dir;
  const std::string file = dir.File("ten.bin");
  support::WriteFileBytes(file, std::vector<std::uint8_t>(10, 0x5A));
  struct Case {
    std::string path;
    std::size_t bound;
    ErrorCode code;  // 0: read whole
  };
  const Case cases[] = {
      {file, 10, 0},
      {file, 9, kFileTooLarge},
      {"/dev/zero", 100000, kFileTooLarge},  // no size to say: read past the bound
      {dir.File("missing.bin"), 10, ERROR_FILE_NOT_FOUND},
      {dir.File("no-folder/missing.bin"), 10, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    const Result<std::string> read = ReadWholeFile(c.path, c.bound);
    EXPECT_EQ(read.code(), c.code) << c.path << " within " << c.bound;
    if (c.code == 0) {
      ASSERT_TRUE(read.ok());
      // The byte 0x5A that fills the file is the letter Z.
      EXPECT_EQ(*read, std::string(10, 'Z'));
    } else if (c.code != kFileTooLarge) {
      EXPECT_FALSE(read.text().empty()) << "the system's words for " << c.path;
    }
  }
}

TEST(WholeFile, AFailedReplaceLeavesNothingAndSaysWhy) {
  support::TempDir dir;
  const Status done = ReplaceWholeFile(dir.File("no-folder/file.bin"), std::string_view("x"));
  EXPECT_FALSE(done.ok());
  // The missing folder comes back as ERROR_FILE_NOT_FOUND here, whereas ReadWholeFile gives
  // ERROR_PATH_NOT_FOUND for one. Callers cannot treat the two codes alike.
  EXPECT_EQ(done.code(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(done.text(), "No such file or directory");
  const std::string file = dir.File("file.bin");
  ASSERT_TRUE(ReplaceWholeFile(file, std::string_view("first")).ok());
  // Replacing works over an existing file as well, and its old content goes entirely.
  ASSERT_TRUE(ReplaceWholeFile(file, std::string_view("second")).ok());
  EXPECT_EQ(support::ReadFileString(file), "second");
}

// Every program keeps its files in the one folder, down to the last fallback.
TEST(UserConfigFolder, OneRuleFromTheEnvironmentDownToTheCurrentFolder) {
  // Copies the value, because the pointer from getenv may not survive a later setenv. An unset
  // variable stays distinct from an empty one.
  const auto keep = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto config = keep("XDG_CONFIG_HOME"), home = keep("HOME");
  struct Case {
    const char* xdg;
    const char* home;
    std::string folder;
  };
  const std::string here = PathText(std::filesystem::current_path());
  // An empty XDG_CONFIG_HOME counts as unset and falls through to HOME; with neither set, the
  // current folder is used.
  const Case cases[] = {
      {"/somewhere/config", "/home/me", "/somewhere/config/sectorix"},
      {"", "/home/me", "/home/me/.config/sectorix"},
      {nullptr, "/home/me", "/home/me/.config/sectorix"},
      {nullptr, nullptr, here + "/sectorix"},
  };
  for (const Case& c : cases) {
    // The environment belongs to the whole process, so each case sets or clears both variables and
    // inherits nothing from the case before.
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    EXPECT_EQ(UserConfigFolder(), c.folder) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
  }
  // Puts the caller's environment back for later tests. The loop uses EXPECT, which does not
  // return early, so a failed case still gets here.
  config ? ::setenv("XDG_CONFIG_HOME", config->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace sx::platform
