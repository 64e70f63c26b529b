// sectorix-drive on good and bad input: what it writes into the drives
// configuration, what a program then sees, and that a failed command
// changes nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/drive/drive_tool.h"
#include "emulator/drives.h"
#include "emulator/imd.h"
#include "emulator/media_file.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/emulator/device.h"
#include "tests/support/files.h"
#include "platform/whole_file.h"

namespace sx::emulator {
namespace {

using test::Device;
using test::kRead;

// Runs sectorix-drive commands inside the test process and judges them by exit code, by output and
// by effect: the configuration loaded again, a Device opened on the drive, or an exported file.
// Run captures both streams and makes the drives forget what they hold, so a Device opened
// afterwards meets the configuration the command left. DriveToolRefuses takes the same helpers
// through a table of bad commands and compares configuration and medium before and after. Code 2
// goes with a command line that makes no sense, 1 with a sensible one that cannot be carried out.
// The last test starts the real program instead.
struct Result {
  int code;
  std::string out, err;
};

class DriveTool : public ::testing::Test {
 protected:
  // The arguments begin with the command itself, with no program name before it. The two streams
  // are kept apart so that a test can tell a message on the error stream from normal output.
  Result Run(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = cli::RunDriveTool(args, out, err);
    // The drives read the file afresh, as the next program would.
    TheEmulatedDrives().Forget();
    return {code, out.str(), err.str()};
  }
  std::string File(const std::string& name) const { return drives.Folder() + "/" + name; }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = File(name);
    EXPECT_TRUE(platform::ReplaceWholeFile(path, bytes).ok());
    return path;
  }
  std::string ConfigText() {
    const std::string path = drives.ConfigPath();
    // A missing file gets a text of its own, so a comparison of before and after also notices a
    // command that creates the file.
    return std::filesystem::exists(path) ? support::ReadFileString(path) : "<none>";
  }

  TestDrives drives;
};

TEST_F(DriveTool, InsertedRawImageIsWhatAProgramReads) {
  const PhysicalFormat& f = TestDrives::Format(formats::kDos144Ext);
  const auto image = TestDrives::PatternImage(f, 8);
  const std::string file = Write("dos.img", image);
  Result r = Run({"insert", "A:", file, "--format", "0x0F101440"});
  ASSERT_EQ(r.code, 0) << r.err;
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  DISK_GEOMETRY g;
  ASSERT_TRUE(d.Geometry(g));
  EXPECT_EQ(g.MediaType, formats::kDos144Ext);
  std::vector<std::uint8_t> track;
  DWORD done = 0;
  // A second handle on the drive while the first is still in extended access. It can be opened
  // because Device shares reading and writing by default; the first was opened without read access
  // and cannot serve here.
  Device disk('A', GENERIC_READ);
  // A track away from the start, so that the offset into the image is tested along with the
  // contents.
  ASSERT_TRUE(disk.ReadAt(f.BytesPerTrack() * 5, track, f.BytesPerTrack(), done));
  EXPECT_TRUE(std::equal(track.begin(), track.end(), image.begin() + f.BytesPerTrack() * 5));

  // The drive holds a copy: what programs write to the disk stays off the file.
  r = Run({"status"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("medium: " + drives.Folder() + "/media/dos.img\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dos-1440 (0x0F101440"), std::string::npos) << r.out;
  drives.InsertFormatted('B', formats::kDos144Ext);
  EXPECT_TRUE(support::ReadFileBytes(file) == image);

  const std::string out = File("out.img");
  // The drive letter is in lower case here and in upper case elsewhere; the tool has to take both.
  r = Run({"export", "a:", out});
  ASSERT_EQ(r.code, 0) << r.err;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole disk images.
  EXPECT_TRUE(support::ReadFileString(out) == std::string(image.begin(), image.end()));

  r = Run({"eject", "A:"});
  ASSERT_EQ(r.code, 0);
  EXPECT_FALSE(Device('A').Geometry(g));
}

// The image goes round: raw into B, out as an ImageDisk file, into A, and out as raw again. Equal
// bytes at the end show that neither conversion lost or moved a sector.
TEST_F(DriveTool, ImageDiskFilesGoInAndOutWhole) {
  const PhysicalFormat& f = TestDrives::Format(formats::kTiDsDd40);
  drives.SetDriveKind('B', DriveKind::k525DD40);
  const auto image = TestDrives::PatternImage(f, 1);
  // Plain images in the drive's own order: .raw names no layout.
  const std::string raw = Write("ti.raw", image);
  ASSERT_EQ(Run({"insert", "B:", raw, "--format", "0x0F109946"}).code, 0);
  const std::string imd = File("ti.imd");
  Result r = Run({"export", "B:", imd, "--imd"});
  ASSERT_EQ(r.code, 0) << r.err;
  // No --format here: an ImageDisk file describes its own tracks, and the tool refuses the option
  // with one.
  ASSERT_EQ(Run({"insert", "A:", imd}).code, 0);
  // The kind changes with the disk already in. Run makes the drives forget afterwards, so the
  // geometry request below meets the new kind.
  ASSERT_EQ(Run({"drive", "A:", "--kind", "5.25dd"}).code, 0);
  Device d('A');
  ASSERT_TRUE(d.BeginExtended());
  DISK_GEOMETRY g;
  ASSERT_TRUE(d.Geometry(g)) << d.error;
  EXPECT_EQ(g.MediaType, f.id) << "identified from its tracks";
  const std::string back = File("back.raw");
  ASSERT_EQ(Run({"export", "A:", back}).code, 0);
  EXPECT_TRUE(support::ReadFileString(back) == std::string(image.begin(), image.end()));
}

TEST_F(DriveTool, BlankMediaTakeAFormatAndExportIt) {
  const std::string blank = File("new.img");
  ASSERT_EQ(Run({"blank", "A:", blank}).code, 0);
  EXPECT_EQ(Run({"export", "A:", File("x.img")}).code, 1) << "nothing to export from a blank disk";
  {
    // The block closes the handle before the drives are made to forget and the tool exports the
    // medium.
    Device d('A', GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(d.SelectFormat(2));
    ASSERT_TRUE(d.FormatTracks(2, 0, 79, 0, 1));
  }
  // The formatting went through the driver and not through Run, so this has to be done by hand for
  // the export to start afresh.
  TheEmulatedDrives().Forget();
  const Result r = Run({"export", "A:", File("x.img")});
  ASSERT_EQ(r.code, 0) << r.err;
  // 80 cylinders, 2 heads, 18 sectors and 512 bytes multiply to 1474560, so the export holds the
  // whole disk.
  EXPECT_EQ(std::filesystem::file_size(File("x.img")), 1474560u);
  EXPECT_EQ(Run({"blank", "A:", blank}).code, 1) << "an existing file is not replaced";
  EXPECT_EQ(Run({"blank", "A:", blank, "--force"}).code, 0);
}

TEST_F(DriveTool, TheClockAndItsTurnaroundReachTheDrive) {
  ASSERT_EQ(Run({"drive", "A:", "--clock", "yes", "--turnaround", "30000"}).code, 0);
  TheEmulatedDrives().Forget();
  Device d('A');
  // ClockMicros has a value just when the clock is on, so reading it also relies on --clock having
  // arrived. The handle is already open, which keeps the cost of opening out of the difference.
  const std::uint64_t before = *drives.ClockMicros('A');
  ASSERT_TRUE(d.BeginExtended());
  EXPECT_EQ(*drives.ClockMicros('A') - before, 30000u) << "one request, one turnaround";
  EXPECT_EQ(Run({"drive", "A:", "--turnaround", "-1"}).code, 2);
}

TEST_F(DriveTool, DriverDriveAndFaultSettingsReachTheDriver) {
  ASSERT_EQ(Run({"driver", "--version", "0x02020002", "--controller", "nec98"}).code, 0);
  // No disk is inserted in this test, so there is none to hold the places against. With a disk in,
  // a place it lacks is refused, as the cases further down show.
  ASSERT_EQ(Run({"fault", "A:", "--write-protect", "yes", "--bad-sector", "1/0/4:missing",
                 "--weak-sector", "3/1/7:2", "--format-fails", "2/1"}).code, 0);
  ASSERT_EQ(Run({"fault", "B:", "--absent", "yes"}).code, 0);
  DrivesConfig c;
  ASSERT_TRUE(LoadDrivesConfig(drives.ConfigPath(), c));
  EXPECT_EQ(c.driverVersion, 0x02020002u);
  EXPECT_EQ(c.controller, ControllerKind::NEC98);
  EXPECT_TRUE(c.Drive('A').writeProtected);
  // A place is written cylinder/head/sector, with the kind of fault after the colon: 1/0/4:missing
  // becomes {1, 0, 4, Missing}. For a weak sector the colon brings the number of failing reads, so
  // 3/1/7:2 ends in 2.
  EXPECT_EQ(c.Drive('A').badSectors, (std::vector<BadSector>{{1, 0, 4, SectorFault::Missing}}));
  EXPECT_EQ(c.Drive('A').weakSectors, (std::vector<WeakSector>{{3, 1, 7, 2}}));
  EXPECT_EQ(c.Drive('A').formatFailures, (std::vector<TrackPlace>{{2, 1}}));
  EXPECT_FALSE(Device('B').Open());
  ASSERT_EQ(Run({"fault", "A:", "--clear"}).code, 0);
  ASSERT_EQ(Run({"driver", "--installed", "no"}).code, 0);
  // The same struct is loaded a second time, so the empty lists below also need the load to
  // replace earlier entries and not add to them.
  ASSERT_TRUE(LoadDrivesConfig(drives.ConfigPath(), c));
  EXPECT_FALSE(c.Drive('A').writeProtected);
  EXPECT_TRUE(c.Drive('A').badSectors.empty());
  EXPECT_TRUE(c.Drive('A').weakSectors.empty());
  EXPECT_FALSE(c.driverInstalled);
  // Just gives the reply somewhere to go: with the driver not installed the request is expected to
  // fail, and the value is not read.
  std::uint32_t v;
  EXPECT_FALSE(Device('A').Ioctl(kIoctlGetDriverVersion, nullptr, 0, &v, 4));
}

// Set again, a weak sector's reads start afresh; status tells it.
TEST_F(DriveTool, AWeakSectorSetAgainFailsAgain) {
  drives.InsertRaw('A', TestDrives::PatternImage(TestDrives::Format(2)), 2);
  std::vector<std::uint8_t> b;
  DWORD n = 0;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Run({"fault", "A:", "--weak-sector", "0/1/1:1"}).code, 0);
    Device d('A', kRead);
    // Byte 18 * 512 is where the second track begins, which is cylinder 0, head 1, sector 1: the
    // place 0/1/1 set above. With a count of 1 the first read fails and the next one succeeds. The
    // second round passes only if setting the sector again restores the used-up count.
    EXPECT_FALSE(d.ReadAt(18 * 512, b, 512, n)) << "round " << round;
    EXPECT_TRUE(d.ReadAt(18 * 512, b, 512, n)) << "round " << round;
  }
  const Result r = Run({"status"});
  // Status shows the count as it was set, still 1 after the failing read has been used up.
  EXPECT_NE(r.out.find("weak sector 0/1/1 1 failing read"), std::string::npos) << r.out;
}

TEST_F(DriveTool, IdentifyTellsWhatTheDriverReports) {
  drives.InsertFormatted('A', formats::kTiDsDd80);
  Result r = Run({"identify", "A:"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The standard view failing is a finding and not a failure of the command, hence the exit code 0
  // above. The same disk is named in extended access, in the next check.
  EXPECT_NE(r.out.find("A: standard driver view: error 1785"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("A: in extended access: ti-dsdd-80 (0x0F10995F, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("), 80/2/18x256"), std::string::npos) << r.out;
  drives.SetDriverInstalled(false);
  r = Run({"identify", "A:"});
  EXPECT_NE(r.out.find("not installed"), std::string::npos) << r.out;
}

// TI-99/4A disks number their sectors from 0: the first one can be bad too.
TEST_F(DriveTool, ABadSectorIsTakenWhereTheDiskNumbersItsSectors) {
  drives.SetDriveKind('A', DriveKind::k525DD40);
  drives.InsertFormatted('A', 0x0F109946);
  // Both ends of the range are taken: with 18 sectors numbered from 0, 17 is the last, and 18 is
  // refused below. Giving the option twice in one command must keep both places. The first names
  // no kind of fault and is stored as crc.
  const Result r = Run({"fault", "A:", "--bad-sector", "0/0/0", "--bad-sector", "39/1/17:missing"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(ConfigText().find("bad-sector = 0/0/0 crc"), std::string::npos) << ConfigText();
  EXPECT_NE(ConfigText().find("bad-sector = 39/1/17 missing"), std::string::npos);
  EXPECT_EQ(Run({"fault", "A:", "--bad-sector", "0/0/18"}).code, 1);
}

// The same facts as the text, for scripts.
TEST_F(DriveTool, StatusAndIdentifyAsJson) {
  drives.InsertFormatted('A', formats::kTiDsDd80);
  drives.AddBadSector('A', 3, 0, 1);
  drives.SetDrivePresent('B', false);
  Result r = Run({"status", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The parser throws on anything but one complete JSON value, so stray text on the output stream
  // fails the test as well.
  const nlohmann::json status = nlohmann::json::parse(r.out);
  EXPECT_EQ(status["configuration"], drives.ConfigPath());
  EXPECT_EQ(status["driver"]["installed"], true);
  EXPECT_EQ(status["driver"]["version"], "v02.02.0003");
  const nlohmann::json& a = status["drives"][0];
  EXPECT_EQ(a["drive"], "A:");
  EXPECT_EQ(a["faults"], nlohmann::json::array({"bad sector 3/0/1 crc"}));
  EXPECT_FALSE(a["medium"].is_null());
  // Compared as a whole object, so an absent drive must carry these two members and nothing else,
  // neither a medium nor faults.
  EXPECT_EQ(status["drives"][1], (nlohmann::json{{"drive", "B:"}, {"present", false}}));

  r = Run({"identify", "A:", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const nlohmann::json identify = nlohmann::json::parse(r.out);
  EXPECT_EQ(identify["standard"]["error"],
            "error 1785 (The disk media is not recognized. It may not be formatted.)");
  EXPECT_EQ(identify["extended"]["format"], "0x0F10995F");
  EXPECT_EQ(identify["extended"]["cylinders"], 80);
  EXPECT_EQ(identify["extended"]["sectorsPerTrack"], 18);
  drives.SetDriverInstalled(false);
  EXPECT_TRUE(nlohmann::json::parse(Run({"identify", "A:", "--json"}).out)["extended"].is_null());
}

struct BadCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the test's folder
  int code;
  const char* message;  // part of what goes to the error stream
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in ::testing::Test a
// second time, next to the one DriveTool already has.
class DriveToolRefuses : public DriveTool, public ::testing::WithParamInterface<BadCase> {};

TEST_P(DriveToolRefuses, WithAMessageAndChangesNothing) {
  const auto image = TestDrives::PatternImage(TestDrives::Format(2));
  // The files the cases name: a good image, one of 1000 bytes that fits no format asked for, an
  // ImageDisk file that breaks off within its header, and one whose size of 10 bytes shows whether
  // it was replaced.
  Write("dos.img", image);
  Write("short.img", std::vector<std::uint8_t>(1000, 0));
  Write("bad.imd", std::vector<std::uint8_t>{'I', 'M', 'D', ' ', '1'});
  Write("existing.img", std::vector<std::uint8_t>(10, 1));
  // Drive A has a disk in every case and B stays empty, which the cases for an empty drive and for
  // inserting into B rely on.
  drives.InsertRaw('A', image, 2);
  // Taken after the set-up, so that a difference later can come from the command alone.
  const std::string before = ConfigText();
  std::vector<std::string> args;
  for (std::string a : GetParam().args) {
    // Replaces the first "@" of an argument, which is enough as no case has two in one argument.
    if (auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, drives.Folder());
    args.push_back(a);
  }
  const Result r = Run(args);
  EXPECT_EQ(r.code, GetParam().code);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(ConfigText(), before);
  EXPECT_EQ(support::ReadFileString(File("existing.img")).size(), 10u);
  EXPECT_TRUE(drives.MediumBytes('A') == image);
}

// A place can be refused in two ways. 1/2/3 already fails as an argument and gives 2; 80/0/1 and
// 3/1/0 are well formed but not on the inserted disk, whose cylinders end at 79 and whose sectors
// run from 1 to 18, and give 1. The case names become part of the test names, so they must differ
// and hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriveToolRefuses,
    ::testing::Values(
        BadCase{"NoCommand", {}, 2, "no command"},
        BadCase{"UnknownCommand", {"spin"}, 2, "unknown command"},
        BadCase{"BadDrive", {"eject", "C:"}, 2, "not a drive"},
        BadCase{"MissingFile", {"insert", "A:", "@/none.img", "--format", "2"}, 1, "no such file"},
        BadCase{"NoFormat", {"insert", "A:", "@/dos.img"}, 2, "--format"},
        BadCase{"NotANumber", {"insert", "A:", "@/dos.img", "--format", "dos"}, 2, "'dos' is no format name"},
        BadCase{"UnknownFormat", {"insert", "A:", "@/dos.img", "--format", "0x0F10FFFE"}, 1,
                "knows no format"},
        BadCase{"WrongSize", {"insert", "A:", "@/short.img", "--format", "2"}, 1, "1000 bytes"},
        BadCase{"BrokenImageDisk", {"insert", "B:", "@/bad.imd"}, 1, "bad.imd"},
        BadCase{"FormatWithImageDisk", {"insert", "B:", "@/bad.imd", "--format", "2"}, 2, "drop --format"},
        BadCase{"OptionWithoutValue", {"insert", "A:", "@/dos.img", "--format"}, 2, "--format"},
        BadCase{"UnknownOption", {"eject", "A:", "--now"}, 2, "unknown option '--now'"},
        BadCase{"BlankOverExisting", {"blank", "B:", "@/existing.img"}, 1, "--force"},
        BadCase{"ExportOntoItself", {"export", "A:", "@/A.img"}, 1, "medium itself"},
        BadCase{"ExportEmptyDrive", {"export", "B:", "@/out.img"}, 1, "no medium"},
        BadCase{"BadYesNo", {"driver", "--installed", "maybe"}, 2, "'maybe' is not one of yes, no"},
        BadCase{"BadController", {"driver", "--controller", "amiga"}, 2, "is not one of standard, nec98"},
        BadCase{"BadKind", {"drive", "A:", "--kind", "3inch"}, 2, "--kind"},
        BadCase{"BadSector", {"fault", "A:", "--bad-sector", "1/2/3"}, 2, "--bad-sector"},
        BadCase{"SectorOffTheDisk", {"fault", "A:", "--bad-sector", "80/0/1"}, 1,
                "A: the disk has no track 80/0"},
        BadCase{"SectorNotOnTheTrack", {"fault", "A:", "--bad-sector", "3/1/0:missing"}, 1,
                "A: the disk has no sector 3/1/0 (its sectors are numbered 1 to 18)"},
        BadCase{"InsertFolder", {"insert", "A:", "@", "--format", "2"}, 1,
                "is a folder, not a disk image"},
        BadCase{"InsertDevice", {"insert", "A:", "/dev/null", "--format", "2"}, 1,
                "/dev/null is a device, not a disk image"},
        BadCase{"BadTrack", {"fault", "A:", "--format-fails", "x"}, 2, "--format-fails"},
        BadCase{"WeakWithoutReads", {"fault", "A:", "--weak-sector", "1/0/3"}, 2, "--weak-sector"},
        BadCase{"WeakNeverFailing", {"fault", "A:", "--weak-sector", "1/0/3:0"}, 2, "--weak-sector"},
        BadCase{"IdentifyNoDrive", {"identify"}, 2, "DRIVE is required"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriveTool, TheProgramExitsWithTheToolsCode) {
  // The real program, as another process, on the same configuration.
  const std::string tool = SECTORIX_DRIVE_TOOL;
  const std::string file = Write("dos.img", TestDrives::PatternImage(TestDrives::Format(2)));
  auto run = [&](const std::string& args) {
    // The single quotes keep a path with spaces in one piece for the shell, and the output is
    // dropped because the exit code alone is tested.
    const std::string cmd = "'" + tool + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // std::system gives a wait status, from which the exit code has to be taken. A program ended
    // by a signal has none and becomes -1, which matches none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("insert A: '" + file + "' --format 2"), 0);
  EXPECT_EQ(run("insert A: '" + file + "' --format 6"), 1);
  EXPECT_EQ(run("frobnicate"), 2);
  DISK_GEOMETRY g;
  ASSERT_TRUE(Device('A').Geometry(g));
  // The two failing commands ran after the good insert, so finding format 2 also shows that they
  // left its disk in place.
  EXPECT_EQ(g.MediaType, 2u);
}

}  // namespace
}  // namespace sx::emulator
