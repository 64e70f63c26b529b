// Real floppy drives through the Linux kernel's floppy driver (floppy.ko,
// /dev/fd0 and /dev/fd1), as a device provider of the platform layer's host
// backend: "\\.\A:" and "\\.\B:" opened through Io() land here, and every
// request the programs send to the floppy driver is answered with the
// kernel's calls (kernelfd/kernel.h).
//
// The driver's state (extended access, selected format, switches, media
// constants) belongs to the process, as with the emulated drives. A format
// becomes the kernel's geometry (kernelfd/parameters.h) before each read,
// write or format; the disk in the drive is identified by reading, with
// each format the drive takes, the sectors that tell it from its
// neighbours. Sector IDs come from the controller's READ ID through
// FDRAWCMD, which only kernels built with CONFIG_BLK_DEV_FD_RAWCMD answer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kernelfd/kernel.h"
#include "platform/device_io.h"

namespace sx::kernelfd {

// What the provider reports as the driver's version: at and above the
// oldest one the programs take as current.
inline constexpr std::uint32_t kKernelDriverVersion = 0x02020100;

// Device nodes of A: and B:; an empty path is a drive that is not there.
using DrivePaths = std::array<std::string, 2>;

class KernelDrives final : public platform::DeviceProvider {
 public:
  // `kernel` must outlive the provider.
  KernelDrives(Kernel& kernel, DrivePaths paths);
  ~KernelDrives() override;
  KernelDrives(const KernelDrives&) = delete;
  KernelDrives& operator=(const KernelDrives&) = delete;

  std::unique_ptr<platform::DeviceFile> Open(std::string_view path, DWORD access, DWORD share,
                                             DWORD creation, DWORD flags, DWORD& error) override;
  UINT DriveType(std::string_view root) override;
  DWORD LogicalDrives() override;

  const DrivePaths& Paths() const { return paths_; }

  struct Impl;

 private:
  DrivePaths paths_;
  std::unique_ptr<Impl> impl_;
};

// The value of SECTORIX_REAL_DRIVES: "yes" gives A: /dev/fd0 and B:
// /dev/fd1; "A=PATH,B=PATH" (either may be left out) names the nodes;
// empty or "no" keeps the emulated drives (nothing). Anything else is
// refused with `error` saying why.
std::optional<DrivePaths> ParseRealDrives(std::string_view value, std::string& error);

}  // namespace sx::kernelfd
