// Whole tracks of the disk last opened, kept so that the catalog reads each
// track once however many directories and descriptors lie on it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sx::ti99 {

class TrackCache {
 public:
  // Forgets every track; `bytesPerTrack` is the size of those to come.
  void Clear(std::uint32_t bytesPerTrack = 0);
  // Keeps `bytes` (one track) as logical track `logicalTrack`.
  void Add(std::uint32_t logicalTrack, std::span<const std::uint8_t> bytes);
  // The bytes of a logical track; empty when it is not loaded.
  std::span<const std::uint8_t> Track(std::uint32_t logicalTrack) const;
  // Tracks loaded so far.
  std::uint32_t Loaded() const { return loaded_; }
  std::uint32_t BytesPerTrack() const { return bytesPerTrack_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::vector<int> slots_;  // slot of each logical track; -1 while not loaded
  std::uint32_t loaded_ = 0;
  std::uint32_t bytesPerTrack_ = 0;
};

}  // namespace sx::ti99
