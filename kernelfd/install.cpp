#include "kernelfd/install.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "emulator/install.h"
#include "platform/device_io.h"

namespace sx::kernelfd {

namespace {

std::optional<DrivePaths>& Chosen() {
  static std::optional<DrivePaths> chosen;
  return chosen;
}

}  // namespace

void InstallDrives() {
  const char* value = std::getenv("SECTORIX_REAL_DRIVES");
  std::string error;
  std::optional<DrivePaths> paths = ParseRealDrives(value ? value : "", error);
  if (!paths && error.empty()) {
    Chosen().reset();
    emulator::InstallEmulatedDrives();
    return;
  }
  if (!paths) {
    // Not the emulated drives in their place: the user asked for real ones.
    std::fprintf(stderr, "SECTORIX_REAL_DRIVES: %s; no drives are used.\n", error.c_str());
    paths = DrivePaths{};
  }
  Chosen() = paths;
  // Never destroyed: handles still open at exit may hold the drives.
  static KernelDrives& drives = *new KernelDrives(LinuxKernel(), *paths);
  platform::SetDeviceProvider(&drives);
}

std::optional<DrivePaths> ChosenRealDrives() { return Chosen(); }

}  // namespace sx::kernelfd
