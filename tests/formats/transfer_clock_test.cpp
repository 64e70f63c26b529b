// Whole transfers on the drive's simulated clock: no disk moves faster than
// the drive's rotation and stepping allow.
#include <gtest/gtest.h>

#include <string>

#include "emulator/clock.h"
#include "emulator/testing.h"
#include "formats/catalog.h"
#include "formats/ids.h"
#include "formats/transfer.h"
#include "tests/support/files.h"
#include "tests/support/geometry.h"

namespace sx::formats {
namespace {

using emulator::DriveKind;

struct ClockCase {
  const char* name;
  std::uint32_t id;
  DriveKind kind;
};

class TransferOnTheClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(TransferOnTheClock, NeverBeatsARevolutionATrackWithStepAndSettle) {
  const ClockCase& c = GetParam();
  emulator::TestDrives drives;
  drives.SetDriveKind('A', c.kind);
  const auto& f = emulator::TestDrives::Format(c.id);
  const auto image = emulator::TestDrives::PatternImage(f);
  drives.InsertRaw('A', image, c.id);
  drives.SetClock('A', true);
  const std::string source = drives.Folder() + "/source.img";
  support::WriteFileBytes(source, image);
  const std::uint64_t limit = emulator::TrackLimitMicros(c.kind, f);

  TransferJob job;
  job.geometry = support::Geometry(f.cylinders, c.id, f.heads, f.sectors, f.BytesPerSector());
  job.layout = LayoutChoice::ForFormat(&job.geometry, 0);
  for (Operation operation : {Operation::Read, Operation::Write, Operation::Format}) {
    job.operation = operation;
    job.fileName = job.Writing() ? source : drives.Folder() + "/read.img";
    const std::uint64_t before = *drives.ClockMicros('A');
    ASSERT_EQ(RunTransfer(job).outcome, TransferOutcome::Succeeded) << ProgressiveWord(operation);
    const std::uint64_t took = *drives.ClockMicros('A') - before;
    EXPECT_GE(took, limit) << ProgressiveWord(operation);
    // A revolution a track lost at most after each step, or the drive model
    // charges for something no drive does.
    EXPECT_LE(took, 6 * limit) << ProgressiveWord(operation);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, TransferOnTheClock,
    ::testing::Values(ClockCase{"Dos144", 2, DriveKind::k35HD},
                      ClockCase{"Dos360In40TrackDrive", 6, DriveKind::k525DD40},
                      ClockCase{"Dos360DoubleSteppedIn80TrackDrive", 6, DriveKind::k525HD},
                      ClockCase{"TiDsdd40", kTiDsDd40, DriveKind::k525DD40},
                      ClockCase{"Ibm3740EightInch", 22, DriveKind::k8inch}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrackLimit, IsTheRotationOfEveryTrackAndTheStepsBetweenCylinders) {
  // 160 revolutions at 300 rpm, and 79 steps of 3 ms, each settling 15 ms.
  EXPECT_EQ(emulator::TrackLimitMicros(DriveKind::k35HD, emulator::TestDrives::Format(2)),
            160u * 200000 + 79u * (3000 + 15000));
  // Double-stepped: two positions per cylinder at 6 ms, 360 rpm.
  EXPECT_EQ(emulator::TrackLimitMicros(DriveKind::k525HD, emulator::TestDrives::Format(6)),
            80u * 166666 + 39u * (2 * 6000 + 15000));
}

}  // namespace
}  // namespace sx::formats
