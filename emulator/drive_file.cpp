// A handle on an emulated drive: each read, write and request taken under
// the drives' lock, checked against the handle's access and traced.
#include "emulator/drive_state.h"

namespace sx::emulator {

namespace {

class DriveFile final : public platform::DeviceFile {
 public:
  DriveFile(EmulatedDrives::Impl& impl, int index, DWORD access, std::uint64_t handle)
      : impl_(impl), index_(index), access_(access), handle_(handle) {}
  ~DriveFile() override {
    DWORD ignored = ERROR_SUCCESS;
    Close(ignored);
  }

  bool Close(DWORD& error) override {
    if (closed_) return true;
    closed_ = true;
    return impl_.Close(index_, handle_, error);
  }

  bool Read(std::uint64_t offset, void* buffer, DWORD size, DWORD& done, DWORD& error) override {
    std::lock_guard lock(impl_.mutex);
    DriveState& d = impl_.drives[index_];
    const bool ok = Allowed(GENERIC_READ, done, error) &&
                    impl_.Read(d, offset, static_cast<std::uint8_t*>(buffer), size, done, error);
    TraceData(d, "read", offset, size, done, ok, error);
    return ok;
  }

  bool Write(std::uint64_t offset, const void* buffer, DWORD size, DWORD& done,
             DWORD& error) override {
    std::lock_guard lock(impl_.mutex);
    DriveState& d = impl_.drives[index_];
    const bool ok =
        Allowed(GENERIC_WRITE, done, error) &&
        impl_.Write(d, offset, static_cast<const std::uint8_t*>(buffer), size, done, error);
    TraceData(d, "write", offset, size, done, ok, error);
    return ok;
  }

  bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned,
               DWORD& error) override {
    std::lock_guard lock(impl_.mutex);
    DriveState& d = impl_.drives[index_];
    const bool ok =
        impl_.Control(d, handle_, access_, code, in, inSize, out, outSize, returned, error);
    TraceControl(d, code, inSize, outSize, returned, ok, error);
    return ok;
  }

 private:
  // Whether the handle was opened with `right`; nothing moves if not.
  bool Allowed(DWORD right, DWORD& done, DWORD& error) const {
    if (access_ & right) return true;
    done = 0;
    error = ERROR_ACCESS_DENIED;
    return false;
  }

  EmulatedDrives::Impl& impl_;
  int index_;
  DWORD access_;
  std::uint64_t handle_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<platform::DeviceFile> EmulatedDrives::Impl::NewFile(int index, DWORD access) {
  return std::make_unique<DriveFile>(*this, index, access, nextHandle++);
}

bool EmulatedDrives::Impl::Close(int index, std::uint64_t handle, DWORD& error) {
  std::lock_guard lock(mutex);
  DriveState& d = drives[index];
  if (d.handles > 0) --d.handles;
  // What was written reaches the file before the volume lock is given up,
  // so that the next process to take it reads the disk as it now is.
  const bool owner = d.lockOwner == handle;
  const bool saved = !(owner || d.handles == 0) || SaveMedium(d);
  if (owner) ReleaseLock(d);
  if (!saved) error = ERROR_WRITE_FAULT;
  TraceClose(d, saved, error);
  return saved;
}

}  // namespace sx::emulator
