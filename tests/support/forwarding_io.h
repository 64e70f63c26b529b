// A DeviceIo that passes every call on to another one. Test doubles derive
// from it and override only the calls they watch or change.
#pragma once

#include "platform/device_io.h"

namespace sx::support {

// Hands each call, arguments unchanged, to a wrapped DeviceIo and returns that object's answer. It
// keeps no state beyond the reference, so wrappers can be stacked, each seeing a call before the
// one it wraps. The error code takes the same road: after a failed call, GetLastError reads what
// the wrapped object recorded.
class ForwardingIo : public platform::DeviceIo {
 public:
  // Over the Io() in force when it is made.
  ForwardingIo() : ForwardingIo(platform::Io()) {}
  explicit ForwardingIo(platform::DeviceIo& inner) : inner_(inner) {}

  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flags) override {
    return inner_.CreateFileA(name, access, share, creation, flags);
  }
  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override {
    return inner_.DeviceIoControl(h, code, in, inSize, out, outSize, returned);
  }
  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override { return inner_.ReadFile(h, b, n, r); }
  BOOL WriteFile(HANDLE h, const void* b, DWORD n, DWORD* w) override {
    return inner_.WriteFile(h, b, n, w);
  }
  DWORD SetFilePointer(HANDLE h, LONG lo, LONG* hi, DWORD m) override {
    return inner_.SetFilePointer(h, lo, hi, m);
  }
  BOOL SetEndOfFile(HANDLE h) override { return inner_.SetEndOfFile(h); }
  BOOL CloseHandle(HANDLE h) override { return inner_.CloseHandle(h); }
  BOOL MoveFileExA(const char* from, const char* to, DWORD flags) override {
    return inner_.MoveFileExA(from, to, flags);
  }
  BOOL DeleteFileA(const char* name) override { return inner_.DeleteFileA(name); }
  DWORD GetFileAttributesA(const char* name) override { return inner_.GetFileAttributesA(name); }
  // Nothing is cached here, so an override that fakes a failure without calling on has to record
  // its code through SetLastError, or the caller reads whatever the wrapped object last held.
  DWORD GetLastError() override { return inner_.GetLastError(); }
  void SetLastError(DWORD e) override { inner_.SetLastError(e); }
  DWORD FormatMessageA(DWORD f, DWORD id, DWORD lang, char* b, DWORD n) override {
    return inner_.FormatMessageA(f, id, lang, b, n);
  }
  UINT GetDriveTypeA(const char* root) override { return inner_.GetDriveTypeA(root); }
  UINT SetErrorMode(UINT mode) override { return inner_.SetErrorMode(mode); }
  DWORD GetLogicalDrives() override { return inner_.GetLogicalDrives(); }

 protected:
  // Borrowed, not owned: the wrapped object must outlive this one. The reference is bound at
  // construction and cannot be changed later.
  platform::DeviceIo& inner_;
};

}  // namespace sx::support
