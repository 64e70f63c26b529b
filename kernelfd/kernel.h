// The calls the kernel-floppy drives make of the Linux kernel: open and
// close of a drive's device node, the floppy driver's ioctls, reads and
// writes at an offset, and the look at /sys that tells a missing module from
// a missing drive. Each call returns 0 (or the bytes moved) on success and
// the negated errno on failure, so that tests answer them with a fake kernel
// and no test touches a real drive.
#pragma once

#include <linux/fd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sx::kernelfd {

class Kernel {
 public:
  virtual ~Kernel() = default;

  // The node opened for reading and writing without waiting for a disk
  // (O_NDELAY: the driver's own checks come with each request), bypassing
  // the page cache (O_DIRECT). A file descriptor, or -errno.
  virtual int Open(const std::string& path) = 0;
  virtual void Close(int fd) = 0;

  virtual int GetDriveParams(int fd, floppy_drive_params& out) = 0;     // FDGETDRVPRM
  virtual int PollDriveState(int fd, floppy_drive_struct& out) = 0;     // FDPOLLDRVSTAT
  virtual int GetControllerState(int fd, floppy_fdc_state& out) = 0;    // FDGETFDCSTAT
  virtual int GetGeometry(int fd, floppy_struct& out) = 0;              // FDGETPRM
  virtual int SetGeometry(int fd, const floppy_struct& geometry) = 0;   // FDSETPRM
  virtual int Flush(int fd) = 0;                                        // FDFLUSH
  virtual int FormatBegin(int fd) = 0;                                  // FDFMTBEG
  virtual int FormatTrack(int fd, const format_descr& track) = 0;       // FDFMTTRK
  virtual int FormatEnd(int fd) = 0;                                    // FDFMTEND
  virtual int RawCommand(int fd, floppy_raw_cmd& command) = 0;          // FDRAWCMD

  // `buffer` and `size` are multiples of 512 bytes, the buffer aligned to
  // 512 as O_DIRECT wants it. Bytes moved (0 at the end of the disk), or -errno.
  virtual long Read(int fd, void* buffer, std::size_t size, std::uint64_t offset) = 0;
  virtual long Write(int fd, const void* buffer, std::size_t size, std::uint64_t offset) = 0;

  // An exclusive flock of the node, without waiting: -EWOULDBLOCK while
  // another open file holds it. The volume lock of the drive handles.
  virtual int Lock(int fd) = 0;
  virtual int Unlock(int fd) = 0;

  // Whether the path exists (for /sys/module/floppy).
  virtual bool Exists(const std::string& path) = 0;
};

// The running kernel.
Kernel& LinuxKernel();

}  // namespace sx::kernelfd
