// Memory for reads and writes of a device. A handle opened without
// buffering takes only buffers that start on a sector, so these start on
// the largest sector a floppy format has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace sx::platform {

class DeviceBuffer {
 public:
  static constexpr std::size_t kAlignment = 16384;

  DeviceBuffer() = default;
  // `size` bytes of `fill`; an empty buffer when the memory cannot be had.
  explicit DeviceBuffer(std::size_t size, std::uint8_t fill = 0) { Assign(size, fill); }

  // False, and empty, when the memory cannot be had.
  bool Assign(std::size_t size, std::uint8_t fill = 0);
  void Clear() {
    bytes_.reset();
    size_ = 0;
  }

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t* begin() { return data(); }
  std::uint8_t* end() { return data() + size_; }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + size_; }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{kAlignment}); }
  };
  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::size_t size_ = 0;
};

}  // namespace sx::platform
