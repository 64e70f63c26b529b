// Programs built with the emulated drives (SECTORIX_EMULATED_DRIVES: away
// from Windows, or a Windows build for tests) call InstallEmulatedDrives()
// at start: from then on "\\.\A:" and "\\.\B:" opened through the platform
// layer reach the emulated driver and drives, and on Windows everything
// else still reaches the system.
#pragma once

namespace sx::emulator {

void InstallEmulatedDrives();

}  // namespace sx::emulator
