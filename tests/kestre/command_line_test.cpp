// kestre's command line: the words and the switch a line gives, quoted
// words, switches moved to word 3, and an unclosed quote.
#include "kestre/core/command_line.h"
#include "kestre/core/file_dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace sx::kestre {
namespace {

struct LineCase {
  const char* line;
  std::array<const char*, 4> words;
  StartSwitch expected;
};

class CommandLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTable, GivesTheWordsAndTheSwitch) {
  const LineCase& c = GetParam();
  const CommandWords w = ParseCommandLine(c.line);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(w.Word(n), c.words[n - 1]) << "word " << n;
  EXPECT_EQ(w.Switch(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTable,
    ::testing::Values(
        LineCase{"A: C:\\img\\disk.dsk /READ", {"A:", "C:\\img\\disk.dsk", "/READ", ""},
                 StartSwitch::Read},
        LineCase{"C:\\img\\disk.dsk B: /WRITE", {"C:\\img\\disk.dsk", "B:", "/WRITE", ""},
                 StartSwitch::Write},
        // Runs of spaces count as one; the ends are trimmed.
        LineCase{"   A:    x.dsk   /READ  ", {"A:", "x.dsk", "/READ", ""}, StartSwitch::Read},
        // A quoted word keeps its spaces and loses its quotes.
        LineCase{"\"C:\\my  disks\\a disk.dsk\" B: /WRITE",
                 {"C:\\my disks\\a disk.dsk", "B:", "/WRITE", ""}, StartSwitch::Write},
        // A switch as first word replaces word 3.
        LineCase{"/DIR", {"", "", "/DIR", ""}, StartSwitch::Dir},
        LineCase{"/MENU A: junk", {"", "A:", "/MENU", ""}, StartSwitch::Menu},
        LineCase{"/DIR x.dsk /READ more", {"", "x.dsk", "/DIR", "more"}, StartSwitch::Dir},
        // Then the second word, when it is one too.
        LineCase{"/READ /DIR", {"", "", "/DIR", ""}, StartSwitch::Dir},
        // Compared exactly.
        LineCase{"/dir", {"", "", "/dir", ""}, StartSwitch::Other},
        LineCase{"A: x.dsk", {"A:", "x.dsk", "", ""}, StartSwitch::Other},
        // Four words at most.
        LineCase{"a b /DIR d e f", {"a", "b", "/DIR", "d"}, StartSwitch::Dir},
        // An unclosed quote makes the rest of the line one word.
        LineCase{"A: \"C:\\my disks\\x.dsk /READ", {"A:", "C:\\my disks\\x.dsk /READ", "", ""},
                 StartSwitch::Other},
        LineCase{"\"", {"", "", "", ""}, StartSwitch::None},
        LineCase{"", {"", "", "", ""}, StartSwitch::None},
        LineCase{"    ", {"", "", "", ""}, StartSwitch::None}));

TEST(CommandLine, AnAbsolutePathWithSlashesIsAWordNotASwitch) {
  const CommandWords w = ParseCommandLine("A: /home/me/disk.dsk /READ");
  EXPECT_EQ(w.Word(2), kPathSeparator == '/' ? "/home/me/disk.dsk" : "");
  EXPECT_EQ(w.Switch(), StartSwitch::Read);
  const CommandWords first = ParseCommandLine("/home/me/disk.dsk B: /WRITE");
  EXPECT_EQ(first.Switch(), kPathSeparator == '/' ? StartSwitch::Write : StartSwitch::Other);
}

TEST(CommandLineOf, QuotesTheArgumentsWithSpacesSoTheyParseBack) {
  const std::string line = CommandLineOf({"/home/me/TI disks/games.dsk", "B:", "/WRITE"});
  EXPECT_EQ(line, "\"/home/me/TI disks/games.dsk\" B: /WRITE");
  const CommandWords w = ParseCommandLine(line);
  EXPECT_EQ(w.Word(1), "/home/me/TI disks/games.dsk");
  EXPECT_EQ(w.Word(2), "B:");
  EXPECT_EQ(w.Switch(), StartSwitch::Write);
  EXPECT_EQ(CommandLineOf({}), "");
}

}  // namespace
}  // namespace sx::kestre
