/*
 * Keeps two process-wide pointers, the device I/O in force and the device provider, neither of
 * them owned here. Without an installed I/O, calls go to a built-in backend made at its first use,
 * so no set-up call has to come first.
 */
#include "platform/device_io.h"

#include <atomic>
#include <chrono>

#ifdef _WIN32
#include "platform/win32_io.h"
#include "platform/win32_routing_io.h"
#else
#include "platform/host_io.h"
#endif

namespace sx::platform {
namespace {

// Null stands for the built-in backend. The release store in SetIo pairs with the acquire load in
// Io, so a thread that sees the pointer also sees the finished object.
std::atomic<DeviceIo*> g_io{nullptr};
std::atomic<DeviceProvider*> g_provider{nullptr};

DeviceIo& BuiltIn() {
#ifdef _WIN32
  static Win32Io io;
  return io;
#else
  // Never destroyed: handles still open at exit may hold devices whose
  // owners are already gone by then.
  static HostIo& io = *new HostIo;
  return io;
#endif
}

}  // namespace

DeviceIo& Io() {
  DeviceIo* io = g_io.load(std::memory_order_acquire);
  return io != nullptr ? *io : BuiltIn();
}

void SetIo(DeviceIo* io) { g_io.store(io, std::memory_order_release); }

void QuietDriveErrors() { Io().SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

void SetDeviceProvider(DeviceProvider* provider) {
  g_provider.store(provider, std::memory_order_release);
}

DeviceProvider* CurrentDeviceProvider() { return g_provider.load(std::memory_order_acquire); }

void RouteDevicesTo(DeviceProvider* provider) {
  SetDeviceProvider(provider);
#ifdef _WIN32
  // Never destroyed: handles still open at exit may hold the drives.
  static Win32RoutingIo& io = *new Win32RoutingIo;
  SetIo(&io);
#endif
}

char DriveHoldingFile(const std::string& path) {
  DeviceProvider* provider = CurrentDeviceProvider();
  return provider != nullptr ? provider->DriveHoldingFile(path) : 0;
}

std::uint64_t ElapsedMicros() {
  if (DeviceProvider* provider = CurrentDeviceProvider()) {
    // A provider without a clock falls through to the host's; the two have unrelated starts, so
    // subtract only readings from the same source.
    if (const auto micros = provider->DeviceMicros()) return *micros;
  }
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

}  // namespace sx::platform
