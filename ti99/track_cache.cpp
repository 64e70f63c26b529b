/*
 * Appends whole tracks to one buffer in order of arrival and finds them through a table indexed by
 * logical track.
 */
#include "ti99/track_cache.h"

namespace sx::ti99 {

void TrackCache::Clear(std::uint32_t bytesPerTrack) {
  buffer_.clear();
  slots_.clear();
  loaded_ = 0;
  bytesPerTrack_ = bytesPerTrack;
}

void TrackCache::Add(std::uint32_t logicalTrack, std::span<const std::uint8_t> bytes) {
  if (bytes.size() != bytesPerTrack_) return;
  if (logicalTrack >= slots_.size()) slots_.resize(logicalTrack + 1, -1);
  // Slots count arrivals: track 5 added first gets slot 0.
  slots_[logicalTrack] = static_cast<int>(loaded_++);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> TrackCache::Track(std::uint32_t logicalTrack) const {
  if (logicalTrack >= slots_.size() || slots_[logicalTrack] < 0) return {};
  const std::size_t at = static_cast<std::size_t>(slots_[logicalTrack]) * bytesPerTrack_;
  // The span points into buffer_, so a later Add or Clear can invalidate it.
  return std::span(buffer_).subspan(at, bytesPerTrack_);
}

}  // namespace sx::ti99
