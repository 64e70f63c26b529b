#include "driver/track_pace.h"

#include <algorithm>

#include "driver/client.h"
#include "driver/requests.h"

namespace sx::driver {
namespace {

// Room for every ID a track can carry.
constexpr DWORD kIdRoom = 64;
// Tracks of a head asked for their order before it is moved whole.
constexpr unsigned kLearnTries = 2;
// PC floppy drives turn at 300 or 360 rpm: 200 ms a revolution at the slowest.
constexpr std::uint64_t kSlowestRevolutionMicros = 200000;

}  // namespace

std::vector<TrackPiece> PaceRound(const TrackRound& round, std::size_t& next) {
  const std::size_t n = round.size();
  std::vector<TrackPiece> pieces;
  if (n == 0) return pieces;
  std::vector<bool> visited(n, false);
  std::size_t left = static_cast<std::size_t>(std::count_if(round.begin(), round.end(), [](int s) { return s >= 0; }));
  std::size_t p = next % n;
  while (left > 0) {
    while (visited[p] || round[p] < 0) {
      visited[p] = true;
      p = (p + 1) % n;
    }
    TrackPiece piece{static_cast<std::uint32_t>(round[p]), 1};
    visited[p] = true;
    --left;
    while (p + 1 < n && !visited[p + 1] && round[p + 1] == round[p] + 1) {
      ++p;
      visited[p] = true;
      ++piece.count;
      --left;
    }
    pieces.push_back(piece);
    p = p + 1 == n ? 0 : (p + 2) % n;
  }
  next = p;
  return pieces;
}

std::vector<TrackPiece> Unmoved(const std::vector<bool>& moved) {
  std::vector<TrackPiece> runs;
  for (std::uint32_t s = 0; s < moved.size(); ++s) {
    if (moved[s]) continue;
    if (!runs.empty() && runs.back().first + runs.back().count == s)
      ++runs.back().count;
    else
      runs.push_back({s, 1});
  }
  return runs;
}

bool FellBehind(std::uint64_t micros, std::uint32_t count, std::uint32_t perTrack) {
  if (perTrack == 0) return false;
  const std::uint64_t own = (std::uint64_t{count} + 1) * kSlowestRevolutionMicros / perTrack;
  return micros > own + kSlowestRevolutionMicros / 2;
}

TrackPacer::TrackPacer(std::uint32_t heads, std::uint32_t sectorsPerTrack,
                       std::uint32_t bytesPerSector)
    : heads_(heads ? heads : 1), sectors_(sectorsPerTrack) {
  while (sizeCode_ < 7 && (128u << sizeCode_) < bytesPerSector) ++sizeCode_;
}

bool TrackPacer::Learn(const Client& drive, std::uint32_t cylinder, std::uint32_t head,
                       TrackRound& round) {
  const std::optional<std::vector<SectorId>> ids = drive.ReadSectorIds(
      static_cast<std::uint8_t>(cylinder), static_cast<std::uint8_t>(head), kIdRoom);
  if (!ids) return false;
  // The sectors of the work are those of its size; their number order is
  // the order of their R.
  std::vector<int> records;
  records.reserve(ids->size());
  for (const SectorId& id : *ids)
    if (id.sizeCode == sizeCode_) records.push_back(id.sector);
  std::vector<int> sorted = records;
  std::sort(sorted.begin(), sorted.end());
  if (sorted.size() != sectors_ || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    return false;
  round.clear();
  for (int r : records)
    round.push_back(static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), r) - sorted.begin()));
  records_[head] = records;
  // A listing ends at the index: the first place is the next to come.
  lastCylinder_ = cylinder;
  places_ = round.size();
  next_ = 0;
  return true;
}

std::optional<std::size_t> PlaceAfterNextId(const Client& drive, std::uint32_t cylinder,
                                            std::uint32_t head, std::uint8_t sizeCode,
                                            const std::vector<int>& records) {
  if (records.empty()) return std::nullopt;
  const std::optional<std::vector<SectorId>> ids = drive.ReadSectorIds(
      static_cast<std::uint8_t>(cylinder), static_cast<std::uint8_t>(head), 1);
  if (!ids || ids->size() != 1) return std::nullopt;
  const SectorId& id = ids->front();
  const auto at = std::find(records.begin(), records.end(), int{id.sector});
  if (id.sizeCode != sizeCode || at == records.end()) return std::nullopt;
  // Its data field passes while the next request comes: the place after it.
  return (static_cast<std::size_t>(at - records.begin()) + 1) % records.size();
}

std::optional<std::size_t> TrackPacer::NextPlace(const Client& drive, std::uint32_t cylinder,
                                                 std::uint32_t head, const TrackRound& round) {
  const std::vector<int>& records = records_[head];
  if (records.size() != round.size()) return std::nullopt;
  return PlaceAfterNextId(drive, cylinder, head, sizeCode_, records);
}

namespace {

bool NumberOrder(const TrackRound& round) {
  for (std::size_t p = 0; p < round.size(); ++p)
    if (round[p] != static_cast<int>(p)) return false;
  return true;
}

}  // namespace

void TrackPacer::Lost() {
  end_.reset();
  lastCylinder_.reset();
}

bool TrackPacer::ChainsHeads(std::uint32_t track) const {
  if (!reportsAll_ || noChain_ || behind_ || heads_ != 2 || track % 2 != 0) return false;
  const auto first = rounds_.find(0);
  if (first == rounds_.end() || !NumberOrder(first->second)) return false;
  const auto second = rounds_.find(1);
  if (second != rounds_.end()) return NumberOrder(second->second);
  const auto failed = failedLearns_.find(1);
  return failed == failedLearns_.end() || failed->second == 0;
}

std::vector<TrackPiece> TrackPacer::Plan(const Client& drive, std::uint32_t track) {
  predicted_ = false;
  std::vector<TrackPiece> pieces = PlanPieces(drive, track);
  end_.reset();
  if (pieces.empty()) {
    lastCylinder_.reset();
    return pieces;
  }
  // Where the head is when the last piece ends: after its last sector.
  const TrackRound& round = rounds_.at(track % heads_);
  const int last = static_cast<int>(pieces.back().first + pieces.back().count - 1);
  const auto at = std::find(round.begin(), round.end(), last);
  if (at != round.end())
    end_ = (static_cast<std::size_t>(at - round.begin()) + 1) % round.size();
  return pieces;
}

std::vector<TrackPiece> TrackPacer::PlanPieces(const Client& drive, std::uint32_t track) {
  if (behind_ || sectors_ == 0) return {};
  const std::uint32_t cylinder = track / heads_, head = track % heads_;
  auto known = rounds_.find(head);
  if (known == rounds_.end()) {
    // A track unlike the rest (a system track of another density) is
    // moved whole and the next one asked; a head whose tracks never tell
    // their order goes whole.
    if (failedLearns_[head] >= kLearnTries) return {};
    TrackRound round;
    if (!Learn(drive, cylinder, head, round)) {
      ++failedLearns_[head];
      lastCylinder_.reset();
      return {};
    }
    known = rounds_.emplace(head, std::move(round)).first;
  } else {
    // The next head of a cylinder follows on from where the last track left
    // the head (the heads' rounds were learnt on one cylinder, and a disk's
    // tracks turn together); after a step the next ID tells.
    const bool followsOn = lastCylinder_ == cylinder && places_ == known->second.size();
    if (!followsOn) {
      const std::size_t n = known->second.size();
      // One cylinder on from where the last plan ended: the head lands where
      // it landed the last such time.
      const bool oneStep = reportsAll_ && !noForesight_ && lastCylinder_ && end_ && *end_ != 0 &&
                           (cylinder == *lastCylinder_ + 1 || cylinder + 1 == *lastCylinder_);
      // Only a landing before the index tells or is told by the count of
      // places: past it, the gap after the index shifts the places.
      std::optional<std::size_t> place;
      if (oneStep && stepPlaces_ && *end_ + *stepPlaces_ < n) {
        place = *end_ + *stepPlaces_;
        predicted_ = true;
      } else {
        place = NextPlace(drive, cylinder, head, known->second);
        // The place after the ID met: that ID's own place is the first a
        // request sent instead of the question would have met.
        if (place && oneStep && *place > *end_ + 1) stepPlaces_ = *place - 1 - *end_;
      }
      if (!place) {
        lastCylinder_.reset();
        return {};
      }
      next_ = *place;
    }
  }
  places_ = known->second.size();
  lastCylinder_ = cylinder;
  return PaceRound(known->second, next_);
}

void TrackPacer::Took(const TrackPiece& piece, std::uint64_t micros, bool chained) {
  const bool foreseen = predicted_;
  predicted_ = false;
  if (!FellBehind(micros, piece.count, sectors_)) return;
  // A foreseen landing that missed, or a second head not in number order
  // after all, costs a revolution once: ask the next ID after each step
  // from now on, learn the second head's order; the drive is not behind.
  if (foreseen || chained) {
    if (foreseen) noForesight_ = true;
    if (chained) noChain_ = true;
    return;
  }
  behind_ = true;
}

}  // namespace sx::driver
