// The command line's reads and writes at the drive's pace: the same bytes as
// the wizard's order (a track a request from its first sector), in fewer
// revolutions, and back to that order for the rest of the disk when the
// drive falls behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "formats/transfer.h"
#include "imd/imd_file.h"
#include "rescue/imd_drive.h"
#include "tests/cli/sectorix_run.h"
#include "tests/support/client_tag.h"
#include "tests/support/files.h"
#include "tests/support/geometry.h"

namespace sx::cli {
namespace {

using emulator::DriveKind;
using emulator::TestDrives;
using test::RunSectorix;

struct Disk {
  const char* name;
  std::uint32_t id;
  DriveKind kind;
};

constexpr Disk kDos144{"Dos144", 2, DriveKind::k35HD};
constexpr Disk kDos360{"Dos360", 6, DriveKind::k525DD40};
constexpr Disk kTiSssd{"TiSssd40", formats::kTiSsSd40, DriveKind::k525DD40};
constexpr Disk kTiDsdd{"TiDsdd40", formats::kTiDsDd40, DriveKind::k525DD40};
// Its first cylinder a short single-density system track on each side.
constexpr Disk kFlexDsdd{"FlexDsdd40", formats::kFlexDsDd40, DriveKind::k525DD40};

std::string IdText(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(id));
  return text;
}

// A disk of pattern bytes in drive A:, on the clock.
class PacedDrive {
 public:
  explicit PacedDrive(const Disk& disk, bool badSector = false) : disk_(disk) {
    drives.SetDriveKind('A', disk.kind);
    drives.InsertRaw('A', TestDrives::PatternImage(Format()), disk.id);
    drives.SetClock('A', true);
    // Mid-track on the second head, or the only one.
    if (badSector) drives.AddBadSector('A', 3, Format().heads - 1, Format().sectors / 2);
  }

  const emulator::PhysicalFormat& Format() const { return TestDrives::Format(disk_.id); }
  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  // The wizard's read of the disk into `name`, in the standard layout.
  formats::TransferOutcome WizardRead(const std::string& name, bool skip, bool mark,
                                      std::size_t layout = 0) {
    formats::TransferJob job;
    const auto& f = Format();
    job.geometry = support::Geometry(f.cylinders, disk_.id, f.heads, f.sectors, f.BytesPerSector());
    job.layout = formats::LayoutChoice::ForFormat(&job.geometry, layout);
    job.fileName = Path(name);
    job.skipBadSectors = skip;
    job.markBadSectors = mark;
    return formats::RunTransfer(job).outcome;
  }

  test::Outcome CliRead(const std::string& name, const std::vector<std::string>& options,
                        const std::string& layout = "0") {
    std::vector<std::string> args{"read", "A:", Path(name), "--format", IdText(disk_.id), "--layout", layout};
    args.insert(args.end(), options.begin(), options.end());
    return RunSectorix(args);
  }

  // The data requests of the trace since it was enabled, and their sizes.
  std::vector<unsigned> DataSizes(const char* what) const {
    std::vector<unsigned> sizes;
    for (const std::string& line : drives.TraceLines()) {
      const std::string head = std::string("A: ") + what + " offset=";
      if (line.rfind(head, 0) != 0) continue;
      const auto at = line.find(" size=");
      sizes.push_back(static_cast<unsigned>(std::stoul(line.substr(at + 6))));
    }
    return sizes;
  }

  std::uint32_t Tracks() const { return std::uint32_t{Format().cylinders} * Format().heads; }

  TestDrives drives;

 private:
  Disk disk_;
};

struct ReadCase {
  const char* name;
  Disk disk;
  bool badSector;
  std::vector<std::string> options;
};

class PacedRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PacedRead, GivesTheWizardsBytesInFewerRevolutions) {
  const ReadCase& c = GetParam();
  PacedDrive drive(c.disk, c.badSector);
  const bool skip = !c.options.empty(), mark = c.options.size() > 1;
  const std::uint64_t start = *drive.drives.ClockMicros('A');
  const formats::TransferOutcome wizard = drive.WizardRead("wizard.img", skip, mark);
  const std::uint64_t wizardMicros = *drive.drives.ClockMicros('A') - start;
  drive.drives.EnableTrace();
  const std::uint64_t middle = *drive.drives.ClockMicros('A');
  const test::Outcome cli = drive.CliRead("cli.img", c.options);
  const std::uint64_t cliMicros = *drive.drives.ClockMicros('A') - middle;

  EXPECT_EQ(cli.code == 0, wizard == formats::TransferOutcome::Succeeded) << cli.err;
  ASSERT_EQ(support::ReadFileBytes(drive.Path("cli.img")),
            support::ReadFileBytes(drive.Path("wizard.img")));
  // Not the wizard's order: requests other than a track each, and less time.
  const std::vector<unsigned> sizes = drive.DataSizes("read");
  const unsigned track = drive.Format().BytesPerTrack();
  EXPECT_TRUE(std::any_of(sizes.begin(), sizes.end(), [&](unsigned n) { return n != track; }));
  EXPECT_LT(cliMicros, wizardMicros * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, PacedRead,
    ::testing::Values(ReadCase{"Dos144", kDos144, false, {}},
                      ReadCase{"Dos360", kDos360, false, {}},
                      ReadCase{"Dos144SkippingABadSector", kDos144, true, {"--skip-bad"}},
                      ReadCase{"Dos144MarkingABadSector", kDos144, true, {"--skip-bad", "--mark-bad"}},
                      ReadCase{"TiSssd40", kTiSssd, false, {}},
                      ReadCase{"FlexDsdd40WithItsSystemTrack", kFlexDsdd, false, {}},
                      ReadCase{"TiDsdd40", kTiDsdd, false, {}},
                      ReadCase{"TiDsdd40SkippingABadSector", kTiDsdd, true, {"--skip-bad"}},
                      ReadCase{"TiDsdd40MarkingABadSector", kTiDsdd, true,
                               {"--skip-bad", "--mark-bad"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both heads in number order: a cylinder's second track comes in the same
// request as the rest of its first, with no revolution lost between them.
TEST(PacedRead, ACylinderInNumberOrderRunsOnFromOneHeadToTheOther) {
  PacedDrive drive(kDos144);
  drive.drives.EnableTrace();
  ASSERT_EQ(drive.CliRead("cli.img", {}).code, 0);
  const std::vector<unsigned> sizes = drive.DataSizes("read");
  const unsigned track = drive.Format().BytesPerTrack();
  EXPECT_GE(std::count_if(sizes.begin(), sizes.end(), [&](unsigned n) { return n > track; }),
            drive.Format().cylinders - 1);
  EXPECT_LT(sizes.size(), drive.Tracks());
}

// A second side laid down in another order than the first: running on into
// it loses revolutions once, then its own order is learnt; the bytes are
// the wizard's and the drive is not taken to be behind.
TEST(PacedRead, ASecondSideInAnotherOrderIsLearntAfterOneRunOn) {
  PacedDrive drive(kDos144);
  emulator::Medium medium = *drive.drives.CurrentMedium('A');
  for (emulator::Track& t : medium.tracks) {
    if (t.head != 1) continue;
    std::vector<emulator::Sector> twoToOne;
    const std::size_t n = t.sectors.size();
    for (std::size_t k = 0; k < n; ++k) twoToOne.push_back(t.sectors[(k % 2) * ((n + 1) / 2) + k / 2]);
    t.sectors = twoToOne;
  }
  drive.drives.InsertMedium('A', medium);
  drive.drives.SetClock('A', true);
  const std::uint64_t start = *drive.drives.ClockMicros('A');
  ASSERT_EQ(drive.WizardRead("wizard.img", false, false), formats::TransferOutcome::Succeeded);
  const std::uint64_t wizardMicros = *drive.drives.ClockMicros('A') - start;
  const std::uint64_t middle = *drive.drives.ClockMicros('A');
  ASSERT_EQ(drive.CliRead("cli.img", {}).code, 0);
  const std::uint64_t cliMicros = *drive.drives.ClockMicros('A') - middle;
  EXPECT_EQ(support::ReadFileBytes(drive.Path("cli.img")),
            support::ReadFileBytes(drive.Path("wizard.img")));
  // Behind, it would go a track a request and take the wizard's time.
  EXPECT_LT(cliMicros, wizardMicros * 8 / 10);
}

// Layouts that take the tracks in another order than the disk's: no track
// is read twice for running on into the next head, and the bytes are the
// wizard's in the same layout.
TEST(PacedRead, LayoutsInAnotherTrackOrderReadEachTrackOnce) {
  struct Case {
    const char* layout;
    std::size_t index;
  };
  for (const Case& c : {Case{"head0", 20}, Case{"hcs", 19}, Case{"d81", 3}}) {
    PacedDrive drive(kDos144);
    const std::uint64_t start = *drive.drives.ClockMicros('A');
    ASSERT_EQ(drive.WizardRead("wizard.img", false, false, c.index), formats::TransferOutcome::Succeeded)
        << c.layout;
    const std::uint64_t wizardMicros = *drive.drives.ClockMicros('A') - start;
    const std::uint64_t middle = *drive.drives.ClockMicros('A');
    ASSERT_EQ(drive.CliRead("cli.img", {}, c.layout).code, 0) << c.layout;
    const std::uint64_t cliMicros = *drive.drives.ClockMicros('A') - middle;
    EXPECT_EQ(support::ReadFileBytes(drive.Path("cli.img")),
              support::ReadFileBytes(drive.Path("wizard.img")))
        << c.layout;
    EXPECT_LT(cliMicros, wizardMicros) << c.layout;
  }
}

TEST(PacedRead, ABadSectorWithoutSkippingFailsAsTheWizardsReadDoes) {
  PacedDrive drive(kTiDsdd, true);
  EXPECT_EQ(drive.WizardRead("wizard.img", false, false), formats::TransferOutcome::Failed);
  const test::Outcome cli = drive.CliRead("cli.img", {});
  EXPECT_NE(cli.code, 0);
  // Both keep the tracks before the bad one.
  EXPECT_EQ(support::ReadFileBytes(drive.Path("cli.img")),
            support::ReadFileBytes(drive.Path("wizard.img")));
}

TEST(PacedRead, ADriveThatFallsBehindGetsAWholeTrackARequestForTheRestOfTheDisk) {
  PacedDrive drive(kTiDsdd);
  // A host slower than a sector: every other sector comes round too soon.
  drive.drives.SetTurnaround('A', 30000);
  ASSERT_EQ(drive.WizardRead("wizard.img", false, false), formats::TransferOutcome::Succeeded);
  drive.drives.EnableTrace();
  ASSERT_EQ(drive.CliRead("cli.img", {}).code, 0);
  EXPECT_EQ(support::ReadFileBytes(drive.Path("cli.img")),
            support::ReadFileBytes(drive.Path("wizard.img")));
  const std::vector<unsigned> sizes = drive.DataSizes("read");
  const unsigned track = drive.Format().BytesPerTrack();
  // The first track finds it out; every track after is one request.
  ASSERT_GE(sizes.size(), drive.Tracks() - 1);
  const std::vector<unsigned> last(sizes.end() - (drive.Tracks() - 1), sizes.end());
  EXPECT_EQ(last, std::vector<unsigned>(drive.Tracks() - 1, track));
  EXPECT_LE(sizes.size(), drive.Tracks() + 3u) << "a few requests on the first track at most";
}

TEST(PacedWrite, PutsTheWizardsBytesOnTheDisk) {
  for (const Disk& disk : {kDos144, kTiDsdd}) {
    PacedDrive drive(disk);
    const std::string source = drive.Path("source.img");
    std::vector<std::uint8_t> image = TestDrives::PatternImage(drive.Format());
    for (auto& b : image) b = static_cast<std::uint8_t>(b ^ 0x5A);
    support::WriteFileBytes(source, image);
    drive.drives.EnableTrace();
    const test::Outcome w = RunSectorix(
        {"write", "A:", source, "--format", IdText(disk.id), "--layout", "0", "--yes"});
    ASSERT_EQ(w.code, 0) << disk.name << w.err;
    EXPECT_GT(drive.DataSizes("write").size(), drive.Tracks()) << disk.name;
    ASSERT_EQ(drive.WizardRead("back.img", false, false), formats::TransferOutcome::Succeeded);
    EXPECT_EQ(support::ReadFileBytes(drive.Path("back.img")), image) << disk.name;
  }
}

TEST(PacedRescue, GivesTheImageOfTheWizardsReadSkippingBadSectors) {
  for (const Disk& disk : {kDos144, kTiDsdd}) {
    PacedDrive drive(disk, true);
    ASSERT_EQ(drive.WizardRead("wizard.img", true, true), formats::TransferOutcome::CompletedWithWarnings);
    drive.drives.EnableTrace();
    const test::Outcome r = RunSectorix({"rescue", "A:", drive.Path("rescue.img"), "--map",
                                         drive.Path("rescue.map"), "--format", IdText(disk.id),
                                         "--layout", "0"});
    EXPECT_NE(r.code, 0) << disk.name << ": a sector remains unread";
    EXPECT_EQ(support::ReadFileBytes(drive.Path("rescue.img")),
              support::ReadFileBytes(drive.Path("wizard.img")))
        << disk.name;
    EXPECT_GT(drive.DataSizes("read").size(), drive.Tracks()) << disk.name;
  }
}

TEST(PacedImageDisk, ReadsTheSectorsTheSectorBySectorOrderReads) {
  for (const Disk& disk : {kDos144, kTiDsdd}) {
    PacedDrive drive(disk, true);
    // Each sector by its own request in the order of the track's IDs.
    rescue::ImdJob plain;
    const auto& f = drive.Format();
    plain.drive.geometry = support::Geometry(f.cylinders, disk.id, f.heads, f.sectors, f.BytesPerSector());
    plain.drive.clientTag = support::kClientTag;
    plain.fileName = drive.Path("plain.imd");
    plain.program = "test";
    ASSERT_EQ(rescue::ReadImdFromDrive(plain).outcome,
              formats::TransferOutcome::CompletedWithWarnings);
    const std::uint64_t start = *drive.drives.ClockMicros('A');
    ASSERT_NE(RunSectorix({"read", "A:", drive.Path("paced.imd"), "--format", IdText(disk.id)}).code, 0)
        << "the bad sector is a warning";
    const std::uint64_t micros = *drive.drives.ClockMicros('A') - start;
    const auto a = imd::ParseImd(support::ReadFileBytes(drive.Path("plain.imd")), "plain.imd");
    const auto b = imd::ParseImd(support::ReadFileBytes(drive.Path("paced.imd")), "paced.imd");
    ASSERT_EQ(a.tracks.size(), b.tracks.size()) << disk.name;
    for (std::size_t t = 0; t < a.tracks.size(); ++t) {
      ASSERT_EQ(a.tracks[t].sectors.size(), b.tracks[t].sectors.size());
      for (std::size_t s = 0; s < a.tracks[t].sectors.size(); ++s) {
        EXPECT_EQ(a.tracks[t].sectors[s].record, b.tracks[t].sectors[s].record);
        EXPECT_EQ(a.tracks[t].sectors[s].data, b.tracks[t].sectors[s].data)
            << disk.name << " track " << t << " sector " << s;
        EXPECT_EQ(a.tracks[t].sectors[s].type, b.tracks[t].sectors[s].type);
      }
    }
    // The IDs' listing and the data at the drive's pace, where a sector a
    // request in ID order waits a revolution for nearly every sector.
    const std::uint64_t revolution = 200000;
    EXPECT_LT(micros, drive.Tracks() * 5 * revolution) << disk.name;
  }
}

}  // namespace
}  // namespace sx::cli
