/*
 * Carries the Kernel interface out with system calls and turns their failures into negated errno
 * values, so callers do not read errno themselves. A second implementation wraps another Kernel,
 * passes each call on and prints it with its result to standard error. LinuxKernel picks between
 * the two once per process, and callers see the same interface either way. Neither class keeps
 * track of descriptors: whoever opens one passes it to the later calls and closes it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kernelfd/kernel.h"

namespace sx::kernelfd {

namespace {

// For calls whose success carries no value: anything not negative becomes 0. An ioctl that returns
// -1 with errno EBUSY (16) comes back as -16. Calls that return a descriptor or a byte count
// cannot use it, as it would lose their value.
int Result(int r) { return r < 0 ? -errno : 0; }

class Linux final : public Kernel {
 public:
  int Open(const std::string& path) override {
    // O_CLOEXEC keeps the descriptor out of programs this process executes; an inherited copy
    // would keep the drive open, and its flock held, after Close here.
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
    // pread leaves the file position alone, so calls on one descriptor do not disturb each other's
    // offset. A short count is returned as it is, without a retry.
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
    // Any stat failure counts as absent, a denied directory search included.
    return ::stat(path.c_str(), &st) == 0;
  }
};

// Each call and its result on the standard error, for SECTORIX_KERNELFD_TRACE.
class Traced final : public Kernel {
 public:
  // Holds a reference, so the wrapped kernel must outlive this object.
  explicit Traced(Kernel& k) : k_(k) {}
  int Open(const std::string& path) override { return Say("open " + path, k_.Open(path)); }
  void Close(int fd) override {
    Say("close", 0);
    k_.Close(fd);
  }
  int GetDriveParams(int fd, floppy_drive_params& out) override {
    // Called in its own statement because the text below reads what it fills in; as arguments of
    // one call, the two could be evaluated in either order.
    const int r = k_.GetDriveParams(fd, out);
    return Say("FDGETDRVPRM cmos " + std::to_string(out.cmos) + " tracks " +
                   std::to_string(out.tracks),
               r);
  }
  int PollDriveState(int fd, floppy_drive_struct& out) override {
    // Printed before the call as well, so a trace that stops here shows which request is still
    // waiting.
    std::fprintf(stderr, "kernelfd: FDPOLLDRVSTAT...\n");
    const int r = k_.PollDriveState(fd, out);
    return Say("FDPOLLDRVSTAT flags " + std::to_string(out.flags), r);
  }
  int GetControllerState(int fd, floppy_fdc_state& out) override {
    return Say("FDGETFDCSTAT", k_.GetControllerState(fd, out));
  }
  int GetGeometry(int fd, floppy_struct& out) override {
    return Say("FDGETPRM", k_.GetGeometry(fd, out));
  }
  int SetGeometry(int fd, const floppy_struct& g) override {
    return Say("FDSETPRM sect " + std::to_string(g.sect) + " head " + std::to_string(g.head) +
                   " track " + std::to_string(g.track) + " stretch " +
                   std::to_string(g.stretch) + " rate " + std::to_string(g.rate),
               k_.SetGeometry(fd, g));
  }
  int Flush(int fd) override { return Say("FDFLUSH", k_.Flush(fd)); }
  int FormatBegin(int fd) override { return Say("FDFMTBEG", k_.FormatBegin(fd)); }
  int FormatTrack(int fd, const format_descr& t) override {
    return Say("FDFMTTRK " + std::to_string(t.track) + "/" + std::to_string(t.head),
               k_.FormatTrack(fd, t));
  }
  int FormatEnd(int fd) override { return Say("FDFMTEND", k_.FormatEnd(fd)); }
  int RawCommand(int fd, floppy_raw_cmd& c) override {
    return Say("FDRAWCMD", k_.RawCommand(fd, c));
  }
  long Read(int fd, void* buffer, std::size_t size, std::uint64_t offset) override {
    std::fprintf(stderr, "kernelfd: read %zu at %llu...\n", size,
                 static_cast<unsigned long long>(offset));
    const long r = k_.Read(fd, buffer, size, offset);
    char head[40] = "";
    // Errors and reads under 8 bytes leave the text empty, so only bytes really read are shown. A
    // space, 16 hex digits and the terminator take 18 of the 40 characters.
    if (r >= 8) {
      const auto* b = static_cast<const unsigned char*>(buffer);
      std::snprintf(head, sizeof head, " %02x%02x%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
                    b[3], b[4], b[5], b[6], b[7]);
    }
    return Say(std::string("read") + head, static_cast<int>(r));
  }
  long Write(int fd, const void* buffer, std::size_t size, std::uint64_t offset) override {
    return Say("write " + std::to_string(size) + " at " + std::to_string(offset),
               static_cast<int>(k_.Write(fd, buffer, size, offset)));
  }
  int Lock(int fd) override { return Say("flock", k_.Lock(fd)); }
  int Unlock(int fd) override { return Say("unlock", k_.Unlock(fd)); }
  bool Exists(const std::string& path) override {
    const bool e = k_.Exists(path);
    Say("exists " + path, e ? 1 : 0);
    return e;
  }

 private:
  // Hands the result back so that callers can return it directly. Failures arrive already as
  // -errno, so printing cannot disturb them.
  int Say(const std::string& what, int r) {
    std::fprintf(stderr, "kernelfd: %s = %d\n", what.c_str(), r);
    return r;
  }
  Kernel& k_;
};

}  // namespace

Kernel& LinuxKernel() {
  static Linux kernel;
  static Traced traced(kernel);
  // Read once, at the first call; any value turns tracing on, even an empty one.
  static const bool trace = std::getenv("SECTORIX_KERNELFD_TRACE") != nullptr;
  if (trace) return traced;
  return kernel;
}

}  // namespace sx::kernelfd
