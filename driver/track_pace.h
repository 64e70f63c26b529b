// The order in which a program moves the sectors of a track so that the
// drive loses no revolution it need not: from the sector under the head
// rather than from the first, and an interleaved track in the order its
// sectors pass the head, one request a sector with a sector between two
// requests for the host's turnaround. The order round a track is learnt
// from the track's IDs; where the head is, from the next ID under it. A
// drive that falls behind (a request that takes a revolution longer than
// its sectors) gets the whole-track order for the rest of the work.
//
// A caller that reports every request it sends (Took, Lost) may also have
// the pacer start a track after a step where the last step left the head,
// without asking the next ID, and run a cylinder's first head on into the
// second in one request where both are in number order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>


namespace sx::driver {
class Client;
}

namespace sx::driver {

// One request: sectors [first, first + count) of the track, in number order.
struct TrackPiece {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  bool operator==(const TrackPiece&) const = default;
};

// The track's places round from the index, each the number-order index of
// the sector there (-1: none the work moves).
using TrackRound = std::vector<int>;

// The requests that move every sector of `round` once, the first able to
// start at place `next`: a run of places that are also consecutive in
// number order is one request; after a request the next starts a place
// later, or at the first place when it ended at the index, whose gap gives
// the turnaround its time. `next` becomes the first place a request after
// these could start at.
std::vector<TrackPiece> PaceRound(const TrackRound& round, std::size_t& next);

// The sectors not yet moved, as runs in number order: the whole-track order
// for what is left of a track.
std::vector<TrackPiece> Unmoved(const std::vector<bool>& moved);

// Whether a request of `count` sectors of a track of `perTrack` took a
// revolution more than it needs: more than half the slowest revolution
// beyond its own sectors and one more.
bool FellBehind(std::uint64_t micros, std::uint32_t count, std::uint32_t perTrack);

// The place after the one whose ID the drive finds next under the head on
// (cylinder, head), `records` holding the R at each place round the track
// (-1: none); none when that ID is none of them or the drive reads none.
std::optional<std::size_t> PlaceAfterNextId(const Client& drive, std::uint32_t cylinder,
                                            std::uint32_t head, std::uint8_t sizeCode,
                                            const std::vector<int>& records);

class TrackPacer {
 public:
  TrackPacer(std::uint32_t heads, std::uint32_t sectorsPerTrack, std::uint32_t bytesPerSector);

  // The requests for track `track`, its IDs asked of `drive`; empty when the
  // track is moved whole (behind, or its IDs do not give its order).
  std::vector<TrackPiece> Plan(const Client& drive, std::uint32_t track);
  // What a request of the plan took, by the clock programs time requests by;
  // `chained`: the piece ran on through the next head's whole track.
  void Took(const TrackPiece& piece, std::uint64_t micros, bool chained = false);
  bool Behind() const { return behind_; }

  // The caller reports every request it sends: through Took, or Lost for
  // those outside the plan (sector by sector, a whole track), after which
  // where the head is is unknown again.
  void ReportsAll() { reportsAll_ = true; }
  void Lost();
  // Whether the first piece of the plan of `track` may run on through the
  // next head's whole track in one request: the track is a cylinder's first
  // of two heads, its round in number order, and the second head's not
  // known to be otherwise. A disk turns both heads' tracks together, so the
  // second begins at the index just as the first ends.
  bool ChainsHeads(std::uint32_t track) const;
  // The work does not take the tracks in the disk's order after all: no
  // more runs on into the next head's track.
  void StopChaining() { noChain_ = true; }

 private:
  std::vector<TrackPiece> PlanPieces(const Client& drive, std::uint32_t track);
  // The round of `head` as the IDs of `cylinder` give it; false when they
  // do not give every sector once.
  bool Learn(const Client& drive, std::uint32_t cylinder, std::uint32_t head, TrackRound& round);
  // The place after the one whose ID passes the head next; none when the
  // ID is not one of the round's.
  std::optional<std::size_t> NextPlace(const Client& drive, std::uint32_t cylinder,
                                       std::uint32_t head, const TrackRound& round);

  std::uint32_t heads_;
  std::uint32_t sectors_;
  std::uint8_t sizeCode_ = 0;
  bool behind_ = false;
  std::map<std::uint32_t, TrackRound> rounds_;  // by head
  std::map<std::uint32_t, std::vector<int>> records_;  // R by place, by head
  std::map<std::uint32_t, unsigned> failedLearns_;  // by head: tracks that gave no round
  // Where the last plan left the head, for the next track of the cylinder.
  std::optional<std::uint32_t> lastCylinder_;
  std::size_t next_ = 0;
  std::size_t places_ = 0;  // of the round last planned
  // The place after the last sector the last plan moved: where the head was
  // when its last request ended.
  std::optional<std::size_t> end_;
  // Places from there to the first ID the head meets after a step of one
  // cylinder, as the next ID showed it once; a plan after such a step starts
  // there without asking.
  std::optional<std::size_t> stepPlaces_;
  bool reportsAll_ = false;
  bool predicted_ = false;  // the plan's first request comes after a foreseen step
  bool noForesight_ = false;  // a foreseen step missed its sector
  bool noChain_ = false;      // a chained request fell behind
};

}  // namespace sx::driver
