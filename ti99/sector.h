// A TI-99/4A sector and the one interface between where sectors come from
// (a floppy in a drive, an image file) and what reads them (the catalog).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sx::ti99 {

// Every TI format has 256-byte sectors.
inline constexpr std::size_t kSectorBytes = 256;
using Sector = std::array<std::uint8_t, kSectorBytes>;

// Logical sectors of one TI volume, numbered from 0 in TI logical order.
class SectorSource {
 public:
  virtual ~SectorSource() = default;
  // False when the sector cannot be read; `out` is then unspecified.
  virtual bool ReadSector(std::uint32_t n, Sector& out) = 0;
};

// The 16-bit big-endian number at `at`; the TI stores every number so.
inline std::uint16_t BigEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

}  // namespace sx::ti99
