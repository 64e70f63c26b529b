#include "cli/sectorix/command_line.h"
#include "formats/ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sx::cli {
namespace {

using Args = std::vector<std::string>;

TEST(SectorixCommandLineTest, ReadTakesDriveFileFormatWithNameIndexLayoutAndFlags) {
  const auto r = ParseCommandLine({"read", "a:", "disk.dsk", "--format", "0x0F109946:0",
                                   "--layout=17", "--skip-bad", "--mark-bad", "--slow-step"});
  ASSERT_TRUE(r.command) << r.error;
  const Command& c = *r.command;
  EXPECT_EQ(c.kind, CommandKind::Read);
  EXPECT_EQ(c.driveName, "A:");
  EXPECT_EQ(c.devicePath, "\\\\.\\A:");
  EXPECT_EQ(c.file, "disk.dsk");
  ASSERT_TRUE(c.format);
  EXPECT_EQ(c.format->id, formats::kTiDsDd40);
  EXPECT_EQ(c.format->nameIndex, 0u);
  EXPECT_EQ(c.layout, 17u);
  EXPECT_TRUE(c.skipBad);
  EXPECT_TRUE(c.markBad);
  EXPECT_TRUE(c.slowStep);
  EXPECT_EQ(c.policy, ui::AnswerPolicy::Ask);
}

TEST(SectorixCommandLineTest, OtherCommandsParse) {
  auto w = ParseCommandLine({"write", "B:", "x.img", "--format", "2:5", "--layout", "0", "--yes"});
  ASSERT_TRUE(w.command) << w.error;
  EXPECT_EQ(w.command->devicePath, "\\\\.\\B:");
  EXPECT_EQ(w.command->format->id, 2u);
  EXPECT_EQ(w.command->format->nameIndex, 5u);
  EXPECT_EQ(w.command->policy, ui::AnswerPolicy::Yes);

  auto c = ParseCommandLine(
      {"convert", "in.dsk", "out.img", "--format", "0x0F109946", "--from", "17", "--to", "0",
       "--geometry", "40/2/18x256"});
  ASSERT_TRUE(c.command) << c.error;
  ASSERT_TRUE(c.command->geometry);
  EXPECT_EQ(c.command->geometry->Cylinders.QuadPart, 40);
  EXPECT_EQ(c.command->geometry->TracksPerCylinder, 2u);
  EXPECT_EQ(c.command->geometry->SectorsPerTrack, 18u);
  EXPECT_EQ(c.command->geometry->BytesPerSector, 256u);
  // The geometry is the format's.
  EXPECT_EQ(static_cast<std::uint32_t>(c.command->geometry->MediaType), formats::kTiDsDd40);

  EXPECT_EQ(ParseCommandLine({"formats", "b"}).command->driveName, "B:");
  EXPECT_EQ(ParseCommandLine({"layouts", "0x0F10BBC5"}).command->format->id, formats::kBbcDfs40Ds);
  EXPECT_EQ(ParseCommandLine({"format", "A:", "--format", "2", "--no"}).command->policy,
            ui::AnswerPolicy::No);
  EXPECT_EQ(ParseCommandLine({"help"}).command->kind, CommandKind::Help);
  EXPECT_EQ(ParseCommandLine({"--help"}).command->kind, CommandKind::Help);
}

struct BadCase {
  const char* name;
  Args args;
  const char* saying;  // part of the message
};

class SectorixBadUsageTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(SectorixBadUsageTest, IsRefusedWithAClearMessage) {
  const auto r = ParseCommandLine(GetParam().args);
  EXPECT_FALSE(r.command);
  EXPECT_NE(r.error.find(GetParam().saying), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectorixBadUsageTest,
    ::testing::Values(
        BadCase{"Nothing", {}, "no command"},
        BadCase{"UnknownCommand", {"copy", "A:"}, "unknown command 'copy'"},
        BadCase{"DriveC", {"formats", "C:"}, "'C:' is not a drive"},
        BadCase{"DriveWord", {"formats", "A:x"}, "not a drive"},
        BadCase{"MissingFormat", {"read", "A:", "f", "--layout", "0"}, "needs --format"},
        BadCase{"MissingLayout", {"read", "A:", "f", "--format", "2"}, "needs --layout"},
        BadCase{"MissingFile", {"read", "A:", "--format", "2", "--layout", "0"}, "usage: sectorix read"},
        BadCase{"ExtraWord", {"formats", "A:", "B:"}, "usage: sectorix formats"},
        BadCase{"OptionOfOtherCommand", {"write", "A:", "f", "--format", "2", "--layout", "0",
                                         "--skip-bad"}, "has no option '--skip-bad'"},
        BadCase{"UnknownOption", {"formats", "A:", "--fast"}, "has no option '--fast'"},
        BadCase{"ValueMissing", {"read", "A:", "f", "--layout", "0", "--format"}, "needs a value"},
        BadCase{"Twice", {"read", "A:", "f", "--format", "2", "--format", "2", "--layout", "0"},
                "given twice"},
        BadCase{"FormatNotANumber", {"format", "A:", "--format", "dos"}, "not a format"},
        BadCase{"FormatTooBig", {"format", "A:", "--format", "0x1F10FFFF0"}, "not a format"},
        BadCase{"NegativeLayout", {"read", "A:", "f", "--format", "2", "--layout", "-1"},
                "not a layout index"},
        BadCase{"NameIndexBeyondNames", {"read", "A:", "f", "--format", "2:6", "--layout", "0"},
                "has 6 names; name index 6"},
        BadCase{"FormatZero", {"format", "A:", "--format", "0"}, "no format"},
        BadCase{"MarkWithoutSkip", {"read", "A:", "f", "--format", "2", "--layout", "0",
                                    "--mark-bad"}, "--mark-bad needs --skip-bad"},
        BadCase{"YesAndNo", {"format", "A:", "--format", "2", "--yes", "--no"}, "cannot both"},
        BadCase{"FlagWithValue", {"format", "A:", "--format", "2", "--yes=1"}, "takes no value"},
        BadCase{"BadGeometry", {"layouts", "2", "--geometry", "80/3/18x512"}, "not a geometry"},
        BadCase{"HelpWithWords", {"help", "read"}, "takes no arguments"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SectorixCommandLineTest, FormatIdentifiersReadAndPrintBothWays) {
  EXPECT_EQ(FormatIdText(2), "2");
  EXPECT_EQ(FormatIdText(formats::kTiDsDd40), "0x0F109946");
  for (std::uint32_t id : {2u, 22u, formats::kDos800, formats::kCustom}) {
    const auto parsed = ParseFormatArg(FormatIdText(id));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->id, id);
  }
}

}  // namespace
}  // namespace sx::cli
