// The map of a rescue: the state of every sector of a disk being read into
// an image file over several runs, kept in a small text file beside the
// image (docs/rescue.md describes it) and replaced whole after every track,
// so that a run cut short loses nothing it had read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/layouts.h"
#include "platform/win32_types.h"

namespace sx::rescue {

enum class SectorState : char {
  NotTried = '?',
  Good = '+',
  Unreadable = '-',
  NotKept = '.',  // the layout keeps none of it: never read
};

struct SectorEntry {
  SectorState state = SectorState::NotTried;
  std::uint32_t reads = 0;  // read requests that reached for it so far
  friend bool operator==(const SectorEntry&, const SectorEntry&) = default;
};

struct MapCounts {
  std::uint32_t good = 0, unreadable = 0, notTried = 0;
  std::uint32_t Kept() const { return good + unreadable + notTried; }
};

struct RescueMap {
  // What the map is of: the format, the disk's shape and the image's layout.
  std::uint32_t formatId = 0;
  std::uint32_t nameIndex = 0;
  DISK_GEOMETRY geometry{};
  int layoutGroup = 0;
  std::size_t layoutIndex = 0;
  formats::LayoutType layoutType = 0;
  // By disk track (cylinder x heads + head), sectors in the driver's order.
  std::vector<std::vector<SectorEntry>> tracks;
  // By disk track: the sum of what the image holds of its good sectors
  // (SectorSum of each, combined), so that a later run can tell that the
  // image is still the one the map was made with. A map of version 1 has
  // none (`summed` false) until a run works them out from the image.
  std::vector<std::uint64_t> sums;
  bool summed = true;

  MapCounts Counts() const;
  // Whether anything is left to read: a kept sector not yet good.
  bool Done() const { return Counts().good == Counts().Kept(); }
};
bool operator==(const RescueMap& a, const RescueMap& b);

// Every sector of `geometry` not tried yet, those the layout keeps none of
// marked so.
// The version a map is written in; older ones are read and upgraded.
inline constexpr int kRescueMapVersion = 2;

// The share of sector `sector` (counted from 0) of a track's sum, over the
// bytes the image keeps of it; a track's sum is those of its good sectors
// combined by exclusive or, so that a sector read good later is added alone.
std::uint64_t SectorSum(std::uint32_t sector, const std::uint8_t* bytes, std::size_t size);

// The largest map file a disk of `geometry` can need, comments and all.
std::uint64_t RescueMapBound(const DISK_GEOMETRY& geometry);

RescueMap NewRescueMap(const DISK_GEOMETRY& geometry, std::uint32_t nameIndex,
                       const formats::LayoutChoice& layout);

std::string RescueMapText(const RescueMap& map);
// Nothing, with `error` naming the line, for a text that is not a map.
std::optional<RescueMap> ParseRescueMap(std::string_view text, std::string& error);

// Loads `path`; false with `error` when it cannot be read, is no map or is
// larger than a map of its disk can be (read no further than that).
bool LoadRescueMap(const std::string& path, RescueMap& map, std::string& error);
// Replaces `path` whole; false with `error`, the old file kept, on failure.
bool SaveRescueMap(const std::string& path, const RescueMap& map, std::string& error);

// What differs between the map and a rescue of `geometry` into `layout`
// ("the format", "the layout", ...); empty when they agree.
std::string MapMismatch(const RescueMap& map, const DISK_GEOMETRY& geometry,
                        formats::LayoutType layout);

}  // namespace sx::rescue
