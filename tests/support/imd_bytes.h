// ImageDisk files built byte by byte, as the format lays them out, for
// tests that need files no writer of ours would make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sx::support {

using Bytes = std::vector<std::uint8_t>;

// Appends the parts of a file in the order they are called.
struct ImdBytes {
  Bytes b;

  explicit ImdBytes(const std::string& header = "IMD 1.18: 02/03/2004 05:06:07\r\ncomment\r\n") {
    b.assign(header.begin(), header.end());
    b.push_back(0x1A);
  }
  ImdBytes& Track(std::uint8_t mode, std::uint8_t cyl, std::uint8_t headByte,
                  std::vector<std::uint8_t> numbers, std::uint8_t sizeCode) {
    b.insert(b.end(), {mode, cyl, headByte, static_cast<std::uint8_t>(numbers.size()), sizeCode});
    b.insert(b.end(), numbers.begin(), numbers.end());
    return *this;
  }
  ImdBytes& Raw(std::vector<std::uint8_t> bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  ImdBytes& Size16(std::uint16_t v) { return Raw({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}); }
  // A record with `size` bytes counting up from `seed`.
  ImdBytes& Data(std::uint8_t type, std::size_t size, std::uint8_t seed) {
    b.push_back(type);
    for (std::size_t i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(seed + i));
    return *this;
  }
  ImdBytes& Packed(std::uint8_t type, std::uint8_t value) { return Raw({type, value}); }
};

// Tracks of `sectors` compressed records of `size` bytes each, the way a
// stranger's file claims far more than its few bytes; `offset` is where the
// first record past `limitBytes` of sector data begins.
struct Claim {
  Bytes bytes;
  std::size_t offset = 0;
};

inline Claim CompressedClaim(unsigned tracks, unsigned sectors, std::uint16_t size, std::size_t limitBytes) {
  ImdBytes f;
  std::size_t total = 0;
  Claim c;
  for (unsigned t = 0; t < tracks; ++t) {
    std::vector<std::uint8_t> numbers;
    for (unsigned r = 1; r <= sectors; ++r) numbers.push_back(static_cast<std::uint8_t>(r));
    f.Track(5, static_cast<std::uint8_t>(t / 2), static_cast<std::uint8_t>(t % 2), numbers, 0xFF);
    for (unsigned r = 0; r < sectors; ++r) f.Size16(size);
    for (unsigned r = 0; r < sectors; ++r) {
      total += size;
      if (total > limitBytes && c.offset == 0) c.offset = f.b.size();
      f.Packed(2, 0xE5);
    }
  }
  c.bytes = f.b;
  return c;
}

}  // namespace sx::support
