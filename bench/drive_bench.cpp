// Drive figures: each piece of work once on the drive's simulated clock,
// against the limit the drive's rotation and stepping set, with the device
// requests it took: the wizard's order (a track a request from its first
// sector) beside the command line's (at the drive's pace), with the
// default turnaround and with a slow host's.
#include <cstdio>
#include <functional>
#include <string>

#include "bench/bench.h"
#include "bench/counting_io.h"
#include "cli/sectorix/access.h"
#include "diagnostics/deduction.h"
#include "emulator/clock.h"
#include "emulator/drives.h"
#include "formats/layouts.h"
#include "platform/scoped_io.h"
#include "rescue/imd_drive.h"
#include "tests/support/client_tag.h"

namespace sx::bench {
namespace {

// A slow host or driver: a turnaround longer than a sector of any format.
constexpr std::uint32_t kSlowTurnaroundMicros = 30000;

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

struct Figures {
  double seconds = 0;
  double data = 0;  // data requests a track
};

// Runs `work` on a fresh clock (the head at cylinder 0, the motor off, as
// after the drive's recalibrate).
Figures Measure(DiskInDrive& drive, CountingIo& io, const Disk& disk, const std::function<void()>& work) {
  emulator::TheEmulatedDrives().Forget();
  const std::uint64_t before = drive.Drives().ClockMicros('A').value_or(0);
  io.Reset();
  work();
  const std::uint64_t micros = drive.Drives().ClockMicros('A').value_or(0) - before;
  return {static_cast<double>(micros) / 1e6, static_cast<double>(io.Data()) / disk.Tracks()};
}

// The read `sectorix read` made before it went at the drive's pace: the
// format found on the disk, then the wizard's order.
void DetectThenWizardRead(const Disk& disk, const std::string& file) {
  if (!cli::DetectOnDrive("\\\\.\\A:", false, false)) Fail(std::string(disk.name) + ": not detected");
  formats::TransferJob job = JobFor(disk, formats::Operation::Read, file);
  // The layout the command line takes from the file's extension.
  const int group = formats::LayoutGroupFor(job.geometry);
  job.layout = formats::LayoutChoice(group, formats::LayoutForFile(group, disk.id, file).index);
  Transfer(job);
}

void ImdRead(const Disk& disk, const std::string& file, bool paced) {
  rescue::ImdJob job;
  job.drive.geometry = disk.Geometry();
  job.drive.clientTag = support::kClientTag;
  job.drive.drivePaced = paced;
  job.fileName = file;
  job.program = "bench";
  if (rescue::ReadImdFromDrive(job).outcome != formats::TransferOutcome::Succeeded)
    Fail(std::string(disk.name) + ": ImageDisk read failed");
}

void Row(const char* disk, const char* work, const Figures& before, const Figures& after,
         std::uint64_t limitMicros) {
  const double limit = static_cast<double>(limitMicros) / 1e6;
  std::printf("%-24s %-22s %8.2f %8.2f %8.2f %6.2f %6.2f %6.2f %6.2f\n", disk, work, before.seconds,
              after.seconds, limit, before.seconds / limit, after.seconds / limit,
              after.seconds / before.seconds, after.data);
}

void OrderFigures(const Disk& disk, std::uint32_t turnaround) {
  using formats::Operation;
  DiskInDrive drive(disk, true);
  drive.Drives().SetTurnaround('A', turnaround);
  const std::string out = drive.File("out.img");
  const std::uint64_t trackLimit = emulator::TrackLimitMicros(disk.kind, disk.Format());
  CountingIo io;
  platform::ScopedIo scoped(io);
  for (Operation op : {Operation::Read, Operation::Write}) {
    const formats::TransferJob job = JobFor(disk, op, op == Operation::Read ? out : drive.Source());
    const Figures wizard = Measure(drive, io, disk, [&] { Transfer(job); });
    const Figures cli = Measure(drive, io, disk, [&] {
      Sectorix(op == Operation::Read ? ReadWords(disk, out) : WriteWords(disk, drive.Source()));
    });
    Row(disk.name, op == Operation::Read ? "read" : "write", wizard, cli, trackLimit);
  }
  const Figures format = Measure(drive, io, disk, [&] { Transfer(JobFor(disk, Operation::Format, "")); });
  Row(disk.name, "format (vs format limit)", format, format,
      emulator::FormatLimitMicros(disk.kind, disk.Format()));
}

// The works of the command line as a user starts them, before and after.
void CommandFigures(const Disk& disk, std::uint32_t turnaround, bool imd) {
  DiskInDrive drive(disk, true);
  drive.Drives().SetTurnaround('A', turnaround);
  const std::uint64_t limit = emulator::TrackLimitMicros(disk.kind, disk.Format());
  CountingIo io;
  platform::ScopedIo scoped(io);
  if (imd) {
    const std::string out = drive.File("out.imd");
    const Figures before = Measure(drive, io, disk, [&] { ImdRead(disk, out, false); });
    const Figures after = Measure(drive, io, disk, [&] { ImdRead(disk, out, true); });
    Row(disk.name, "sectorix read x.imd", before, after, limit);
    return;
  }
  const std::string out = drive.File("out.img");
  const Figures before = Measure(drive, io, disk, [&] { DetectThenWizardRead(disk, out); });
  const Figures after = Measure(drive, io, disk, [&] { Sectorix({"read", "A:", out}); });
  Row(disk.name, "sectorix read (detect)", before, after, limit);
}

void DetectFigures(const Disk& disk) {
  DiskInDrive drive(disk, true);
  CountingIo io;
  platform::ScopedIo scoped(io);
  const Figures f = Measure(drive, io, disk, [&] {
    if (!diagnostics::DetectFormat("\\\\.\\A:", support::kClientTag).detected)
      Fail(std::string(disk.name) + ": not detected");
  });
  Row(disk.name, "detect", f, f, DetectLimitMicros(disk));
}

void Header(const char* title) {
  std::printf("\n%s\n%-24s %-22s %8s %8s %8s %6s %6s %6s %6s\n", title, "disk", "work", "before s",
              "after s", "limit s", "before", "after", "a/b", "data");
}

}  // namespace

void DriveSection() {
  std::printf(
      "\nDrive, on the simulated clock (one run each; the clock is exact, not sampled).\n"
      "limit: a revolution a track at the drive's speed, plus step and settle from each\n"
      "cylinder to the next; for format, also the wait for the index after each step;\n"
      "for detect, a revolution for each head on the first and the last cylinder, plus\n"
      "the step out there. before: the wizard's order (one request a track from its\n"
      "first sector), which the command line also had; after: the command line's order\n"
      "at the drive's pace. before, after: ratios to the limit; a/b: after over before;\n"
      "data: the after's data requests a track.\n");
  for (const Disk& disk : {kDos144, kDos360, kTiSssd40, kTiDsdd40, kTiDsdd80}) {
    const emulator::DriveTiming t = emulator::TimingOf(disk.kind);
    std::printf("%-24s %s, %u rpm, step %.0f ms, settle %.0f ms\n", disk.name,
                std::string(emulator::DriveKindName(disk.kind)).c_str(), t.rpm, t.stepMicros / 1e3,
                t.settleMicros / 1e3);
  }
  for (std::uint32_t turnaround : {emulator::kDefaultTurnaroundMicros, kSlowTurnaroundMicros}) {
    char title[128];
    std::snprintf(title, sizeof title, "Turnaround %.0f ms%s", turnaround / 1e3,
                  turnaround == emulator::kDefaultTurnaroundMicros ? " (the default)"
                                                                   : " (a slow host)");
    Header(title);
    CommandFigures(kDos144, turnaround, false);
    CommandFigures(kTiDsdd40, turnaround, false);
    CommandFigures(kTiDsdd80, turnaround, false);
    CommandFigures(kDos144, turnaround, true);
    for (const Disk& disk : {kDos144, kDos360, kTiSssd40, kTiDsdd40, kTiDsdd80})
      OrderFigures(disk, turnaround);
  }
  Header("Detection (default turnaround)");
  for (const Disk& disk : {kDos144, kDos720, kDos360, kTiDsdd40, kIbm3740}) DetectFigures(disk);
}

}  // namespace sx::bench
