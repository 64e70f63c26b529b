// The volume lock of a drive: a lock on a file beside the configuration,
// so that it holds against other processes too, and the requests on it.
#include "emulator/drive_state.h"

namespace sx::emulator {

std::string EmulatedDrives::Impl::LockPath(const DriveState& d) {
  return VolumeLockPath(Path(), d.Letter());
}

bool EmulatedDrives::Impl::LockVolume(DriveState& d, std::uint64_t handle, DWORD& error) {
  if (d.lockOwner == handle) return true;
  if (d.lockOwner != 0) {
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  if (beforeVolumeLock) beforeVolumeLock(d.Letter());
  const std::string path = LockPath(d);
  auto lock = std::make_unique<FileLock>(path, false);
  if (lock->OpenFailed()) {
    // Not another process's doing: the folder must take the lock file.
    Report(std::string(1, d.Letter()) + ": the volume lock " + path + " cannot be made (" +
           lock->Failure() + "): the folder of the drives configuration must be writable");
    error = ERROR_WRITE_FAULT;
    return false;
  }
  if (!lock->Held()) {
    error = ERROR_ACCESS_DENIED;
    return false;
  }
  d.lockOwner = handle;
  d.lock = std::move(lock);
  // Another process may have changed the disk since this one read it; from
  // now on nobody else can, so this is when its copy must be current.
  RefreshConfig();
  RefreshDrive(d);
  return true;
}

void EmulatedDrives::Impl::ReleaseLock(DriveState& d) {
  d.lock.reset();
  d.lockOwner = 0;
}

// Held by another handle of this process or by another process.
bool EmulatedDrives::Impl::LockedElsewhere(DriveState& d, std::uint64_t handle) {
  if (d.lockOwner == handle) return false;
  if (d.lockOwner != 0) return true;
  return FileLock::HeldElsewhere(LockPath(d));
}

bool EmulatedDrives::Impl::OnLockVolume(Request& r) { return LockVolume(r.d, r.handle, r.error); }

bool EmulatedDrives::Impl::OnUnlockVolume(Request& r) {
  if (r.d.lockOwner != r.handle) {
    r.error = ERROR_NOT_LOCKED;
    return false;
  }
  // The changes are saved while nobody else can take the drive. When that
  // fails the lock stays with the handle, whose close tries once more.
  if (!SaveMedium(r.d)) {
    r.error = ERROR_WRITE_FAULT;
    return false;
  }
  ReleaseLock(r.d);
  return true;
}

bool EmulatedDrives::Impl::OnDismountVolume(Request& r) {
  if (LockedElsewhere(r.d, r.handle)) {
    r.error = ERROR_ACCESS_DENIED;
    return false;
  }
  r.d.mounted.reset();
  return true;
}

}  // namespace sx::emulator
