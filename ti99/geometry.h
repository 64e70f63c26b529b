// The 16 TI disk geometries kestre knows, and finding one by its key
// ("40/2/9x256": tracks per side, sides, sectors per track).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sx::ti99 {

struct Geometry {
  int number;             // 1 to 16
  std::string_view text;  // 38 characters, as lists show it
  std::int32_t tracks;    // per side
  std::int32_t sides;
  std::int32_t sectorsPerTrack;
  std::int32_t density;  // 1 SD, 2 DD, 3 HD
};

std::span<const Geometry> GeometryTable();

// "40/2/9x256".
std::string GeometryKey(std::int32_t tracks, std::int32_t sides, std::int32_t sectorsPerTrack);
// The leading key of a row text, up to and including "x256".
std::string_view RowKey(const Geometry& geometry);

// The geometry of a key and its one or two formats, the single-step one
// first; the second set is 0 and empty for an 80-track geometry.
struct GeometryMatch {
  bool found = false;
  int number = 0;
  std::array<int, 2> formatIndex{};
  std::array<std::uint32_t, 2> identifier{};
  std::array<std::string, 2> description{};
};
GeometryMatch LookUpGeometry(std::string_view key);

// The row of `number`; null outside 1 to 16.
const Geometry* GeometryNumber(int number);

}  // namespace sx::ti99
