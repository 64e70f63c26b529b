// sectorix rescue and ImageDisk images through the command, on emulated
// drives: two runs over a disk with a marginal sector, a run stopped by
// SIGINT in the middle of a track and taken up again, and an archive read
// and written back.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/sectorix/sectorix.h"
#include "emulator/imd.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "platform/scoped_io.h"
#include "tests/cli/sectorix_run.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"
#include "tests/support/process.h"

namespace sx::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using support::ReadFileBytes;

constexpr DWORD kTrack = 18 * 512;

using test::Outcome;
using test::RunSectorix;

class RescueCommand : public ::testing::Test {
 protected:
  RescueCommand() {
    disk = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kDos144), 9);
    drives.InsertRaw('A', disk, formats::kDos144);
  }

  Outcome Sectorix(const std::vector<std::string>& args) { return RunSectorix(args); }
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }
  std::vector<std::string> Rescue(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"rescue", "A:", Path("disk.img"), "--map", Path("disk.map")};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  emulator::TestDrives drives;
  Bytes disk;
};

TEST_F(RescueCommand, TwoRunsRecoverTheMarginalSectorAndSayWhatRemains) {
  drives.AddBadSector('A', 2, 0, 4);
  drives.AddBadSector('A', 2, 0, 8);
  drives.AddBadSector('A', 5, 1, 2);
  drives.AddWeakSector('A', 7, 0, 5, 2);

  Outcome r = Sectorix(Rescue({"--format", "dos-35-1440", "--layout", "img"}));
  EXPECT_EQ(r.code, kExitWarnings) << r.out << r.err;
  EXPECT_NE(r.out.find("2876 of 2880 sectors read good, 4 unreadable.\n"
                       "  cylinder 2 head 0: sectors 4 and 8 unreadable\n"
                       "  cylinder 5 head 1: sector 2 unreadable\n"
                       "  cylinder 7 head 0: sector 5 unreadable\n"
                       "Run the same command again to read the unreadable sectors once more.\n"),
            std::string::npos)
      << r.out;

  // The map tells the format and the layout.
  r = Sectorix(Rescue());
  EXPECT_EQ(r.code, kExitWarnings) << r.out << r.err;
  EXPECT_NE(r.out.find("2877 of 2880 sectors read good, 3 unreadable.\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("cylinder 7 head 0"), std::string::npos) << r.out;
  Bytes expected = disk;
  for (std::uint64_t at : {4 * kTrack + 3 * 512, 4 * kTrack + 7 * 512, 11 * kTrack + 512})
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(at), 512, 0xFF);
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == expected);

  // Once the disk reads (a cleaned head), a last run fetches the rest.
  drives.ClearFaults('A');
  r = Sectorix(Rescue());
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(r.out, "2880 of 2880 sectors read good, 0 unreadable.\n");
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == disk);
}

// SIGINT arrives while a track is being read: the track is finished and
// kept, the run ends, and the next run reads only what is left.
class InterruptMidTrack : public support::ForwardingIo {
 public:
  explicit InterruptMidTrack(int track) : track_(track) {}
  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override {
    const BOOL ok = inner_.ReadFile(h, b, n, r);
    if (n == kTrack && reads_++ == track_) std::raise(SIGINT);
    return ok;
  }

 private:
  int track_;
  int reads_ = 0;
};

TEST_F(RescueCommand, AnInterruptedRunGoesOnWithNothingLost) {
  const std::vector<std::string> args = Rescue({"--format", "dos-35-1440", "--layout", "img"});
  Outcome r;
  {
    ui::ConsoleUi::StopOnSignal signals;
    InterruptMidTrack io(40);
    platform::ScopedIo scoped(io);
    r = Sectorix(args);
  }
  EXPECT_EQ(r.code, kExitFailed) << r.out << r.err;
  EXPECT_NE(r.err.find("Stopping: interrupted (Ctrl-C)."), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Are you sure you want to stop?"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("The operation was cancelled."), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("738 of 2880 sectors read good, 0 unreadable, 2142 not tried yet.\n"
                       "The map holds every track read so far: run the same command again to go on.\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(std::equal(disk.begin(), disk.begin() + 41 * kTrack,
                         ReadFileBytes(Path("disk.img")).begin()));

  r = Sectorix(args);
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == disk);
}

// The program itself, held inside a request of its work and sent SIGINT
// there, ends after that track; the next run goes on from its map.
TEST_F(RescueCommand, TheProgramInterruptedInItsWorkGoesOnWithNothingLost) {
  const std::vector<std::string> args = Rescue({"--format", "dos-35-1440", "--layout", "img"});
  support::ProgramTrace trace(Path("trace.fifo"));
  support::ProcessOptions options;
  options.environment = {trace.Variable()};
  support::Process program(SECTORIX_PROGRAM, args, options);
  ASSERT_TRUE(trace.WaitUntilHeld(program.Pid()));
  program.Signal(SIGINT);
  trace.Release();
  const support::ProcessResult stopped = program.Wait();
  EXPECT_EQ(stopped.exitCode, kExitFailed) << stopped.out << stopped.err;
  EXPECT_NE(stopped.out.find("not tried yet.\nThe map holds every track read so far"),
            std::string::npos)
      << stopped.out;

  const Outcome r = Sectorix(args);
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == disk);
}

// A first run as a new user types it: the format found on the disk, the
// layout from the extension, both said; a clean disk is all good at once.
TEST_F(RescueCommand, AFirstRunFindsTheFormatAndALaterOneTakesTheMaps) {
  Outcome r = Sectorix(Rescue());
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(r.out, "2880 of 2880 sectors read good, 0 unreadable.\n");
  EXPECT_NE(r.err.find("Format: dos-35-1440 (2, DOS 3.5\" 1.44MB), found on the disk in drive A:"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Layout: img (0, "), std::string::npos) << r.err;
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == disk);

  r = Sectorix(Rescue());
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_NE(r.err.find("Format: dos-35-1440 (2, DOS 3.5\" 1.44MB), the map's\n"
                       "Layout: img (0, Standard disk image), the map's\n"),
            std::string::npos)
      << r.err;
}

TEST_F(RescueCommand, NoFileOfADiskNorAMapThatIsNoneIsTaken) {
  // The drive's own medium file as the image or as the map.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"rescue", "A:", Path("A.img"), "--map", Path("disk.map")},
        std::vector<std::string>{"rescue", "A:", Path("disk.img"), "--map", Path("A.img")}}) {
    const Outcome r = Sectorix(args);
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_NE(r.err.find("holds the disk in drive A: itself"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(ReadFileBytes(Path("A.img")) == disk);
  EXPECT_FALSE(std::filesystem::exists(Path("disk.map")));

  support::WriteFileBytes(Path("disk.map"), Bytes{'n', 'o', '\n'});
  const Outcome r = Sectorix(Rescue());
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_NE(r.err.find("sectorix: the map "), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("disk.img")));
  EXPECT_TRUE(ReadFileBytes(Path("disk.map")) == (Bytes{'n', 'o', '\n'}));

  const Outcome bad = Sectorix(Rescue({"--passes", "0"}));
  EXPECT_EQ(bad.code, kExitUsage);
  EXPECT_NE(bad.err.find("--passes"), std::string::npos) << bad.err;
}

// A map is trusted only with its own image and disk: a second run after the
// image was cut short, replaced by another, or with another disk in the
// drive is refused naming what differs, and touches neither file.
enum class Fooling { CutImage, OtherImage, OtherDisk };

struct FoolingCase {
  const char* name;
  Fooling how;
  const char* said;
};

class RescueIsNotFooled : public RescueCommand, public ::testing::WithParamInterface<FoolingCase> {};

TEST_P(RescueIsNotFooled, ASecondRunIsRefusedNamingWhatDiffers) {
  const FoolingCase& c = GetParam();
  drives.AddBadSector('A', 79, 1, 18);
  Outcome r = Sectorix(Rescue());
  ASSERT_EQ(r.code, kExitWarnings) << r.out << r.err;
  const Bytes other =
      emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kDos144), 4);
  switch (c.how) {
    case Fooling::CutImage: std::filesystem::resize_file(Path("disk.img"), 100000); break;
    case Fooling::OtherImage: support::WriteFileBytes(Path("disk.img"), other); break;
    case Fooling::OtherDisk: drives.InsertRaw('A', other, formats::kDos144); break;
  }
  drives.ClearFaults('A');
  const Bytes image = ReadFileBytes(Path("disk.img"));
  const std::string map = support::ReadFileString(Path("disk.map"));

  r = Sectorix(Rescue());
  EXPECT_EQ(r.code, kExitFailed) << r.out << r.err;
  EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("read good"), std::string::npos) << r.out;
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == image);
  EXPECT_EQ(support::ReadFileString(Path("disk.map")), map);

  if (c.how == Fooling::OtherDisk) {
    // Told so, it goes on with the disk in the drive.
    r = Sectorix(Rescue({"--other-disk"}));
    EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
    EXPECT_EQ(ReadFileBytes(Path("disk.img")).size(), disk.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RescueIsNotFooled,
    ::testing::Values(
        FoolingCase{"CutImage", Fooling::CutImage,
                    "disk.img is 100000 bytes long, but the map"},
        FoolingCase{"OtherImage", Fooling::OtherImage,
                    "disk.img does not hold what the map"},
        FoolingCase{"OtherDisk", Fooling::OtherDisk,
                    "the disk in drive A: is not the one the map"}),
    [](const auto& info) { return std::string(info.param.name); });

// A map of the first version is read, checked against its image by length
// and against the disk, and written back in the new one with its sums.
TEST_F(RescueCommand, AMapOfTheFirstVersionIsTakenUpAndUpgraded) {
  drives.AddBadSector('A', 79, 1, 18);
  ASSERT_EQ(Sectorix(Rescue()).code, kExitWarnings);
  std::string old;
  std::istringstream lines(support::ReadFileString(Path("disk.map")));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("sum ", 0) == 0) continue;
    old += (line == "sectorix-rescue-map 2" ? "sectorix-rescue-map 1" : line) + "\n";
  }
  support::WriteFileBytes(Path("disk.map"), std::string_view(old));
  drives.ClearFaults('A');

  const Outcome r = Sectorix(Rescue());
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_TRUE(ReadFileBytes(Path("disk.img")) == disk);
  const std::string map = support::ReadFileString(Path("disk.map"));
  EXPECT_NE(map.find("\nsectorix-rescue-map 2\n"), std::string::npos);
  EXPECT_NE(map.find("\nsum 79/1 "), std::string::npos);
}

// A map file of no end, or larger than its disk can need, is refused at once.
TEST_F(RescueCommand, AMapWithoutBoundsIsRefusedAtOnce) {
  Outcome r = Sectorix(Rescue());
  ASSERT_EQ(r.code, kExitOk) << r.out << r.err;
  std::string map = support::ReadFileString(Path("disk.map"));
  map.append(std::size_t{4} << 20, '#');
  support::WriteFileBytes(Path("disk.map"), std::string_view(map));
  r = Sectorix(Rescue());
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_NE(r.err.find("larger than a rescue map of a 80/2/18x512 disk can be"), std::string::npos)
      << r.err;

  r = Sectorix({"rescue", "A:", Path("zero.img"), "--map", "/dev/zero"});
  EXPECT_EQ(r.code, kExitFailed);
  EXPECT_NE(r.err.find("/dev/zero: not a rescue map"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("zero.img")));
}

// By its name or --layout imd, the format found on the disk or named; the
// image is written back onto a formatted disk.
TEST_F(RescueCommand, AnImageDiskImageIsReadAndWrittenBackByItsNameOrLayout) {
  Outcome r = Sectorix({"read", "A:", Path("disk.imd")});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(r.out, "Reading completed successfully.\n");
  EXPECT_NE(r.err.find("Format: dos-35-1440"), std::string::npos) << r.err;
  const emulator::ImdFile image = emulator::ParseImd(ReadFileBytes(Path("disk.imd")), "disk.imd");
  EXPECT_EQ(image.tracks.size(), 160u);
  EXPECT_EQ(image.comment.rfind("Sectorix Wizard v2.2c (sectorix) read drive A: on ", 0), 0u)
      << image.comment;

  r = Sectorix({"read", "A:", Path("archive.bin"), "--layout", "imd", "--format", "dos-35-1440"});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(emulator::ParseImd(ReadFileBytes(Path("archive.bin")), "archive.bin").tracks.size(),
            160u);

  drives.InsertFormatted('A', formats::kDos144);
  r = Sectorix({"write", "A:", Path("disk.imd")});
  EXPECT_EQ(r.code, kExitOk) << r.out << r.err;
  EXPECT_EQ(r.out, "Writing completed successfully.\n");
  EXPECT_TRUE(drives.MediumBytes('A') == disk);

  r = Sectorix({"read", "A:", Path("other.imd"), "--skip-bad", "--mark-bad"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_NE(r.err.find("records unreadable sectors as unavailable"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("other.imd")));
}

}  // namespace
}  // namespace sx::cli
