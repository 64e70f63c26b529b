// Drive figures: each piece of work once on the drive's simulated clock,
// against the limit the drive's rotation and stepping set, with the device
// requests it took.
#include <cstdio>
#include <functional>
#include <string>

#include "bench/bench.h"
#include "bench/counting_io.h"
#include "diagnostics/deduction.h"
#include "emulator/clock.h"
#include "emulator/drives.h"
#include "platform/scoped_io.h"
#include "tests/support/client_tag.h"

namespace sx::bench {
namespace {

// What identifying a disk cannot do without: the IDs of every head on the
// first and the last cylinder (which tell the sectors, their size, the
// density and the cylinder count apart), a revolution each, and the step out
// to the last cylinder.
std::uint64_t DetectLimitMicros(const Disk& disk) {
  const auto& f = disk.Format();
  const emulator::DriveTiming timing = emulator::TimingOf(disk.kind);
  const unsigned last = emulator::HeadPosition(disk.kind, f, f.cylinders - 1u);
  return 2ull * f.heads * timing.RevolutionMicros() + std::uint64_t{last} * timing.stepMicros +
         timing.settleMicros;
}

struct Work {
  const char* name;
  std::function<void()> run;
  std::uint64_t limitMicros;
  bool perTrack;  // moves every track
};

void DriveFigures(const Disk& disk) {
  using formats::Operation;
  DiskInDrive drive(disk, true);
  const std::string out = drive.File("out.img");
  const std::uint64_t trackLimit = emulator::TrackLimitMicros(disk.kind, disk.Format());
  const Work works[] = {
      {"read", [&] { Transfer(JobFor(disk, Operation::Read, out)); }, trackLimit, true},
      {"write", [&] { Transfer(JobFor(disk, Operation::Write, drive.Source())); }, trackLimit, true},
      {"format", [&] { Transfer(JobFor(disk, Operation::Format, "")); }, trackLimit, true},
      {"detect",
       [&] {
         if (!diagnostics::DetectFormat("\\\\.\\A:", support::kClientTag).detected)
           Fail(std::string(disk.name) + ": not detected");
       },
       DetectLimitMicros(disk), false},
  };
  const double revolution = static_cast<double>(emulator::TimingOf(disk.kind).RevolutionMicros());
  const double tracks = disk.Tracks();
  CountingIo io;
  platform::ScopedIo scoped(io);
  for (const Work& w : works) {
    // A fresh clock with the head at cylinder 0, as after the drive's recalibrate.
    emulator::TheEmulatedDrives().Forget();
    const std::uint64_t before = drive.Drives().ClockMicros('A').value_or(0);
    io.Reset();
    w.run();
    const double micros = static_cast<double>(drive.Drives().ClockMicros('A').value_or(0) - before);
    const double revolutions = micros / revolution;
    const double per = w.perTrack ? tracks : 1.0;
    std::printf("%-24s %-7s %9.2f %8.2f %6.2f %9.2f%s %8.2f %8.2f\n", disk.name, w.name, micros / 1e6,
                static_cast<double>(w.limitMicros) / 1e6, micros / static_cast<double>(w.limitMicros),
                revolutions / per, w.perTrack ? "  " : " *", static_cast<double>(io.Data()) / per,
                static_cast<double>(io.Requests()) / per);
  }
}

}  // namespace

void DriveSection() {
  std::printf(
      "\nDrive, on the simulated clock (one run each; the clock is exact, not sampled).\n"
      "limit for read, write, format: a revolution a track at the drive's speed, plus\n"
      "step and settle from each cylinder to the next; for detect: a revolution for\n"
      "each head on the first and the last cylinder, plus the step out there.\n"
      "revs, data, requests: per track; * marks a whole-run figure. data = reads and\n"
      "writes of the drive; requests = all that reach the driver (opens, controls and\n"
      "data; positioning a handle reaches no driver).\n\n");
  std::printf("%-24s %-7s %9s %8s %6s %11s %8s %8s\n", "disk", "work", "drive s", "limit s", "ratio",
              "revs", "data", "requests");
  for (const Disk& disk : {kDos144, kDos720, kDos360, kTiDsdd40, kIbm3740}) {
    const emulator::DriveTiming t = emulator::TimingOf(disk.kind);
    std::printf("%-24s %s, %u rpm, step %.0f ms, settle %.0f ms\n", disk.name,
                std::string(emulator::DriveKindName(disk.kind)).c_str(), t.rpm, t.stepMicros / 1e3,
                t.settleMicros / 1e3);
    DriveFigures(disk);
  }
}

}  // namespace sx::bench
