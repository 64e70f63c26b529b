// A simulated clock for one drive: the disk turns at the drive's speed and
// the head takes time to step and settle, so that a run of requests costs
// what it would on the real drive. Off unless the drive's configuration
// says "clock = yes"; benchmarks read it to set the programs' time against
// the physical limit. docs/performance.md gives every figure and its source.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "emulator/physical_formats.h"

namespace sx::emulator {

// What the host and the driver take between the end of one request and the
// controller starting the next: the result phase read, the interrupt, the
// driver completing the request, the program's next call and the command
// phase written. 1 ms is what a PC of the floppy's last years meets with
// room to spare; a drive's configuration may set another (a slow host).
inline constexpr std::uint32_t kDefaultTurnaroundMicros = 1000;

// How a drive of a kind turns and moves its head: the spindle's speed, the
// step rate per head position, the time the head takes to settle after it
// moved, and the host's turnaround between requests.
struct DriveTiming {
  unsigned rpm = 300;
  std::uint32_t stepMicros = 3000;
  std::uint32_t settleMicros = 15000;
  std::uint32_t turnaroundMicros = kDefaultTurnaroundMicros;

  std::uint64_t RevolutionMicros() const { return rpm ? 60000000ull / rpm : 200000ull; }
};

DriveTiming TimingOf(DriveKind kind);

// The least time a drive of `kind` can take to move every track of
// `format` once: a revolution a track, and the step and settle from each
// cylinder to the next, with the head starting at cylinder 0.
std::uint64_t TrackLimitMicros(DriveKind kind, const PhysicalFormat& format);
// The least time formatting every track can take: a track starts at the
// index, so after each step the head waits for it (half a revolution on
// average; a step and settle shorter than a revolution costs the rest of
// it), then writes a revolution.
std::uint64_t FormatLimitMicros(DriveKind kind, const PhysicalFormat& format);

// Where the sectors of a track pass the head: after the index the gap and
// the index mark, then the sectors in equal slots, each slot its ID field,
// its data field and the gap after it.
struct TrackTiming {
  unsigned perTrack = 0;
  std::uint64_t postIndexMicros = 0;
  std::uint64_t idMicros = 0;  // one ID field, from its sync bytes to its CRC
};

// The timing of a track recorded at `rate` in `encoding`, read in a drive
// turning at `rpm`.
TrackTiming TimingOfTrack(unsigned perTrack, DataRate rate, Encoding encoding, unsigned rpm);

class DriveClock {
 public:
  explicit DriveClock(const DriveTiming& timing);

  std::uint64_t Now() const { return now_; }
  std::uint64_t RevolutionMicros() const { return revolution_; }
  unsigned Position() const { return position_; }
  void SetTurnaround(std::uint32_t micros) { turnaround_ = micros; }

  // The host's time between the last request and this one.
  void Turnaround() { now_ += turnaround_; }
  // The motor brought up to speed, when it is off; it stays on (the clock
  // knows no idle time to turn it off in).
  void SpinUp(std::uint32_t micros);
  // Moves the head to `position`; `stepMicros` 0 keeps the drive's own rate.
  void Seek(unsigned position, std::uint32_t stepMicros = 0);
  // Reads (or writes) sectors one after another in the order given, each
  // named by its place in rotation order: waits for each to come round,
  // then for it to pass.
  void Transfer(const std::vector<unsigned>& rotationIndexes, const TrackTiming& track);
  // Waits for the next ID field to pass the head; its place in rotation order.
  unsigned NextId(const TrackTiming& track);
  // Waits for the index hole, then `revolutions` (formatting a track,
  // listing the IDs of a track).
  void FromIndex(double revolutions);
  // Plain revolutions from where the disk is (a read ID that finds nothing
  // gives up after two index pulses).
  void Revolutions(double revolutions);

 private:
  std::uint64_t SlotStart(unsigned index, const TrackTiming& track) const;
  std::uint64_t SlotMicros(const TrackTiming& track) const;

  std::uint64_t now_ = 0;
  std::uint64_t revolution_;
  std::uint32_t step_;
  std::uint32_t settle_;
  std::uint32_t turnaround_;
  unsigned position_ = 0;
  bool motorOn_ = false;
};

}  // namespace sx::emulator
