// The real Win32 calls behind the DeviceIo interface (Windows builds only).
#pragma once

#include "platform/device_io.h"

namespace sx::platform {

// Holds no state of its own: handles, file positions and the last error belong to the system, so a
// handle opened through one instance works through another.
class Win32Io final : public DeviceIo {
 public:
  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flagsAndAttributes) override;
  // `returned` may be null; otherwise it is written on failure too, as are the counts of ReadFile
  // and WriteFile.
  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override;
  BOOL ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read) override;
  BOOL WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written) override;
  DWORD SetFilePointer(HANDLE h, LONG distanceLow, LONG* distanceHigh, DWORD method) override;
  BOOL SetEndOfFile(HANDLE h) override;
  BOOL CloseHandle(HANDLE h) override;
  BOOL MoveFileExA(const char* from, const char* to, DWORD flags) override;
  BOOL DeleteFileA(const char* name) override;
  DWORD GetFileAttributesA(const char* name) override;
  DWORD GetLastError() override;
  void SetLastError(DWORD error) override;
  // Returns 0 with ERROR_INVALID_PARAMETER unless FORMAT_MESSAGE_FROM_SYSTEM is set, with at most
  // FORMAT_MESSAGE_IGNORE_INSERTS beside it.
  DWORD FormatMessageA(DWORD flags, DWORD messageId, DWORD languageId, char* buffer,
                       DWORD size) override;
  UINT GetDriveTypeA(const char* rootPath) override;
  UINT SetErrorMode(UINT mode) override;
  DWORD GetLogicalDrives() override;
};

}  // namespace sx::platform
