// Programs built with the emulated drives choose their drives at start:
// the real ones, through the Linux kernel's floppy driver, when
// SECTORIX_REAL_DRIVES asks for them (see ParseRealDrives), else the
// emulated ones (emulator/install.h).
#pragma once

#include <optional>

#include "kernelfd/drives.h"

namespace sx::kernelfd {

void InstallDrives();

// The device nodes of the real drives when they were chosen; nothing when
// the emulated drives answer.
std::optional<DrivePaths> ChosenRealDrives();

}  // namespace sx::kernelfd
