// kestre's main window as its logic, without a display: the catalog from
// the toolbar and from "/DIR", double-clicks on the file list, what a
// damaged or foreign disk shows, the hex box, the file dialogs behind
// Read, Write and Geometry, and the start from the command line.
#include "kestre/core/main_logic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "platform/device_io.h"
#include "kestre/core/hex_dump.h"
#include "tests/kestre/rows.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"
#include "ui/scripted_ui.h"

namespace sx::kestre {
namespace {

namespace fs = std::filesystem;
using emulator::DriveKind;
using emulator::TestDrives;
using test::Cells;
using test::Dir;
using test::File;
using test::kSubdirsRoot;

// What the window was told.
class RecordingView final : public MainView {
 public:
  // The calls are kept in order, so a test can ask for the last focus or count the closings. None
  // of them acts on the logic in return.
  void Changed(MainPart part) override { changed.push_back(part); }
  void Focus(MainList list) override { focused.push_back(list); }
  // No events are delivered during a command, so nothing can re-enter the logic while a test runs.
  void ProcessEvents() override {}
  void ShowWindow() override { ++shown; }
  void CloseWindow() override { ++closed; }
  void ShowOptions() override { ++options; }
  void ShowAbout() override { ++about; }
  ui::Parent Window() override { return ui::Parent::Of(this); }

  std::vector<MainPart> changed;
  std::vector<MainList> focused;
  int shown = 0, closed = 0, options = 0, about = 0;
};

// What the installed actions were asked to do.
struct ActionLog {
  std::vector<std::string> calls;

  // The actions write down their arguments and transfer nothing. They hold a pointer to this log,
  // so it has to outlive any logic they are given to.
  MainActions Actions() {
    MainActions a;
    // A read takes the drive first and a write takes the path first; the logged text keeps that
    // order, so swapped arguments show up.
    a.diskRead = [this](MainLogic&, const std::string& drive, const std::string& path) {
      calls.push_back("read " + drive + " " + path);
      return true;
    };
    a.diskWrite = [this](MainLogic&, const std::string& path, const std::string& drive) {
      calls.push_back("write " + path + " " + drive);
      return true;
    };
    a.diskFormat = [this](MainLogic&) { calls.push_back("format"); };
    a.changeGeometry = [this](MainLogic&, const ImageSelection& s) {
      std::string call = "geometry " + s.folder;
      for (const ChosenImageInfo& f : s.files) call += " " + f.fileName;
      calls.push_back(call);
    };
    return a;
  }
};

// Drives the logic with no window: the drives are emulated, the dialogs scripted, the view and the
// actions recorded. Tracing is on from the start, so a test that counts reads has to clear the
// trace after its own setup.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : logic_(dir_.Path() / kSettingsFileName, log_.Actions(), ",") {
    logic_.SetView(&view_);
    drives_.EnableTrace();
  }

  // The fixture holds the bytes in the drive's order, and the format has to match it. The drive's
  // kind is set before the disk goes in.
  void Insert(const char* fixture, std::uint32_t format, DriveKind kind = DriveKind::k525DD40) {
    drives_.SetDriveKind('A', kind);
    drives_.InsertRawFile('A', test::Fixture(std::string(fixture) + ".raw"), format);
  }

  std::vector<Cells> FileCells() const {
    std::vector<Cells> out;
    for (const FileRow& r : logic_.FileRows()) out.push_back(r.cells);
    return out;
  }
  std::vector<std::string> Messages() const { return ui_.MessageTexts(); }
  // Reads of drive A: since the trace was cleared.
  std::vector<std::string> Reads() const { return test::DriveReads(drives_.TraceLines()); }

  support::TempDir dir_;
  TestDrives drives_;
  ui::ScriptedUi ui_;
  ui::ScopedUi useUi_{ui_};
  ActionLog log_;
  RecordingView view_;
  // Declared last so that it is destroyed first: it holds the address of view_ and actions that
  // point into log_.
  MainLogic logic_;
};

// ---- the catalog ------------------------------------------------------------

TEST_F(MainWindowTest, TheCatalogButtonListsADiskWithoutSubdirectoriesFromOne) {
  Insert("plain", formats::kTiSsSd40);
  // Puts the splash screen on top, so that the check below shows the toolbar button taking it
  // away.
  logic_.Menu(MainCommand::SplashScreen);
  logic_.Toolbar(MainCommand::Catalog);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(logic_.SplashOnTop());
  // The drive row comes from the medium's format: 40 x 1 x 9 x 256 = 92160 bytes, which is 90 KB.
  EXPECT_EQ(logic_.DriveCells(),
            (Cells{"Drive A:", "90 KB", "40", "1", "9", "256",
                   "TI-99/4A SS/SD 40T SngStep 90kB, 9 sect/trk, 256 b/sect"}));
  // The row has to add up: 360 sectors less 346 free are 14 used. The three files take 5 + 3 + 4 =
  // 12, and the header and the file index take the other two.
  EXPECT_EQ(logic_.VolumeCells(),
            (Cells{"PLAIN     ", "90 KB", "40", "1", "9", "1 = SD", "1", "360", "346", "14", "3"}));
  // A file's sector count includes its descriptor. LOADER has 800 bytes, which need 4 sectors, and
  // shows 5; README has 512 bytes in 2 sectors and shows 3.
  EXPECT_EQ(FileCells(), (std::vector<Cells>{File("1", "LOADER", "_", "5", "800", "Program"),
                                             File("2", "README", "_", "3", "512", "Dis/Var 80"),
                                             File("3", "TABLE", "_", "4", "768", "Int/Fix 128")}));
  // The busy cursor while it reads; the file list has the focus after.
  const auto busy = ui_.CallsOf(ui::CallKind::BusyBegin);
  EXPECT_EQ(busy.size(), 1u);
  // Back at zero, so the busy cursor that was begun has also been ended.
  EXPECT_EQ(ui_.BusyDepth(), 0);
  ASSERT_FALSE(view_.focused.empty());
  EXPECT_EQ(view_.focused.back(), MainList::Files);
}

TEST_F(MainWindowTest, SubdirectoriesOfHeaderEntriesOneAndThreeOpenByDoubleClick) {
  Insert("subdirs", formats::kTiDsSd40);
  ASSERT_TRUE(logic_.GetCatalog()) << testing::PrintToString(Messages());
  EXPECT_EQ(FileCells(), kSubdirsRoot);
  // Taken as a sector number, 60 lies on track 60 / 9 = 6, which is the track that the
  // double-click below reads.
  EXPECT_EQ(logic_.FileRows()[2].tag, 60);

  // The second directory row is header entry 3; only its track is read.
  drives_.ClearTrace();
  // Rows count from 0 with the root first, so row 2 is the second directory even though the header
  // keeps it in its third entry.
  logic_.ActivateFileRow(2);
  EXPECT_EQ(FileCells(), (std::vector<Cells>{Dir("<Root>", false), Dir("GAMES", false),
                                             Dir("DOCS", true),
                                             File("1", "INDEX", "_", "2", "256", "Dis/Fix 20"),
                                             File("2", "MANUAL", "_", "7", "1536", "Dis/Var 80")}));
  EXPECT_TRUE(logic_.FileRows()[2].checked);
  // Offset and length of the read: track 6 of a two-sided disk with 9 sectors starts at 6 x 2 x 9
  // x 256 = 27648, and one side of one track is 9 x 256 = 2304 bytes.
  EXPECT_EQ(Reads(), std::vector<std::string>{std::to_string(6 * 2 * 9 * 256) + "/2304"});

  // Back to the root and into DOCS again: the tracks are in the cache.
  drives_.ClearTrace();
  logic_.ActivateFileRow(0);
  // Row 3 is the first file after the three directory rows, so it tells which directory is listed.
  EXPECT_EQ(FileCells()[3], kSubdirsRoot[3]);
  logic_.ActivateFileRow(2);
  // The root, too, was read when the catalog was made, so neither step needs the drive.
  EXPECT_TRUE(Reads().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MainWindowTest, DoubleClickingTheOpenDirectoryOrAFileTogglesItsMarkAndAFileShowsItself) {
  Insert("subdirs", formats::kTiDsSd40);
  ASSERT_TRUE(logic_.GetCatalog());
  drives_.ClearTrace();
  // Two double-clicks cancel out and leave the root unmarked, which is the state the loop below
  // starts from.
  logic_.ActivateFileRow(0);
  logic_.ActivateFileRow(0);
  EXPECT_TRUE(Reads().empty());
  // Row 0 is the directory already open and row 5 is a file. Neither changes the listing, and the
  // second double-click undoes the mark of the first.
  for (std::size_t row : {0u, 5u}) {
    logic_.ActivateFileRow(row);
    EXPECT_TRUE(logic_.FileRows()[row].checked) << row;
    EXPECT_EQ(FileCells(), kSubdirsRoot);
    logic_.ActivateFileRow(row);
    EXPECT_FALSE(logic_.FileRows()[row].checked) << row;
  }
  // A row past the end of the list is ignored.
  logic_.ActivateFileRow(99);
  EXPECT_EQ(FileCells(), kSubdirsRoot);
  // LOCKED, a Dis/Var 80 file, shows in the hex box as text.
  EXPECT_TRUE(logic_.HexShown());
  EXPECT_TRUE(Messages().empty()) << testing::PrintToString(Messages());
}

TEST_F(MainWindowTest, AnUnreadableDescriptorEndsTheFileListAtItsRow) {
  Insert("subdirs", formats::kTiDsSd40);
  // The second side is numbered from the last track inwards, so track 0 of side 1 holds the
  // highest sectors: 360 + 39 x 9 + 8 = 719.
  drives_.AddBadSector('A', 0, 1, 8);  // sector 719, ODD's descriptor
  EXPECT_FALSE(logic_.GetCatalog());
  // The first six rows are the three directories and the three files before ODD. They stay, a row
  // naming sector 719 takes ODD's place, and nothing is listed after it.
  std::vector<Cells> shown(kSubdirsRoot.begin(), kSubdirsRoot.begin() + 6);
  shown.push_back(test::Cut(719));
  EXPECT_EQ(FileCells(), shown);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Data error (cyclic redundancy check)."});
}

TEST_F(MainWindowTest, ADamagedHeaderShowsTheDriveRowAndANoteWithoutABox) {
  std::vector<std::uint8_t> raw = support::ReadFileBytes(test::Fixture("subdirs.raw"));
  // Byte 10 is the high byte of the sector count, so this value alone puts the count at 12288 or
  // more, whatever the low byte holds.
  raw[10] = 0x30;  // 12288 sectors: more than any disk
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertRaw('A', raw, formats::kTiDsSd40);
  EXPECT_FALSE(logic_.GetCatalog());
  EXPECT_TRUE(Messages().empty());
  // The drive row does not depend on the header, so it is filled although the volume row cannot
  // be.
  EXPECT_TRUE(logic_.DriveCells());
  EXPECT_FALSE(logic_.VolumeCells());
  ASSERT_EQ(logic_.FileRows().size(), 1u);
  // The note stands in the file list itself, which is why no message box is needed.
  EXPECT_EQ(logic_.FileRows()[0].cells[kCommentsColumn], kDamagedHeaderText);
}

TEST_F(MainWindowTest, ANonTiDiskIsRefusedAfterTheDriveRow) {
  Insert("subdirs", formats::kTiDsSd40);
  // A TI disk is listed first, so that anything left over from it would show after the refusal.
  ASSERT_TRUE(logic_.GetCatalog());
  drives_.SetDriveKind('A', DriveKind::k35HD);
  drives_.InsertFormatted('A', formats::kDos144);
  EXPECT_FALSE(logic_.GetCatalog());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid disk: not a TI floppy."});
  EXPECT_EQ(ui_.Messages()[0].caption, "Kestre Win");
  // Nothing of the disk before is left.
  ASSERT_TRUE(logic_.DriveCells());
  // The drive row is already that of the new disk: 1474560 / 1024 = 1440, grouped with the
  // separator given to the logic.
  EXPECT_EQ((*logic_.DriveCells())[1], "1,440 KB");
  EXPECT_FALSE(logic_.VolumeCells());
  EXPECT_TRUE(logic_.FileRows().empty());
}

TEST_F(MainWindowTest, TheDriveOptionChoosesTheDriveToList) {
  drives_.SetDriveKind('B', DriveKind::k525DD40);
  drives_.InsertRawFile('B', test::Fixture("plain.raw"), formats::kTiSsSd40);
  // A: stays empty in this test, so a catalog that ignored the choice would fail instead of
  // listing something.
  logic_.SelectDrive("B:");
  ASSERT_TRUE(logic_.GetCatalog()) << testing::PrintToString(Messages());
  EXPECT_EQ((*logic_.DriveCells())[0], "Drive B:");
  EXPECT_EQ(FileCells().size(), 3u);
}

TEST_F(MainWindowTest, TheVolumeRowShowsQuarterKilobytesAndTheDensityLetters) {
  // A header that claims 90 sectors at double density.
  std::vector<std::uint8_t> v9t9 = test::StampedDisk(40, 1, 9, 1);
  // Bytes 10 and 11 are the sector count, high byte first, and byte 19 is the density. 90 x 256 =
  // 23040 bytes, which is 22.5 KB.
  v9t9[10] = 0;
  v9t9[11] = 90;
  v9t9[19] = 2;
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  // The medium stays a real single-density disk, so the volume row has to follow the header's
  // claim and not the drive's format.
  drives_.InsertRaw('A', test::DriveOrder(v9t9, 40, 1, 9), formats::kTiSsSd40);
  ASSERT_TRUE(logic_.GetCatalog()) << testing::PrintToString(Messages());
  const Cells volume = *logic_.VolumeCells();
  EXPECT_EQ(volume[1], "22.5 KB");
  EXPECT_EQ(volume[5], "2 = DD");
  EXPECT_EQ(volume[7], "90");
}

TEST_F(MainWindowTest, TheDriveSizeFollowsTheSystemsDigitGrouping) {
  // 80 x 2 x 36 x 256 = 1474560 bytes, large enough to need a thousands separator in KB.
  const std::vector<std::uint8_t> v9t9 = test::StampedDisk(80, 2, 36, 3);
  drives_.SetDriveKind('A', DriveKind::k35HD);
  drives_.InsertRaw('A', test::DriveOrder(v9t9, 80, 2, 36), formats::kTiDsHd80);
  ASSERT_TRUE(logic_.GetCatalog()) << testing::PrintToString(Messages());
  EXPECT_EQ((*logic_.DriveCells())[1], "1,440 KB");
  MainLogic german(dir_.Path() / kSettingsFileName, {}, ".");
  // The first logic still holds the drive after its catalog. Without this, the second one could
  // not open it.
  logic_.Unload();
  ASSERT_TRUE(german.GetCatalog()) << testing::PrintToString(Messages());
  EXPECT_EQ((*german.DriveCells())[1], "1.440 KB");
  // Grouping applies to the drive row; the volume row prints the same size without a separator.
  EXPECT_EQ((*german.VolumeCells())[1], "1440 KB");
}

TEST_F(MainWindowTest, TheCatalogHoldsTheDiskUntilTheWindowUnloads) {
  Insert("plain", formats::kTiSsSd40);
  ASSERT_TRUE(logic_.GetCatalog());
  // Another program can neither open the drive as kestre does (sharing
  // nothing) nor lock the volume meanwhile.
  CatalogListing rows;
  // A second drive layer with its own listing plays the other program.
  DriveLayer other(rows);
  const std::string path = other.DevicePath("A:");
  EXPECT_FALSE(other.OpenDiskHandle(path, driver::OpenMode::Read));
  // The error code matters: the open has to fail because the disk is in use and not because there
  // is none.
  EXPECT_EQ(platform::Io().GetLastError(), ERROR_SHARING_VIOLATION);
  // A handle opened for queries asks for no data access, so the sharing rule does not stop it. It
  // gets far enough to try the lock, which is then refused because the catalog has the disk open.
  driver::Client shared(path);
  ASSERT_TRUE(shared.Open(driver::OpenMode::Query)) << "a handle for requests only shares with any";
  EXPECT_FALSE(other.LockVolume(shared));
  // Closed before the unload, so that what the last two checks find free was released by Unload.
  shared.Close();
  logic_.Unload();
  ASSERT_TRUE(other.OpenDiskHandle(path, driver::OpenMode::Read));
  EXPECT_TRUE(other.LockVolume(other.Disk()));
}

// ---- the hex box --------------------------------------------------------------

TEST(HexDump, ShowsSixteenLinesOfOffsetsBytesAndCharactersForASector) {
  // Every byte equals its offset, so a misplaced byte is visible in both columns.
  Sector s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i);
  const std::string text = HexDumpText(s);
  std::vector<std::string> lines;
  // Splits at the line breaks and drops whatever follows the last one; the final check of this
  // test shows that nothing does.
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], " Hex content  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2],
            " 00000000     00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F      ................");
  EXPECT_EQ(lines[6],
            " 00000040     40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F      @ABCDEFGHIJKLMNO");
  // The characters start at column 67: 14 for the offset, 47 for sixteen byte pairs with 15 blanks
  // between them, and 6 blanks. The last byte here is 0x7F, which is not printable and becomes a
  // dot.
  EXPECT_EQ(lines[9].substr(67), "pqrstuvwxyz{|}~.");
  EXPECT_EQ(lines[17].substr(0, 14), " 000000F0     ");
  EXPECT_EQ(lines[17].substr(67), "................");
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(MainWindowTest, TheHexBoxIsHiddenUntilUsedAndEmptiedByTheCatalog) {
  EXPECT_FALSE(logic_.HexShown());
  const Sector header = BuildVolumeHeader("KESTRE", 40, 2, 9, 1);
  logic_.ShowHexDump(header);
  EXPECT_TRUE(logic_.HexShown());
  EXPECT_EQ(logic_.HexText(), HexDumpText(header));
  // The name is padded to ten characters. The count 720 (bytes 0x02 and 0xD0) and the 9 sectors
  // per track follow it, and none of the three is printable, hence the dots.
  EXPECT_NE(logic_.HexText().find("KESTRE    ..."), std::string::npos);
  Insert("plain", formats::kTiSsSd40);
  // The result does not matter here; the box is emptied by asking for the catalog.
  logic_.GetCatalog();
  EXPECT_TRUE(logic_.HexText().empty());
}

// ---- the file dialogs -----------------------------------------------------------

class FileDialogTest : public MainWindowTest {
 protected:
  // Makes a valid image under the given name. The copy fails if the name already exists, so each
  // name can be used once in a test.
  std::string Image(const char* name) {
    const std::string path = (images_.Path() / name).string();
    fs::copy_file(test::Fixture("subdirs.dsk"), path);
    return path;
  }
  // Kept apart from dir_, which holds the settings file, so a remembered folder can be told from
  // the settings' own.
  support::TempDir images_;
};

TEST_F(FileDialogTest, WriteWithOneChosenFileWritesItOntoTheSelectedDrive) {
  const std::string image = Image("games.dsk");
  // The 2 is the filter the user picks, counted from 0. The settings count from 1, so the check at
  // the end expects 3 for it.
  ui_.QueueFile(image, 2);
  logic_.SelectDrive("B:");
  logic_.Toolbar(MainCommand::Write);
  EXPECT_EQ(log_.calls, std::vector<std::string>{"write " + image + " B:"});

  const ui::Call asked = ui_.CallsOf(ui::CallKind::FileDialog).at(0);
  EXPECT_EQ(asked.file.kind, ui::FileDialogKind::Open);
  EXPECT_EQ(asked.file.message, "Kestre Win - Select TI diskimages");
  EXPECT_EQ(asked.file.wildcard,
            "TI-99/4A File Disk Image - '.dsk' or '.img'|*.dsk;*.img|"
            "TI-99/4A File Disk Image - '.img' only|*.img|"
            "TI-99/4A File Disk Image - '.dsk' only|*.dsk|All Files|*.*");
  // Just these two flags are compared, so further ones may be set without breaking the test.
  EXPECT_EQ(asked.file.flags & (ui::kMultiSelect | ui::kFileMustExist),
            ui::kMultiSelect | ui::kFileMustExist);
  EXPECT_TRUE(asked.file.centre);
  EXPECT_EQ(asked.parent, ui::Parent::Of(&view_));
  // No settings yet: the first start folder that exists above "C:\temp".
  EXPECT_EQ(asked.file.name, "Kestre.img");
  EXPECT_EQ(asked.file.filterIndex, 0);

  // One file: element 0 its folder with the separator, element 1 its name.
  const ChosenImages& chosen = logic_.Dialogs().Chosen();
  // The list counts its folder element too, so one chosen file gives 2 and an empty list means
  // that nothing was chosen.
  EXPECT_EQ(chosen.Count(), 2);
  EXPECT_EQ(chosen.files[0], images_.Path().string() + kPathSeparator);
  EXPECT_EQ(chosen.files[1], "games.dsk");
  // The settings remember the folder, the name and the filter.
  KestreSettings saved;
  // Loaded from the file into a fresh object, so this shows that the settings were saved and not
  // merely changed in memory.
  LoadSettings(dir_.Path() / kSettingsFileName, saved);
  EXPECT_EQ(saved, (KestreSettings{images_.Path().string() + kPathSeparator, "games.dsk", 3}));
}

TEST_F(FileDialogTest, GeometryWithSeveralFilesGathersWhatEachHeaderSays) {
  const std::string first = Image("a.dsk"), second = Image("b.img");
  // 300 zero bytes are enough for a header sector but hold no disk mark, so this file is refused
  // for its content and not for its length.
  support::WriteFileBytes(second, std::vector<std::uint8_t>(300, 0));
  ui_.QueueFiles({first, second});
  logic_.Toolbar(MainCommand::Geometry);
  // With several files the folder comes without its trailing separator, unlike the single file
  // above. Code that joins folder and name has to cope with both.
  EXPECT_EQ(log_.calls, std::vector<std::string>{"geometry " + images_.Path().string() + " a.dsk b.img"});
  const ChosenImages& chosen = logic_.Dialogs().Chosen();
  EXPECT_EQ(chosen.files, (std::vector<std::string>{images_.Path().string(), "a.dsk", "b.img"}));
  const ImageSelection& s = logic_.Dialogs().Selection();
  ASSERT_EQ(s.files.size(), 2u);
  const ChosenImageInfo& a = s.files[0];
  EXPECT_EQ(a.index, "1");
  EXPECT_EQ(a.key, "40/2/9x256");
  EXPECT_EQ(a.label, "(DS/SD 40T) 180kB");
  EXPECT_EQ(a.expectedBytes, "184320");
  EXPECT_EQ(a.fileLength, "184320");
  EXPECT_EQ(a.sizeStatus, "Yes");
  // The time of the copy differs from run to run, so just its length can be checked.
  EXPECT_EQ(a.modified.size(), 19u);
  // A file that is no V9T9 disk stays in the selection with its number and length. What works on
  // the selection has to look at the key.
  EXPECT_EQ(s.files[1].index, "2");
  EXPECT_EQ(s.files[1].key, "-- not a V9T9 Disk");
  EXPECT_EQ(s.files[1].fileLength, "300");
  // The folder of several files is kept without its separator.
  KestreSettings saved;
  LoadSettings(dir_.Path() / kSettingsFileName, saved);
  EXPECT_EQ(saved.folder, images_.Path().string());
  EXPECT_EQ(saved.fileName, "a.dsk");
}

TEST_F(FileDialogTest, ACancelledDialogStartsNothing) {
  // One cancel for each of the three dialogs below.
  ui_.QueueFileCancel();
  ui_.QueueFileCancel();
  ui_.QueueFileCancel();
  logic_.Toolbar(MainCommand::Write);
  logic_.Toolbar(MainCommand::Geometry);
  logic_.Toolbar(MainCommand::Read);
  EXPECT_TRUE(log_.calls.empty());
  // A cancelled dialog leaves no half-filled choice behind that a later command could take up.
  EXPECT_EQ(logic_.Dialogs().Chosen().Count(), 0);
}

TEST_F(FileDialogTest, TheOpenDialogStartsInTheNearestFolderThatExists) {
  // Neither "gone" nor "deeper" exists, so the search climbs two levels to the images folder. The
  // filter 9 exceeds the four that the dialog offers.
  logic_.Settings() = {(images_.Path() / "gone" / "deeper").string() + kPathSeparator, "x.dsk", 9};
  logic_.Toolbar(MainCommand::Write);
  const ui::Call asked = ui_.CallsOf(ui::CallKind::FileDialog).at(0);
  EXPECT_EQ(asked.file.folder, images_.Path().string());
  EXPECT_EQ(asked.file.name, "x.dsk");
  EXPECT_EQ(asked.file.filterIndex, 0) << "a filter beyond the list takes the first";
}

TEST_F(FileDialogTest, ReadAsksForTheOutputFileAndReadsTheSelectedDriveIntoIt) {
  // An empty name makes the dialog propose "Kestre.img". The filter 3 is stored to show that this
  // dialog neither starts with it nor changes it.
  logic_.Settings() = {images_.Path().string() + kPathSeparator, "", 3};
  const std::string chosen = (images_.Path() / "out.dsk").string();
  ui_.QueueFile(chosen, 2);
  logic_.Menu(MainCommand::Read);
  EXPECT_EQ(log_.calls, std::vector<std::string>{"read A: " + chosen});
  const ui::Call asked = ui_.CallsOf(ui::CallKind::FileDialog).at(0);
  EXPECT_EQ(asked.file.kind, ui::FileDialogKind::Save);
  EXPECT_EQ(asked.file.message, "Kestre Win - Select an output file.");
  EXPECT_EQ(asked.file.name, "Kestre.img");
  EXPECT_EQ(asked.file.folder, images_.Path().string() + kPathSeparator);
  EXPECT_EQ(asked.file.defaultExtension, "dsk");
  EXPECT_EQ(asked.file.filterIndex, 0);
  // The question about an existing file is left to the dialog, so the read itself gets a path the
  // user has already agreed to.
  EXPECT_EQ(asked.file.flags & ui::kOverwritePrompt, ui::kOverwritePrompt);
  EXPECT_EQ(asked.file.wildcard.substr(0, asked.file.wildcard.find('|')),
            "TI-99/4A File Disk Image - '.dsk' and '*.img'");
  // The save dialog's filter is not remembered.
  KestreSettings saved;
  LoadSettings(dir_.Path() / kSettingsFileName, saved);
  // The folder and the name are taken over, and the filter is still 3 although the user picked
  // another in the dialog.
  EXPECT_EQ(saved, (KestreSettings{images_.Path().string() + kPathSeparator, "out.dsk", 3}));
}

TEST(PathParts, FolderAndNameAtTheLastSeparator) {
  const std::string sep(1, kPathSeparator);
  EXPECT_EQ(FolderOf("ti" + sep + "disks" + sep + "a.dsk"), "ti" + sep + "disks" + sep);
  EXPECT_EQ(FileNameOf("ti" + sep + "disks" + sep + "a.dsk"), "a.dsk");
  // With no separator in the path the whole text comes back as the folder, so folder and name are
  // then the same word. Callers must not take the result as proof that a folder was given.
  EXPECT_EQ(FolderOf("a.dsk"), "a.dsk" + sep);
  EXPECT_EQ(FileNameOf("a.dsk"), "a.dsk");
  EXPECT_EQ(JoinPath("ti", "a.dsk"), "ti" + sep + "a.dsk");
  // A separator is added just where it is lacking, so both forms of a remembered folder join
  // correctly.
  EXPECT_EQ(JoinPath("ti" + sep, "a.dsk"), "ti" + sep + "a.dsk");
}

// ---- toolbar, menus and start -------------------------------------------------------

TEST_F(MainWindowTest, ToolbarButtonsHideTheSplashScreenAndMenuItemsDoNot) {
  logic_.Start("");
  EXPECT_TRUE(logic_.SplashOnTop());
  // Each of these three runs its command, yet the splash screen stays; the same Help from the
  // toolbar below removes it. The difference lies in the entry point and not in the command.
  logic_.Menu(MainCommand::Help);
  logic_.Menu(MainCommand::About);
  logic_.Menu(MainCommand::Options);
  EXPECT_TRUE(logic_.SplashOnTop());
  EXPECT_EQ(view_.about, 1);
  EXPECT_EQ(view_.options, 1);
  logic_.Toolbar(MainCommand::Help);
  EXPECT_FALSE(logic_.SplashOnTop());
  logic_.Menu(MainCommand::SplashScreen);
  EXPECT_TRUE(logic_.SplashOnTop());
  logic_.Menu(MainCommand::Exit);
  EXPECT_EQ(view_.closed, 1);
}

TEST_F(MainWindowTest, FormatClearsTheListsAndShowsTheFormatter) {
  Insert("plain", formats::kTiSsSd40);
  ASSERT_TRUE(logic_.GetCatalog());
  // Returns false although the formatter was started: the format action reports no result, so
  // callers cannot read this as a failure.
  EXPECT_FALSE(logic_.DiskFormat());
  EXPECT_EQ(log_.calls, std::vector<std::string>{"format"});
  // The lists go because formatting makes what they show out of date.
  EXPECT_FALSE(logic_.DriveCells());
  EXPECT_TRUE(logic_.FileRows().empty());
}

TEST(MainWindowSeams, WithoutActionsReadWriteFormatAndGeometryDoNothing) {
  support::TempDir dir;
  ui::ScriptedUi ui;
  ui::ScopedUi use(ui);
  // Built without actions or a separator, which leaves every transfer unset. The calls have to
  // return false instead of calling an empty function.
  MainLogic logic(dir.Path() / kSettingsFileName);
  EXPECT_FALSE(logic.DiskRead("A:", dir.File("x.dsk")));
  EXPECT_FALSE(logic.DiskWrite(dir.File("x.dsk"), "A:"));
  EXPECT_FALSE(logic.DiskFormat());
  // Geometry asks for its files before it turns to the action, so a file has to be queued even
  // though nothing is done with it.
  ui.QueueFile(dir.File("x.dsk"));
  logic.Toolbar(MainCommand::Geometry);
  EXPECT_FALSE(fs::exists(dir.File("x.dsk")));
}

TEST_F(MainWindowTest, AStartWithoutCommandLineReadsTheSettingsAndShowsTheSplash) {
  // The text that stands in the box before Start has looked at the settings.
  EXPECT_EQ(logic_.PathBox(), "C:\\temp\\Kestre.img");
  logic_.Start("");
  EXPECT_FALSE(logic_.CommandLineFlag());
  // With no settings file the box shows this word. An empty settings file, tried next, gives a
  // default path instead, so the two cases are not the same.
  EXPECT_EQ(logic_.PathBox(), "Desktop");
  EXPECT_TRUE(logic_.SplashOnTop());

  support::WriteFileBytes(dir_.Path() / kSettingsFileName, std::string_view(""));
  MainLogic second(dir_.Path() / kSettingsFileName);
  second.Start("  ");
  EXPECT_EQ(second.PathBox(), "C:\\TEMP\\KESTRE.IMG");

  // One line each for the folder, the name and the filter. The folder has no separator at its end
  // here, and the box simply puts the name behind it.
  support::WriteFileBytes(dir_.Path() / kSettingsFileName,
                          std::string_view("/data/ti\r\ngames.dsk\r\n2\r\n"));
  MainLogic third(dir_.Path() / kSettingsFileName);
  // Counts as a command line, yet reads the settings and shows the splash screen just as a plain
  // start does.
  third.Start("/MENU");
  EXPECT_TRUE(third.CommandLineFlag());
  EXPECT_EQ(third.PathBox(), "/data/tigames.dsk") << "run together without a separator";
  EXPECT_TRUE(third.SplashOnTop());
}

TEST_F(MainWindowTest, DirListsDriveAWithoutSettingsOrSplash) {
  Insert("subdirs", formats::kTiDsSd40);
  // A settings file that could be read is put there, so that the unchanged path box proves it was
  // not.
  support::WriteFileBytes(dir_.Path() / kSettingsFileName, std::string_view("/x/\r\ny.dsk\r\n1\r\n"));
  logic_.Start("/DIR");
  EXPECT_TRUE(logic_.CommandLineFlag());
  EXPECT_GE(view_.shown, 1);
  EXPECT_EQ(FileCells(), kSubdirsRoot);
  EXPECT_FALSE(logic_.SplashOnTop());
  EXPECT_EQ(logic_.PathBox(), kInitialPathBox);
  // Unlike "/READ" and "/WRITE", a listing leaves the window open for the user.
  EXPECT_EQ(view_.closed, 0);
}

TEST_F(MainWindowTest, ASwitchInLowerCaseLeavesTheWindowIdle) {
  // A listable disk is in the drive, so a switch taken without regard to case would show in the
  // trace and in the drive row.
  Insert("subdirs", formats::kTiDsSd40);
  drives_.ClearTrace();
  logic_.Start("/dir");
  // Set for any non-blank command line tried here, even one whose switch is not recognised, and so
  // no sign that something was carried out.
  EXPECT_TRUE(logic_.CommandLineFlag());
  EXPECT_FALSE(logic_.SplashOnTop());
  EXPECT_FALSE(logic_.DriveCells());
  EXPECT_TRUE(drives_.TraceLines().empty());
  EXPECT_TRUE(log_.calls.empty());
  EXPECT_EQ(logic_.PathBox(), kInitialPathBox);
  EXPECT_EQ(view_.closed, 0);
}

TEST_F(MainWindowTest, ReadFromTheCommandLineReadsThenCloses) {
  const std::string image = dir_.File("kept.dsk");
  support::WriteFileBytes(image, std::string_view("old image"));
  // The recorded action reads nothing, so whatever happens to the file before the action would be
  // the logic's own doing.
  logic_.Start("B: " + image + " /READ");
  EXPECT_EQ(logic_.SelectedDrive(), "B:");
  EXPECT_EQ(log_.calls, std::vector<std::string>{"read B: " + image});
  EXPECT_EQ(view_.closed, 1);
  // The read replaces the file itself, once it has a disk to read.
  EXPECT_EQ(support::ReadFileString(image), "old image");

  MainLogic lower(dir_.Path() / kSettingsFileName, log_.Actions());
  // The drive goes to the action as typed, while the selected option stays at A:. After such a
  // start the two can differ.
  lower.Start("b: x.dsk /READ");
  EXPECT_EQ(lower.SelectedDrive(), "A:") << "only B: exactly selects the option";
  EXPECT_EQ(log_.calls.back(), "read b: x.dsk");
}

TEST_F(MainWindowTest, WriteFromTheCommandLineTakesAQuotedPathWithSpaces) {
  const std::string image = dir_.File("my disks.dsk");
  fs::copy_file(test::Fixture("plain.dsk"), image);
  // The quotes keep the blank inside the path and are gone by the time it reaches the box and the
  // action.
  logic_.Start("\"" + image + "\" B: /WRITE");
  EXPECT_EQ(logic_.SelectedDrive(), "B:");
  EXPECT_EQ(logic_.PathBox(), image);
  EXPECT_EQ(log_.calls, std::vector<std::string>{"write " + image + " B:"});
  EXPECT_EQ(view_.closed, 1);

  MainLogic missing(dir_.Path() / kSettingsFileName, log_.Actions());
  // A file that does not exist is dropped, but the write is still called, with an empty path:
  // hence the two blanks in "write  A:". A write action has to expect that.
  missing.Start(dir_.File("none.dsk") + " A: /WRITE");
  EXPECT_EQ(missing.PathBox(), "");
  EXPECT_EQ(log_.calls.back(), "write  A:");
}

// ---- images and the TI Files menu ------------------------------------------

class ImageFilesTest : public MainWindowTest {
 protected:
  // A copy of a fixture image in the test's folder.
  std::string Image(const char* fixture) {
    // Works on a copy, since these tests change the image and the fixture serves others.
    const std::string path = dir_.File(std::string(fixture) + ".dsk");
    support::WriteFileBytes(path, support::ReadFileBytes(test::Fixture(std::string(fixture) + ".dsk")));
    return path;
  }
  // A TIFILES file of a DIS/VAR 80 text: one record a line, 0xFF after them.
  std::string TextFile(const std::string& name, const std::vector<std::string>& lines) {
    // 128 bytes of header and a single data sector. The lines, a length byte for each and the end
    // mark have to fit into 256 bytes; nothing here checks that.
    std::vector<std::uint8_t> bytes(128 + 256, 0);
    // Eight bytes: the 0x07 and the seven letters. The escape ends before the T because T is no
    // hexadecimal digit.
    std::copy_n("\x07TIFILES", 8, bytes.begin());
    bytes[9] = 1;
    bytes[10] = kFlagVariable;
    // A record of up to 80 characters takes 81 bytes with its length byte, so three fit into a
    // sector.
    bytes[11] = 3;
    bytes[13] = 80;
    bytes[15] = 1;
    std::size_t at = 128;
    for (const std::string& l : lines) {
      bytes[at++] = static_cast<std::uint8_t>(l.size());
      for (char c : l) bytes[at++] = static_cast<std::uint8_t>(c);
    }
    bytes[at] = 0xFF;
    // The offset of the end mark in the last sector. For lines of 17 and 15 characters it is (1 +
    // 17) + (1 + 15) = 34.
    bytes[12] = static_cast<std::uint8_t>(at - 128);
    const std::string path = dir_.File(name + ".tfi");
    support::WriteFileBytes(path, bytes);
    return path;
  }
  // Finds a file's row by its name without the padding, passing over directory rows. Row numbers
  // shift when files come and go, so the tests ask again before each command instead of keeping a
  // number.
  std::optional<std::size_t> RowOf(const std::string& name) const {
    for (std::size_t r = 0; r < logic_.FileRows().size(); ++r)
      if (logic_.FileRows()[r].file && ti99::ShownName(logic_.FileRows()[r].cells[kNameColumn]) == name) return r;
    return std::nullopt;
  }
};

TEST_F(ImageFilesTest, AnImageIsListedAsItsFloppyIsFromTheMenuAndTheCommandLine) {
  Insert("subdirs", formats::kTiDsSd40);
  ASSERT_TRUE(logic_.GetCatalog());
  // Kept from the floppy, to be compared with what the image of the same disk gives.
  const auto volume = logic_.VolumeCells();
  logic_.ActivateFileRow(1);  // GAMES
  const std::vector<Cells> games = FileCells();

  const std::string image = Image("subdirs");
  ui_.QueueFile(image);
  logic_.Menu(MainCommand::OpenImage);
  EXPECT_EQ(logic_.ListedImage(), image);
  // An image has no drive, so the row left by the floppy has to be emptied.
  EXPECT_FALSE(logic_.DriveCells());
  EXPECT_EQ(logic_.VolumeCells(), volume);
  EXPECT_EQ(FileCells(), kSubdirsRoot);
  logic_.ActivateFileRow(1);
  EXPECT_EQ(FileCells(), games);
  EXPECT_TRUE(Messages().empty()) << testing::PrintToString(Messages());

  // A separate logic, so that nothing listed above can stand in for what the command line does.
  MainLogic started(dir_.Path() / kSettingsFileName, {}, ",");
  started.Start("\"" + image + "\" /DIR");
  EXPECT_EQ(started.VolumeCells(), volume);
  ASSERT_EQ(started.FileRows().size(), kSubdirsRoot.size());
}

TEST_F(ImageFilesTest, AFileGoesInAndOutOfAnImageAndShowsAsText) {
  const std::string image = Image("subdirs");
  ASSERT_TRUE(logic_.GetImageCatalog(image));
  // Put into the directory that is open.
  logic_.ActivateFileRow(2);  // DOCS
  ui_.QueueFile(TextFile("readme", {"A TEXT FOR THE TI", "ITS SECOND LINE"}));
  logic_.Menu(MainCommand::PutFile);
  ASSERT_TRUE(RowOf("README")) << testing::PrintToString(Messages()) << testing::PrintToString(FileCells());
  // The put lists the directory again, and DOCS is still the open one.
  EXPECT_EQ(logic_.FileRows()[2].cells[kSectorsColumn], kActiveDirText);

  logic_.ActivateFileRow(*RowOf("README"));
  EXPECT_EQ(logic_.HexText(), "A TEXT FOR THE TI\r\nITS SECOND LINE\r\n");

  const std::string out = dir_.File("out.tfi");
  ui_.QueueFile(out);
  logic_.FileCommand(MainCommand::GetFile, *RowOf("README"));
  // The file comes out byte for byte as it went in, header included, although the disk stores it
  // in another form.
  EXPECT_EQ(support::ReadFileBytes(out), support::ReadFileBytes(dir_.File("readme.tfi")));

  // The command switches the protection over: it protects here, and the same call further down
  // takes it off again.
  logic_.FileCommand(MainCommand::ProtectFile, *RowOf("README"));
  EXPECT_EQ(logic_.FileRows()[*RowOf("README")].cells[kProtectionColumn], "P");
  // Yes is ready for the question, so it is the protection that keeps the file and not a refusal
  // by the user.
  ui_.QueueAnswer(ui::Answer::Yes);
  logic_.FileCommand(MainCommand::DeleteFile, *RowOf("README"));
  EXPECT_TRUE(RowOf("README"));
  EXPECT_EQ(Messages().back(), "'DOCS.README' is protected; unprotect it first");
  logic_.FileCommand(MainCommand::ProtectFile, *RowOf("README"));
  ui_.QueueAnswer(ui::Answer::Yes);
  logic_.FileCommand(MainCommand::DeleteFile, *RowOf("README"));
  EXPECT_FALSE(RowOf("README"));
  // The image is as the fixture was, but for the bytes of a file deleted.
  ui_.QueueAnswer(ui::Answer::No);
  logic_.Menu(MainCommand::CheckDisk);
  // After a put and a delete the bitmap still matches, so the deleted file's sectors were given
  // back.
  EXPECT_EQ(Messages().back(), "The bitmap agrees with the files.");
}

TEST_F(ImageFilesTest, ARefusedPutChangesNothingAndSaysWhy) {
  const std::string image = Image("subdirs");
  const std::vector<std::uint8_t> before = support::ReadFileBytes(image);
  ASSERT_TRUE(logic_.GetImageCatalog(image));
  // The lower-case name of the file becomes START on the disk, which the fixture already has in
  // its root.
  ui_.QueueFile(TextFile("start", {"A SECOND START"}));
  logic_.Menu(MainCommand::PutFile);
  EXPECT_EQ(Messages().back(), "Nothing was changed: the disk already has a file 'START'.");
  EXPECT_EQ(ui_.Messages().back().caption, "TI Files");
  // The whole image is compared, since a half-done put could leave a changed bitmap or index
  // without showing in the list.
  EXPECT_EQ(support::ReadFileBytes(image), before);
}

TEST_F(ImageFilesTest, AFileGoesOntoTheFloppyThroughTheDrive) {
  drives_.SetDriveKind('A', DriveKind::k525DD40);
  drives_.InsertRaw('A', support::ReadFileBytes(test::Fixture("subdirs.raw")), formats::kTiDsSd40);
  ASSERT_TRUE(logic_.GetCatalog());
  ui_.QueueFile(TextFile("onfloppy", {"WRITTEN THROUGH THE DRIVE"}));
  logic_.Menu(MainCommand::PutFile);
  ASSERT_TRUE(RowOf("ONFLOPPY")) << testing::PrintToString(Messages());
  // The list is still that of the floppy and has not turned into an image's.
  EXPECT_TRUE(logic_.DriveCells());
  // Read back from the drive in a fresh catalog.
  ASSERT_TRUE(logic_.GetCatalog());
  // The row is looked up in the new listing, and the text has to come from what was written to the
  // medium.
  logic_.ActivateFileRow(*RowOf("ONFLOPPY"));
  EXPECT_EQ(logic_.HexText(), "WRITTEN THROUGH THE DRIVE\r\n");
  EXPECT_TRUE(logic_.DriveCells());
}

TEST_F(ImageFilesTest, ANewImageIsMadeWithoutAFloppyAndListed) {
  const std::string image = dir_.File("work.dsk");
  ui_.QueueListChoice(3);  // 40/2/18x256
  ui_.QueueFile(image);
  logic_.Menu(MainCommand::NewImage);
  EXPECT_EQ(logic_.ListedImage(), image);
  // The name is taken from the file name. 40 x 2 x 18 = 1440 sectors make 360 KB, and an empty
  // disk uses 2 of them, which leaves 1438 free.
  EXPECT_EQ(logic_.VolumeCells(),
            (std::vector<std::string>{"WORK      ", "360 KB", "40", "2", "18", "2 = DD", "1", "1440",
                                      "1438", "2", "0"}));
  EXPECT_TRUE(logic_.FileRows().empty());
  EXPECT_EQ(support::ReadFileBytes(image).size(), 1440u * 256);
}

TEST_F(ImageFilesTest, FilesAndTheDiskAreRenamedAndABadNameChangesNothing) {
  const std::string image = Image("subdirs");
  ASSERT_TRUE(logic_.GetImageCatalog(image));
  ui_.QueueText("BEGIN");
  logic_.FileCommand(MainCommand::RenameFile, *RowOf("START"));
  EXPECT_FALSE(RowOf("START"));
  ASSERT_TRUE(RowOf("BEGIN")) << testing::PrintToString(Messages());
  // Taken after the successful rename, so it is the refused one that must leave the bytes alone.
  const std::vector<std::uint8_t> before = support::ReadFileBytes(image);
  ui_.QueueText("TWO WORDS");
  logic_.FileCommand(MainCommand::RenameFile, *RowOf("BEGIN"));
  EXPECT_EQ(Messages().back(), "Nothing was changed: 'TWO WORDS' holds a blank or a character TI cannot hold.");
  EXPECT_EQ(support::ReadFileBytes(image), before);
  ui_.QueueText("GAMESDISK");
  logic_.Menu(MainCommand::RenameDisk);
  EXPECT_EQ((*logic_.VolumeCells())[0], "GAMESDISK ");
  // No text stands for a cancelled box, which differs from an empty name: the disk keeps the name
  // it has.
  ui_.QueueText(std::nullopt);  // cancelled
  logic_.Menu(MainCommand::RenameDisk);
  EXPECT_EQ((*logic_.VolumeCells())[0], "GAMESDISK ");
}

}  // namespace
}  // namespace sx::kestre
