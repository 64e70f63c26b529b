// A fake floppy driver for the diagnostics tests: the emulated driver with
// some answers of its own, for what the emulator does not model or for a
// refusal. Every request is recorded on the way.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/device_io.h"
#include "tests/support/forwarding_io.h"

namespace sx::diagnostics {

// Installed over the Io() in force when it is made (the emulated drives).
class FakeDriver : public support::ForwardingIo {
 public:
  struct Request {
    DWORD code;
    std::vector<std::uint8_t> in;
  };
  // An answer of its own (the request's success), or nothing to pass it on.
  using Hook = std::function<std::optional<bool>(DWORD code, std::span<const std::uint8_t> in,
                                                 void* out, DWORD outSize, DWORD* returned)>;

  Hook hook;
  std::vector<Request> requests;

  std::vector<DWORD> Codes() const {
    std::vector<DWORD> codes;
    for (const Request& r : requests) codes.push_back(r.code);
    return codes;
  }
  // Position of the first / last request with that code; -1 when none.
  int First(DWORD code) const {
    for (std::size_t i = 0; i < requests.size(); ++i)
      if (requests[i].code == code) return static_cast<int>(i);
    return -1;
  }
  int Count(DWORD code) const {
    int n = 0;
    for (const Request& r : requests) n += r.code == code;
    return n;
  }
  int Last(DWORD code) const {
    for (std::size_t i = requests.size(); i-- > 0;)
      if (requests[i].code == code) return static_cast<int>(i);
    return -1;
  }

  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override {
    const auto* bytes = static_cast<const std::uint8_t*>(in);
    requests.push_back({code, std::vector<std::uint8_t>(bytes, bytes + (in ? inSize : 0))});
    if (hook) {
      if (auto answer = hook(code, std::span(bytes, in ? inSize : 0), out, outSize, returned)) {
        if (!*answer) inner_.SetLastError(ERROR_INVALID_FUNCTION);
        return *answer ? TRUE : FALSE;
      }
    }
    return inner_.DeviceIoControl(h, code, in, inSize, out, outSize, returned);
  }
};

template <typename T>
bool Reply(const T& value, void* out, DWORD outSize, DWORD* returned) {
  if (outSize < sizeof value) return false;
  std::memcpy(out, &value, sizeof value);
  if (returned) *returned = sizeof value;
  return true;
}

}  // namespace sx::diagnostics
