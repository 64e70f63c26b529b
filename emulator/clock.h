// A simulated clock for one drive: the disk turns at the drive's speed and
// the head takes time to step and settle, so that a run of requests costs
// what it would on the real drive. Off unless the drive's configuration
// says "clock = yes"; benchmarks read it to set the programs' time against
// the physical limit.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/physical_formats.h"

namespace sx::emulator {

// How a drive of a kind turns and moves its head: the spindle's speed, the
// step rate per head position and the time the head takes to settle after
// it moved.
struct DriveTiming {
  unsigned rpm = 300;
  std::uint32_t stepMicros = 3000;
  std::uint32_t settleMicros = 15000;

  std::uint64_t RevolutionMicros() const { return rpm ? 60000000ull / rpm : 200000ull; }
};

DriveTiming TimingOf(DriveKind kind);

// The least time a drive of `kind` can take to move every track of
// `format` once: a revolution a track, and the step and settle from each
// cylinder to the next, with the head starting at cylinder 0.
std::uint64_t TrackLimitMicros(DriveKind kind, const PhysicalFormat& format);

class DriveClock {
 public:
  // `rpm` of the spindle; `stepMicros` per cylinder stepped; `settleMicros`
  // after the head moved.
  DriveClock(unsigned rpm, std::uint32_t stepMicros, std::uint32_t settleMicros);
  explicit DriveClock(const DriveTiming& timing)
      : DriveClock(timing.rpm, timing.stepMicros, timing.settleMicros) {}

  std::uint64_t Now() const { return now_; }
  std::uint64_t RevolutionMicros() const { return revolution_; }
  unsigned Position() const { return position_; }

  // Moves the head to `position`; `stepMicros` 0 keeps the drive's own rate.
  void Seek(unsigned position, std::uint32_t stepMicros = 0);
  // Reads (or writes) sectors one after another in the order given, each
  // named by its place in rotation order on a track of `perTrack` sectors:
  // waits for each to come round, then for it to pass.
  void Transfer(const std::vector<unsigned>& rotationIndexes, unsigned perTrack);
  // Waits for the index hole, then one revolution (formatting a track,
  // reading all IDs of a track).
  void FromIndex(double revolutions);
  // Plain revolutions from where the disk is (a read ID that finds nothing
  // gives up after two index pulses).
  void Revolutions(double revolutions);

 private:
  std::uint64_t now_ = 0;
  std::uint64_t revolution_;
  std::uint32_t step_;
  std::uint32_t settle_;
  unsigned position_ = 0;
};

}  // namespace sx::emulator
