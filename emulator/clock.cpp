#include "emulator/clock.h"

namespace sx::emulator {

DriveClock::DriveClock(unsigned rpm, std::uint32_t stepMicros, std::uint32_t settleMicros)
    : revolution_(rpm ? 60000000ull / rpm : 200000ull), step_(stepMicros), settle_(settleMicros) {}

void DriveClock::Seek(unsigned position, std::uint32_t stepMicros) {
  if (position == position_) return;
  const unsigned distance = position > position_ ? position - position_ : position_ - position;
  now_ += std::uint64_t{distance} * (stepMicros ? stepMicros : step_) + settle_;
  position_ = position;
}

void DriveClock::Transfer(const std::vector<unsigned>& rotationIndexes, unsigned perTrack) {
  if (perTrack == 0) return;
  const std::uint64_t slot = revolution_ / perTrack;
  for (unsigned index : rotationIndexes) {
    const std::uint64_t start = std::uint64_t{index % perTrack} * slot;
    const std::uint64_t angle = now_ % revolution_;
    now_ += (start + revolution_ - angle) % revolution_ + slot;
  }
}

void DriveClock::FromIndex(double revolutions) {
  now_ += (revolution_ - now_ % revolution_) % revolution_;
  Revolutions(revolutions);
}

void DriveClock::Revolutions(double revolutions) {
  now_ += static_cast<std::uint64_t>(revolutions * static_cast<double>(revolution_));
}

}  // namespace sx::emulator
