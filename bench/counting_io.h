// A DeviceIo that counts the calls made on device handles (the drive), not
// those on image files. Positioning only sets the handle's offset, which no
// driver sees; the rest reach the driver as requests.
#pragma once

#include <set>
#include <string>

#include "tests/support/forwarding_io.h"

namespace sx::bench {

class CountingIo final : public support::ForwardingIo {
 public:
  long opens = 0, controls = 0, reads = 0, writes = 0, seeks = 0;
  void Reset() { opens = controls = reads = writes = seeks = 0; }
  long Data() const { return reads + writes; }
  long Requests() const { return opens + controls + reads + writes; }

  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flags) override {
    HANDLE h = inner_.CreateFileA(name, access, share, creation, flags);
    if (std::string(name).rfind("\\\\.\\", 0) == 0) {
      ++opens;
      if (h != INVALID_HANDLE_VALUE) devices_.insert(h);
    }
    return h;
  }
  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override {
    if (devices_.count(h)) ++controls;
    return inner_.DeviceIoControl(h, code, in, inSize, out, outSize, returned);
  }
  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override {
    if (devices_.count(h)) ++reads;
    return inner_.ReadFile(h, b, n, r);
  }
  BOOL WriteFile(HANDLE h, const void* b, DWORD n, DWORD* w) override {
    if (devices_.count(h)) ++writes;
    return inner_.WriteFile(h, b, n, w);
  }
  DWORD SetFilePointer(HANDLE h, LONG lo, LONG* hi, DWORD m) override {
    if (devices_.count(h)) ++seeks;
    return inner_.SetFilePointer(h, lo, hi, m);
  }
  BOOL CloseHandle(HANDLE h) override {
    devices_.erase(h);
    return inner_.CloseHandle(h);
  }

 private:
  std::set<HANDLE> devices_;
};

}  // namespace sx::bench
