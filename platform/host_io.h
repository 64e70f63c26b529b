// Win32 file and device calls on a POSIX host. Plain files go through
// open/pread/pwrite/ftruncate with Win32's dispositions, sharing, access
// checks and error codes; the device paths "\\.\A:" to "\\.\Z:" go to the
// DeviceProvider set with SetDeviceProvider. The default Io() off Windows.
// Sharing modes are enforced among the handles of one instance; other
// processes are not seen.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/device_handles.h"
#include "platform/device_io.h"

namespace sx::platform {

class HostIo final : public DeviceIo {
 public:
  HostIo();
  // Closes every handle still open on this instance.
  ~HostIo() override;
  HostIo(const HostIo&) = delete;
  HostIo& operator=(const HostIo&) = delete;

  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flagsAndAttributes) override;
  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override;
  BOOL ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read) override;
  BOOL WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written) override;
  DWORD SetFilePointer(HANDLE h, LONG distanceLow, LONG* distanceHigh, DWORD method) override;
  BOOL SetEndOfFile(HANDLE h) override;
  BOOL CloseHandle(HANDLE h) override;
  // A symbolic link at `to` stays: its target is replaced, and keeps its
  // permissions. The file of a drive's disk is not replaced.
  BOOL MoveFileExA(const char* from, const char* to, DWORD flags) override;
  BOOL DeleteFileA(const char* name) override;
  // FILE_ATTRIBUTE_DEVICE for anything that is neither a folder nor a plain
  // file (devices, pipes, sockets).
  DWORD GetFileAttributesA(const char* name) override;
  // Per thread, shared by every instance, as on Windows.
  DWORD GetLastError() override;
  void SetLastError(DWORD error) override;
  // Flags: FORMAT_MESSAGE_FROM_SYSTEM, optionally FORMAT_MESSAGE_IGNORE_INSERTS
  // (inserts are always left in place: there are no arguments to put in).
  DWORD FormatMessageA(DWORD flags, DWORD messageId, DWORD languageId, char* buffer,
                       DWORD size) override;
  UINT GetDriveTypeA(const char* rootPath) override;
  UINT SetErrorMode(UINT mode) override;
  DWORD GetLogicalDrives() override;

  // Handles open on this instance; lets tests catch a leaked handle.
  std::size_t OpenHandleCount() const;

 private:
  struct Object;
  std::shared_ptr<Object> Find(HANDLE h) const;
  HANDLE Register(std::shared_ptr<Object> object);
  HANDLE OpenFile(const char* name, DWORD access, DWORD share, DWORD creation);

  mutable std::mutex mutex_;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> handles_;
  // Handle values are never reused, so a stale handle cannot reach a newer object.
  std::uintptr_t nextHandle_ = 0x100;
  std::atomic<UINT> errorMode_{0};
  DeviceHandles devices_;
};

}  // namespace sx::platform
