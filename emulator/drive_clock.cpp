// What the emulated drives' work costs on their simulated clocks: stepping
// at the rate the program set, waiting for sectors and index pulses.
#include "emulator/drive_state.h"

namespace sx::emulator {

namespace {

// The head to `position`, at the step rate the program set (0: the drive's own).
void SeekTo(DriveState& d, unsigned position) { d.clock->Seek(position, d.stepRate * 1000u); }

}  // namespace

void FollowClockSetting(DriveState& d) {
  if (!d.cfg.clock) {
    d.clock.reset();
  } else if (!d.clock) {
    d.clock.emplace(TimingOf(d.cfg.kind));
  }
}

// A sector that is not there costs the two revolutions a controller looks
// for it, and ends the run.
void ChargeTransfer(DriveState& d, const std::vector<Slot>& slots) {
  if (!d.clock) return;
  std::vector<unsigned> run;
  std::size_t i = 0;
  while (i < slots.size()) {
    SeekTo(d, slots[i].position);
    run.clear();
    const unsigned position = slots[i].position;
    const unsigned perTrack = slots[i].perTrack;
    for (; i < slots.size() && slots[i].position == position && slots[i].perTrack == perTrack;
         ++i) {
      if (slots[i].beyondShortTrack) continue;  // nothing on the disk to wait for
      if (!slots[i].sector) {
        d.clock->Transfer(run, perTrack);
        d.clock->Revolutions(2);
        return;
      }
      run.push_back(slots[i].rotation);
    }
    d.clock->Transfer(run, perTrack);
  }
}

// One revolution reads every ID; finding none takes two index pulses.
void ChargeIdRead(DriveState& d, unsigned position, bool found) {
  if (!d.clock) return;
  SeekTo(d, position);
  d.clock->Revolutions(found ? 1 : 2);
}

// A track is written from the index hole round once.
void ChargeTrackFormat(DriveState& d, unsigned position) {
  if (!d.clock) return;
  SeekTo(d, position);
  d.clock->FromIndex(1);
}

}  // namespace sx::emulator
