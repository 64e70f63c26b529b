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

TrackPacer::TrackPacer(std::string devicePath, std::uint32_t heads, std::uint32_t sectorsPerTrack,
                       std::uint32_t bytesPerSector)
    : devicePath_(std::move(devicePath)), heads_(heads ? heads : 1), sectors_(sectorsPerTrack) {
  while (sizeCode_ < 7 && (128u << sizeCode_) < bytesPerSector) ++sizeCode_;
}

bool TrackPacer::Learn(HANDLE device, std::uint32_t cylinder, std::uint32_t head,
                       TrackRound& round) {
  std::vector<SectorId> ids(kIdRoom);
  DWORD room = kIdRoom;
  if (!ReadSectorIds(devicePath_, static_cast<std::uint8_t>(cylinder),
                     static_cast<std::uint8_t>(head), ids.data(), room, device))
    return false;
  // The sectors of the work are those of its size; their number order is
  // the order of their R.
  std::vector<int> records;
  records.reserve(room);
  for (DWORD k = 0; k < room; ++k)
    if (ids[k].sizeCode == sizeCode_) records.push_back(ids[k].sector);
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

std::optional<std::size_t> PlaceAfterNextId(const std::string& devicePath, HANDLE device,
                                            std::uint32_t cylinder, std::uint32_t head,
                                            std::uint8_t sizeCode, const std::vector<int>& records) {
  SectorId id{};
  DWORD room = 1;
  if (records.empty() ||
      !ReadSectorIds(devicePath, static_cast<std::uint8_t>(cylinder),
                     static_cast<std::uint8_t>(head), &id, room, device) ||
      room != 1)
    return std::nullopt;
  const auto at = std::find(records.begin(), records.end(), int{id.sector});
  if (id.sizeCode != sizeCode || at == records.end()) return std::nullopt;
  // Its data field passes while the next request comes: the place after it.
  return (static_cast<std::size_t>(at - records.begin()) + 1) % records.size();
}

std::optional<std::size_t> TrackPacer::NextPlace(HANDLE device, std::uint32_t cylinder,
                                                 std::uint32_t head, const TrackRound& round) {
  const std::vector<int>& records = records_[head];
  if (records.size() != round.size()) return std::nullopt;
  return PlaceAfterNextId(devicePath_, device, cylinder, head, sizeCode_, records);
}

std::optional<std::size_t> PlaceAfterNextId(const Client& drive, std::uint32_t cylinder,
                                            std::uint32_t head, std::uint8_t sizeCode,
                                            const std::vector<int>& records) {
  return PlaceAfterNextId(drive.Path(), drive.Handle(), cylinder, head, sizeCode, records);
}

std::vector<TrackPiece> TrackPacer::Plan(const Client& drive, std::uint32_t track) {
  return Plan(drive.Handle(), track);
}

std::vector<TrackPiece> TrackPacer::Plan(HANDLE device, std::uint32_t track) {
  if (behind_ || sectors_ == 0) return {};
  const std::uint32_t cylinder = track / heads_, head = track % heads_;
  auto known = rounds_.find(head);
  if (known == rounds_.end()) {
    // A track unlike the rest (a system track of another density) is
    // moved whole and the next one asked; a head whose tracks never tell
    // their order goes whole.
    if (failedLearns_[head] >= kLearnTries) return {};
    TrackRound round;
    if (!Learn(device, cylinder, head, round)) {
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
      const std::optional<std::size_t> place = NextPlace(device, cylinder, head, known->second);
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

void TrackPacer::Took(const TrackPiece& piece, std::uint64_t micros) {
  if (FellBehind(micros, piece.count, sectors_)) behind_ = true;
}

}  // namespace sx::driver
