/*
 * Checks the disk map, a text file listing the sector headers found on each track. The line
 * builders are tested alone first; then whole scans run on emulated drives, and the file they
 * write is read back and compared line by line. A map has three header lines, then the tracks by
 * cylinder and head, and an error line if the scan was cut short. Requests pass through a
 * recording layer whose hook may answer for the driver, while a scripted UI supplies the user's
 * answers and records the windows. Drives must be loaded and applied before a scan starts.
 */
#include "diagnostics/disk_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "driver/requests.h"
#include "emulator/medium.h"
#include "emulator/physical_formats.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "platform/scoped_io.h"
#include "tests/support/recording_io.h"
#include "ui/scripted_ui.h"

namespace sx::diagnostics {
namespace {

using driver::DataRate;
using driver::Encoding;
using support::Reply;

const std::string kA = "\\\\.\\A:";

// Builds a header with its first four bytes zero; the arguments follow the order cylinder, head,
// record, size code.
driver::SectorId Id(std::uint8_t c, std::uint8_t h, std::uint8_t r, std::uint8_t n) {
  return driver::SectorId{{0, 0, 0, 0}, c, h, r, n};
}

std::string Hex(unsigned v) {
  // Eight characters hold seven digits and the terminator, ample for the byte-sized values passed
  // here. The width of two is a minimum, so 5 gives 05.
  char text[8];
  std::snprintf(text, sizeof text, "%02X", v);
  return text;
}

// ---- Texts ------------------------------------------------------------------

TEST(DiskMapTexts, IdItemsGroupRunsOfEqualCylinderHeadAndSize) {
  struct Case {
    const char* name;
    std::vector<driver::SectorId> ids;
    const char* expected;
  };
  // A group runs on while cylinder, head and size code stay equal to those of the header before
  // it. In the second case records 1 to 3 share N02, and record 4 has N03 and starts anew. Braces
  // appear from two records up, every item ends in a space, and headers are neither sorted nor
  // merged across a gap.
  const Case cases[] = {
      {"nine sectors",
       {Id(0, 0, 1, 2), Id(0, 0, 2, 2), Id(0, 0, 3, 2), Id(0, 0, 4, 2), Id(0, 0, 5, 2),
        Id(0, 0, 6, 2), Id(0, 0, 7, 2), Id(0, 0, 8, 2), Id(0, 0, 9, 2)},
       "C00 H00 R{01 02 03 04 05 06 07 08 09} N02 "},
      {"size changes within the track",
       {Id(5, 1, 1, 2), Id(5, 1, 2, 2), Id(5, 1, 3, 2), Id(5, 1, 4, 3)},
       "C05 H01 R{01 02 03} N02 C05 H01 R04 N03 "},
      {"equal headers apart are not joined",
       {Id(1, 0, 1, 2), Id(1, 0, 2, 3), Id(1, 0, 3, 2)},
       "C01 H00 R01 N02 C01 H00 R02 N03 C01 H00 R03 N02 "},
      {"cylinder and head end a group too",
       {Id(2, 0, 1, 1), Id(2, 0, 2, 1), Id(3, 0, 3, 1), Id(3, 1, 4, 1), Id(3, 1, 5, 1)},
       "C02 H00 R{01 02} N01 C03 H00 R03 N01 C03 H01 R{04 05} N01 "},
      {"sector numbers play no part", {Id(0, 0, 7, 2), Id(0, 0, 7, 2)}, "C00 H00 R{07 07} N02 "},
      {"one header", {Id(0xAB, 0xCD, 0xEF, 0x7F)}, "CAB HCD REF N7F "},
      {"none", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IdItems(c.ids), c.expected) << c.name;
}

TEST(DiskMapTexts, LinesOfTheFile) {
  // The number after x is the data rate setting; cylinder, head and rate are printed as two
  // hexadecimal digits.
  EXPECT_EQ(TrackLinePrefix(0, 0, 2, driver::Encoding::MFM), "c00h00x02MFM ");
  EXPECT_EQ(TrackLinePrefix(0x4F, 1, 3, driver::Encoding::FM), "c4Fh01x03FM ");
  EXPECT_EQ(NothingFoundLine(5, 1), "c05h01 - Nothing found");
  EXPECT_EQ(DriverVersionLine(driver::DriverVersion{0x02020003}), "Sectorix Driver v02.02.0003");
  // Distinct digits show how the version is split: the top byte AB, the next byte 0C, then the low
  // 16 bits BEEF as one group.
  EXPECT_EQ(DriverVersionLine(driver::DriverVersion{0xAB0CBEEF}), "Sectorix Driver vAB.0C.BEEF");
  EXPECT_EQ(DriverVersionLine(std::nullopt), "Sectorix Driver - unknown");
  // The cylinder count is hexadecimal as well, so 83 appears as #53. The head count takes a single
  // digit, as HC below shows.
  EXPECT_EQ(ScanHeaderLine(1, 4, 83, 2), "AS D04 #53 H2");
  EXPECT_EQ(ScanHeaderLine(0, 0, 1, 1), "AU D00 #01 H1");
  EXPECT_EQ(ScanHeaderLine(2, 0x1A, 0xFE, 0xC), "AN D1A #FE HC");
}

TEST(DiskMapTexts, ScanGoesThreeCylindersBeyondTheFormatWithinOneByte) {
  // The result is the last cylinder plus three, held at 255. 251 gives 254 and 252 just reaches
  // 255, while 253 would give 256, which does not fit in a byte.
  const std::pair<unsigned, unsigned> cases[] = {{0, 3}, {79, 82}, {251, 254}, {252, 255},
                                                 {253, 255}, {254, 255}, {255, 255}};
  for (const auto& [last, scanned] : cases) EXPECT_EQ(ScanLastCylinder(static_cast<std::uint8_t>(last)), scanned) << last;
}

// ---- Scans on the emulated drives ---------------------------------------------

class DiskMapTest : public ::testing::Test {
 protected:
  std::string MapPath() const { return drives_.Folder() + "/map.sxm"; }
  // Drive A: for the wizard, the page as the parent.
  DiskMapOptions Options() {
    // The file is left unset here, because Scan fills it in and the dialog tests get it from the
    // user's choice.
    DiskMapOptions o;
    o.programLine = "Sectorix Wizard v2.2c";
    o.devicePath = kA;
    o.driveName = "A:";
    o.parent = ui::Parent::Of(&page_);
    return o;
  }

  DiskMapOutcome Scan(bool slowStepRate = false) {
    DiskMapOptions o = Options();
    o.file = MapPath();
    o.slowStepRate = slowStepRate;
    o.parent = ui::Parent::Of(&page_);
    return WriteDiskMap(o);
  }

  // The map file's lines; every line must end with a lone line feed.
  std::vector<std::string> MapLines() const {
    // Binary mode keeps carriage returns visible; text mode on Windows would fold them away before
    // the check below could find them.
    std::ifstream in(MapPath(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_TRUE(bytes.empty() || bytes.back() == '\n');
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last line feed would be dropped by this loop, which is why the ending is
    // checked first.
    for (std::size_t at; (at = bytes.find('\n', start)) != std::string::npos; start = at + 1)
      lines.push_back(bytes.substr(start, at - start));
    return lines;
  }

  // The line a track of `format` gives when read at its own rate and method.
  static std::string FormatLine(const emulator::PhysicalFormat& f, unsigned c, unsigned h,
                                const std::string& prefix) {
    // The head number in the sector headers comes from the format and may differ from the physical
    // head that was read, so it is looked up rather than copied from h.
    std::string line = prefix + "C" + Hex(c) + " H" + Hex(h == 0 ? f.side0Head : f.side1Head) +
                       " R{";
    const std::vector<std::uint8_t> numbers =
        emulator::SectorNumbers(f, static_cast<std::uint16_t>(c), static_cast<std::uint8_t>(h));
    // Takes the numbers in the order SectorNumbers gives, since the map does not sort them.
    for (std::size_t i = 0; i < numbers.size(); ++i) line += (i ? " " : "") + Hex(numbers[i]);
    return line + "} N" + Hex(f.sizeCode) + " ";
  }

  // The last box shown; the scan ends with exactly one outside its question.
  ui::Call FinalBox() const {
    const auto boxes = ui_.Messages();
    EXPECT_FALSE(boxes.empty());
    // Calling back() on an empty vector is undefined, and the expectation above does not stop the
    // test, so an empty call is returned instead.
    return boxes.empty() ? ui::Call{} : boxes.back();
  }

  // The custom-mode switch as the driver holds it now.
  static bool CustomMode() {
    // The setter returns the earlier value, so reading takes two requests, and both appear in the
    // recording.
    const bool custom = driver::SetCustomFormatMode(kA, false);
    driver::SetCustomFormatMode(kA, custom);
    return custom;
  }

  int page_ = 0;  // stands for the page window
  // The scoped objects follow the ones they refer to, so destruction in reverse order ends them
  // first.
  emulator::TestDrives drives_;
  ui::ScriptedUi ui_;
  ui::ScopedUi useUi_{ui_};
  support::RecordingIo fake_;
  platform::ScopedIo useIo_{fake_};
};

TEST_F(DiskMapTest, DosDiskGivesOneLinePerTrackAndNothingBeyondTheFormat) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.Apply();
  EXPECT_EQ(Scan(), DiskMapOutcome::Succeeded);

  const emulator::PhysicalFormat& f = emulator::TestDrives::Format(formats::kDos144);
  // #53 is 83 in hexadecimal: the 80 cylinders of the format plus the three scanned beyond it.
  std::vector<std::string> expected = {"Sectorix Wizard v2.2c", "Sectorix Driver v02.02.0003",
                                       "AS D04 #53 H2"};
  for (unsigned c = 0; c < 83; ++c) {
    for (unsigned h = 0; h < 2; ++h) {
      const std::string at = "c" + Hex(c) + "h" + Hex(h);
      // A formatted track answers at just one setting, so it yields one line even though eight
      // settings are tried. The three extra cylinders yield the other wording.
      expected.push_back(c < 80 ? FormatLine(f, c, h, at + "x00MFM ") : at + " - Nothing found");
    }
  }
  EXPECT_EQ(MapLines(), expected);

  // Eight attempts per track, each with its own record.
  EXPECT_EQ(fake_.Count(driver::kIoctlReadSectorIds), 83 * 2 * 8);
  // Four rates times two encodings make eight attempts, so 83 * 2 * 8 = 1328 records are sent.
  EXPECT_EQ(fake_.Count(driver::kIoctlSetMediaConstants), 83 * 2 * 8);
  // The reset follows a track on which nothing was found: three cylinders on two heads.
  EXPECT_EQ(fake_.Count(driver::kIoctlEmptyTrackReset), 3 * 2);

  const ui::Call box = FinalBox();
  EXPECT_EQ(box.caption, "Get Disk Map");
  EXPECT_EQ(box.text, "Reading the disk map succeeded.");
  EXPECT_EQ(box.icon, ui::Icon::Information);
  // The result box has no parent although the options name the page; the stop question does use
  // the page.
  EXPECT_EQ(box.parent, ui::Parent::None());
  EXPECT_EQ(ui_.Messages().size(), 1u);
}

TEST_F(DiskMapTest, AttemptsGoThroughTheRatesWithMfmBeforeFm) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.Apply();
  // A driver that finds one ID under every setting, on cylinder 0 head 0 only.
  driver::MediaConstants sent{};
  // The hook writes to sent by reference, and the variable outlives the scan because both belong
  // to this test body.
  fake_.hook = [&sent](DWORD code, std::span<const std::uint8_t> in, void* out, DWORD outSize,
                       DWORD* returned) -> std::optional<bool> {
    // Copies the record out of the raw bytes. Nothing is returned here, so the request goes on to
    // the emulated driver as well.
    if (code == driver::kIoctlSetMediaConstants) std::memcpy(&sent, in.data(), sizeof sent);
    if (code == driver::kIoctlReadSectorIds) {
      // The two input bytes are cylinder and head; everywhere but 0/0 the read is refused, which
      // keeps the expected lines few.
      if (in[0] != 0 || in[1] != 0) return false;
      // Puts the current rate into the record number and the encoding into the size code, so each
      // line of the map shows which settings were in force when it was read.
      const driver::SectorId id = Id(0, 0, static_cast<std::uint8_t>(sent.dataRate),
                                     static_cast<std::uint8_t>(sent.encoding));
      return Reply(id, out, outSize, returned);
    }
    return std::nullopt;
  };
  Scan();
  const std::vector<std::string> lines = MapLines();
  ASSERT_GT(lines.size(), 12u);
  // Skips the three header lines and takes the eight attempts on head 0 plus the line for head 1.
  // The size check above keeps these iterators within the vector.
  const std::vector<std::string> first(lines.begin() + 3, lines.begin() + 12);
  EXPECT_EQ(first, (std::vector<std::string>{
                       "c00h00x00MFM C00 H00 R00 N01 ", "c00h00x00FM C00 H00 R00 N00 ",
                       "c00h00x01MFM C00 H00 R01 N01 ", "c00h00x01FM C00 H00 R01 N00 ",
                       "c00h00x02MFM C00 H00 R02 N01 ", "c00h00x02FM C00 H00 R02 N00 ",
                       "c00h00x03MFM C00 H00 R03 N01 ", "c00h00x03FM C00 H00 R03 N00 ",
                       "c00h01 - Nothing found"}));
  // The record sent keeps the format's values but the raised last cylinder.
  EXPECT_EQ(sent.lastCylinder, 82);
  // Heads and sectors per track are still those of the 1.44 MB disk, though sent holds the record
  // of the very last attempt.
  EXPECT_EQ(sent.heads, 2);
  EXPECT_EQ(sent.sectorsPerTrack, 18);
}

TEST_F(DiskMapTest, SingleDensityTiDiskIsFoundInFmOnlyOnItsOneHead) {
  drives_.SetDriveKind('A', emulator::DriveKind::k525DD40);
  drives_.InsertFormatted('A', formats::kTiSsSd40);
  drives_.Apply();
  // The driver describes the disk as one-headed, 40 cylinders of FM.
  driver::MediaConstants ti = driver::DefaultMediaConstants();
  ti.formatId = formats::kTiSsSd40;
  ti.sizeCode = 1;
  ti.bytesPerSector = 256;
  ti.sectorsPerTrack = 9;
  ti.lastCylinder = 39;
  ti.dataRate = DataRate::k250;
  ti.heads = 1;
  ti.encoding = Encoding::FM;
  // Only the description is supplied; the tracks themselves are still read by the emulated driver.
  fake_.hook = [ti](DWORD code, std::span<const std::uint8_t>, void* out, DWORD outSize,
                    DWORD* returned) -> std::optional<bool> {
    if (code == driver::kIoctlGetMediaConstants) return Reply(ti, out, outSize, returned);
    return std::nullopt;
  };
  EXPECT_EQ(Scan(), DiskMapOutcome::Succeeded);

  const emulator::PhysicalFormat& f = emulator::TestDrives::Format(formats::kTiSsSd40);
  // One head: the header says so and head 1 is never scanned.
  std::vector<std::string> expected = {"Sectorix Wizard v2.2c", "Sectorix Driver v02.02.0003",
                                       "AS D01 #2B H1"};
  for (unsigned c = 0; c < 43; ++c) {
    const std::string at = "c" + Hex(c) + "h00";
    // The k250 rate shows as x02 and the encoding as FM. No MFM line is expected for the same
    // track.
    expected.push_back(c < 40 ? FormatLine(f, c, 0, at + "x02FM ") : at + " - Nothing found");
  }
  EXPECT_EQ(MapLines(), expected);
}

// The scan asks for the media constants outside extended access; the
// driver still describes the disk it finds in the drive, not the 1.44 MB
// defaults. A 5.25" HD drive spins at 360 rpm and double-steps the disk.
TEST_F(DiskMapTest, EmulatedDriverDescribesTheTiDiskItFinds) {
  struct Case {
    emulator::DriveKind kind;
    const char* header;
    const char* rate;  // where the FM tracks answer
  };
  // The same disk answers at another rate in the faster drive: data recorded at 250 kbit/s and 300
  // rpm arrives at 250 * 360 / 300 = 300 kbit/s. The BIOS type in the header changes with the
  // drive too.
  const Case cases[] = {
      {emulator::DriveKind::k525DD40, "AS D01 #2B H1", "x02FM "},
      {emulator::DriveKind::k525HD, "AS D02 #2B H1", "x01FM "},
  };
  const emulator::PhysicalFormat& f = emulator::TestDrives::Format(formats::kTiSsSd40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    // The drive kind is set before the disk goes in, and Apply then puts both into effect for this
    // round.
    drives_.SetDriveKind('A', c.kind);
    drives_.InsertFormatted('A', formats::kTiSsSd40);
    drives_.Apply();  // a fresh driver: nothing identified or selected yet
    EXPECT_EQ(Scan(), DiskMapOutcome::Succeeded);

    std::vector<std::string> expected = {"Sectorix Wizard v2.2c", "Sectorix Driver v02.02.0003",
                                         c.header};
    for (unsigned cyl = 0; cyl < 43; ++cyl) {
      const std::string at = "c" + Hex(cyl) + "h00";
      expected.push_back(cyl < 40 ? FormatLine(f, cyl, 0, at + c.rate) : at + " - Nothing found");
    }
    EXPECT_EQ(MapLines(), expected);
  }
}

TEST_F(DiskMapTest, BlankTrackAndMixedSizesAmongOrdinaryTracks) {
  const emulator::PhysicalFormat& f = emulator::TestDrives::Format(formats::kDos144);
  emulator::Medium medium = emulator::FormattedMedium(f);
  // Leaves the track in place but without sectors, so it must read like an unformatted one in the
  // middle of a good disk.
  medium.TrackAt(5, 1).sectors.clear();
  emulator::Track& mixed = medium.TrackAt(6, 0);
  mixed.sectors.clear();
  for (std::uint8_t r = 1; r <= 4; ++r) {
    emulator::Sector s;
    s.cylinder = 6;
    s.head = 0;
    s.record = r;
    // Records 1 to 3 have 512 bytes and record 4 has 1024, which splits the track's line into two
    // groups.
    s.sizeCode = r < 4 ? 2 : 3;
    s.data.assign(s.SizeFromCode(), 0xE5);
    mixed.sectors.push_back(s);
  }
  drives_.InsertMedium('A', medium);
  drives_.Apply();
  EXPECT_EQ(Scan(), DiskMapOutcome::Succeeded);

  const std::vector<std::string> lines = MapLines();
  ASSERT_EQ(lines.size(), 3u + 83 * 2);
  auto line = [&](unsigned c, unsigned h) { return lines[3 + c * 2 + h]; };
  EXPECT_EQ(line(5, 0), FormatLine(f, 5, 0, "c05h00x00MFM "));
  EXPECT_EQ(line(5, 1), "c05h01 - Nothing found");
  EXPECT_EQ(line(6, 0), "c06h00x00MFM C06 H00 R{01 02 03} N02 C06 H00 R04 N03 ");
  EXPECT_EQ(line(6, 1), FormatLine(f, 6, 1, "c06h01x00MFM "));

  // One reset, after the blank track's last attempt and before the next track.
  auto reads = [&](std::vector<std::uint8_t> place, bool last) {
    // Gives the index of the first or the last ID read at a place, or -1 if there was none. The
    // input bytes are compared whole, so they must be exactly cylinder and head.
    int found = -1;
    const auto requests = fake_.Controls();
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (requests[i].code != driver::kIoctlReadSectorIds || requests[i].in != place)
        continue;
      found = static_cast<int>(i);
      if (!last) break;
    }
    return found;
  };
  // The window runs from the last read of the blank track to the first read of the next one; a
  // reset sent earlier or later would not be counted.
  const int from = reads({5, 1}, true);
  const int to = reads({6, 0}, false);
  ASSERT_LT(from, to);
  const auto requests = fake_.Controls();
  int resets = 0;
  // The comparison adds 1 for a reset and 0 for any other request.
  for (int i = from; i < to; ++i) resets += requests[i].code == driver::kIoctlEmptyTrackReset;
  EXPECT_EQ(resets, 1);
  // One for the blank track and six for the three cylinders beyond the format.
  EXPECT_EQ(fake_.Count(driver::kIoctlEmptyTrackReset), 1 + 3 * 2);
}

TEST_F(DiskMapTest, RefusedMediaConstantsScanTheDefaultEightyThreeCylindersOnTwoHeads) {
  drives_.SetDriveKind('A', emulator::DriveKind::k525DD40);
  drives_.InsertFormatted('A', formats::kTiSsSd40);
  drives_.Apply();
  fake_.hook = [](DWORD code, std::span<const std::uint8_t>, void*, DWORD,
                  DWORD*) -> std::optional<bool> {
    // Refusing the description forces the scan back on its defaults, although the disk in the
    // drive has 40 cylinders and one head.
    if (code == driver::kIoctlGetMediaConstants) return false;
    return std::nullopt;
  };
  Scan();
  const std::vector<std::string> lines = MapLines();
  ASSERT_EQ(lines.size(), 3u + 83 * 2);
  EXPECT_EQ(lines[2], "AS D01 #53 H2");
  // Lines go by cylinder and then head, so this is head 1 of cylinder 0, which the one-headed disk
  // leaves empty.
  EXPECT_EQ(lines[3 + 1], "c00h01 - Nothing found");
  // 0x52 is cylinder 82, the last one of the default range.
  EXPECT_EQ(lines.back(), "c52h01 - Nothing found");
}

TEST_F(DiskMapTest, LastCylinderNearTheByteLimitStillEnds) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.Apply();
  // 252 reaches 255 exactly and the others are cut to it, so each round scans cylinders 0 to 255.
  // A loop counter of one byte would wrap from 255 to 0 and never finish.
  for (std::uint8_t last : {std::uint8_t{252}, std::uint8_t{253}, std::uint8_t{255}}) {
    SCOPED_TRACE(int{last});
    fake_.hook = [last](DWORD code, std::span<const std::uint8_t>, void* out, DWORD outSize,
                        DWORD* returned) -> std::optional<bool> {
      if (code != driver::kIoctlGetMediaConstants) return std::nullopt;
      driver::MediaConstants m = driver::DefaultMediaConstants();
      m.lastCylinder = last;
      m.heads = 1;
      return Reply(m, out, outSize, returned);
    };
    ui_.ClearCalls();
    EXPECT_EQ(Scan(), DiskMapOutcome::Succeeded);
    const std::vector<std::string> lines = MapLines();
    ASSERT_EQ(lines.size(), 3u + 256);
    // The count of 256 needs three digits, which shows that the width of two in this field is a
    // minimum.
    EXPECT_EQ(lines[2], "AS D04 #100 H1");
    EXPECT_EQ(lines.back(), "cFFh00 - Nothing found");
  }
}

TEST_F(DiskMapTest, RefusedMediaConstantsUpdateStopsAfterTheTrack) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.Apply();
  fake_.hook = [](DWORD code, std::span<const std::uint8_t>, void*, DWORD,
                  DWORD*) -> std::optional<bool> {
    // The settings are refused but ID reads still work, so the one attempt finds the track with
    // what the driver already had in force.
    if (code == driver::kIoctlSetMediaConstants) return false;
    return std::nullopt;
  };
  EXPECT_EQ(Scan(), DiskMapOutcome::Errors);
  const emulator::PhysicalFormat& f = emulator::TestDrives::Format(formats::kDos144);
  const std::vector<std::string> lines = MapLines();
  // The attempt under way is still read and written.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], FormatLine(f, 0, 0, "c00h00x00MFM "));
  EXPECT_EQ(lines[4], "ERROR: Scanning aborted.");
  // The remaining seven attempts on the track are skipped once a record is refused.
  EXPECT_EQ(fake_.Count(driver::kIoctlReadSectorIds), 1);
  EXPECT_EQ(FinalBox().text, "Reading the disk map terminated with errors.");
  EXPECT_EQ(FinalBox().icon, ui::Icon::Error);
}

TEST_F(DiskMapTest, StopIsAskedBetweenCylinders) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.Apply();
  struct Case {
    int stopAt;
    ui::Answer answer;
    std::size_t trackLines;  // lines after the header, the abort line included
    bool aborted;
  };
  // A stop at 0 leaves no track lines, and a stop at 3 comes after cylinders 0 to 2 on two heads,
  // which is six lines. Answering No lets the scan go on to all 166.
  const Case cases[] = {
      {0, ui::Answer::Yes, 0, true},
      {3, ui::Answer::Yes, 3 * 2, true},
      {3, ui::Answer::No, 83 * 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    ui_.ClearCalls();
    ui_.StopAtProgress(c.stopAt);
    // The answer is queued before the scan, because the question comes up while Scan is still
    // running.
    ui_.QueueAnswer(c.answer);
    EXPECT_EQ(Scan(), c.aborted ? DiskMapOutcome::Errors : DiskMapOutcome::Succeeded);

    const std::vector<std::string> lines = MapLines();
    // For the second case this is 3 + 6 + 1 = 10, the last being the abort line.
    ASSERT_EQ(lines.size(), 3 + c.trackLines + (c.aborted ? 1 : 0));
    EXPECT_EQ(lines.back() == "ERROR: Scanning aborted.", c.aborted);
    EXPECT_EQ(lines[0], "Sectorix Wizard v2.2c");

    const auto boxes = ui_.Messages();
    // The question comes first and the result box second; without a stop there would be just the
    // result.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Mapping Floppy Disk A:");
    EXPECT_EQ(boxes[0].text, "Are you sure you want to stop?");
    EXPECT_EQ(boxes[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(boxes[0].defaultButton, ui::Answer::No);
    EXPECT_EQ(boxes[0].icon, ui::Icon::Exclamation);
    EXPECT_TRUE(boxes[0].centre);
    EXPECT_EQ(boxes[0].parent, ui::Parent::Of(&page_));
    EXPECT_EQ(boxes[1].text, c.aborted ? "Reading the disk map terminated with errors."
                                       : "Reading the disk map succeeded.");
    // The progress window is resumed after a No; after a Yes the scan ends without it.
    EXPECT_EQ(ui_.CallsOf(ui::CallKind::ProgressResume).size(), c.aborted ? 0u : 1u);
    EXPECT_EQ(ui_.OpenProgressWindows(), 0);
    EXPECT_EQ(ui_.BusyDepth(), 0);
  }
  // An answer left over would mean that one of the questions was not asked.
  EXPECT_TRUE(ui_.ScriptEmpty());
}

TEST_F(DiskMapTest, ProgressCountsCylindersFromZero) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.Apply();
  Scan();
  const auto open = ui_.CallsOf(ui::CallKind::ProgressOpen);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].caption, "Mapping Floppy Disk A:");
  EXPECT_EQ(open[0].text, "Scanning cylinder 0 of 83");
  // The range is the number of cylinders, while the updates count from 0, so the last value is 82
  // and not 83.
  EXPECT_EQ(open[0].value, 83);
  EXPECT_EQ(open[0].parent, ui::Parent::None());
  const auto updates = ui_.CallsOf(ui::CallKind::ProgressUpdate);
  ASSERT_EQ(updates.size(), 83u);
  EXPECT_EQ(updates.front().text, "Scanning cylinder 0 of 83");
  EXPECT_EQ(updates.back().text, "Scanning cylinder 82 of 83");
  EXPECT_EQ(updates.back().value, 82);
  EXPECT_EQ(ui_.CallsOf(ui::CallKind::ProgressTitle).at(0).text, "Mapping Floppy Disk A:");
}

TEST_F(DiskMapTest, DriverSwitchesAreBackAfterEveryScan) {
  drives_.SetDriveKind('A', emulator::DriveKind::k525DD40);
  drives_.InsertFormatted('A', formats::kTiSsSd40);
  drives_.Apply();
  // Crosses the earlier switch value, the slow rate and a user stop, since the driver must be put
  // back on each of these paths.
  for (bool earlierCustom : {false, true}) {
    for (bool slow : {false, true}) {
      for (bool stop : {false, true}) {
        SCOPED_TRACE(::testing::Message() << earlierCustom << slow << stop);
        driver::SetCustomFormatMode(kA, earlierCustom);
        // Clears the request that set up the switch, so the counts and positions below belong to
        // the scan.
        fake_.Clear();
        if (stop) {
          ui_.StopAtProgress(1);
          ui_.QueueAnswer(ui::Answer::Yes);
        }
        Scan(slow);
        EXPECT_EQ(CustomMode(), earlierCustom);

        const int select = fake_.First(driver::kIoctlSelectFormat);
        // Checked first because the result is used as an index, and -1 would read outside the
        // list.
        ASSERT_NE(select, -1);
        EXPECT_EQ(fake_.Controls()[select].in, (std::vector<std::uint8_t>{0xFF, 0xFF, 0x10, 0x0F}));
        EXPECT_GT(fake_.Last(driver::kIoctlReleaseFormat), fake_.Last(driver::kIoctlReadSectorIds));
        EXPECT_EQ(fake_.Count(driver::kIoctlSetStepRate), slow ? 1 : 0);
        EXPECT_EQ(fake_.Count(driver::kIoctlRestoreStepRate), slow ? 1 : 0);
        if (slow) {
          EXPECT_EQ(fake_.Controls()[fake_.First(driver::kIoctlSetStepRate)].in,
                    std::vector<std::uint8_t>{driver::kSlowStepRate});
          // The step rate encloses the format selection: it is set before the selection and
          // restored after the release.
          EXPECT_LT(fake_.First(driver::kIoctlSetStepRate), select);
          EXPECT_GT(fake_.Last(driver::kIoctlRestoreStepRate),
                    fake_.Last(driver::kIoctlReleaseFormat));
        }
      }
    }
  }
}

TEST_F(DiskMapTest, PreparesTheDriverThenAsksForTheHeaderInItsOrder) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.Apply();
  // Runs with the slow rate so that the step rate requests show up in both lists.
  Scan(true);
  const std::vector<DWORD> codes = fake_.Codes();
  ASSERT_GE(codes.size(), 9u);
  EXPECT_EQ(std::vector<DWORD>(codes.begin(), codes.begin() + 9),
            (std::vector<DWORD>{driver::kIoctlSetCustomFormatMode, driver::kIoctlSetStepRate,
                                driver::kIoctlSelectFormat, driver::kIoctlApplySelectedFormat,
                                driver::kIoctlGetMediaConstants, driver::kIoctlGetDriverVersion,
                                driver::kIoctlGetControllerKind, driver::kIoctlGetBiosDriveType,
                                driver::kIoctlSetMediaConstants}));
  // The custom mode is put back before the step rate although it was also set first, so the ending
  // does not simply mirror the beginning.
  EXPECT_EQ(std::vector<DWORD>(codes.end() - 3, codes.end()),
            (std::vector<DWORD>{driver::kIoctlReleaseFormat, driver::kIoctlSetCustomFormatMode,
                                driver::kIoctlRestoreStepRate}));
}

TEST_F(DiskMapTest, WithoutTheDriverTheScanFindsNothingAndReportsErrors) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.SetDriverInstalled(false);
  drives_.Apply();
  EXPECT_EQ(Scan(), DiskMapOutcome::Errors);
  const std::vector<std::string> lines = MapLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], "Sectorix Driver - unknown");
  // Without a driver the kind and BIOS type read as AU D00, and the range falls back to the
  // default 83 cylinders on two heads.
  EXPECT_EQ(lines[2], "AU D00 #53 H2");
  // The first attempt's record is refused: one track, then the stop.
  EXPECT_EQ(lines[3], "c00h00 - Nothing found");
  EXPECT_EQ(lines[4], "ERROR: Scanning aborted.");
  EXPECT_EQ(FinalBox().icon, ui::Icon::Error);
}

TEST_F(DiskMapTest, FileThatCannotBeCreatedLeavesTheDriverAlone) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.Apply();
  DiskMapOptions o = Options();
  // The folder does not exist, so creating the file fails.
  o.file = drives_.Folder() + "/no such folder/map.sxm";
  EXPECT_EQ(WriteDiskMap(o), DiskMapOutcome::NoFile);
  // The file has to be opened before the driver is prepared; otherwise a failure here would leave
  // switches to undo.
  EXPECT_TRUE(fake_.Controls().empty());
  const auto boxes = ui_.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error Creating Disk Map");
  EXPECT_EQ(boxes[0].text, "Unable to overwrite the map file.");
  EXPECT_EQ(boxes[0].icon, ui::Icon::Error);
  EXPECT_EQ(boxes[0].parent, ui::Parent::None());
}

TEST_F(DiskMapTest, FileDialogOffersTheMapFileAndKeepsTheChoice) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.Apply();
  // An older, longer map is replaced whole.
  std::ofstream(MapPath(), std::ios::binary) << std::string(100000, 'x');

  // Passed by reference: it supplies the name the dialog offers and receives the path chosen.
  std::string mapFile = "Disk.sxm";
  ui_.QueueFile(MapPath());
  GetDiskMap(Options(), mapFile);
  EXPECT_EQ(mapFile, MapPath());
  const auto dialogs = ui_.CallsOf(ui::CallKind::FileDialog);
  ASSERT_EQ(dialogs.size(), 1u);
  const ui::FileDialog& d = dialogs[0].file;
  EXPECT_EQ(d.kind, ui::FileDialogKind::Save);
  EXPECT_EQ(d.parent, ui::Parent::Of(&page_));
  EXPECT_EQ(d.message, "Choose an Sectorix Map Filename");
  EXPECT_EQ(d.folder, ".");
  EXPECT_EQ(d.name, "Disk.sxm");
  EXPECT_EQ(d.wildcard, "Sectorix Map files (*.sxm)|*.sxm|All files (*.*)|*.*");
  EXPECT_EQ(d.flags, ui::kOverwritePrompt | ui::kHideReadOnly | ui::kChangeDir);
  // Leftovers of the old file would also break the check for a final line feed in MapLines.
  EXPECT_EQ(MapLines().size(), 3u + 83 * 2);
  EXPECT_EQ(FinalBox().text, "Reading the disk map succeeded.");

  // The next map offers the file chosen last.
  ui_.QueueFileCancel();
  // Cancelling keeps the path from the first call, which this second dialog must have offered.
  GetDiskMap(Options(), mapFile);
  EXPECT_EQ(ui_.CallsOf(ui::CallKind::FileDialog).back().file.name, MapPath());
}

TEST_F(DiskMapTest, CancelledFileDialogDoesNothing) {
  drives_.InsertFormatted('A', formats::kDos144);
  drives_.Apply();
  // No file exists at this path, so finding one afterwards would mean that cancelling still
  // created the map.
  const std::string earlier = drives_.Folder() + "/earlier.sxm";
  std::string mapFile = earlier;
  ui_.QueueFileCancel();
  GetDiskMap(Options(), mapFile);
  EXPECT_EQ(mapFile, earlier);
  EXPECT_FALSE(std::filesystem::exists(earlier));
  EXPECT_TRUE(fake_.Controls().empty());
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_TRUE(ui_.CallsOf(ui::CallKind::ProgressOpen).empty());
}

}  // namespace
}  // namespace sx::diagnostics
