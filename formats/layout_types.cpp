// Every layout type: one row each, numbered as the layouts name them.
#include "formats/layout_types.h"

#include <algorithm>

namespace sx::formats {
namespace {

constexpr TrackOrder Disk = TrackOrder::Disk;
constexpr SectorPart Halves = SectorPart::Halves, FirstTen = SectorPart::FirstTenSectors,
                     LastHalf = SectorPart::LastSectorHalf,
                     LastThreeQuarters = SectorPart::LastSectorThreeQuarters,
                     Nothing = SectorPart::Nothing;

// The rows hold spans that point into these arrays without copying them, so the arrays must live
// as long as the table; at namespace scope they do.
constexpr std::uint32_t kTrack0[] = {0};
constexpr std::uint32_t kTracks0And1[] = {0, 1};
constexpr std::uint32_t kTracks0And2And4[] = {0, 2, 4};
constexpr std::uint32_t kTrack159[] = {159};
// 10 + 10 + 16 sectors: the first cylinder as long as two tracks of 18.
constexpr std::uint32_t kFlexFiller = 16;

// A row that stops after its order gets the default part, whose track list is empty, so every
// track counts as whole. Types 6 to 14 keep the disk's order and differ only in the tracks they
// shorten.
constexpr LayoutTypeRow kTypes[] = {
    {0, "in the disk's order", Disk},
    {1, "heads swapped in each cylinder", TrackOrder::HeadsSwapped},
    {2, "head 0 only", TrackOrder::Head0Only},
    {3, "head 1 only", TrackOrder::Head1Only},
    {4, "head 0, then head 1", TrackOrder::Head0ThenHead1},
    {5, "head 0 out, head 1 back", TrackOrder::Head0OutHead1Back},
    {6, "Slogger DDCPM data only", Disk, {kTracks0And2And4, Halves}},
    {7, "LSI-2 data only", Disk, {kTrack0, Halves}},
    {8, "FLEX double-sided data only", Disk, {kTracks0And1, FirstTen}},
    {9, "FLEX double-sided, padded", Disk, {kTracks0And1, FirstTen, kFlexFiller}},
    {10, "FLEX single-sided data only", Disk, {kTrack0, FirstTen}},
    {11, "Data General/1 data only", Disk, {kTrack0, LastHalf}},
    {12, "4th Dimension data only", Disk, {kTrack159, LastThreeQuarters}},
    {13, "OS-9 data only", Disk, {kTrack0, Halves}},
    {14, "OS-9 Universal data only", Disk, {kTracks0And1, Nothing}},
};
static_assert(std::size(kTypes) == kLayoutTypeCount);

constexpr bool NumberedInOrder() {
  for (std::size_t i = 0; i < std::size(kTypes); ++i)
    if (kTypes[i].type != static_cast<LayoutType>(i)) return false;
  return true;
}
static_assert(NumberedInOrder(), "a type's row is found by its number");

}  // namespace

// An empty list makes the search end at once, so the track is whole. Type 6 lists 0, 2 and 4:
// track 2 gives false, track 3 true.
bool LayoutTypeRow::KeepsWhole(std::uint32_t track) const {
  return std::find(part.tracks.begin(), part.tracks.end(), track) == part.tracks.end();
}

// The padding belongs to the last listed track alone: type 9 has it after track 1, not after track
// 0. The empty test must come before back().
bool LayoutTypeRow::FillerAfter(std::uint32_t track) const {
  return part.fillerSectors > 0 && !part.tracks.empty() && track == part.tracks.back();
}

// The number is used directly as an index, which holds only while the two static assertions above
// do. Both -1 and 15 give null.
const LayoutTypeRow* LayoutTypeOf(LayoutType type) {
  return type >= 0 && type < kLayoutTypeCount ? &kTypes[type] : nullptr;
}

}  // namespace sx::formats
