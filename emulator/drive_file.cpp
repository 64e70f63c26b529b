// A handle on an emulated drive: each read, write and request taken under
// the drives' lock, checked against the handle's access, its sharing and,
// when unbuffered, the alignment a real device demands, and traced.
#include <algorithm>

#include "emulator/drive_state.h"

namespace sx::emulator {

namespace {

// What the sharing of a handle is held against: only reading and writing
// the data (a handle of no access, for requests, conflicts with nothing).
constexpr DWORD kDataAccess = GENERIC_READ | GENERIC_WRITE;

class DriveFile final : public platform::DeviceFile {
 public:
  DriveFile(EmulatedDrives::Impl& impl, int index, DWORD access, DWORD flags,
            std::uint64_t handle)
      : impl_(impl), index_(index), access_(access), flags_(flags), handle_(handle) {}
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
    const bool ok = Allowed(GENERIC_READ, done, error) && Aligned(d, offset, buffer, size, error) &&
                    impl_.Read(d, offset, static_cast<std::uint8_t*>(buffer), size, done, error);
    TraceData(d, "read", offset, size, done, ok, error);
    return ok;
  }

  bool Write(std::uint64_t offset, const void* buffer, DWORD size, DWORD& done,
             DWORD& error) override {
    std::lock_guard lock(impl_.mutex);
    DriveState& d = impl_.drives[index_];
    const bool ok =
        Allowed(GENERIC_WRITE, done, error) && Aligned(d, offset, buffer, size, error) &&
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

  // An unbuffered handle moves whole sectors only, from and into buffers
  // that start on a sector: anything else fails as on Windows, before the
  // disk is touched. What the sector size is follows the disk's format;
  // without one the request fails on its own further in.
  bool Aligned(DriveState& d, std::uint64_t offset, const void* buffer, DWORD size,
               DWORD& error) const {
    if ((flags_ & FILE_FLAG_NO_BUFFERING) == 0) return true;
    DWORD ignored = ERROR_SUCCESS;
    if (!impl_.MediumReady(d, ignored)) return true;
    const auto f = impl_.AddressingFormat(d, ignored);
    if (!f) return true;
    const std::uint64_t bps = f->BytesPerSector();
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    if (bps == 0 || (offset % bps == 0 && size % bps == 0 && address % bps == 0)) return true;
    error = ERROR_INVALID_PARAMETER;
    return false;
  }

  EmulatedDrives::Impl& impl_;
  int index_;
  DWORD access_;
  DWORD flags_;
  std::uint64_t handle_;
  bool closed_ = false;
};

}  // namespace

bool EmulatedDrives::Impl::SharingAllows(const DriveState& d, DWORD access, DWORD share) const {
  if ((access & kDataAccess) == 0) return true;
  return std::all_of(d.openHandles.begin(), d.openHandles.end(), [&](const DriveState::OpenHandle& o) {
    auto conflicts = [](DWORD wanted, DWORD shared) {
      return ((wanted & GENERIC_READ) && !(shared & FILE_SHARE_READ)) ||
             ((wanted & GENERIC_WRITE) && !(shared & FILE_SHARE_WRITE));
    };
    return (o.access & kDataAccess) == 0 ||
           (!conflicts(access, o.share) && !conflicts(o.access, share));
  });
}

std::unique_ptr<platform::DeviceFile> EmulatedDrives::Impl::NewFile(int index, DWORD access,
                                                                    DWORD share, DWORD flags) {
  const std::uint64_t handle = nextHandle++;
  drives[index].openHandles.push_back({handle, access, share});
  return std::make_unique<DriveFile>(*this, index, access, flags, handle);
}

bool EmulatedDrives::Impl::Close(int index, std::uint64_t handle, DWORD& error) {
  std::lock_guard lock(mutex);
  DriveState& d = drives[index];
  if (d.handles > 0) --d.handles;
  std::erase_if(d.openHandles, [&](const DriveState::OpenHandle& o) { return o.handle == handle; });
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
