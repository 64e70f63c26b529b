// The formatter's choices without a drive: what they come to, the rules that
// refuse the formats that do not exist, FormatParms.ini and the preset from
// an image.
#include "kestre/core/formatter_choices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "formats/ids.h"
#include "kestre/core/image_info.h"
#include "kestre/core/settings.h"
#include "tests/kestre/ti_disk.h"
#include "tests/kestre/views.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"
#include "ui/scripted_ui.h"

namespace sx::kestre {
namespace {

using L = FormatterList;

// Each test gets its own scripted user interface, drive string, choices and temporary folder, so
// neither messages nor a saved file pass from one test to the next.
class FormatterChoicesTest : public ::testing::Test {
 protected:
  std::vector<std::string> Texts() const { return ui_.MessageTexts(); }
  std::string ParmsFile() const { return dir_.File(kFormatParmsFile); }
  void WriteParms(const std::string& text) { support::WriteFileBytes(ParmsFile(), text); }

  ui::ScriptedUi ui_;
  // Declared after ui_ and before choices_: members are built in this order and destroyed in
  // reverse, so the scripted interface is in place for the whole life of the choices.
  ui::ScopedUi useUi_{ui_};
  // choices_ is built on this string and writes the selected drive back into it, so the string
  // must be declared first. Tests read drive_ to see what a selection did.
  std::string drive_ = "A:";
  FormatterChoices choices_{drive_};
  support::TempDir dir_;
};

TEST_F(FormatterChoicesTest, TheDefaultsComeToTheDoubleSidedDoubleDensity40TrackFormat) {
  choices_.SetDefaults();
  EXPECT_EQ(choices_.Key(), "40/2/18x256");
  const FormatParams& p = choices_.Params();
  EXPECT_EQ(p.mediaType, formats::kTiDsDd40);
  EXPECT_EQ(p.diskName, "KESTREDISK");
  EXPECT_EQ(p.lastCylinder, 39);
  EXPECT_EQ(p.lastHead, 1);
  EXPECT_EQ(p.sectorsPerTrack, 18);
  EXPECT_EQ(p.density, 2);
  EXPECT_TRUE(p.initialise);
  EXPECT_TRUE(p.verify);
  EXPECT_EQ(choices_.SectorsPerTrackText(), "18");
  // 40 tracks * 2 sides * 18 sectors = 1440 sectors of 256 bytes, which is 360 KB.
  EXPECT_EQ(choices_.SectorsPerDiskText(), "1440");
  EXPECT_EQ(choices_.KbPerDiskText(), "360");
  EXPECT_EQ(choices_.ResultingFormat(),
            "FX_TI994A_DSDD40S_360 = TI-99/4A DS/DD 40T SngStep 360kB: 40/2/18x256");
  EXPECT_TRUE(choices_.SteppingLabelShown());
  EXPECT_TRUE(ui_.Messages().empty());
}

// The five ints are positions in the formatter's lists, not quantities: kNormalSectors comes to 9,
// 18 or 36 sectors depending on the density. The last two fields are the texts shown to the user.
struct ChoiceCase {
  const char* name;
  int sides, density, tracks, sectors, stepping;
  std::uint32_t id;
  const char* sectorsPerDisk;
  const char* kb;
};

// Adds the parameter to the existing fixture through WithParamInterface, since TestWithParam would
// bring in a second ::testing::Test base.
class EveryChoice : public FormatterChoicesTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(EveryChoice, ComesToItsFormat) {
  const ChoiceCase& c = GetParam();
  // Density before the sectors, as a user must choose them.
  choices_.Select(L::Density, c.density);
  choices_.Select(L::Sides, c.sides);
  choices_.Select(L::Tracks, c.tracks);
  choices_.Select(L::SectorsPerTrack, c.sectors);
  choices_.Select(L::Stepping, c.stepping);
  EXPECT_EQ(choices_.Params().mediaType, c.id);
  EXPECT_EQ(choices_.SectorsPerDiskText(), c.sectorsPerDisk);
  // Four sectors of 256 bytes make a kilobyte: one side of 40 tracks with 16 sectors is 640
  // sectors, or 160 KB.
  EXPECT_EQ(choices_.KbPerDiskText(), c.kb);
  // The label follows the stepping position alone. It shows for 80 tracks with single step too,
  // although the stepping does not change the format there.
  EXPECT_EQ(choices_.SteppingLabelShown(), c.stepping == kSingleStep);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EveryChoice,
    ::testing::Values(
        ChoiceCase{"SsSd40Single", kSingleSide, kSingleDensity, k40Tracks, kNormalSectors, kSingleStep, formats::kTiSsSd40, "360", "90"},
        ChoiceCase{"SsDd40SixteenDouble", kSingleSide, kDoubleDensity, k40Tracks, kLowSectors, kDoubleStep, formats::kTiSsDd40x16Dbl, "640", "160"},
        ChoiceCase{"DsHd40Double", kDoubleSide, kHighDensity, k40Tracks, kNormalSectors, kDoubleStep, formats::kTiDsHd40Dbl, "2880", "720"},
        // 80 tracks have one format whatever the stepping.
        ChoiceCase{"DsDd80Single", kDoubleSide, kDoubleDensity, k80Tracks, kNormalSectors, kSingleStep, formats::kTiDsDd80, "2880", "720"},
        ChoiceCase{"DsDd80Double", kDoubleSide, kDoubleDensity, k80Tracks, kNormalSectors, kDoubleStep, formats::kTiDsDd80, "2880", "720"},
        ChoiceCase{"DsHd80", kDoubleSide, kHighDensity, k80Tracks, kNormalSectors, kDoubleStep, formats::kTiDsHd80, "5760", "1440"},
        ChoiceCase{"SsDd80Sixteen", kSingleSide, kDoubleDensity, k80Tracks, kLowSectors, kSingleStep, formats::kTiSsDd80x16, "1280", "320"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lock works from the sector list towards the density list: while 16 sectors are chosen, both
// other densities are turned down and the position stays where it was.
TEST_F(FormatterChoicesTest, SixteenSectorsHoldTheDensityAtDoubleAndExplainWhy) {
  choices_.Select(L::Density, kDoubleDensity);
  choices_.Select(L::SectorsPerTrack, kLowSectors);
  ASSERT_TRUE(ui_.Messages().empty());
  choices_.Select(L::Density, kHighDensity);
  EXPECT_EQ(choices_.Position(L::Density), kDoubleDensity);
  choices_.Select(L::Density, kSingleDensity);
  EXPECT_EQ(choices_.Position(L::Density), kDoubleDensity);
  const std::string disable =
      "Please disable 16 sector format in 'Sectors/Track' \r\nif you want to change Density format.";
  // One box per refused choice and nothing else: the refused single density does not also bring up
  // its hardware notice.
  EXPECT_EQ(Texts(), (std::vector<std::string>{disable, disable}));
  EXPECT_EQ(ui_.Messages()[0].caption, "TI Disk Formatter");
  EXPECT_EQ(choices_.Params().sectorsPerTrack, 16);
}

// The same rule from the other side: with high density already chosen, it is the sector list that
// springs back.
TEST_F(FormatterChoicesTest, SixteenSectorsAreRefusedOutsideDoubleDensity) {
  choices_.Select(L::Density, kHighDensity);
  choices_.Select(L::SectorsPerTrack, kLowSectors);
  EXPECT_EQ(choices_.Position(L::SectorsPerTrack), kNormalSectors);
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"16 sector format is allowed with Double Density format only. Sorry!"});
  // 36 is what the normal position means at high density, so the refusal leaves the parameters
  // consistent with both lists.
  EXPECT_EQ(choices_.Params().sectorsPerTrack, 36);
}

// Unlike the 16-sector rules this message is only a notice: the choice is accepted, and the
// parameters change to 9 sectors and density 1.
TEST_F(FormatterChoicesTest, SingleDensityWarnsThatItDependsOnTheHardware) {
  choices_.Select(L::Density, kSingleDensity);
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "Single Density will work only if your PC motherboard supports it.\r\n"
                         "So, it just depends on your hardware, and *not* on this software. "});
  EXPECT_EQ(choices_.Params().sectorsPerTrack, 9);
  EXPECT_EQ(choices_.Params().density, 1);
  // Without warnings the rules still hold but say nothing.
  choices_.SetWarnings(false);
  choices_.Select(L::SectorsPerTrack, kLowSectors);
  EXPECT_EQ(choices_.Position(L::SectorsPerTrack), kNormalSectors);
  // The one message is the notice from the start of the test; the refusal after SetWarnings(false)
  // added none.
  EXPECT_EQ(ui_.Messages().size(), 1u);
}

// The parameters carry the name at exactly ten characters and in the case it was typed. Upper case
// appears only on the formatted disk, as the formatter's tests show.
TEST_F(FormatterChoicesTest, TheNameIsPaddedOrCutToTenAndTheDriveOptionSetsTheProgramsDrive) {
  choices_.SetDiskName("short");
  EXPECT_EQ(choices_.Params().diskName, "short     ");
  choices_.SetDiskName("MUCH TOO LONG A NAME");
  EXPECT_EQ(choices_.Params().diskName, "MUCH TOO L");
  EXPECT_TRUE(choices_.SelectDrive(kDriveOptionB));
  EXPECT_EQ(drive_, "B:");
  // An option outside the drive list returns false and leaves the drive string alone, so a caller
  // may ignore the result without losing the earlier drive.
  EXPECT_FALSE(choices_.SelectDrive(4));
  EXPECT_EQ(drive_, "B:");
  // The track list has positions 0 and 1, so 2 is just past its end; the next check covers a
  // position below zero.
  EXPECT_FALSE(choices_.Select(L::Tracks, 2));
  EXPECT_FALSE(choices_.Select(L::Sides, -1));
}

TEST_F(FormatterChoicesTest, SavedChoicesReadBackAsTheyWere) {
  choices_.SetDiskName("MYDISK");
  choices_.SelectDrive(kDriveOptionB);
  choices_.Select(L::Sides, kSingleSide);
  choices_.Select(L::Tracks, k80Tracks);
  choices_.Select(L::Verify, kVerifyNo);
  ASSERT_TRUE(choices_.SaveFormatParms(ParmsFile()));
  // One line each for the name, drive option, sides, density, tracks, sectors, stepping and
  // verify. Here 3 is drive B, the first 0 a single side, the second 1 the 80 tracks and the last
  // 1 no verify. Loading depends on this order.
  EXPECT_EQ(support::ReadFileString(ParmsFile()),
            "MYDISK\r\n 3\r\n 0\r\n 1\r\n 1\r\n 0\r\n 0\r\n 1\r\n");

  // A string of its own, starting at A:, so that B: can only have come from the file.
  std::string otherDrive = "A:";
  FormatterChoices again(otherDrive);
  EXPECT_TRUE(again.LoadFormatParms(ParmsFile()));
  EXPECT_EQ(again.DiskName(), "MYDISK");
  EXPECT_EQ(otherDrive, "B:");
  EXPECT_EQ(again.Params().mediaType, formats::kTiSsDd80);
  EXPECT_FALSE(again.Params().verify);
}

// A failed save must not cost the user the old file, so the new text may not be written straight
// over it.
TEST_F(FormatterChoicesTest, ASaveThatCannotBeWrittenKeepsTheEarlierChoices) {
  struct FullDisk : support::ForwardingIo {
    // Fails as a full disk does: nothing written, the error set, FALSE returned.
    BOOL WriteFile(HANDLE, const void*, DWORD, DWORD* w) override {
      *w = 0;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
  } io;
  const std::string earlier = "OLDDISK\r\n 3\r\n 0\r\n 1\r\n 1\r\n 0\r\n 0\r\n 1\r\n";
  WriteParms(earlier);
  platform::SetIo(&io);
  // The result is kept and checked only after SetIo(nullptr), because io is a local object and the
  // checks below should not run through the failing writer.
  const bool saved = choices_.SaveFormatParms(ParmsFile());
  platform::SetIo(nullptr);
  EXPECT_FALSE(saved);
  EXPECT_EQ(support::ReadFileString(ParmsFile()), earlier);
  // Exactly one entry in the folder: the earlier file, with no partly written one left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                          std::filesystem::directory_iterator{}),
            1);
}

TEST_F(FormatterChoicesTest, NumbersReadBackWhateverTheSpacesAndLineEnds) {
  // Spaces around the name and numbers are dropped. The numbers read 3, 0, 2, 1, 0, 1: drive B,
  // then five lists. The verify line is absent and that is accepted, while the FourLists case
  // below, one line shorter, is refused.
  WriteParms("  SPACED  \n3 \n  0\n\n2\n1\n0\n1\n");
  EXPECT_TRUE(choices_.LoadFormatParms(ParmsFile()));
  EXPECT_EQ(choices_.DiskName(), "SPACED");
  EXPECT_EQ(drive_, "B:");
  // The empty line is skipped: SS, HD, 80, Normal, Double Step; Verify left.
  EXPECT_EQ(choices_.Params().mediaType, formats::kTiSsHd80);
  EXPECT_FALSE(choices_.SteppingLabelShown());
}

TEST_F(FormatterChoicesTest, AFileLargerThanOursIsRefusedUnreadAndRewritten) {
  // Choices that would read, and more than the program ever writes after them.
  std::string text = "OLDDISK\r\n 3\r\n 0\r\n 1\r\n 1\r\n 0\r\n 0\r\n 1\r\n";
  // One byte over the limit, padded with blanks, so the size is the only reason to refuse the
  // file.
  text.resize(kMaxTextFileBytes + 1, ' ');
  WriteParms(text);
  EXPECT_FALSE(choices_.LoadFormatParms(ParmsFile()));
  EXPECT_EQ(choices_.DiskName(), "KESTREDISK");
  // A refused file is replaced at once with the defaults, so the next load finds one it can read.
  EXPECT_EQ(support::ReadFileString(ParmsFile()),
            "KESTREDISK\r\n 2\r\n 1\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n");
}

// text is the complete content of the file, and name becomes the last part of the test's name.
struct BadParms {
  const char* name;
  const char* text;
};

class BadParmsFile : public FormatterChoicesTest, public ::testing::WithParamInterface<BadParms> {};

// Loading is all or nothing: most of these files begin with a usable name and drive, yet none of
// it survives once a later line is refused.
TEST_P(BadParmsFile, FallsBackToTheDefaultsAndIsRewritten) {
  WriteParms(GetParam().text);
  // Start from B:, otherwise the check for A: would pass even if the fallback left the drive
  // untouched.
  drive_ = "B:";
  EXPECT_FALSE(choices_.LoadFormatParms(ParmsFile()));
  EXPECT_EQ(choices_.DiskName(), "KESTREDISK");
  EXPECT_EQ(drive_, "A:");
  EXPECT_EQ(choices_.Key(), "40/2/18x256");
  EXPECT_EQ(support::ReadFileString(ParmsFile()),
            "KESTREDISK\r\n 2\r\n 1\r\n 1\r\n 0\r\n 0\r\n 0\r\n 0\r\n");
}

// The cases cover too few lines, a word for a number, a position past its list, an unknown drive
// option and an empty file. The 7 stands in the density line, and 5 is refused where 3 is accepted
// as drive B.
INSTANTIATE_TEST_SUITE_P(
    Files, BadParmsFile,
    ::testing::Values(BadParms{"NameAndDriveOnly", "OLDDISK\r\n 3\r\n"},
                      BadParms{"FourLists", "OLDDISK\r\n 3\r\n 0\r\n 0\r\n 1\r\n 0\r\n"},
                      BadParms{"NotANumber", "OLDDISK\r\n 3\r\n 0\r\n x\r\n 1\r\n 0\r\n 0\r\n 0\r\n"},
                      BadParms{"PositionOutsideTheList", "OLDDISK\r\n 3\r\n 0\r\n 7\r\n 1\r\n 0\r\n 0\r\n 0\r\n"},
                      BadParms{"NoSuchDrive", "OLDDISK\r\n 5\r\n 0\r\n 0\r\n 1\r\n 0\r\n 0\r\n 0\r\n"},
                      BadParms{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormatterChoicesTest, AMissingFileGivesTheDefaultsAndIsWritten) {
  // False means the choices did not come from the file, not that the object is unusable: the
  // defaults are in force and have been saved.
  EXPECT_FALSE(choices_.LoadFormatParms(ParmsFile()));
  EXPECT_EQ(choices_.Params().mediaType, formats::kTiDsDd40);
  EXPECT_TRUE(std::filesystem::exists(ParmsFile()));
  // In a configuration folder not made yet.
  const std::string elsewhere = dir_.File("config/kestre/FormatParms.ini");
  // Neither config nor config/kestre exists in the temporary folder, so the save has to create
  // both levels.
  EXPECT_TRUE(choices_.SaveFormatParms(elsewhere));
  EXPECT_TRUE(std::filesystem::exists(elsewhere));
}

TEST_F(FormatterChoicesTest, ACurrentFolderThatCannotBeWrittenKeepsTheChoicesInTheUsersFolder) {
  // A folder that is a file cannot take one, whoever runs the test.
  support::WriteFileBytes(dir_.File("current"), std::string_view("x"));
  const std::filesystem::path user = dir_.Path() / "config";
  // Asked afresh on each use: the answer must be the same before the file exists, when saving and
  // when loading, or the saved choices would not be found again.
  auto file = [&] { return FileWhereWritable(kFormatParmsFile, dir_.File("current"), user); };
  EXPECT_EQ(file(), user / kFormatParmsFile);
  choices_.SetDiskName("KEPT");
  ASSERT_TRUE(choices_.SaveFormatParms(file().string()));
  FormatterChoices again(drive_);
  EXPECT_TRUE(again.LoadFormatParms(file().string()));
  EXPECT_EQ(again.DiskName(), "KEPT");
  // A current folder that can be written wins, even though the user's folder already holds a file
  // by now.
  EXPECT_EQ(FileWhereWritable(kFormatParmsFile, dir_.Path(), user), dir_.Path() / kFormatParmsFile);
}

// The path is the same on every call, so within one test an image must be analysed before the next
// is written.
std::string WriteImage(const support::TempDir& dir, int tracks, int sides, int perTrack,
                       int density) {
  const std::string path = dir.File("source.dsk");
  support::WriteFileBytes(path, test::StampedDisk(tracks, sides, perTrack, density));
  return path;
}

TEST_F(FormatterChoicesTest, APresetFromAnImageChoosesItsFormatWithoutVerify) {
  const auto image = AnalyseSourceImage(WriteImage(dir_, 80, 2, 18, 2));
  ASSERT_TRUE(image);
  // The drive is passed in lower case and must end up as B:, the form the drive string uses
  // elsewhere.
  choices_.Preset("b:", *image);
  EXPECT_EQ(choices_.Position(L::Sides), kDoubleSide);
  EXPECT_EQ(choices_.Position(L::Density), kDoubleDensity);
  EXPECT_EQ(choices_.Position(L::Tracks), k80Tracks);
  EXPECT_EQ(choices_.Position(L::SectorsPerTrack), kNormalSectors);
  // The preset turns verify off, whereas the defaults have it on.
  EXPECT_EQ(choices_.Position(L::Verify), kVerifyNo);
  EXPECT_EQ(choices_.Params().mediaType, formats::kTiDsDd80);
  EXPECT_EQ(choices_.Params().diskName, "STAMPED   ");
  EXPECT_TRUE(choices_.Params().initialise);
  EXPECT_FALSE(choices_.Params().verify);
  EXPECT_EQ(drive_, "B:");
}

// The write swaps a 40-track image's formats for a double-stepped floppy;
// the formatter then offers the double step.
TEST_F(FormatterChoicesTest, APresetTakesTheSteppingOfTheImagesFirstFormat) {
  auto image = AnalyseSourceImage(WriteImage(dir_, 40, 2, 18, 2));
  ASSERT_TRUE(image);
  choices_.Preset("A:", *image);
  EXPECT_EQ(choices_.Position(L::Stepping), kSingleStep);
  EXPECT_EQ(choices_.Params().mediaType, formats::kTiDsDd40);
  image->SwapFormats();
  choices_.Preset("A:", *image);
  EXPECT_EQ(choices_.Position(L::Stepping), kDoubleStep);
  EXPECT_EQ(choices_.Params().mediaType, formats::kTiDsDd40Dbl);
}

// Leaving 16 sectors for a single-density image: the rules must not hold
// the density at DD and format the floppy in the wrong density.
TEST_F(FormatterChoicesTest, APresetLeavesSixteenSectorsBeforeItChangesTheDensity) {
  choices_.Select(L::SectorsPerTrack, kLowSectors);
  const auto sd = AnalyseSourceImage(WriteImage(dir_, 40, 1, 9, 1));
  ASSERT_TRUE(sd);
  // Sectors have to go back to normal first here, as the density is locked while 16 are chosen.
  choices_.Preset("A:", *sd);
  EXPECT_EQ(choices_.Params().mediaType, formats::kTiSsSd40);
  EXPECT_EQ(choices_.Params().density, 1);
  // The only box is the single-density notice.
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_NE(ui_.Messages()[0].text.find("Single Density"), std::string::npos);

  const auto sixteen = AnalyseSourceImage(WriteImage(dir_, 40, 2, 16, 2));
  ASSERT_TRUE(sixteen);
  // Now the order is the reverse: from single density, 16 sectors are refused until the density is
  // double. The message count staying at 1 shows that neither rule was hit on the way.
  choices_.Preset("A:", *sixteen);
  EXPECT_EQ(choices_.Params().mediaType, formats::kTiDsDd40x16);
  EXPECT_EQ(ui_.Messages().size(), 1u);
}

}  // namespace
}  // namespace sx::kestre
