/*
 * Matches a geometry key against the row texts of a fixed table and gathers the formats that
 * belong to the row found. Keys are compared as text, so GeometryKey must spell a geometry exactly
 * as the rows begin. The row's number then links to the format table, which names its geometry by
 * that same number.
 */
#include "ti99/geometry.h"

#include "ti99/ti_formats.h"

namespace sx::ti99 {
namespace {

// number, row text, tracks per side, sides, sectors per track, density.
constexpr Geometry kGeometries[] = {
    {1, "40/1/9x256     (SS/SD 40T)  90kB  #  1", 40, 1, 9, 1},
    {2, "40/2/9x256     (DS/SD 40T) 180kB  #  2", 40, 2, 9, 1},
    {3, "40/1/18x256    (SS/DD 40T) 180kB  #  3", 40, 1, 18, 2},
    {4, "40/2/18x256    (DS/DD 40T) 360kB  #  4", 40, 2, 18, 2},
    {5, "40/1/36x256    (SS/HD 40T) 360kB  #  5", 40, 1, 36, 3},
    {6, "40/2/36x256    (DS/HD 40T) 720kB  #  6", 40, 2, 36, 3},
    {7, "80/1/9x256     (SS/SD 80T) 180kB  #  7", 80, 1, 9, 1},
    {8, "80/2/9x256     (DS/SD 80T) 360kB  #  8", 80, 2, 9, 1},
    {9, "80/1/18x256    (SS/DD 80T) 360kB  #  9", 80, 1, 18, 2},
    {10, "80/2/18x256    (DS/DD 80T) 720kB  # 10", 80, 2, 18, 2},
    {11, "80/1/36x256    (SS/HD 80T) 720kB  # 11", 80, 1, 36, 3},
    {12, "80/2/36x256    (DS/HD 80T)1440kB  # 12", 80, 2, 36, 3},
    {13, "40/1/16x256    (SS/DD 40T) 160kB  # 13", 40, 1, 16, 2},
    {14, "40/2/16x256    (DS/DD 40T) 320kB  # 14", 40, 2, 16, 2},
    {15, "80/1/16x256    (SS/DD 80T) 320kB  # 15", 80, 1, 16, 2},
    {16, "80/2/16x256    (DS/DD 80T) 640kB  # 16", 80, 2, 16, 2},
};

// The formats of a geometry come from the format table, in its order:
// the single-step one of a 40-track geometry before the double-step one.
void AddFormats(GeometryMatch& match) {
  // A match has two slots, so the search ends once both are filled; an 80-track geometry fills one
  // and leaves the second at 0.
  std::size_t slot = 0;
  for (int index = 1; index <= kTiFormatCount && slot < 2; ++index) {
    const TiFormat& f = FormatAt(index);
    if (f.geometry != match.number) continue;
    match.formatIndex[slot] = index;
    match.identifier[slot] = f.identifier;
    match.description[slot] = std::string(f.name);
    ++slot;
  }
}

}  // namespace

std::span<const Geometry> GeometryTable() { return kGeometries; }

std::string GeometryKey(std::int32_t tracks, std::int32_t sides, std::int32_t sectorsPerTrack) {
  return std::to_string(tracks) + "/" + std::to_string(sides) + "/" +
         std::to_string(sectorsPerTrack) + "x256";
}

// In "40/1/9x256     (SS/SD ..." the x stands at 6, so the first 6 + 4 = 10 characters are the
// key, without the padding. A text with no x is returned whole.
std::string_view RowKey(const Geometry& geometry) {
  const auto x = geometry.text.find('x');
  return geometry.text.substr(0, x == std::string_view::npos ? x : x + 4);
}

// "40/2/9x256" finds row 2 and its formats 3 and 4. An unknown key leaves `found` false and the
// numbers 0.
GeometryMatch LookUpGeometry(std::string_view key) {
  GeometryMatch match;
  for (const Geometry& g : kGeometries) {
    if (RowKey(g) != key) continue;
    match.found = true;
    match.number = g.number;
    AddFormats(match);
    break;
  }
  return match;
}

// Row n must stay at position n - 1, since the number is used as an index and not searched for.
const Geometry* GeometryNumber(int number) {
  return number >= 1 && number <= static_cast<int>(std::size(kGeometries)) ? &kGeometries[number - 1]
                                                                           : nullptr;
}

}  // namespace sx::ti99
