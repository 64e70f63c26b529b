// The drive clock and the timings of the drive kinds.
#include "emulator/clock.h"

namespace sx::emulator {

namespace {

// Settling is the head's, whatever the drive; stepping is slower on the
// older, larger drives.
constexpr std::uint32_t kSettleMicros = 15000;

// The bytes between the index and the first ID field (gap 4a, the sync
// bytes, the index mark, gap 1), and those of an ID field (sync, address
// mark, C H R N, CRC), of the IBM track formats the controllers write.
constexpr std::uint32_t kPostIndexBytesMfm = 80 + 12 + 4 + 50;
constexpr std::uint32_t kPostIndexBytesFm = 40 + 6 + 1 + 26;
constexpr std::uint32_t kIdBytesMfm = 12 + 4 + 4 + 2;
constexpr std::uint32_t kIdBytesFm = 6 + 1 + 4 + 2;

// The distance the head moves between cylinder c - 1 and c, with its settle.
std::uint64_t StepMicros(DriveKind kind, const PhysicalFormat& format, unsigned c,
                         const DriveTiming& timing) {
  const unsigned distance = HeadPosition(kind, format, c) - HeadPosition(kind, format, c - 1);
  return std::uint64_t{distance} * timing.stepMicros + timing.settleMicros;
}

}  // namespace

DriveTiming TimingOf(DriveKind kind) {
  std::uint32_t step = 6000;
  if (kind == DriveKind::k8inch) step = 8000;
  if (kind == DriveKind::k35HD || kind == DriveKind::k35DD) step = 3000;
  return {DriveRpm(kind), step, kSettleMicros, kDefaultTurnaroundMicros};
}

std::uint64_t TrackLimitMicros(DriveKind kind, const PhysicalFormat& format) {
  const DriveTiming timing = TimingOf(kind);
  std::uint64_t micros = std::uint64_t{format.cylinders} * format.heads * timing.RevolutionMicros();
  for (unsigned c = 1; c < format.cylinders; ++c) micros += StepMicros(kind, format, c, timing);
  return micros;
}

std::uint64_t FormatLimitMicros(DriveKind kind, const PhysicalFormat& format) {
  const DriveTiming timing = TimingOf(kind);
  const std::uint64_t revolution = timing.RevolutionMicros();
  std::uint64_t micros = std::uint64_t{format.cylinders} * format.heads * revolution;
  for (unsigned c = 1; c < format.cylinders; ++c) {
    const std::uint64_t step = StepMicros(kind, format, c, timing);
    micros += (step + revolution - 1) / revolution * revolution;
  }
  return micros;
}

TrackTiming TimingOfTrack(unsigned perTrack, DataRate rate, Encoding encoding, unsigned rpm) {
  // A double-density disk reads at 300 kbit/s in a 360 rpm drive: the same
  // bytes a revolution.
  if (rate == DataRate::k250 || rate == DataRate::k300)
    rate = rpm == 360 ? DataRate::k300 : DataRate::k250;
  const std::uint64_t capacity = TrackCapacity(rate, encoding, rpm);
  const std::uint64_t revolution = rpm ? 60000000ull / rpm : 200000ull;
  const bool fm = encoding == Encoding::FM;
  auto micros = [&](std::uint32_t bytes) { return capacity ? revolution * bytes / capacity : 0; };
  return {perTrack, micros(fm ? kPostIndexBytesFm : kPostIndexBytesMfm),
          micros(fm ? kIdBytesFm : kIdBytesMfm)};
}

DriveClock::DriveClock(const DriveTiming& timing)
    : revolution_(timing.RevolutionMicros()),
      step_(timing.stepMicros),
      settle_(timing.settleMicros),
      turnaround_(timing.turnaroundMicros) {}

void DriveClock::SpinUp(std::uint32_t micros) {
  if (motorOn_) return;
  now_ += micros;
  motorOn_ = true;
}

void DriveClock::Seek(unsigned position, std::uint32_t stepMicros) {
  // A head that stays where it is pays no settling time either.
  if (position == position_) return;
  const unsigned distance = position > position_ ? position - position_ : position_ - position;
  now_ += std::uint64_t{distance} * (stepMicros ? stepMicros : step_) + settle_;
  position_ = position;
}

std::uint64_t DriveClock::SlotMicros(const TrackTiming& track) const {
  const std::uint64_t room = revolution_ > track.postIndexMicros ? revolution_ - track.postIndexMicros : revolution_;
  return room / track.perTrack;
}

std::uint64_t DriveClock::SlotStart(unsigned index, const TrackTiming& track) const {
  return track.postIndexMicros + std::uint64_t{index % track.perTrack} * SlotMicros(track);
}

void DriveClock::Transfer(const std::vector<unsigned>& rotationIndexes, const TrackTiming& track) {
  if (track.perTrack == 0) return;
  const std::uint64_t slot = SlotMicros(track);
  for (unsigned index : rotationIndexes) {
    const std::uint64_t start = SlotStart(index, track);
    const std::uint64_t angle = now_ % revolution_;
    now_ += (start + revolution_ - angle) % revolution_ + slot;
  }
}

unsigned DriveClock::NextId(const TrackTiming& track) {
  if (track.perTrack == 0) return 0;
  const std::uint64_t angle = now_ % revolution_;
  unsigned index = 0;
  while (index < track.perTrack && SlotStart(index, track) < angle) ++index;
  if (index == track.perTrack) index = 0;  // the first one, after the index
  now_ += (SlotStart(index, track) + revolution_ - angle) % revolution_ + track.idMicros;
  return index;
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
