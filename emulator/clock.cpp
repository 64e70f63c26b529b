// The drive clock and the timings of the drive kinds.
#include "emulator/clock.h"

namespace sx::emulator {

namespace {

// Settling is the head's, whatever the drive; stepping is slower on the
// older, larger drives.
constexpr std::uint32_t kSettleMicros = 15000;

}  // namespace

DriveTiming TimingOf(DriveKind kind) {
  // Stays for the 5.25-inch kinds, which neither test below names.
  std::uint32_t step = 6000;
  if (kind == DriveKind::k8inch) step = 8000;
  if (kind == DriveKind::k35HD || kind == DriveKind::k35DD) step = 3000;
  return {DriveRpm(kind), step, kSettleMicros};
}

std::uint64_t TrackLimitMicros(DriveKind kind, const PhysicalFormat& format) {
  const DriveTiming timing = TimingOf(kind);
  std::uint64_t micros = std::uint64_t{format.cylinders} * format.heads * timing.RevolutionMicros();
  for (unsigned c = 1; c < format.cylinders; ++c) {
    // The subtraction is unsigned, so it needs head positions that do not fall as the cylinder
    // grows.
    const unsigned distance = HeadPosition(kind, format, c) - HeadPosition(kind, format, c - 1);
    micros += std::uint64_t{distance} * timing.stepMicros + timing.settleMicros;
  }
  return micros;
}

DriveClock::DriveClock(unsigned rpm, std::uint32_t stepMicros, std::uint32_t settleMicros)
    : revolution_(DriveTiming{rpm, stepMicros, settleMicros}.RevolutionMicros()),
      step_(stepMicros),
      settle_(settleMicros) {}

void DriveClock::Seek(unsigned position, std::uint32_t stepMicros) {
  // A head that stays where it is pays no settling time either.
  if (position == position_) return;
  const unsigned distance = position > position_ ? position - position_ : position_ - position;
  now_ += std::uint64_t{distance} * (stepMicros ? stepMicros : step_) + settle_;
  position_ = position;
}

void DriveClock::Transfer(const std::vector<unsigned>& rotationIndexes, unsigned perTrack) {
  if (perTrack == 0) return;
  // At 300 rpm with 18 sectors a slot is 11111 microseconds. From time 0, places 0 then 1 end at
  // 22222, while 1 then 0 end at 211111, because place 0 has gone by and must come round again.
  const std::uint64_t slot = revolution_ / perTrack;
  for (unsigned index : rotationIndexes) {
    const std::uint64_t start = std::uint64_t{index % perTrack} * slot;
    const std::uint64_t angle = now_ % revolution_;
    // Adding a revolution before subtracting keeps the unsigned difference from wrapping; the
    // remainder makes a sector that is just arriving cost no wait.
    now_ += (start + revolution_ - angle) % revolution_ + slot;
  }
}

void DriveClock::FromIndex(double revolutions) {
  // The outer remainder makes the wait 0, not a whole revolution, when the index is just passing.
  now_ += (revolution_ - now_ % revolution_) % revolution_;
  Revolutions(revolutions);
}

void DriveClock::Revolutions(double revolutions) {
  now_ += static_cast<std::uint64_t>(revolutions * static_cast<double>(revolution_));
}

}  // namespace sx::emulator
