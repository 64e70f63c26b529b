// The real Win32 calls, except for the drives the installed DeviceProvider
// has: their device paths ("\\.\A:") and roots go to it. A Windows build
// with emulated drives installs this, so that its programs meet those
// drives where the floppy driver would be, and real files everywhere else.
#pragma once

#include "platform/device_handles.h"
#include "platform/win32_io.h"

namespace sx::platform {

class Win32RoutingIo final : public DeviceIo {
 public:
  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flagsAndAttributes) override;
  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override;
  BOOL ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read) override;
  BOOL WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written) override;
  DWORD SetFilePointer(HANDLE h, LONG distanceLow, LONG* distanceHigh, DWORD method) override;
  BOOL SetEndOfFile(HANDLE h) override;
  BOOL CloseHandle(HANDLE h) override;
  // Files only: the provider's drives have no names to move, delete or ask of.
  BOOL MoveFileExA(const char* from, const char* to, DWORD flags) override {
    return system_.MoveFileExA(from, to, flags);
  }
  BOOL DeleteFileA(const char* name) override { return system_.DeleteFileA(name); }
  DWORD GetFileAttributesA(const char* name) override { return system_.GetFileAttributesA(name); }
  DWORD GetLastError() override { return system_.GetLastError(); }
  void SetLastError(DWORD error) override { system_.SetLastError(error); }
  DWORD FormatMessageA(DWORD flags, DWORD messageId, DWORD languageId, char* buffer,
                       DWORD size) override {
    return system_.FormatMessageA(flags, messageId, languageId, buffer, size);
  }
  UINT GetDriveTypeA(const char* rootPath) override;
  UINT SetErrorMode(UINT mode) override { return system_.SetErrorMode(mode); }
  DWORD GetLogicalDrives() override;

 private:
  // The provider's drive letters (bit n for 'A' + n); 0 without one.
  static DWORD ProvidedDrives();
  // `ok`, with `error` as the last error when it is false.
  BOOL Result(BOOL ok, DWORD error);

  Win32Io system_;
  DeviceHandles devices_;
};

}  // namespace sx::platform
