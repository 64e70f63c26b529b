/*
 * Checks the drive reports at two levels. The plain tests call the status and text functions
 * directly and compare whole strings, padding included. The fixture tests set up emulated drives,
 * call Apply, run a complete report and then read back from the scripted UI which lists, messages
 * and sounds it produced and in what order. Nothing is shown on screen, so the recorded calls are
 * the sole evidence of what a user would have seen.
 */
#include "diagnostics/drive_reports.h"

#include <gtest/gtest.h>

#include "emulator/testing.h"
#include "formats/catalog.h"
#include "formats/ids.h"
#include "tests/support/client_tag.h"
#include "ui/scripted_ui.h"

namespace sx::diagnostics {
namespace {

using support::kClientTag;

// Builds a geometry in which nothing but the media type varies. The shape stays at 80 x 2 x 18 x
// 512, so a different status between two cases can come only from the identifiers.
DISK_GEOMETRY Geo(std::uint32_t id) {
  DISK_GEOMETRY g{};
  g.Cylinders.QuadPart = 80;
  g.MediaType = static_cast<MEDIA_TYPE>(id);
  g.TracksPerCylinder = 2;
  g.SectorsPerTrack = 18;
  g.BytesPerSector = 512;
  return g;
}

TEST(DriveStatus, FromReportedIdentifiers) {
  // One extended identifier among standard ones is enough to change the status. The last two
  // hexadecimal rows mark the edges of the range: 0x0F100000 counts as extended, while 0x0F0FFFFF
  // just below it and 0x0F110000 above it do not.
  const std::pair<std::vector<std::uint32_t>, DriveStatus> cases[] = {
      {{}, DriveStatus::NotInstalled},
      {{2}, DriveStatus::StandardOnly},
      {{2, 5, 22}, DriveStatus::StandardOnly},
      {{2, 5, formats::kTiSsSd40, 6}, DriveStatus::ExtendedFormats},
      {{0x0F100000}, DriveStatus::ExtendedFormats},
      {{formats::kCustom}, DriveStatus::ExtendedFormats},
      {{0x0F0FFFFF, 0x0F110000}, DriveStatus::StandardOnly},
  };
  for (const auto& [ids, status] : cases) {
    std::vector<DISK_GEOMETRY> geometries;
    for (std::uint32_t id : ids) geometries.push_back(Geo(id));
    EXPECT_EQ(DriveStatusOf(geometries), status) << ids.size();
  }
}

TEST(DriveReportTexts, SummaryLinesAndMessages) {
  // The last argument is the controller kind: 1 gives Standard, 2 gives NEC98, and both 0 and the
  // out-of-range 9 fall back to Unknown. The three trailing spaces belong to the text.
  EXPECT_EQ(SummaryLine("A:", DriveStatus::StandardOnly, 1),
            "Floppy Drive A: Standard formats only (Standard arch)   ");
  EXPECT_EQ(SummaryLine("B:", DriveStatus::NotInstalled, 0),
            "Floppy Drive B: Not installed (Unknown arch)   ");
  EXPECT_EQ(SummaryLine("A:", DriveStatus::ExtendedFormats, 2),
            "Floppy Drive A: Extended formats supported (NEC98 arch)   ");
  EXPECT_EQ(SummaryLine("A:", DriveStatus::ExtendedFormats, 9),
            "Floppy Drive A: Extended formats supported (Unknown arch)   ");
  EXPECT_EQ(FormatListMessage(DriveStatus::StandardOnly, 6),
            "This drive supports 6 pre-defined formats:");
  // The auto-sensing suffix depends on the status, not on the count.
  EXPECT_EQ(FormatListMessage(DriveStatus::ExtendedFormats, 41),
            "This drive supports 41 pre-defined formats plus auto-sensing:");
  EXPECT_EQ(FormatListMessage(DriveStatus::NotInstalled, 0),
            "This drive supports 0 pre-defined formats:");
  // The padding is built by count because 19 spaces in a literal are hard to check by eye.
  EXPECT_EQ(std::string(kSummaryMessage), "The following drives report their status as:" + std::string(19, ' '));
}

TEST(DriveReportTexts, BiosDriveTypeNames) {
  // The position in the array is the BIOS code. Code 6 is the first one past the named types, and
  // 255 below is the largest value a byte can hold.
  const char* const expected[] = {"Unknown/Invalid", "5.25\" 360kB", "5.25\" 1.2MB",
                                  "3.5\" 720kB",     "3.5\" 1.44MB", "3.5\" 2.88MB",
                                  "Unknown/Invalid"};
  for (unsigned code = 0; code < std::size(expected); ++code) {
    EXPECT_STREQ(BiosDriveTypeText(code), expected[code]) << code;
  }
  EXPECT_STREQ(BiosDriveTypeText(255), "Unknown/Invalid");
}

// Member order matters: use_ refers to ui_, so it has to be declared after it and is destroyed
// before it.
class DriveReportsTest : public ::testing::Test {
 protected:
  emulator::TestDrives drives_;
  ui::ScriptedUi ui_;
  ui::ScopedUi use_{ui_};
};

// The expected lists are worked out from the same format query the drives answer, so the test
// holds no fixed format counts that would need changing with the catalog.
TEST_F(DriveReportsTest, SummaryListsEachDrivesFormatsThenTheSummary) {
  drives_.SetDriveKind('B', emulator::DriveKind::k525DD40);
  drives_.Apply();
  DriveSummary(kClientTag);
  EXPECT_TRUE(ui_.Messages().empty());  // the driver is current
  const auto lists = ui_.CallsOf(ui::CallKind::List);
  // One list for A:, one for B:, then the summary. The assertion stops the test before the
  // indexing below could run past the end.
  ASSERT_EQ(lists.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    const std::string path = i == 0 ? "\\\\.\\A:" : "\\\\.\\B:";
    const std::vector<DISK_GEOMETRY> geometries = formats::QueryDriveFormats(path, kClientTag);
    formats::FormatList rows;
    formats::AddDriveEntries(rows, geometries);
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.size(), geometries.size());  // a name counts once each
    EXPECT_EQ(lists[i].caption, i == 0 ? "Drive A:" : "Drive B:");
    // The number in the message is the count of rows shown, which is larger than the count of
    // geometries the driver returned.
    EXPECT_EQ(lists[i].text, FormatListMessage(DriveStatusOf(geometries), rows.size()));
    ASSERT_EQ(lists[i].items.size(), rows.size());
    EXPECT_EQ(lists[i].items.front(), rows.front().text);
    EXPECT_EQ(lists[i].parent, ui::Parent::Top());
  }
  EXPECT_EQ(lists[2].caption, "Drive Summary");
  EXPECT_EQ(lists[2].text, kSummaryMessage);
  EXPECT_EQ(lists[2].items,
            (std::vector<std::string>{
                "Floppy Drive A: Extended formats supported (Standard arch)   ",
                "Floppy Drive B: Extended formats supported (Standard arch)   "}));
  // The sound starts just before the summary.
  const auto& calls = ui_.Calls();
  // The summary list is the last call, so size minus 2 is the call just before it. The guard keeps
  // that unsigned subtraction from wrapping round.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].kind, ui::CallKind::Sound);
  EXPECT_EQ(calls[calls.size() - 2].text, "SystemExit");
  EXPECT_EQ(calls[calls.size() - 2].sound, ui::SoundKind::System);
}

// Drive A: is still there but has no driver behind it, while B: is absent altogether, so one run
// covers both degraded cases.
TEST_F(DriveReportsTest, SummaryWithoutDriverWarnsAndShowsNoExtendedFormats) {
  drives_.SetDriverInstalled(false);
  drives_.SetDrivePresent('B', false);
  drives_.Apply();
  DriveSummary(kClientTag);
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].caption, "No Sectorix Driver");
  // The warning has to come before the lists, not merely be somewhere among the calls.
  EXPECT_EQ(ui_.Calls().front().kind, ui::CallKind::Message);
  const auto lists = ui_.CallsOf(ui::CallKind::List);
  // An absent drive still gets its own list, an empty one, so there are three lists here too.
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[1].text, "This drive supports 0 pre-defined formats:");
  EXPECT_TRUE(lists[1].items.empty());
  EXPECT_EQ(lists[2].items[1], "Floppy Drive B: Not installed (Unknown arch)   ");
  // For A: only the unknown controller and the lack of extended formats are pinned down; its exact
  // status is left open.
  EXPECT_NE(lists[2].items[0].find("(Unknown arch)   "), std::string::npos);
  EXPECT_EQ(lists[2].items[0].find("Extended"), std::string::npos);
}

TEST_F(DriveReportsTest, OldDriverIsReportedAndTheReportGoesOn) {
  // One below 0x02020003, the lowest version the driver check accepts as current.
  drives_.SetDriverVersion(0x02020002);
  drives_.Apply();
  DriveSummary(kClientTag);
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].caption, "Old Sectorix Driver");
  // All three lists still appear, which shows that the notice does not cut the report short.
  EXPECT_EQ(ui_.CallsOf(ui::CallKind::List).size(), 3u);
}

TEST_F(DriveReportsTest, BiosTypesOfBothDrives) {
  // With B: absent its type reads as Unknown/Invalid, yet it keeps its line in the list.
  drives_.SetDrivePresent('B', false);
  drives_.Apply();
  BiosDriveTypesReport();
  const auto lists = ui_.CallsOf(ui::CallKind::List);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].caption, "BIOS Floppy Drives");
  EXPECT_EQ(lists[0].text, "The following drives are present according to the BIOS:");
  EXPECT_EQ(lists[0].items, (std::vector<std::string>{"Floppy Drive A: 3.5\" 1.44MB",
                                                      "Floppy Drive B: Unknown/Invalid"}));
  const auto sounds = ui_.CallsOf(ui::CallKind::Sound);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].text, "SystemStart");
}

}  // namespace
}  // namespace sx::diagnostics
