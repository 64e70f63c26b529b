// The record appended to an image read from a floppy with unreadable
// sectors: their count and a bitmap of them.
#pragma once

#include <array>
#include <cstdint>

namespace sx::ti99 {

inline constexpr std::size_t kBadSectorRecordBytes = 768;

class BadSectorRecord {
 public:
  // Room for 5888 sectors, more than the largest geometry holds.
  static constexpr std::uint32_t kCapacity = (kBadSectorRecordBytes - 32) * 8;

  // Marks logical sector `n` unreadable; false beyond the capacity.
  bool Mark(std::uint32_t n);
  bool IsMarked(std::uint32_t n) const;
  std::uint32_t Count() const { return count_; }
  // "Bad Sectors:" padded with spaces to 20 bytes and ending in the count,
  // 12 zero bytes, then the bitmap.
  std::array<std::uint8_t, kBadSectorRecordBytes> Bytes() const;

 private:
  std::array<std::uint8_t, kBadSectorRecordBytes - 32> bitmap_{};
  std::uint32_t count_ = 0;
};

}  // namespace sx::ti99
