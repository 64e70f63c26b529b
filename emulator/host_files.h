// What the emulated drives need of the host's file system beyond the
// standard library, the same on every platform: whether a file changed
// since it was read, and a lock on a file that holds against other
// processes until it is dropped or the process ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sx::emulator {

// What a file looked like when it was read: any change means read it again.
struct Stamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the file system's own ticks
  // The file's identity where the host gives one (device and inode), so
  // that a file put in another's place with its size and time is seen too.
  std::uint64_t device = 0, inode = 0;
  bool operator==(const Stamp&) const = default;
};
Stamp StatFile(const std::string& path);

// An exclusive lock on a file, created when missing; the system drops it
// when the lock is destroyed, also when the process ends.
class FileLock {
 public:
  // Takes the lock; with `wait`, waits while another process holds it,
  // else leaves it not held.
  FileLock(const std::string& path, bool wait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const;
  // Not held for a reason of its own: the file cannot be made or opened
  // (OpenFailed()), or the lock failed otherwise. Empty when another
  // process holds it.
  const std::string& Failure() const { return failure_; }
  bool OpenFailed() const { return openFailed_; }

  // Whether another process holds the lock on `path` now.
  static bool HeldElsewhere(const std::string& path);

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
  std::string failure_;
  bool openFailed_ = false;
};

// This process's id, for names of temporary files.
unsigned long ProcessId();

}  // namespace sx::emulator
