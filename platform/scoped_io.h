// Scope guards for the process-wide instances: install for a block, put the
// previous one back on leaving it, also when a test fails or throws.
#pragma once

#include "platform/device_io.h"

namespace sx::platform {

class ScopedIo {
 public:
  explicit ScopedIo(DeviceIo& io) : previous_(&Io()) { SetIo(&io); }
  ~ScopedIo() { SetIo(previous_); }
  ScopedIo(const ScopedIo&) = delete;
  ScopedIo& operator=(const ScopedIo&) = delete;

 private:
  DeviceIo* previous_;
};

class ScopedDeviceProvider {
 public:
  explicit ScopedDeviceProvider(DeviceProvider* provider) : previous_(CurrentDeviceProvider()) {
    SetDeviceProvider(provider);
  }
  ~ScopedDeviceProvider() { SetDeviceProvider(previous_); }
  ScopedDeviceProvider(const ScopedDeviceProvider&) = delete;
  ScopedDeviceProvider& operator=(const ScopedDeviceProvider&) = delete;

 private:
  DeviceProvider* previous_;
};

}  // namespace sx::platform
