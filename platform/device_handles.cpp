/*
 * Carries out the Win32 handle calls on the DeviceFile objects a provider opens. Open stores each
 * file in a table under a new number; Read, Write, SetFilePointer and Control look the number up
 * under the table's lock, let that go, and hold the device's own lock for the rest of the call.
 * The two locks are never held together, so a slow transfer does not keep other handles from the
 * table. Close takes the device out of the table first, and the shared pointer keeps it alive for
 * a call that had already found it.
 */
#include "platform/device_handles.h"

namespace sx::platform {
namespace {

BOOL Fail(DWORD& error, DWORD code) {
  error = code;
  return FALSE;
}

DWORD FailMove(DWORD& error, DWORD code) {
  error = code;
  return INVALID_SET_FILE_POINTER;
}

}  // namespace

struct DeviceHandles::Device {
  bool canRead = false;
  bool canWrite = false;
  // Guards what follows; held for the whole of one call on the handle.
  std::mutex mutex;
  // Set under the mutex when the file goes. A call that found the device before it left the table
  // tests this first, since file is null by then.
  bool closed = false;
  std::uint64_t position = 0;
  std::unique_ptr<DeviceFile> file;
};

bool MoveFilePointer(std::uint64_t position, std::optional<std::uint64_t> size, LONG distanceLow,
                     const LONG* distanceHigh, DWORD method, std::uint64_t& target, DWORD& error) {
  // With a high part the two halves form one signed 64-bit distance;
  // without one the low part alone is signed.
  std::int64_t distance = distanceLow;
  if (distanceHigh != nullptr) {
    // Both halves pass through uint32_t, or a negative low half would be sign-extended over the
    // high one: high 1 with low -1 gives 0x1FFFFFFFF.
    std::uint64_t bits = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                         static_cast<std::uint32_t>(distanceLow);
    distance = static_cast<std::int64_t>(bits);
  }

  std::int64_t base = 0;
  switch (method) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = static_cast<std::int64_t>(position); break;
    case FILE_END:
      if (!size) {
        error = ERROR_INVALID_PARAMETER;
        return false;
      }
      base = static_cast<std::int64_t>(*size);
      break;
    default:
      error = ERROR_INVALID_PARAMETER;
      return false;
  }

  std::int64_t moved = 0;
  // Signed overflow is undefined, so the sum is checked: position 1 plus the largest 64-bit
  // distance is refused as an invalid parameter.
  if (__builtin_add_overflow(base, distance, &moved)) {
    error = distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER;
    return false;
  }
  // Position 512 moved by -1024 would land at -512. A refused move leaves target unwritten, so the
  // handle stays where it was.
  if (moved < 0) {
    error = ERROR_NEGATIVE_SEEK;
    return false;
  }
  // Without a high part there is nowhere to return a position past 4 GiB.
  if (distanceHigh == nullptr && moved > std::int64_t{0xFFFFFFFF}) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  target = static_cast<std::uint64_t>(moved);
  return true;
}

DWORD FilePointerResult(std::uint64_t position, LONG* distanceHigh, DWORD& error) {
  const auto low = static_cast<DWORD>(position & 0xFFFFFFFFu);
  // Position 0x100000200 gives 1 here and returns 0x200.
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(position >> 32);
  // A real position whose low half is 0xFFFFFFFF is told from failure by
  // a cleared last error.
  if (low == INVALID_SET_FILE_POINTER) error = ERROR_SUCCESS;
  return low;
}

DeviceHandles::~DeviceHandles() {
  std::unordered_map<std::uintptr_t, std::shared_ptr<Device>> left;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so that the table's lock is free again while the devices close.
    left.swap(handles_);
  }
  for (auto& [value, device] : left) {
    std::lock_guard lock(device->mutex);
    device->closed = true;
    // A destructor has no way to report, so the close errors are dropped.
    DWORD ignored = ERROR_SUCCESS;
    device->file->Close(ignored);
    device->file.reset();
  }
}

std::shared_ptr<DeviceHandles::Device> DeviceHandles::Find(HANDLE h) const {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(reinterpret_cast<std::uintptr_t>(h));
  return it == handles_.end() ? nullptr : it->second;
}

bool DeviceHandles::Owns(HANDLE h) const { return Find(h) != nullptr; }

std::size_t DeviceHandles::Count() const {
  std::lock_guard lock(mutex_);
  return handles_.size();
}

HANDLE DeviceHandles::Open(char letter, DWORD access, DWORD share, DWORD creation, DWORD flags,
                           DWORD& error) {
  DeviceProvider* provider = CurrentDeviceProvider();
  if (provider == nullptr) {
    error = ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = DevicePath(letter);
  DWORD refused = ERROR_SUCCESS;
  std::unique_ptr<DeviceFile> file = provider->Open(path, access, share, creation, flags, refused);
  if (!file) {
    // A provider that fails without giving a code must not leave ERROR_SUCCESS as the reason.
    error = refused != ERROR_SUCCESS ? refused : ERROR_FILE_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  auto device = std::make_shared<Device>();
  // An open with neither right still yields a handle: it can be moved and takes request codes that
  // demand no access, but Transfer refuses it.
  device->canRead = (access & GENERIC_READ) != 0;
  device->canWrite = (access & GENERIC_WRITE) != 0;
  device->file = std::move(file);
  std::lock_guard lock(mutex_);
  const std::uintptr_t value = nextHandle_;
  // Steps of four keep the numbers odd: 0x101, 0x105, 0x109.
  nextHandle_ += 4;
  handles_.emplace(value, std::move(device));
  return reinterpret_cast<HANDLE>(value);
}

BOOL DeviceHandles::Read(HANDLE h, void* buffer, DWORD toRead, DWORD* read, DWORD& error) {
  return Transfer(h, false, buffer, toRead, read, error);
}

BOOL DeviceHandles::Write(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written,
                          DWORD& error) {
  // Transfer only reads from the buffer when writing.
  return Transfer(h, true, const_cast<void*>(buffer), toWrite, written, error);
}

BOOL DeviceHandles::Transfer(HANDLE h, bool writing, void* buffer, DWORD size, DWORD* moved,
                             DWORD& error) {
  // Cleared before the checks, so that a refused call reports nothing moved.
  if (moved != nullptr) *moved = 0;
  auto device = Find(h);
  if (!device) return Fail(error, ERROR_INVALID_HANDLE);
  std::lock_guard lock(device->mutex);
  if (device->closed) return Fail(error, ERROR_INVALID_HANDLE);
  if (writing ? !device->canWrite : !device->canRead) return Fail(error, ERROR_ACCESS_DENIED);
  if (buffer == nullptr && size > 0) return Fail(error, ERROR_NOACCESS);
  DWORD done = 0;
  DWORD failed = ERROR_SUCCESS;
  const bool ok = writing ? device->file->Write(device->position, buffer, size, done, failed)
                          : device->file->Read(device->position, buffer, size, done, failed);
  // Keeps a file that counts more than was asked from pushing the position past the request.
  if (done > size) done = size;
  // Advances on failure too: a 1024-byte read that fails after 512 bytes leaves the position 512
  // further on.
  device->position += done;
  if (moved != nullptr) *moved = done;
  return ok ? TRUE : Fail(error, failed != ERROR_SUCCESS ? failed : ERROR_GEN_FAILURE);
}

DWORD DeviceHandles::SetFilePointer(HANDLE h, LONG distanceLow, LONG* distanceHigh, DWORD method,
                                    DWORD& error) {
  auto device = Find(h);
  if (!device) return FailMove(error, ERROR_INVALID_HANDLE);
  std::lock_guard lock(device->mutex);
  if (device->closed) return FailMove(error, ERROR_INVALID_HANDLE);
  std::uint64_t target = 0;
  if (!MoveFilePointer(device->position, std::nullopt, distanceLow, distanceHigh, method, target,
                       error)) {
    return INVALID_SET_FILE_POINTER;
  }
  device->position = target;
  return FilePointerResult(target, distanceHigh, error);
}

BOOL DeviceHandles::Control(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                            DWORD outSize, DWORD* returned, DWORD& error) {
  if (returned != nullptr) *returned = 0;
  auto device = Find(h);
  if (!device) return Fail(error, ERROR_INVALID_HANDLE);
  std::lock_guard lock(device->mutex);
  if (device->closed) return Fail(error, ERROR_INVALID_HANDLE);
  // The access a request code demands (its bits 14-15) must have been
  // granted to the handle, as Windows' I/O manager insists.
  const DWORD required = (code >> 14) & 0x3;
  // A demand of 0 passes on any open handle; 3 needs both rights.
  if (((required & FILE_READ_ACCESS) != 0 && !device->canRead) ||
      ((required & FILE_WRITE_ACCESS) != 0 && !device->canWrite))
    return Fail(error, ERROR_ACCESS_DENIED);
  if ((in == nullptr && inSize > 0) || (out == nullptr && outSize > 0)) return Fail(error, ERROR_NOACCESS);
  DWORD count = 0;
  DWORD failed = ERROR_SUCCESS;
  const bool ok = device->file->Control(code, in, inSize, out, outSize, count, failed);
  // The caller's count never exceeds its buffer, whatever the file reports.
  if (count > outSize) count = outSize;
  if (returned != nullptr) *returned = count;
  return ok ? TRUE : Fail(error, failed != ERROR_SUCCESS ? failed : ERROR_GEN_FAILURE);
}

BOOL DeviceHandles::Close(HANDLE h, DWORD& error) {
  // Declared before the device lock below, so that the mutex is released before the last reference
  // to its device can go.
  std::shared_ptr<Device> device;
  {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == handles_.end()) return Fail(error, ERROR_INVALID_HANDLE);
    device = std::move(it->second);
    handles_.erase(it);
  }
  // Waits for a call still running on the handle in another thread.
  std::lock_guard lock(device->mutex);
  device->closed = true;
  DWORD failed = ERROR_SUCCESS;
  // A failure here is only a report: the handle has already left the table, and closing it again
  // gives ERROR_INVALID_HANDLE.
  const bool ok = device->file->Close(failed);
  device->file.reset();
  return ok ? TRUE : Fail(error, failed != ERROR_SUCCESS ? failed : ERROR_GEN_FAILURE);
}

}  // namespace sx::platform
