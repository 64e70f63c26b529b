// The tests' recording device: a DeviceIo that records every open, close,
// request, read and write a program makes on its way to the DeviceIo below
// (the emulated drives, a fake drive, a fake driver), so that request
// sequences can be checked exactly. A test can answer chosen requests
// itself and refuse chosen opens.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "tests/support/forwarding_io.h"

namespace sx::support {

struct DeviceCall {
  enum class Kind { Open, Close, Control, Read, Write };
  explicit DeviceCall(Kind k) : kind(k) {}
  Kind kind;
  HANDLE handle = nullptr;  // what the call was made on; Open: what it gave
  bool ok = true;
  std::string name;                                      // Open
  DWORD access = 0, share = 0, creation = 0, flags = 0;  // Open
  DWORD code = 0;                                        // Control
  std::vector<std::uint8_t> in;                          // Control
  DWORD inSize = 0, outSize = 0;                         // Control
  std::uint64_t offset = 0;                              // Read, Write: the handle's position
  DWORD size = 0;                                        // Read, Write
};

class RecordingIo : public ForwardingIo {
 public:
  // What is recorded: every call, or only what reaches a drive: the opens
  // of device paths ("\\.\A:") and the calls on any handle but a file's or
  // an invalid one.
  enum class Scope { Everything, Devices };

  // Over the Io() in force when it is made.
  RecordingIo() = default;
  explicit RecordingIo(platform::DeviceIo& inner, Scope scope = Scope::Everything)
      : ForwardingIo(inner), scope_(scope) {}

  // An answer of its own to a request (its success), or nothing to pass it
  // on. A request it fails leaves `hookError` as the last error.
  using Hook = std::function<std::optional<bool>(DWORD code, std::span<const std::uint8_t> in,
                                                 void* out, DWORD outSize, DWORD* returned)>;
  Hook hook;
  DWORD hookError = ERROR_INVALID_FUNCTION;
  // Opens of this name fail with ERROR_ACCESS_DENIED this many more times.
  std::string refuseName;
  int refuseCount = 0;

  std::vector<DeviceCall> calls;

  void Clear() { calls.clear(); }
  std::vector<DeviceCall> Of(DeviceCall::Kind kind) const {
    std::vector<DeviceCall> out;
    for (const DeviceCall& c : calls)
      if (c.kind == kind) out.push_back(c);
    return out;
  }
  std::vector<DeviceCall> Controls() const { return Of(DeviceCall::Kind::Control); }
  // The codes of the requests in order.
  std::vector<DWORD> Codes() const {
    std::vector<DWORD> codes;
    for (const DeviceCall& c : Controls()) codes.push_back(c.code);
    return codes;
  }
  // The position among the requests of the first / last with `code`; -1
  // when there is none.
  int First(DWORD code) const {
    const std::vector<DWORD> codes = Codes();
    for (std::size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == code) return static_cast<int>(i);
    return -1;
  }
  int Last(DWORD code) const {
    const std::vector<DWORD> codes = Codes();
    for (std::size_t i = codes.size(); i-- > 0;)
      if (codes[i] == code) return static_cast<int>(i);
    return -1;
  }
  int Count(DWORD code) const {
    int n = 0;
    for (DWORD c : Codes()) n += c == code;
    return n;
  }
  // The last request with `code`; null when there is none.
  const DeviceCall* LastControl(DWORD code) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->kind == DeviceCall::Kind::Control && it->code == code) return &*it;
    return nullptr;
  }
  // The output room of each request with `code`, in order.
  std::vector<DWORD> OutSizes(DWORD code) const {
    std::vector<DWORD> sizes;
    for (const DeviceCall& c : Controls())
      if (c.code == code) sizes.push_back(c.outSize);
    return sizes;
  }

  HANDLE CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                     DWORD flags) override {
    const bool device = std::string(name).rfind("\\\\.\\", 0) == 0;
    HANDLE h = INVALID_HANDLE_VALUE;
    if (refuseCount > 0 && refuseName == name) {
      --refuseCount;
      inner_.SetLastError(ERROR_ACCESS_DENIED);
    } else {
      h = inner_.CreateFileA(name, access, share, creation, flags);
    }
    if (!device && h != INVALID_HANDLE_VALUE) files_.insert(h);
    if (scope_ == Scope::Everything || device) {
      DeviceCall c{DeviceCall::Kind::Open};
      c.handle = h;
      c.ok = h != INVALID_HANDLE_VALUE;
      c.name = name;
      c.access = access;
      c.share = share;
      c.creation = creation;
      c.flags = flags;
      calls.push_back(c);
    }
    return h;
  }

  BOOL CloseHandle(HANDLE h) override {
    const bool recorded = Recorded(h);
    files_.erase(h);
    const BOOL ok = inner_.CloseHandle(h);
    if (recorded) {
      DeviceCall c{DeviceCall::Kind::Close};
      c.handle = h;
      c.ok = ok != FALSE;
      calls.push_back(c);
    }
    return ok;
  }

  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override {
    const auto* bytes = static_cast<const std::uint8_t*>(in);
    const std::span<const std::uint8_t> input(bytes, in ? inSize : 0);
    BOOL ok;
    if (auto answer = hook ? hook(code, input, out, outSize, returned) : std::nullopt) {
      if (!*answer) inner_.SetLastError(hookError);
      ok = *answer ? TRUE : FALSE;
    } else {
      ok = inner_.DeviceIoControl(h, code, in, inSize, out, outSize, returned);
    }
    if (Recorded(h)) {
      DeviceCall c{DeviceCall::Kind::Control};
      c.handle = h;
      c.ok = ok != FALSE;
      c.code = code;
      c.in.assign(input.begin(), input.end());
      c.inSize = inSize;
      c.outSize = outSize;
      calls.push_back(c);
    }
    return ok;
  }

  BOOL ReadFile(HANDLE h, void* b, DWORD n, DWORD* r) override {
    const std::uint64_t at = Recorded(h) ? Position(h) : 0;
    const BOOL ok = inner_.ReadFile(h, b, n, r);
    Data(DeviceCall::Kind::Read, h, at, n, ok);
    return ok;
  }

  BOOL WriteFile(HANDLE h, const void* b, DWORD n, DWORD* w) override {
    const std::uint64_t at = Recorded(h) ? Position(h) : 0;
    const BOOL ok = inner_.WriteFile(h, b, n, w);
    Data(DeviceCall::Kind::Write, h, at, n, ok);
    return ok;
  }

 private:
  bool Recorded(HANDLE h) const {
    return scope_ == Scope::Everything || (h != INVALID_HANDLE_VALUE && files_.count(h) == 0);
  }

  // The handle's position, asked without disturbing the last error.
  std::uint64_t Position(HANDLE h) {
    const DWORD saved = inner_.GetLastError();
    LONG high = 0;
    const DWORD low = inner_.SetFilePointer(h, 0, &high, FILE_CURRENT);
    inner_.SetLastError(saved);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low;
  }

  void Data(DeviceCall::Kind kind, HANDLE h, std::uint64_t offset, DWORD size, BOOL ok) {
    if (!Recorded(h)) return;
    DeviceCall c{kind};
    c.handle = h;
    c.ok = ok != FALSE;
    c.offset = offset;
    c.size = size;
    calls.push_back(c);
  }

  Scope scope_ = Scope::Everything;
  std::set<HANDLE> files_;
};

// Copies `value` into a request's output, as a hook answers.
template <typename T>
bool Reply(const T& value, void* out, DWORD outSize, DWORD* returned) {
  if (outSize < sizeof value) return false;
  std::memcpy(out, &value, sizeof value);
  if (returned) *returned = sizeof value;
  return true;
}

}  // namespace sx::support
