// What the emulated drives' work costs on their simulated clocks: the
// host's turnaround before each request, the motor's spin-up, stepping at
// the rate the program set, waiting for sectors and index pulses.
#include "emulator/drive_state.h"

namespace sx::emulator {

namespace {

// The step rate the controller was specified with: the high nibble of the
// first specify byte counts down from 16 steps of 1 ms at 500 kbit/s, half
// that at 1 Mbit/s, 5/3 of it at 300 and twice it at 250 kbit/s.
std::uint32_t SpecifiedStepMicros(const MediaConstants& c) {
  const std::uint32_t units = 16u - (c.specify1 >> 4);
  switch (ControllerRate(c.dataRate)) {
    case DataRate::k300: return units * 5000u / 3u;
    case DataRate::k250: return units * 2000u;
    case DataRate::k1000: return units * 500u;
    case DataRate::k500: break;
  }
  return units * 1000u;
}

// The head to `position`: at the step rate the program set, else at the
// one its media constants specify, else at the drive's own.
void SeekTo(DriveState& d, unsigned position) {
  std::uint32_t step = d.stepRate * 1000u;
  if (!step && d.constants) step = SpecifiedStepMicros(*d.constants);
  d.clock->Seek(position, step);
}

// Before the head reads or writes, the motor must be up to speed: the
// driver waits the settle time its media constants give.
void SpinUp(DriveState& d, bool writing) {
  const MediaConstants c = d.constants ? *d.constants : MediaConstants{};
  d.clock->SpinUp((writing ? c.motorSettleWrite : c.motorSettleRead) * 1000u);
}

TrackTiming TimingOfSlot(const DriveState& d, const Slot& s) {
  return TimingOfTrack(s.perTrack, s.rate, s.encoding, DriveRpm(d.cfg.kind));
}

}  // namespace

void FollowClockSetting(DriveState& d) {
  if (!d.cfg.clock) {
    d.clock.reset();
    return;
  }
  if (!d.clock) d.clock.emplace(TimingOf(d.cfg.kind));
  d.clock->SetTurnaround(d.cfg.turnaroundMicros);
}

void ChargeTurnaround(DriveState& d) {
  if (d.clock) d.clock->Turnaround();
}

// The controller moves the sectors in turn up to `end` (one past the last
// it reaches). A sector that is not there costs the two revolutions a
// controller looks for it; one with a bad data field is read through and
// ends the request there.
void ChargeTransfer(DriveState& d, const std::vector<Slot>& slots, std::size_t end, bool writing) {
  if (!d.clock || slots.empty()) return;
  SpinUp(d, writing);
  std::vector<unsigned> run;
  std::size_t i = 0;
  while (i < end) {
    SeekTo(d, slots[i].position);
    run.clear();
    const unsigned position = slots[i].position;
    const unsigned perTrack = slots[i].perTrack;
    const TrackTiming timing = TimingOfSlot(d, slots[i]);
    for (; i < end && slots[i].position == position && slots[i].perTrack == perTrack; ++i) {
      if (slots[i].beyondShortTrack) continue;  // nothing on the disk to wait for
      if (!slots[i].sector) {
        d.clock->Transfer(run, timing);
        d.clock->Revolutions(2);
        return;
      }
      run.push_back(slots[i].rotation);
    }
    d.clock->Transfer(run, timing);
  }
}

// Listing a track's IDs waits for the index and reads them round once;
// finding none takes two index pulses.
void ChargeIdRead(DriveState& d, unsigned position, bool found) {
  if (!d.clock) return;
  SpinUp(d, false);
  SeekTo(d, position);
  d.clock->Revolutions(found ? 1 : 2);
}

void ChargeIdList(DriveState& d, unsigned position, bool found) {
  if (!d.clock) return;
  SpinUp(d, false);
  SeekTo(d, position);
  if (found)
    d.clock->FromIndex(1);
  else
    d.clock->Revolutions(2);
}

std::optional<std::size_t> ChargeNextId(DriveState& d, unsigned position, const Track& t) {
  if (!d.clock) return std::nullopt;
  SpinUp(d, false);
  SeekTo(d, position);
  const TrackTiming timing = TimingOfTrack(static_cast<unsigned>(t.sectors.size()), t.rate,
                                           t.encoding, DriveRpm(d.cfg.kind));
  // IDs the controller cannot read go by unseen.
  for (std::size_t tries = 0; tries < t.sectors.size(); ++tries) {
    const unsigned at = d.clock->NextId(timing);
    if (t.sectors[at].fault != SectorFault::Missing) return at;
  }
  return std::nullopt;
}

// A track is written from the index hole round once.
void ChargeTrackFormat(DriveState& d, unsigned position) {
  if (!d.clock) return;
  SpinUp(d, true);
  SeekTo(d, position);
  d.clock->FromIndex(1);
}

}  // namespace sx::emulator
