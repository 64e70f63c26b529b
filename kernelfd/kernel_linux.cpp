#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kernelfd/kernel.h"

namespace sx::kernelfd {

namespace {

int Result(int r) { return r < 0 ? -errno : 0; }

class Linux final : public Kernel {
 public:
  int Open(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDWR | O_NDELAY | O_DIRECT | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
  }
  void Close(int fd) override { ::close(fd); }
  int GetDriveParams(int fd, floppy_drive_params& out) override {
    return Result(::ioctl(fd, FDGETDRVPRM, &out));
  }
  int PollDriveState(int fd, floppy_drive_struct& out) override {
    return Result(::ioctl(fd, FDPOLLDRVSTAT, &out));
  }
  int GetControllerState(int fd, floppy_fdc_state& out) override {
    return Result(::ioctl(fd, FDGETFDCSTAT, &out));
  }
  int GetGeometry(int fd, floppy_struct& out) override {
    return Result(::ioctl(fd, FDGETPRM, &out));
  }
  int SetGeometry(int fd, const floppy_struct& geometry) override {
    return Result(::ioctl(fd, FDSETPRM, &geometry));
  }
  int Flush(int fd) override { return Result(::ioctl(fd, FDFLUSH)); }
  int FormatBegin(int fd) override { return Result(::ioctl(fd, FDFMTBEG)); }
  int FormatTrack(int fd, const format_descr& track) override {
    return Result(::ioctl(fd, FDFMTTRK, &track));
  }
  int FormatEnd(int fd) override { return Result(::ioctl(fd, FDFMTEND)); }
  int RawCommand(int fd, floppy_raw_cmd& command) override {
    return Result(::ioctl(fd, FDRAWCMD, &command));
  }
  long Read(int fd, void* buffer, std::size_t size, std::uint64_t offset) override {
    const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    return n < 0 ? -errno : static_cast<long>(n);
  }
  long Write(int fd, const void* buffer, std::size_t size, std::uint64_t offset) override {
    const ssize_t n = ::pwrite(fd, buffer, size, static_cast<off_t>(offset));
    return n < 0 ? -errno : static_cast<long>(n);
  }
  int Lock(int fd) override { return Result(::flock(fd, LOCK_EX | LOCK_NB)); }
  int Unlock(int fd) override { return Result(::flock(fd, LOCK_UN)); }
  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }
};

}  // namespace

Kernel& LinuxKernel() {
  static Linux kernel;
  return kernel;
}

}  // namespace sx::kernelfd
