// Host figures: the engine's read, write, format and convert of a disk
// against copying the same bytes between two files, in-process and as
// whole programs (sectorix against cp).
#include <cstdio>
#include <functional>
#include <string>

#include "bench/bench.h"
#include "bench/paired.h"
#include "bench/processes.h"
#include "emulator/drives.h"

namespace sx::bench {
namespace {

// Times sectorix's work on a disk against a plain copy of a file, and prints one row of ratios for
// each kind of work. Each Pair holds two callables that do one run and return its Cost; RunPaired
// calls them for the given number of rounds, and PrintRow shows the figures. HostPairs runs the
// engine in this process and must make the emulated drives forget their state each time, while
// ProcessPairs starts programs, which begin afresh by themselves.
struct Pair {
  const char* work;
  std::function<Cost()> engine;
  std::function<Cost()> copy;
};

// The column widths here match those in PrintRow, so a change to one needs the same change in the
// other.
void PrintHeader(const char* engine, const char* copy) {
  std::printf("%-24s %-10s %11s %9s   %-19s   %-19s\n", "", "", engine, copy, "wall-clock ratio",
              "CPU-time ratio");
  std::printf("%-24s %-10s %11s %9s   %5s %6s %6s   %5s %6s %6s\n", "disk", "work", "(wall)", "(wall)",
              "med", "p10", "p90", "med", "p10", "p90");
}

void PrintRow(const Disk& disk, const char* work, const PairFigures& f) {
  // Wall times are scaled by 1e3 to the milliseconds the header names, so 0.0042 prints as 4.200;
  // the ratios have no unit.
  std::printf("%-24s %-10s %11.3f %9.3f   %5.2f %6.2f %6.2f   %5.2f %6.2f %6.2f\n", disk.name, work,
              f.work.wall * 1e3, f.baseline.wall * 1e3, f.wallRatio.p50, f.wallRatio.p10,
              f.wallRatio.p90, f.cpuRatio.p50, f.cpuRatio.p10, f.cpuRatio.p90);
}

// Takes the work by value, so the returned callable keeps its own copy after the argument is gone.
std::function<Cost()> Measured(std::function<void()> work) {
  return [work] { return Measure(work); };
}

// Every round starts the drives afresh, as a new process would: the
// configuration and the medium are read from their files again.
std::function<Cost()> Afresh(std::function<void()> work) {
  return Measured([work] {
    // Forgetting happens inside the timed work, so the reload it causes counts towards the
    // engine's figure.
    emulator::TheEmulatedDrives().Forget();
    work();
  });
}

void HostPairs(const Disk& disk, const Options& options) {
  DiskInDrive drive(disk);
  const std::string out = drive.File("out.img"), copy = drive.File("copy.img");
  // The copy moves one track's bytes at a time.
  const std::size_t chunk = disk.BytesPerTrack();
  using formats::Operation;
  const formats::TransferJob read = JobFor(disk, Operation::Read, out),
                             write = JobFor(disk, Operation::Write, drive.Source()),
                             format = JobFor(disk, Operation::Format, "");
  const std::vector<std::string> convert = ConvertWords(disk, drive.Source(), out);
  // The lambdas refer to locals of this function, so the pairs must not outlive it. Read comes
  // before format, which rewrites the medium; convert takes its bytes from source.img, which the
  // format does not touch.
  const Pair pairs[] = {
      {"read", Afresh([&] { Transfer(read); }), Measured([&] { CopyFile(drive.Medium(), copy, chunk); })},
      {"write", Afresh([&] { Transfer(write); }), Measured([&] { CopyFile(drive.Source(), copy, chunk); })},
      {"format", Afresh([&] { Transfer(format); }), Measured([&] { CopyFile(drive.Medium(), copy, chunk); })},
      {"convert", Afresh([&] { Sectorix(convert); }), Measured([&] { CopyFile(drive.Source(), copy, chunk); })},
  };
  for (const Pair& p : pairs) PrintRow(disk, p.work, RunPaired(options.rounds, p.engine, p.copy));
}

void ProcessPairs(const Disk& disk, const Options& options) {
  DiskInDrive drive(disk);
  const std::string out = drive.File("out.img"), copy = drive.File("copy.img");
  // Puts the program's path before the words and returns a callable that owns the finished command
  // line, so it can run once per round.
  auto sectorix = [](std::vector<std::string> words) {
    words.insert(words.begin(), SectorixProgram());
    return [words] { return RunOk(words).cost; };
  };
  // Both paths are captured by value, since `from` may be a temporary such as the result of
  // Medium().
  auto cp = [&](const std::string& from) {
    return [from, copy] { return RunOk({"cp", from, copy}).cost; };
  };
  const Pair pairs[] = {
      {"start", sectorix({"help"}), [] { return RunOk({"cp", "--version"}).cost; }},
      {"read", sectorix(ReadWords(disk, out)), cp(drive.Medium())},
      {"read x.imd", sectorix({"read", "A:", drive.File("out.imd"), "--format", disk.IdText()}),
       cp(drive.Medium())},
      {"write", sectorix(WriteWords(disk, drive.Source())), cp(drive.Source())},
      {"format", sectorix(FormatWords(disk)), cp(drive.Medium())},
      {"convert", sectorix(ConvertWords(disk, drive.Source(), out)), cp(drive.Source())},
  };
  // Uses processRounds, not rounds, as each run here also pays for starting a program.
  for (const Pair& p : pairs) PrintRow(disk, p.work, RunPaired(options.processRounds, p.engine, p.copy));
}

}  // namespace

void HostSection(const Options& options) {
  std::printf(
      "\nHost, in-process: the engine against copying the same bytes between two files, in\n"
      "%d rounds of engine, copy, copy, engine; ratio = engine / copy per round: median,\n"
      "10th and 90th percentiles, of wall-clock time and of the CPU time (user and system).\n"
      "Both sides read a file and write one. Differences: every engine round starts the\n"
      "emulated drives afresh, so it also reads the drives configuration and loads the\n"
      "medium file (A.img) into the drive; write also reads the image file and writes the\n"
      "medium file back; format writes the medium file back; convert asks drive A: for the\n"
      "format's geometry (loading its medium) and parses its command line.\n\n",
      options.rounds);
  PrintHeader("engine ms", "copy ms");
  // One high-density and one double-density disk, each with its own DiskInDrive, so the writes to
  // one leave the other's files alone.
  for (const Disk& disk : {kDos144, kTiDsdd40}) HostPairs(disk, options);
}

void ProcessSection(const Options& options) {
  std::printf(
      "\nHost, whole process: the built sectorix against cp of the same bytes, in %d rounds\n"
      "as above; both pay a process start, and the CPU time is the child's own. sectorix\n"
      "also reads the drives configuration and loads the medium file, as above; write and\n"
      "format also write the medium file back. start: sectorix help against cp --version,\n"
      "what starting each program costs.\n\n",
      options.processRounds);
  PrintHeader("sectorix ms", "cp ms");
  ProcessPairs(kDos144, options);
}

}  // namespace sx::bench
