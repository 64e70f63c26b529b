// Every image layout the wizard offers, and which formats get which group.
// This file is the only place the layouts are listed; each names its type by
// the number of the type's row in formats/layout_types.cpp.
#include <array>
#include <cstdint>

#include "formats/ids.h"
#include "formats/layouts.h"

namespace sx::formats {
namespace {

// The general group for double-sided formats (and for no format).
constexpr ImageLayout kGroup0[] = {
    {"Standard disk image", "img", 0, "img"},
    {"AKAI S-series image", "AKAI", 0, "akai", "AKAI"},
    {"Atari ST disk image", "st", 0, "st", "Atari ST"},
    {"CBM1581 D81 format", "d81", 1, "d81", "cbm1581"},
    {"CP/M disk image", "cpm", 0, "cpm", "CP/M"},
    {"Didaktik MDOS disk image", "d80", 0, "d80", "Didaktik"},
    {"DOS disk image", "dos", 0, "dos", "DOS"},
    {"Double-sided interleaved", "dsd", 0, "dsd"},
    {"FEAT format", "fea", 5, "feat"},
    {"FLEX DSK image", "dsk", 0, "flex", "FLEX"},
    {"JV1 format", "dsk", 0, "jv1", "TRS-80"},
    {"MESS DSK format", "dsk", 0, "mess"},
    {"Roland S50/550/W30/S7xx image", "out", 0, "roland", "Roland"},
    {"Roland S50 image", "s50", 0, "s50", "Roland S50"},
    {"Single-sided head 0", "ssd", 0, "ssd"},
    {"Thomson disk image", "fd", 4, "thomson", "Thomson"},
    {"TI-99/4A img format", "img", 5, "ti-img", "TI-99/4A"},
    {"TI-99/4A V9T9 dsk format", "dsk", 5, "v9t9", "TI-99/4A"},
    {"Cylinder/Head/Sector order", "chs", 0, "chs"},
    {"Head/Cylinder/Sector order", "hcs", 4, "hcs"},
    {"Head 0 only", "0", 2, "head0"},
    {"Head 1 only", "1", 3, "head1"},
    {"Head 0 then Head 1", "hcs", 4, "head0-then-head1"},
    {"Head 0 out, Head 1 back", "fea", 5, "head0-out-head1-back"},
};

// Single-sided formats: with one head every order is the disk's own.
constexpr ImageLayout kGroup1[] = {
    {"Standard disk image", "img", 0, "img"},
    {"AKAI S-series image", "AKAI", 0, "akai", "AKAI"},
    {"Atari ST disk image", "st", 0, "st", "Atari ST"},
    {"CP/M disk image", "cpm", 0, "cpm", "CP/M"},
    {"DOS disk image", "dos", 0, "dos", "DOS"},
    {"FLEX DSK image", "dsk", 0, "flex", "FLEX"},
    {"JV1 format", "dsk", 0, "jv1", "TRS-80"},
    {"MESS DSK format", "dsk", 0, "mess"},
    {"Roland S50/550/W30/S7xx image", "out", 0, "roland", "Roland"},
    {"Roland S50 image", "s50", 0, "s50", "Roland S50"},
    {"Single-sided head 0", "ssd", 0, "ssd"},
    {"Thomson disk image", "fd", 0, "thomson", "Thomson"},
    {"TI-99/4A img format", "img", 0, "ti-img", "TI-99/4A"},
    {"TI-99/4A V9T9 dsk format", "dsk", 0, "v9t9", "TI-99/4A"},
    {"Head 0 image", "0", 0, "head0"},
    {"Head 0 as Head 1 image", "1", 0, "head0-as-head1"},
};

// Acorn DFS, single-sided.
constexpr ImageLayout kGroup2[] = {
    {"Single-sided head 0", "ssd", 0, "ssd"},
    {"Standard disk image", "img", 0, "img"},
    {"JV1 format", "dsk", 0, "jv1", "TRS-80"},
    {"MESS DSK format", "dsk", 0, "mess"},
    {"Head 0 image", "0", 0, "head0"},
    {"Head 0 as Head 1 image", "1", 0, "head0-as-head1"},
};

// Acorn DFS, double-sided.
constexpr ImageLayout kGroup3[] = {
    {"Double-sided interleaved", "dsd", 0, "dsd"},
    {"Single-sided head 0", "ssd", 2, "ssd"},
    {"Single-sided head 1", "ssd", 3, "ssd-head1"},
    {"Standard disk image", "img", 0, "img"},
    {"MESS DSK format", "dsk", 0, "mess"},
    {"JV1 format", "dsk", 0, "jv1", "TRS-80"},
    {"CBM1581 D81 format", "d81", 1, "d81", "cbm1581"},
    {"Single-sided head 0", "0", 2, "head0"},
    {"Single-sided head 1", "1", 3, "head1"},
    {"Head 0 then Head 1", "hcs", 4, "head0-then-head1"},
    {"Cylinder/Head/Sector order", "chs", 0, "chs"},
    {"Head/Cylinder/Sector order", "hcs", 4, "hcs"},
};

// Acorn ADFS S.
constexpr ImageLayout kGroup4[] = {
    {"Single-sided head 0", "ads", 0, "ads"},
    {"Single-sided head 0", "adf", 0, "adf"},
    {"Single-sided head 0", "a", 0, "a"},
    {"Single-sided head 0", "0", 0, "head0"},
    {"Standard disk image", "img", 0, "img"},
    {"Atari ST disk image", "st", 0, "st", "Atari ST"},
    {"JV1 format", "dsk", 0, "jv1", "TRS-80"},
    {"MESS DSK format", "dsk", 0, "mess"},
};

// Acorn ADFS M.
constexpr ImageLayout kGroup5[] = {
    {"Single-sided head 0", "adm", 0, "adm"},
    {"Single-sided head 0", "adf", 0, "adf"},
    {"Single-sided head 0", "a", 0, "a"},
    {"Single-sided head 0", "0", 0, "head0"},
    {"Standard disk image", "img", 0, "img"},
    {"Atari ST disk image", "st", 0, "st", "Atari ST"},
    {"JV1 format", "dsk", 0, "jv1", "TRS-80"},
    {"MESS DSK format", "dsk", 0, "mess"},
};

// Acorn ADFS L, D, E, F.
constexpr ImageLayout kGroup6[] = {
    {"Double-sided interleaved", "adl", 0, "adl"},
    {"Double-sided interleaved", "a", 0, "a"},
    {"Standard disk image", "img", 0, "img"},
    {"CBM1581 D81 format", "d81", 1, "d81", "cbm1581"},
    {"JV1 format", "dsk", 0, "jv1", "TRS-80"},
    {"MESS DSK format", "dsk", 0, "mess"},
    {"Single-sided head 0", "adm", 2, "adm"},
    {"Single-sided head 0", "adf", 2, "adf"},
    {"Single-sided head 0", "0", 2, "head0"},
    {"Single-sided head 1", "1", 3, "head1"},
    {"Head 0 then Head 1", "hcs", 4, "head0-then-head1"},
    {"Cylinder/Head/Sector order", "chs", 0, "chs"},
    {"Head/Cylinder/Sector order", "hcs", 4, "hcs"},
};

// Slogger DDCPM: single-density half sectors on tracks 0, 2 and 4.
constexpr ImageLayout kGroup7[] = {
    {"Standard disk image - no padding", "img", 6, "no-padding"},
    {"Slogger DDCPM image", "ddc", 6, "ddc", "Slogger"},
    {"Constant track length image - padded", "img", 0, "img"},
    {"Raw binary data stream - padded", "bin", 0, "bin"},
};

// Computer Automation LSI-2: half sectors on track 0.
constexpr ImageLayout kGroup8[] = {
    {"Standard disk image - no padding", "img", 7, "no-padding"},
    {"Computer Automation LSI2 image", "lsi2", 7, "lsi2", "LSI-2"},
    {"Constant track length image - padded", "img", 0, "img"},
    {"Raw binary data stream - padded", "bin", 0, "bin"},
};

// FLEX double-sided: ten-sector system tracks 0 and 1.
constexpr ImageLayout kGroup9[] = {
    {"Standard data-only image - no padding", "img", 8, "data-only"},
    {"FLEX DSK image - padded", "dsk", 9, "flex", "FLEX"},
    {"Constant track length image - padded", "img", 0, "img"},
    {"Constant cylinder length image - padded", "dsk", 9, "cylinder-padded"},
    {"Raw binary data stream - padded", "bin", 0, "bin"},
};

// FLEX single-sided: a ten-sector system track 0.
constexpr ImageLayout kGroup10[] = {
    {"Standard data-only image - no padding", "img", 10, "data-only"},
    {"FLEX DSK image - padded", "dsk", 0, "flex", "FLEX"},
    {"Constant track length image - padded", "img", 0, "img"},
    {"Constant cylinder length image - padded", "dsk", 0, "cylinder-padded"},
    {"Raw binary data stream - padded", "bin", 0, "bin"},
};

// Data General/1: track 0 ends in a half sector.
constexpr ImageLayout kGroup11[] = {
    {"Standard data-only image - no padding", "img", 11, "data-only"},
    {"Data General/1 image - padded", "dg1", 0, "dg1", "Data General"},
    {"Constant track length image - padded", "img", 0, "img"},
    {"Raw binary data stream - padded", "bin", 0, "bin"},
};

// 4th Dimension: track 159 ends in three quarters of a sector.
constexpr ImageLayout kGroup12[] = {
    {"Standard data-only image - no padding", "img", 12, "data-only"},
    {"4th Dimension image - padded", "4d", 0, "4d", "4th Dimension"},
    {"Constant track length image - padded", "img", 0, "img"},
    {"Raw binary data stream - padded", "bin", 0, "bin"},
};

// OS-9: half sectors on track 0.
constexpr ImageLayout kGroup13[] = {
    {"Standard data-only image - no padding", "img", 13, "data-only"},
    {"OS-9 image - padded", "os9", 0, "os9", "OS-9"},
    {"Constant track length image - padded", "img", 0, "img"},
    {"Raw binary data stream - padded", "bin", 0, "bin"},
};

// OS-9 Universal: tracks 0 and 1 are not in the data-only file.
constexpr ImageLayout kGroup14[] = {
    {"Standard data-only image - no padding", "img", 14, "data-only"},
    {"Constant track length image - padded", "img", 0, "img"},
    {"Raw binary data stream - padded", "bin", 0, "bin"},
};

// A group's number is its position here: the numbers in kFormatGroups and the 0 or 1 that
// LayoutGroupFor falls back on all index this array. Moving or inserting an entry therefore gives
// formats the wrong layouts without any compile error. For example, kAdfsM maps to 5, which must
// stay the entry built from kGroup5. A new group goes at the end, together with a matching
// kLayoutGroupCount, since that constant sets both the array's size and the limit LayoutGroupAt
// checks.
constexpr std::array<LayoutGroup, kLayoutGroupCount> kGroups = {
    LayoutGroup(kGroup0),  LayoutGroup(kGroup1),  LayoutGroup(kGroup2),  LayoutGroup(kGroup3),
    LayoutGroup(kGroup4),  LayoutGroup(kGroup5),  LayoutGroup(kGroup6),  LayoutGroup(kGroup7),
    LayoutGroup(kGroup8),  LayoutGroup(kGroup9),  LayoutGroup(kGroup10), LayoutGroup(kGroup11),
    LayoutGroup(kGroup12), LayoutGroup(kGroup13), LayoutGroup(kGroup14),
};

// Ties one format to one layout group, for formats whose choice can't be worked out from the
// number of heads alone.
struct FormatGroup {
  // Compared as a whole value, with no ranges or masks, because neighbouring identifiers may need
  // different groups: 0x0F10BBC4 (kBbcDfs40Ss) takes group 2 while 0x0F10BBC5 (kBbcDfs40Ds) takes
  // group 3.
  std::uint32_t identifier;
  // Index into kGroups. The table uses 2 to 14; groups 0 and 1 don't appear because LayoutGroupFor
  // picks them by heads.
  int group;
};

// Formats with a group of their own; every other one goes by its heads.
constexpr FormatGroup kFormatGroups[] = {
    {kBbcDfs40Ss, 2},   {kBbcDfs80Ss, 2},   {kBbcDdos80Ss, 2},
    {kBbcDfs40Ds, 3},   {kBbcDfs80Ds, 3},   {kBbcDdos80Ds, 3},
    {kAdfsS, 4},        {kAdfsM, 5},
    {kAdfsL35, 6},      {kAdfsL525, 6},     {kAdfsD, 6},       {kAdfsF, 6},
    {kSloggerDdcpm, 7}, {kLsi2, 8},
    {kFlexDsDd40, 9},   {kFlexDsDd80, 9},   {kFlexSsDd40, 10}, {kFlexSsDd80, 10},
    {kDataGeneral1, 11}, {kFourthDimension, 12}, {kOs9, 13}, {kOs9Universal, 14},
};

}  // namespace

// Turns a group number, such as one LayoutGroupFor returns, into its layouts. A number outside the
// table gets the general group 0 instead of an error, so a caller can't tell from the result that
// its number was out of range.
LayoutGroup LayoutGroupAt(int group) {
  // Must run before the lookup, because the array's operator[] does no range check of its own. The
  // test for negatives has to be made on the signed value: cast to size_t, -1 would become a huge
  // index. A number equal to kLayoutGroupCount is already one past the last group, hence >= and
  // not >.
  if (group < 0 || group >= kLayoutGroupCount) return kGroups[0];
  // The check above leaves only 0 to kLayoutGroupCount - 1, so the cast keeps the value: 6 gives
  // the group built from kGroup6.
  return kGroups[static_cast<std::size_t>(group)];
}

// Chooses the group number in three steps whose order matters: no format first, then the table of
// special formats, and the head count only for what is left. A listed format thus keeps its group
// whatever `heads` says: kAdfsS gives 4 with one head or with two. LayoutGroupAt turns the result
// into the layouts.
int LayoutGroupFor(std::uint32_t identifier, std::uint32_t heads) {
  // Identifier 0 means no format is chosen, so there is no geometry to judge by and `heads` is
  // ignored. Without this early return, 0 would miss the table and a head count of 0 or 1 would
  // select the single-sided group.
  if (identifier == 0) return kNoFormatLayoutGroup;
  // A linear scan in which the first match wins: the order of the rows doesn't matter as long as
  // each identifier is listed once, but a second row for the same identifier would never be
  // reached.
  for (const FormatGroup& entry : kFormatGroups) {
    // Returning here keeps the head count from overriding the table. kFlexSsDd40 must give 10,
    // since the general single-sided group has no layout that trims the ten-sector system track.
    if (entry.identifier == identifier) return entry.group;
  }
  // Fewer than two heads, 0 included, gives group 1, where every layout is type 0 because there is
  // no second head to reorder or leave out. Two or more give group 0, which adds the types that
  // swap, separate or pick out heads. For example, kDos144 isn't in the table, so with 2 heads it
  // gives 0, and kTiSsSd40 with 1 head gives 1.
  return heads < 2 ? 1 : 0;
}

}  // namespace sx::formats
