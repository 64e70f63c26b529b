#include "emulator/install.h"

#include "emulator/drives.h"
#include "platform/device_io.h"

#ifdef _WIN32
#include "platform/win32_routing_io.h"
#endif

namespace sx::emulator {

void InstallEmulatedDrives() {
  platform::SetDeviceProvider(&TheEmulatedDrives());
#ifdef _WIN32
  // Never destroyed: handles still open at exit may hold the drives.
  static platform::Win32RoutingIo& io = *new platform::Win32RoutingIo;
  platform::SetIo(&io);
#endif
}

}  // namespace sx::emulator
