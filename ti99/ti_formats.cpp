/*
 * Holds the table of TI formats and answers questions about it: which row an identifier has, which
 * image a formatted floppy may take, and what text describes a media type. A format's index is its
 * position in the table, and the mayReceive lists refer to other rows by that index. Moving or
 * inserting a row therefore means renumbering those lists. Row 0 stands for "none", which lets a
 * failed search return 0 and still lead to a valid row.
 */
#include "ti99/ti_formats.h"

#include <cstdio>
#include <iterator>

#include "formats/ids.h"
#include "ti99/geometry.h"

namespace sx::ti99 {
namespace {

// identifier, name, geometry, the formats whose images it may receive.
constexpr TiFormat kFormats[] = {
    {0, "", 0, {0, 0, 0}},
    {formats::kTiSsSd40, "FX_TI994A_SSSD40S_90  = TI-99/4A SS/SD 40T SngStep 90kB   &HF109940", 1, {0, 0, 0}},
    {formats::kTiSsSd40Dbl, "FX_TI994A_SSSD40D_90  = TI-99/4A SS/SD 40T DblStep 90kB   &HF109941", 1, {0, 0, 0}},
    {formats::kTiDsSd40, "FX_TI994A_DSSD40S_180 = TI-99/4A DS/SD 40T SngStep 180kB  &HF109942", 2, {1, 0, 0}},
    {formats::kTiDsSd40Dbl, "FX_TI994A_DSSD40D_180 = TI-99/4A DS/SD 40T DblStep 180kB  &HF109943", 2, {2, 0, 0}},
    {formats::kTiSsDd40, "FX_TI994A_SSDD40S_180 = TI-99/4A SS/DD 40T SngStep 180kB  &HF109944", 3, {0, 0, 0}},
    {formats::kTiSsDd40Dbl, "FX_TI994A_SSDD40D_180 = TI-99/4A SS/DD 40T DblStep 180kB  &HF109945", 3, {0, 0, 0}},
    {formats::kTiDsDd40, "FX_TI994A_DSDD40S_360 = TI-99/4A DS/DD 40T SngStep 360kB  &HF109946", 4, {5, 0, 0}},
    {formats::kTiDsDd40Dbl, "FX_TI994A_DSDD40D_360 = TI-99/4A DS/DD 40T DblStep 360kB  &HF109947", 4, {6, 0, 0}},
    {formats::kTiSsHd40, "FX_TI994A_SSHD40S_360 = TI-99/4A SS/HD 40T SngStep 360kB  &HF109948", 5, {0, 0, 0}},
    {formats::kTiSsHd40Dbl, "FX_TI994A_SSHD40D_360 = TI-99/4A SS/HD 40T DblStep 360kB  &HF109949", 5, {0, 0, 0}},
    {formats::kTiDsHd40, "FX_TI994A_DSHD40S_720 = TI-99/4A DS/HD 40T SngStep 720kB  &HF10994A", 6, {9, 0, 0}},
    {formats::kTiDsHd40Dbl, "FX_TI994A_DSHD40D_720 = TI-99/4A DS/HD 40T DblStep 720kB  &HF10994B", 6, {10, 0, 0}},
    {formats::kTiSsSd80, "FX_TI994A_SSSD80_180  = TI-99/4A SS/SD 80T         180kB  &HF10994C", 7, {1, 0, 0}},
    {formats::kTiDsSd80, "FX_TI994A_DSSD80_360  = TI-99/4A DS/SD 80T         360kB  &HF10994D", 8, {13, 3, 1}},
    {formats::kTiSsDd80, "FX_TI994A_SSDD80_360  = TI-99/4A SS/DD 80T         360kB  &HF10994E", 9, {5, 0, 0}},
    {formats::kTiDsDd80, "FX_TI994A_DSDD80_720  = TI-99/4A DS/DD 80T         720kB  &HF10995F", 10, {15, 5, 7}},
    {formats::kTiSsHd80, "FX_TI994A_SSHD80_720  = TI-99/4A SS/HD 80T         720kB  &HF109950", 11, {9, 0, 0}},
    {formats::kTiDsHd80, "FX_TI994A_DSHD80_1440 = TI-99/4A DS/HD 80T         1440kB &HF109951", 12, {17, 9, 11}},
    {formats::kTiSsDd40x16, "FX_TI994A_SSDD40S_160 = TI-99/4A SS/DD 40T SngStep 160kB  &HF109952", 13, {0, 0, 0}},
    {formats::kTiSsDd40x16Dbl, "FX_TI994A_SSDD40D_160 = TI-99/4A SS/DD 40T DblStep 160kB  &HF109953", 13, {0, 0, 0}},
    {formats::kTiDsDd40x16, "FX_TI994A_DSDD40S_320 = TI-99/4A DS/DD 40T SngStep 320kB  &HF109954", 14, {19, 0, 0}},
    {formats::kTiDsDd40x16Dbl, "FX_TI994A_DSDD40D_320 = TI-99/4A DS/DD 40T DblStep 320kB  &HF109955", 14, {20, 0, 0}},
    {formats::kTiSsDd80x16, "FX_TI994A_SSDD80_320  = TI-99/4A SS/DD 80T         320kB  &HF109956", 15, {19, 0, 0}},
    {formats::kTiDsDd80x16, "FX_TI994A_DSDD80_640  = TI-99/4A DS/DD 80T         640kB  &HF109957", 16, {23, 19, 21}},
};
// The lookups below run up to kTiFormatCount without asking the table for its size, so the two
// must agree.
static_assert(std::size(kFormats) == kTiFormatCount + 1);

// The standard media types the driver reports, 0 to 25.
constexpr std::string_view kMediaDescriptions[] = {
    "Format type 0 = unknown",
    "MS DOS 5.25, 1.2MB, 512 bytes/sector",
    "MS DOS 3.5, 1.44MB, 512 bytes/sector",
    "MS DOS 3.5, 2.88MB, 512 bytes/sector",
    "MS DOS 3.5, 20.8MB, 512 bytes/sector",
    "MS DOS 3.5, 720KB, 512 bytes/sector",
    "MS DOS 5.25, 360KB, 512 bytes/sector",
    "MS DOS 5.25, 320KB, 512 bytes/sector",
    "MS DOS 5.25, 320KB, 1024 bytes/sector",
    "MS DOS 5.25, 180KB, 512 bytes/sector",
    "MS DOS 5.25, 160KB, 512 bytes/sector",
    "Removable media other than floppy",
    "Fixed hard disk",
    "3.5, 120M Floppy",
    "MS DOS 3.5, 640KB, 512 bytes/sector",
    "MS DOS 5.25, 640KB, 512 bytes/sector",
    "MS DOS 5.25, 720KB, 512 bytes/sector",
    "MS DOS 3.5, 1.2Mb, 512 bytes/sector",
    "MS DOS 3.5, 1.23Mb, 1024 bytes/sector",
    "MS DOS 5.25, 1.23MB, 1024 bytes/sector",
    "3.5 MO 128Mb, 512 bytes/sector",
    "3.5 MO 230Mb, 512 bytes/sector",
    "8, 256KB, 128 bytes/sector",
    "3.5, 200M Floppy (HiFD)",
    "3.5, 240Mb Floppy (HiFD)",
    "3.5, 32Mb Floppy",
};

// "TI-99/4A DS/DD 40T SngStep 360kB, 18 sect/trk, 256 b/sect".
std::string TiDescription(const TiFormat& format) {
  // The format must have a geometry from 1 to 16, because the pointer is followed unchecked. Row 0
  // has geometry 0 and must not be passed in.
  const Geometry& g = *GeometryNumber(format.geometry);
  static constexpr const char* kDensity[] = {"SD", "DD", "HD"};
  std::string text = "TI-99/4A ";
  text += g.sides == 2 ? "DS/" : "SS/";
  text += kDensity[g.density - 1];
  text += ' ';
  text += std::to_string(g.tracks);
  text += 'T';
  // An 80-track format has no stepping letter in its name, so the text leaves the stepping out.
  if (g.tracks == 40) text += HasStepping(format.name, 'D') ? " DblStep" : " SngStep";
  text += ' ';
  // Four 256-byte sectors make one kB: 40 tracks * 2 sides * 18 sectors = 1440 sectors, or 360 kB.
  text += std::to_string(g.tracks * g.sides * g.sectorsPerTrack / 4);
  text += "kB, ";
  text += std::to_string(g.sectorsPerTrack);
  text += " sect/trk, 256 b/sect";
  return text;
}

}  // namespace

std::span<const TiFormat> FormatTable() { return kFormats; }

// Returns a reference into the static table, so it stays valid. An index out of range gives the
// "none" row, and callers need no null check.
const TiFormat& FormatAt(int index) {
  return index >= 0 && index <= kTiFormatCount ? kFormats[index] : kFormats[0];
}

int FormatIndexOf(std::uint32_t identifier) {
  for (int i = 1; i <= kTiFormatCount; ++i)
    if (kFormats[i].identifier == identifier) return i;
  return 0;
}

// The floppy's own list sets the preference, not the order of the two image identifiers. A floppy
// of format 14 lists 13, 3, 1; offered an image with formats 3 and 4, it passes over 13 and
// matches 3, so the result is 1. No row lists itself, so an image of the floppy's own format also
// gives 0, and a caller has to compare for equality separately.
int FindCompatibleFormat(std::uint32_t diskIdentifier, std::uint32_t imageIdentifier1,
                         std::uint32_t imageIdentifier2) {
  const int disk = FormatIndexOf(diskIdentifier);
  if (disk == 0) return 0;
  for (int index : kFormats[disk].mayReceive) {
    // Skips the zeros that fill up a list. Without this, row 0 with its identifier 0 would match
    // the empty second identifier of an 80-track image and give a false 2.
    if (index < 1 || index > kTiFormatCount) continue;
    if (kFormats[index].identifier == imageIdentifier1) return 1;
    if (kFormats[index].identifier == imageIdentifier2) return 2;
  }
  return 0;
}

bool HasStepping(std::string_view formatName, char letter) {
  // The length test makes the empty name of "none" answer false. An 80-track name has an
  // underscore at this place, so it is false for both S and D; a false for one letter does not
  // prove the other.
  return formatName.size() > 16 && formatName[16] == letter;
}

std::string MediaDescription(std::uint32_t identifier) {
  // Small identifiers are the driver's standard media types and serve directly as the index, so
  // the order of those texts matters.
  if (identifier < std::size(kMediaDescriptions)) return std::string(kMediaDescriptions[identifier]);
  // Index 0 means not found and ends the branch, which also keeps row 0 away from TiDescription.
  if (const int index = FormatIndexOf(identifier)) return TiDescription(kFormats[index]);
  // A 32-bit value takes at most 8 hex digits and the terminator, so 16 characters are enough.
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(identifier));
  std::string text = "Format type &H";
  text += hex;
  text += " ... description n/a.";
  return text;
}

}  // namespace sx::ti99
