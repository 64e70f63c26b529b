// The handles of the device paths ("\\.\A:") a DeviceProvider serves: the
// byte position, the access granted at open and the access a request code
// demands, checked before the provider's file is called. The host backend
// keeps its devices here; so does the Win32 backend of a Windows build with
// emulated drives, which routes those paths to the provider.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/device_io.h"
#include "platform/device_path.h"

namespace sx::platform {

// Where SetFilePointer moves a handle at `position`; `size` is the end for
// FILE_END, absent where there is none. False with `error` when the move is
// refused.
bool MoveFilePointer(std::uint64_t position, std::optional<std::uint64_t> size, LONG distanceLow,
                     const LONG* distanceHigh, DWORD method, std::uint64_t& target, DWORD& error);
// What SetFilePointer returns for the new `position`: its low half, the high
// half in `distanceHigh` when given; `error` is cleared when the low half
// reads as INVALID_SET_FILE_POINTER, and left as it was otherwise.
DWORD FilePointerResult(std::uint64_t position, LONG* distanceHigh, DWORD& error);

class DeviceHandles {
 public:
  DeviceHandles() = default;
  // Closes every handle still open.
  ~DeviceHandles();
  DeviceHandles(const DeviceHandles&) = delete;
  DeviceHandles& operator=(const DeviceHandles&) = delete;

  // Opens "\\.\<letter>:" through the provider in force; INVALID_HANDLE_VALUE
  // with `error` when there is none or it refuses.
  HANDLE Open(char letter, DWORD access, DWORD share, DWORD creation, DWORD flags, DWORD& error);
  bool Owns(HANDLE h) const;
  std::size_t Count() const;

  // The Win32 calls on a handle of these; `error` is set when they fail.
  BOOL Read(HANDLE h, void* buffer, DWORD toRead, DWORD* read, DWORD& error);
  BOOL Write(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written, DWORD& error);
  // A device reports no size of its own, so FILE_END is refused.
  DWORD SetFilePointer(HANDLE h, LONG distanceLow, LONG* distanceHigh, DWORD method, DWORD& error);
  BOOL Control(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned, DWORD& error);
  // Also what the device's own Close reports (see DeviceFile::Close).
  BOOL Close(HANDLE h, DWORD& error);

 private:
  struct Device;
  std::shared_ptr<Device> Find(HANDLE h) const;
  // A read or write at the handle's position, which advances by what moved.
  BOOL Transfer(HANDLE h, bool writing, void* buffer, DWORD size, DWORD* moved, DWORD& error);

  mutable std::mutex mutex_;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Device>> handles_;
  // Odd, so that they never meet the system's handles (multiples of four)
  // or the host backend's file handles; never reused, so that a stale
  // handle cannot reach a newer device.
  std::uintptr_t nextHandle_ = 0x101;
};

}  // namespace sx::platform
