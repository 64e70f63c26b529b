// The layout types: in which order a file keeps a disk's tracks, and which
// tracks it keeps only in part. Each type is one row of
// formats/layout_types.cpp; the layouts of formats/layout_groups.cpp name a
// type by its number.
#pragma once

#include <cstdint>
#include <span>

namespace sx::formats {

// Layout types 0 to 14; the type alone decides what the file holds.
using LayoutType = int;
inline constexpr LayoutType kLayoutTypeCount = 15;

// Which disk track the file's track n holds.
enum class TrackOrder {
  Disk,               // n
  HeadsSwapped,       // n XOR 1: the two heads of each cylinder swapped
  Head0Only,          // 2n, for half the tracks
  Head1Only,          // 2n + 1, for half the tracks
  Head0ThenHead1,     // all of head 0, then all of head 1
  Head0OutHead1Back,  // head 0 outwards, then head 1 inwards from the last cylinder
};

// What the file keeps of the sectors of a track it keeps only in part;
// always the start of a sector.
enum class SectorPart {
  Halves,                  // the first half of every sector
  FirstTenSectors,         // sectors 0 to 9 whole, nothing after them
  LastSectorHalf,          // every sector whole but the last, of which half
  LastSectorThreeQuarters, // every sector whole but the last, of which three quarters
  Nothing,                 // nothing at all
};

// The disk tracks a type keeps only in part.
struct PartTracks {
  std::span<const std::uint32_t> tracks{};
  SectorPart kept = SectorPart::Nothing;
  // Sectors of 0xFF the file holds after the last of these tracks, so that
  // the first cylinder is as long as the others.
  std::uint32_t fillerSectors = 0;
};

struct LayoutTypeRow {
  LayoutType type;
  const char* name;
  TrackOrder order;
  PartTracks part{};

  bool KeepsWhole(std::uint32_t track) const;
  // Whether the filler follows disk track `track`.
  bool FillerAfter(std::uint32_t track) const;
};

// The row of `type`; null for a type the table lacks, which no layout
// stands in for: what would be written under it is not what was asked.
const LayoutTypeRow* LayoutTypeOf(LayoutType type);

}  // namespace sx::formats
