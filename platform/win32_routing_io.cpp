/*
 * Splits calls between the provider's drives and the real system. CreateFileA decides by drive
 * letter; after that the handle decides, since calls on a handle ask devices_ whether it owns it
 * and otherwise go to system_. Errors from devices_ come back through a parameter and are stored
 * as the system's last error, so one GetLastError serves both kinds of handle.
 */
#include "platform/win32_routing_io.h"

namespace sx::platform {

DWORD Win32RoutingIo::ProvidedDrives() {
  DeviceProvider* provider = CurrentDeviceProvider();
  return provider != nullptr ? provider->LogicalDrives() : 0;
}

// On success the last error is left alone, so callers may read it only after a failure.
BOOL Win32RoutingIo::Result(BOOL ok, DWORD error) {
  if (!ok) system_.SetLastError(error);
  return ok;
}

HANDLE Win32RoutingIo::CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                                   DWORD flagsAndAttributes) {
  const auto letter = name != nullptr ? DevicePathLetter(name) : std::nullopt;
  // Bit 0 stands for A, so C gives 1 << 2 = 4. A null name, a path that is no device path and a
  // letter the provider lacks all go to the system.
  if (!letter || (ProvidedDrives() & (DWORD{1} << (*letter - 'A'))) == 0) {
    return system_.CreateFileA(name, access, share, creation, flagsAndAttributes);
  }
  DWORD error = ERROR_SUCCESS;
  HANDLE h = devices_.Open(*letter, access, share, creation, flagsAndAttributes, error);
  system_.SetLastError(h == INVALID_HANDLE_VALUE ? error : ERROR_SUCCESS);
  return h;
}

BOOL Win32RoutingIo::DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize,
                                     void* out, DWORD outSize, DWORD* returned) {
  // The test is on the handle and not on the provider's current letters, so a change in those
  // letters does not by itself reroute an open handle.
  if (!devices_.Owns(h)) return system_.DeviceIoControl(h, code, in, inSize, out, outSize, returned);
  DWORD error = ERROR_SUCCESS;
  const BOOL ok = devices_.Control(h, code, in, inSize, out, outSize, returned, error);
  return Result(ok, error);
}

BOOL Win32RoutingIo::ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read) {
  if (!devices_.Owns(h)) return system_.ReadFile(h, buffer, toRead, read);
  DWORD error = ERROR_SUCCESS;
  const BOOL ok = devices_.Read(h, buffer, toRead, read, error);
  return Result(ok, error);
}

BOOL Win32RoutingIo::WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written) {
  if (!devices_.Owns(h)) return system_.WriteFile(h, buffer, toWrite, written);
  DWORD error = ERROR_SUCCESS;
  const BOOL ok = devices_.Write(h, buffer, toWrite, written, error);
  return Result(ok, error);
}

DWORD Win32RoutingIo::SetFilePointer(HANDLE h, LONG distanceLow, LONG* distanceHigh, DWORD method) {
  if (!devices_.Owns(h)) return system_.SetFilePointer(h, distanceLow, distanceHigh, method);
  // Starts from the current last error, so storing it back changes nothing if devices_ leaves it
  // alone. Result does not fit here: 0xFFFFFFFF can be a valid low half of a position, and only
  // the error tells that from a failure.
  DWORD error = system_.GetLastError();
  const DWORD low = devices_.SetFilePointer(h, distanceLow, distanceHigh, method, error);
  system_.SetLastError(error);
  return low;
}

BOOL Win32RoutingIo::SetEndOfFile(HANDLE h) {
  if (!devices_.Owns(h)) return system_.SetEndOfFile(h);
  return Result(FALSE, ERROR_INVALID_FUNCTION);
}

BOOL Win32RoutingIo::CloseHandle(HANDLE h) {
  if (!devices_.Owns(h)) return system_.CloseHandle(h);
  DWORD error = ERROR_SUCCESS;
  const BOOL ok = devices_.Close(h, error);
  return Result(ok, error);
}

UINT Win32RoutingIo::GetDriveTypeA(const char* rootPath) {
  const auto root = rootPath != nullptr ? DriveRoot(rootPath) : std::nullopt;
  if (root) {
    // A root of three characters, such as A:\, has its letter at index 0; the longer form has it
    // at index 4, where \\.\A: has its A.
    const char letter = root->size() == 3 ? (*root)[0] : (*root)[4];
    DeviceProvider* provider = CurrentDeviceProvider();
    if (provider != nullptr && (provider->LogicalDrives() & (DWORD{1} << (letter - 'A'))) != 0) {
      return provider->DriveType(*root);
    }
  }
  return system_.GetDriveTypeA(rootPath);
}

// The system's drives, with the provider's letters standing for its own.
DWORD Win32RoutingIo::GetLogicalDrives() { return system_.GetLogicalDrives() | ProvidedDrives(); }

}  // namespace sx::platform
