/*
 * Frees the old block before asking for a new one, so a failed allocation leaves the buffer empty,
 * without stale bytes.
 */
#include "platform/device_buffer.h"

#include <cstring>

namespace sx::platform {

bool DeviceBuffer::Assign(std::size_t size, std::uint8_t fill) {
  Clear();
  if (size == 0) return true;
  auto* p = static_cast<std::uint8_t*>(
      ::operator new[](size, std::align_val_t{kAlignment}, std::nothrow));
  if (p == nullptr) return false;
  bytes_.reset(p);
  size_ = size;
  std::memset(p, fill, size);
  return true;
}

}  // namespace sx::platform
