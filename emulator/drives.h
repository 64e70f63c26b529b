// The emulated floppy driver and its drives A: and B:, as a device provider
// of the platform layer's host backend: "\\.\A:" opened through Io() lands
// here, and every request on the handle is answered as the driver would.
//
// Driver state (extended access, selected format, switches, media
// constants) belongs to the process, as each program has its own driver
// here. The drives and their media come from the configuration file: read
// when a drive is opened while this process holds no handle on it (and the
// file or the medium changed since), written back when the last handle on
// a drive whose medium changed is closed. A volume lock is a lock on a
// file beside the configuration (emulator/host_files.h), so it holds
// against other processes too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "emulator/config.h"
#include "emulator/medium.h"
#include "emulator/requests.h"
#include "platform/device_io.h"

namespace sx::emulator {

class EmulatedDrives final : public platform::DeviceProvider {
 public:
  EmulatedDrives();
  ~EmulatedDrives() override;
  EmulatedDrives(const EmulatedDrives&) = delete;
  EmulatedDrives& operator=(const EmulatedDrives&) = delete;

  std::unique_ptr<platform::DeviceFile> Open(std::string_view path, DWORD access, DWORD share,
                                             DWORD creation, DWORD flags, DWORD& error) override;
  UINT DriveType(std::string_view root) override;
  DWORD LogicalDrives() override;
  // The drive whose configured medium is `path` (by any name: a link or
  // another hard link to it), else 0.
  char DriveHoldingFile(const std::string& path) override;
  // The sum of the drives' clocks: on the simulated clock the host takes no
  // time of its own beyond the turnaround the drives charge; without one,
  // no time passes.
  std::optional<std::uint64_t> DeviceMicros() override;

  // The configuration file: DrivesConfigPath() when first needed.
  std::string ConfigPath();
  // Saves changed media, then forgets the configuration, the media and the
  // driver state, so that the next open starts as a new process would.
  // Handles still open keep working on what they had.
  void Reload();
  // Saves changed media and forgets everything, reading nothing until the
  // next open.
  void Forget();
  // Writes every changed medium back now; false with `error` when one
  // could not be written.
  bool Flush(std::string* error = nullptr);
  // The medium in the drive as this process sees it (unsaved changes
  // included); nothing when the drive is empty or absent.
  std::optional<Medium> MediumIn(char letter);
  // The drive's simulated time in microseconds since this process first
  // used it; nothing when its clock is off.
  std::optional<std::uint64_t> ClockMicros(char letter);
  // Why the medium of the drive could not be loaded or saved; empty if fine.
  std::string MediaError(char letter);
  // Tests only: called with the drive letter each time a handle is about to
  // take a drive's volume lock, so that another process can be made to
  // change the disk at that very moment. Null removes it.
  void SetBeforeVolumeLock(std::function<void(char)> hook);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The process's instance, installed by InstallEmulatedDrives().
EmulatedDrives& TheEmulatedDrives();

}  // namespace sx::emulator
