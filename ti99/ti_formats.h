// The TI-99/4A format identifiers of the floppy driver: their names, which
// formatted floppy may take which image, and the media descriptions shown
// in the drive row.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sx::ti99 {

struct TiFormat {
  std::uint32_t identifier;
  // Shown in the formatter; its 17th character is S or D for the stepping
  // of a 40-track format.
  std::string_view name;
  int geometry;  // number in GeometryTable, 1 to 16
  // Indices of the formats whose images a floppy of this format may
  // receive, in order of preference; 0 ends the list.
  std::array<int, 3> mayReceive;
};

// Index 0 is "none" (identifier 0, empty name); 1 to 24 the TI formats.
std::span<const TiFormat> FormatTable();
inline constexpr int kTiFormatCount = 24;

// The format at `index`, "none" for anything outside 0 to 24.
const TiFormat& FormatAt(int index);
// 1 to 24 for a TI identifier, else 0.
int FormatIndexOf(std::uint32_t identifier);
// 1 or 2 for the first of the two image formats that a floppy formatted as
// `diskIdentifier` may receive, 0 for neither.
int FindCompatibleFormat(std::uint32_t diskIdentifier, std::uint32_t imageIdentifier1,
                         std::uint32_t imageIdentifier2);
// Whether the stepping letter of a 40-track format's name (a TiFormat's
// name, as the formatter and the image's analysis carry it) is `letter`.
bool HasStepping(std::string_view formatName, char letter);

// The "Media Type" text of an identifier.
std::string MediaDescription(std::uint32_t identifier);

}  // namespace sx::ti99
