/*
 * Points the platform layer's device routing at the process's emulated drives.
 */
#include "emulator/install.h"

#include "emulator/drives.h"
#include "platform/device_io.h"

namespace sx::emulator {

void InstallEmulatedDrives() { platform::RouteDevicesTo(&TheEmulatedDrives()); }

}  // namespace sx::emulator
