// The Win32-style device I/O every program talks through. One process-wide
// instance: the real Win32 calls on Windows, the host backend elsewhere
// (plain files through POSIX, "\\.\A:" and "\\.\B:" routed to a device
// provider such as the emulated drives). Tests may install their own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32_types.h"

namespace sx::platform {

class DeviceIo {
 public:
  virtual ~DeviceIo() = default;

  // No security attributes and no template handle: the programs never pass them.
  virtual HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                             DWORD flagsAndAttributes) = 0;
  // Synchronous only; `returned` may be null.
  virtual BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                               DWORD outSize, DWORD* returned) = 0;
  virtual BOOL ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read) = 0;
  virtual BOOL WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written) = 0;
  virtual DWORD SetFilePointer(HANDLE h, LONG distanceLow, LONG* distanceHigh, DWORD method) = 0;
  virtual BOOL SetEndOfFile(HANDLE h) = 0;
  virtual BOOL CloseHandle(HANDLE h) = 0;
  // MOVEFILE_REPLACE_EXISTING and MOVEFILE_COPY_ALLOWED are the flags used.
  virtual BOOL MoveFileExA(const char* from, const char* to, DWORD flags) = 0;
  virtual BOOL DeleteFileA(const char* name) = 0;
  // INVALID_FILE_ATTRIBUTES when there is no such file.
  virtual DWORD GetFileAttributesA(const char* name) = 0;
  virtual DWORD GetLastError() = 0;
  virtual void SetLastError(DWORD error) = 0;
  // FORMAT_MESSAGE_FROM_SYSTEM text of `messageId` into `buffer`; returns the
  // characters stored without the terminating NUL, 0 on failure.
  virtual DWORD FormatMessageA(DWORD flags, DWORD messageId, DWORD languageId, char* buffer,
                               DWORD size) = 0;
  virtual UINT GetDriveTypeA(const char* rootPath) = 0;
  virtual UINT SetErrorMode(UINT mode) = 0;
  virtual DWORD GetLogicalDrives() = 0;
};

// The instance in force; never null.
DeviceIo& Io();
// Sets the process's error mode so that a drive without a disk fails the
// call instead of bringing up the system's own box: what every program that
// opens a drive does first.
void QuietDriveErrors();
// Installs `io` as the instance (null restores the built-in backend). The
// caller keeps ownership and must outlive its use.
void SetIo(DeviceIo* io);

// One open handle on a device path, as the host backend sees it. The backend
// keeps the byte position and passes it in, and destroys the object when the
// handle is closed. Read and write access and the access a request code
// demands are checked by the backend before these are called.
class DeviceFile {
 public:
  virtual ~DeviceFile() = default;
  // On failure return false with `error` set; `done` counts what moved, and
  // the position advances by it either way.
  virtual bool Read(std::uint64_t offset, void* buffer, DWORD size, DWORD& done, DWORD& error) = 0;
  virtual bool Write(std::uint64_t offset, const void* buffer, DWORD size, DWORD& done,
                     DWORD& error) = 0;
  virtual bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD& returned, DWORD& error) = 0;
  // Called once, when the handle is closed: what the device could not finish
  // then (such as keeping what was written) fails the close with `error`.
  virtual bool Close(DWORD& /*error*/) { return true; }
};

// What the host backend routes device paths ("\\.\A:") and drive roots
// ("A:\") to.
class DeviceProvider {
 public:
  virtual ~DeviceProvider() = default;
  // `path` is "\\.\X:" with the letter in upper case. Null with `error`
  // set when the open fails.
  virtual std::unique_ptr<DeviceFile> Open(std::string_view path, DWORD access, DWORD share,
                                           DWORD creation, DWORD flags, DWORD& error) = 0;
  // Drive type of a root such as "A:\" or "\\.\A:\" (letter in upper case);
  // DRIVE_NO_ROOT_DIR for an absent drive.
  virtual UINT DriveType(std::string_view root) = 0;
  // Bit n set for each drive letter 'A' + n the provider has.
  virtual DWORD LogicalDrives() = 0;
  // The letter of the drive whose disk is kept in the plain file `path`
  // (the same file by any name), else 0. Such a file is the device's own:
  // the backend lets nobody open it for writing.
  virtual char DriveHoldingFile(const std::string& /*path*/) { return 0; }
  // The devices' own time in microseconds when they keep one (simulated
  // drives), which then stands for the time the programs see; else none.
  virtual std::optional<std::uint64_t> DeviceMicros() { return std::nullopt; }
};

// Host backend only: where device paths go (null: no devices). The caller
// keeps ownership.
void SetDeviceProvider(DeviceProvider* provider);
DeviceProvider* CurrentDeviceProvider();
// Hands the device paths and roots of `provider`'s drives to it, whatever the
// system: the provider in force, and on Windows the routing backend too.
void RouteDevicesTo(DeviceProvider* provider);
// DriveHoldingFile of the provider in force; 0 without one (always on Windows).
char DriveHoldingFile(const std::string& path);
// Microseconds from an arbitrary start, never going back, by which programs
// time their requests: the provider's device time when it keeps one, else
// the host's steady clock.
std::uint64_t ElapsedMicros();

}  // namespace sx::platform
