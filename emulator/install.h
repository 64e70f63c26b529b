// Programs call InstallEmulatedDrives() at start when they run off Windows:
// from then on "\\.\A:" and "\\.\B:" opened through the platform layer reach
// the emulated driver and drives.
#pragma once

namespace sx::emulator {

void InstallEmulatedDrives();

}  // namespace sx::emulator
