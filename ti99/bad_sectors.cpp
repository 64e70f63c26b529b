/*
 * Sets and tests one bit per logical sector and lays the bits out, with their count, as a record
 * of fixed size.
 */
#include "ti99/bad_sectors.h"

#include <algorithm>
#include <string>

namespace sx::ti99 {

bool BadSectorRecord::Mark(std::uint32_t n) {
  if (n >= kCapacity) return false;
  std::uint8_t& byte = bitmap_[n / 8];
  const auto bit = static_cast<std::uint8_t>(1u << (n % 8));
  // A sector marked twice is counted once, so the count stays equal to the number of set bits.
  // Sector 13 is bit 5 of byte 1.
  if (!(byte & bit)) ++count_;
  byte |= bit;
  return true;
}

bool BadSectorRecord::IsMarked(std::uint32_t n) const {
  return n < kCapacity && (bitmap_[n / 8] & (1u << (n % 8)));
}

std::array<std::uint8_t, kBadSectorRecordBytes> BadSectorRecord::Bytes() const {
  std::array<std::uint8_t, kBadSectorRecordBytes> out{};
  std::string head = "Bad Sectors:";
  head.resize(20, ' ');
  const std::string count = std::to_string(count_);
  // The count ends at byte 19, over the padding.
  std::copy(count.begin(), count.end(), head.end() - static_cast<std::ptrdiff_t>(count.size()));
  std::copy(head.begin(), head.end(), out.begin());
  std::copy(bitmap_.begin(), bitmap_.end(), out.begin() + 32);
  return out;
}

}  // namespace sx::ti99
