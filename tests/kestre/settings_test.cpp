// The settings file "Kestre Win.ini": what a missing, empty, short or full
// file gives, what is written back, and where the file lives when the
// program's folder cannot be written.
#include "kestre/core/settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace sx::kestre {
namespace {

namespace fs = std::filesystem;

struct FileCase {
  const char* name;
  const char* content;  // null: no file
  KestreSettings expected;
};

class SettingsFileTable : public ::testing::TestWithParam<FileCase> {};

TEST_P(SettingsFileTable, Loads) {
  support::TempDir dir;
  const fs::path file = dir.Path() / kSettingsFileName;
  if (GetParam().content) support::WriteFileBytes(file, std::string_view(GetParam().content));
  // What was there before a missing file is read stays, all but the folder.
  KestreSettings s{"before", "before.dsk", 3};
  LoadSettings(file, s);
  EXPECT_EQ(s, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileTable,
    ::testing::Values(
        FileCase{"Missing", nullptr, {"Desktop", "before.dsk", 3}},
        FileCase{"Empty", "", {"C:\\TEMP\\", "KESTRE.IMG", 1}},
        FileCase{"FolderOnly", "D:\\ti\\\r\n", {"D:\\ti\\", "KESTRE.IMG", 1}},
        FileCase{"NoFilter", "D:\\ti\\\r\ngames.dsk\r\n", {"D:\\ti\\", "games.dsk", 1}},
        FileCase{"Full", "D:\\ti\\\r\ngames.dsk\r\n3\r\n", {"D:\\ti\\", "games.dsk", 3}},
        FileCase{"LineFeedsOnly", "/home/me/ti/\ngames.dsk\n2\n", {"/home/me/ti/", "games.dsk", 2}},
        FileCase{"FilterNotANumber", "D:\\ti\r\ngames.dsk\r\nx\r\n", {"D:\\ti", "games.dsk", 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, SavesThreeLinesThatLoadBack) {
  support::TempDir dir;
  // The folder does not exist yet: it is made.
  const fs::path file = dir.Path() / "config" / kSettingsFileName;
  const KestreSettings saved{"/home/me/TI disks", "games.dsk", 4};
  ASSERT_TRUE(SaveSettings(file, saved));
  EXPECT_EQ(support::ReadFileString(file), "/home/me/TI disks\r\ngames.dsk\r\n4\r\n");
  KestreSettings loaded;
  LoadSettings(file, loaded);
  EXPECT_EQ(loaded, saved);
}

TEST(SettingsFile, AFileLargerThanOursOrNoFileAtAllIsNotRead) {
  support::TempDir dir;
  const fs::path file = dir.Path() / kSettingsFileName;
  // Lines that would read, padded to one byte past the bound.
  std::string text = "D:\\ti\\\r\ngames.dsk\r\n3\r\n";
  text.resize(kMaxTextFileBytes, ' ');
  support::WriteFileBytes(file, text);
  KestreSettings s;
  LoadSettings(file, s);
  EXPECT_EQ(s, (KestreSettings{"D:\\ti\\", "games.dsk", 3})) << "a file at the bound reads";

  support::WriteFileBytes(file, text + " ");
  LoadSettings(file, s);
  EXPECT_EQ(s, (KestreSettings{"C:\\TEMP\\", "KESTRE.IMG", 1}));

  // A device reads as no file, not as an endless one.
  std::vector<std::string> lines{"kept"};
  EXPECT_FALSE(ReadTextLines("/dev/zero", lines));
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});
}

TEST(SettingsFile, ASaveWhereNothingCanBeWrittenSaysSo) {
  support::TempDir dir;
  support::WriteFileBytes(dir.Path() / "plain-file", std::string_view("x"));
  EXPECT_FALSE(SaveSettings(dir.Path() / "plain-file" / kSettingsFileName, {"a", "b", 1}));
}

TEST(SettingsLocation, BesideTheProgramWhenItsFolderCanBeWritten) {
  support::TempDir program, user;
  EXPECT_TRUE(FolderWritable(program.Path()));
  EXPECT_EQ(SettingsFile(program.Path(), user.Path()), program.Path() / kSettingsFileName);
}

TEST(SettingsLocation, InTheUsersFolderWhenTheProgramsCannotBeWritten) {
  support::TempDir program, user;
  // A folder that is a file cannot take one, whoever runs the test.
  support::WriteFileBytes(program.Path() / "bin", std::string_view("x"));
  const fs::path unwritable = program.Path() / "bin";
  EXPECT_FALSE(FolderWritable(unwritable));
  EXPECT_FALSE(FolderWritable(program.Path() / "missing"));
  const fs::path file = SettingsFile(unwritable, user.Path());
  EXPECT_EQ(file, user.Path() / kSettingsFileName);
  // The choices survive: written there and read back from there.
  ASSERT_TRUE(SaveSettings(file, {"/data/ti/", "work.dsk", 2}));
  KestreSettings next;
  LoadSettings(SettingsFile(unwritable, user.Path()), next);
  EXPECT_EQ(next, (KestreSettings{"/data/ti/", "work.dsk", 2}));
}

TEST(SettingsLocation, AFolderWithoutWriteAccessIsNotWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  support::TempDir program;
  fs::permissions(program.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(FolderWritable(program.Path()));
  fs::permissions(program.Path(), fs::perms::owner_all);
}

TEST(SettingsLocation, TheUsersFolderFollowsTheConfigurationHome) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string keepConfig = config ? config : "", keepHome = home ? home : "";
  ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(UserSettingsFolder(), fs::path("/somewhere/config/sectorix"));
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/me", 1);
  EXPECT_EQ(UserSettingsFolder(), fs::path("/home/me/.config/sectorix"));
  if (config) ::setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1);
  if (home) ::setenv("HOME", keepHome.c_str(), 1);
}

}  // namespace
}  // namespace sx::kestre
