#include "emulator/physical_formats.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace sx::emulator {
namespace {

enum class Step : std::uint8_t {
  Sng,   // one step per cylinder
  Dbl,   // 40-track disk in an 80-track drive
  Auto,  // 40-track 5.25" disk that either drive kind takes
};

// What a row sets beyond the common columns.
struct Extra {
  std::uint8_t skew = 0;
  std::uint8_t interleave = 1;
  SectorOrder order = SectorOrder::Interleaved;
  std::uint8_t side0Head = 0;
  std::uint8_t side1Head = 1;
  std::uint8_t side1FirstSector = 0;
  std::uint8_t tailSizeCode = 0xFF;
  TrackException track0{};
  bool needsCorvane = false;
  std::uint8_t deletedMarkCylinder = 0xFF;
};

struct Row {
  std::uint32_t id;
  std::uint16_t cyl;
  std::uint8_t heads, sectors, n, first;
  DataRate rate;
  Encoding enc;
  Step step;
  MediaSize media;
  std::uint8_t rwGap, fmtGap, fill;
  Extra extra{};
};

constexpr DataRate R500 = DataRate::k500, R250 = DataRate::k250,
                   R1M = DataRate::k1000;
constexpr Encoding FM = Encoding::FM, MFM = Encoding::MFM;
constexpr Step Sng = Step::Sng, Dbl = Step::Dbl, Auto = Step::Auto;
constexpr MediaSize M35 = MediaSize::k35, M525 = MediaSize::k525, M3or5 = MediaSize::k35or525,
                    M8 = MediaSize::k8;

// Interleave of the TI-99/4A controllers' own format: single density lays
// sectors 0 7 5 3 1 8 6 4 2, double density 0 11 4 15 8 1 12 5 ...
constexpr Extra kTiSD{.interleave = 4};
constexpr Extra kTiDD{.interleave = 5};
// The high-density TI formats need the controller-replacement driver.
constexpr Extra kTiHD{.needsCorvane = true};
// Amstrad CPC: sectors interleaved by two (C1 C6 C2 C7 ...); System/Data
// mixes carry the other numbering on head 1.
constexpr Extra kCpc{.interleave = 2};
constexpr Extra kCpcSysData{.interleave = 2, .side1FirstSector = 0xC1};
constexpr Extra kCpcDataSys{.interleave = 2, .side1FirstSector = 0x41};
// TR-DOS writes head 0 into the IDs of both sides.
constexpr Extra kTrDosDS{.side1Head = 0};
// The Commodore 1581 and the CMD drives number their sides the other way
// round (fdutils: swapsides).
constexpr Extra kSwapSides{.side0Head = 1, .side1Head = 0};
// FLEX numbers sectors on across the sides; double-density disks keep a
// single-density track 0 of 10 sectors for the boot loader.
constexpr TrackException kFlexT0SS{.sectors = 10, .sizeCode = 1, .firstSector = 1};
constexpr TrackException kFlexT0DS{.sectors = 10, .sizeCode = 1, .firstSector = 1,
                                   .side1FirstSector = 11};
constexpr Extra kFlexDSSD{.side1FirstSector = 11};
constexpr Extra kFlexSSDD{.track0 = kFlexT0SS};
constexpr Extra kFlexDSDD{.side1FirstSector = 19, .track0 = kFlexT0DS};
// OS-9/68K universal format: track 0 of head 0 in single density.
constexpr Extra kOs9Universal{.track0 = {.sectors = 10, .sizeCode = 1, .firstSector = 0,
                                         .bothHeads = false}};
// Ensoniq Mirage and the sequencers that share its disks: five 1024-byte
// sectors and one of 512 bytes per track.
constexpr Extra kMirage{.tailSizeCode = 2};
// TRSDOS 2.3 marks its directory track (17) with the 0xFA data mark of the
// WD1771; a PC controller can only write 0xF8 there.
constexpr Extra kTrsdos23{.needsCorvane = true, .deletedMarkCylinder = 17};
// Atari 810: sectors interleaved by two. Microsoft DMF: interleave 2.
constexpr Extra kIl2{.interleave = 2};
constexpr Extra kIl3{.interleave = 3};
constexpr Extra k800k{.order = SectorOrder::Rotated800k};

// Sources, per row: "PC" the PC BIOS and Linux floppy-table values; "fdutils"
// Debian's fdutils mediaprm list; "machine" the machine's own documented
// format; "id" read from the identifier's digits and the name, with the
// remaining values the family's usual ones; "assumed" no source found, a
// common layout of the disk size the name suggests. Gaps not given by a
// source are ones that fit the track (see DriveCanHandle). Fill 0xF6 is
// DOS's; 0xE5 that of CP/M, the IBM 3740 and most others.
// clang-format off
constexpr Row kRows[] = {
// id          cyl hd sec  N  R0    rate enc  step  media  rwGap fmtGap fill  extra
  {1,           80, 2, 15, 2, 1,    R500, MFM, Sng,  M525,  0x1B, 0x54, 0xF6},               // PC: 5.25" 1.2 MB
  {2,           80, 2, 18, 2, 1,    R500, MFM, Sng,  M35,   0x1B, 0x65, 0xF6},               // 3.5" 1.44 MB: the media-constants defaults
  {3,           80, 2, 36, 2, 1,    R1M,  MFM, Sng,  M35,   0x1B, 0x53, 0xF6},               // PC: 3.5" 2.88 MB (ED drives only)
  {5,           80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xF6},               // PC: 3.5" 720 kB
  {6,           40, 2,  9, 2, 1,    R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},               // PC: 5.25" 360 kB
  {7,           40, 2,  8, 2, 1,    R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},               // PC: 5.25" 320 kB (DOS 1.1)
  {8,           40, 2,  4, 3, 1,    R250, MFM, Auto, M525,  0x80, 0xF0, 0xF6},               // PC: 5.25" 320 kB, 1024-byte sectors
  {9,           40, 1,  9, 2, 1,    R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},               // PC: 5.25" 180 kB
  {10,          40, 1,  8, 2, 1,    R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},               // PC: 5.25" 160 kB (DOS 1.0)
  {14,          80, 2,  8, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xF6},               // PC: 3.5" 640 kB
  {15,          80, 2,  8, 2, 1,    R250, MFM, Sng,  M525,  0x2A, 0x50, 0xF6},               // PC: 5.25" 96 tpi 640 kB
  {16,          80, 2,  9, 2, 1,    R250, MFM, Sng,  M525,  0x2A, 0x50, 0xF6},               // PC: 5.25" 96 tpi 720 kB
  {17,          80, 2, 15, 2, 1,    R500, MFM, Sng,  M35,   0x1B, 0x54, 0xF6},               // PC: 3.5" 1.2 MB (3-mode drives)
  {18,          77, 2,  8, 3, 1,    R500, MFM, Sng,  M35,   0x35, 0x74, 0xF6},               // PC: 3.5" 1.23 MB (PC-98), 1024-byte sectors
  {19,          77, 2,  8, 3, 1,    R500, MFM, Sng,  M525,  0x35, 0x74, 0xF6},               // PC: 5.25" 1.23 MB (PC-98), 1024-byte sectors
  {22,          77, 1, 26, 0, 1,    R500, FM,  Sng,  M8,    0x07, 0x1B, 0xE5},               // machine: IBM 3740 single density
  {0x0F100160,  40, 1,  8, 2, 1,    R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},               // PC: as 10
  {0x0F100180,  40, 1,  9, 2, 1,    R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},               // PC: as 9
  {0x0F100320,  40, 2,  8, 2, 1,    R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},               // PC: as 7
  {0x0F100328,  82, 1,  8, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // id: 328 kB on 3.5" DD (assumed layout)
  {0x0F100360,  40, 2,  9, 2, 1,    R250, MFM, Auto, M3or5, 0x2A, 0x50, 0xF6},               // id and aliases (Didaktik D40, Torch): 360 kB as 6, also on 3.5"
  {0x0F100640,  80, 2,  8, 2, 1,    R250, MFM, Sng,  M3or5, 0x2A, 0x50, 0xF6},               // PC: as 14 / 15
  {0x0F100720,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M3or5, 0x2A, 0x50, 0xF6},               // PC: as 5 / 16
  {0x0F100729,  81, 2,  9, 2, 1,    R250, MFM, Sng,  M3or5, 0x2A, 0x50, 0xF6},               // id: 81 cylinders of 720 kB
  {0x0F100800,  80, 2, 10, 2, 1,    R250, MFM, Sng,  M3or5, 0x25, 0x32, 0xE5, k800k},        // catalog: 10 sectors, format gap 50, rotated order; fdutils 800/720
  {0x0F100801,  80, 2, 20, 2, 1,    R500, MFM, Sng,  M35,   0x1C, 0x2C, 0xE5},               // assumed: the 800 kB layout at high density
  {0x0F100913,  83, 2, 11, 2, 1,    R250, MFM, Sng,  M35,   0x02, 0x02, 0xE5},               // id: 913 kB = Atari ST 83 x 11 sectors (no PC drive formats it)
  {0x0F100B11,  40, 1, 10, 1, 1,    R250, FM,  Auto, M525,  0x0C, 0x15, 0xE5},               // fdutils OSB100
  {0x0F100B12,  40, 1,  5, 3, 1,    R250, MFM, Auto, M525,  0x35, 0x74, 0xE5},               // fdutils OSB200
  {0x0F100B44,  40, 2,  5, 3, 1,    R250, MFM, Auto, M525,  0x35, 0x74, 0xE5},               // fdutils OSB400
  {0x0F101000,  77, 2, 16, 1, 0,    R250, MFM, Sng,  M35,   0x0E, 0x32, 0xE5},               // machine: HP LIF 3.5" 256-byte (as the HP 9122)
  {0x0F101024,  40, 2,  4, 3, 1,    R250, MFM, Auto, M525,  0x80, 0xF0, 0xF6},               // PC: as 8
  {0x0F101200,  80, 2, 15, 2, 1,    R500, MFM, Sng,  M525,  0x1B, 0x54, 0xF6},               // PC: as 1
  {0x0F101215,  81, 2, 15, 2, 1,    R500, MFM, Sng,  M525,  0x1B, 0x54, 0xF6},               // PC: 1.2 MB on 81 cylinders
  {0x0F101230,  82, 2, 15, 2, 1,    R500, MFM, Sng,  M525,  0x1B, 0x54, 0xF6},               // PC: 1.2 MB on 82 cylinders
  {0x0F101232,  77, 2,  8, 3, 1,    R500, MFM, Sng,  M3or5, 0x35, 0x74, 0xF6},               // PC: as 18 / 19; fdutils SOR1232
  {0x0F101245,  83, 2, 15, 2, 1,    R500, MFM, Sng,  M525,  0x1B, 0x54, 0xF6},               // PC: 1.2 MB on 83 cylinders
  {0x0F101440,  80, 2, 18, 2, 1,    R500, MFM, Sng,  M35,   0x1B, 0x65, 0xF6},               // as 2
  {0x0F101458,  81, 2, 18, 2, 1,    R500, MFM, Sng,  M35,   0x1B, 0x6C, 0xF6},               // PC: 1.44 MB on 81 cylinders
  {0x0F101476,  82, 2, 18, 2, 1,    R500, MFM, Sng,  M35,   0x1B, 0x6C, 0xF6},               // fdutils 1476/1200 (Linux H1476)
  {0x0F101494,  83, 2, 18, 2, 1,    R500, MFM, Sng,  M35,   0x1B, 0x6C, 0xF6},               // fdutils 1494/1200
  {0x0F101701,  81, 2, 21, 2, 1,    R500, MFM, Sng,  M35,   0x1C, 0x0C, 0xF6},               // PC: 21 sectors (fdutils 1680/1440) on 81 cylinders
  {0x0F101722,  82, 2, 21, 2, 1,    R500, MFM, Sng,  M35,   0x1C, 0x0C, 0xF6},               // fdutils 1722/1440
  {0x0F101743,  83, 2, 21, 2, 1,    R500, MFM, Sng,  M35,   0x1C, 0x0C, 0xF6},               // fdutils 1743/1440
  {0x0F101812,  80, 2, 18, 1, 1,    R250, MFM, Sng,  M35,   0x0C, 0x18, 0xE5},               // id: OS-9/68K 18 x 256 (as fdutils COCO720)
  {0x0F101F32,  77, 2,  8, 3, 1,    R500, MFM, Sng,  M35,   0x35, 0x74, 0xE5},               // machine: HP LIF 1232 kB
  {0x0F102100,  77, 1, 26, 0, 1,    R500, FM,  Sng,  M8,    0x07, 0x1B, 0xE5},               // machine: IBM 3740 interchange
  {0x0F102103,  77, 2, 16, 1, 0,    R250, MFM, Sng,  M35,   0x0E, 0x32, 0xE5},               // machine: HP 3.5" 256-byte LIF (HP 9122, 616 kB)
  {0x0F102110,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // assumed: 3.5" DD
  {0x0F102880,  80, 2, 36, 2, 1,    R1M,  MFM, Sng,  M35,   0x1B, 0x53, 0xF6},               // PC: as 3
  {0x0F102D5C,  40, 2,  8, 2, 1,    R250, MFM, Auto, M525,  0x2A, 0x50, 0xE5},               // fdutils ZEN320
  {0x0F103030,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M3or5, 0x2A, 0x50, 0xE5},               // assumed: DD 720 kB
  {0x0F103102,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M3or5, 0x2A, 0x50, 0xE5},               // assumed: DD 720 kB
  {0x0F103200,  40, 2, 16, 1, 0,    R250, MFM, Auto, M3or5, 0x20, 0x32, 0xE5},               // machine: Timex TOS, 3" 40 x 16 x 256 (numbered as its SS alias of 0x0F10ADF3)
  {0x0F103201,  40, 2, 16, 1, 1,    R250, MFM, Auto, M3or5, 0x20, 0x32, 0xE5},               // machine: Fujitsu FM-7 family 2D
  {0x0F104151,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // assumed: 3.5" DD 720 kB
  {0x0F104152,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // assumed: 3.5" DD 720 kB
  {0x0F104D80,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // assumed: 3.5" DD 720 kB
  {0x0F10560C,  40, 2,  9, 2, 1,    R250, MFM, Auto, M525,  0x2A, 0x50, 0xE5},               // assumed: 5.25" DD 360 kB
  {0x0F105A56,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // assumed: 3.5" DD 720 kB
  {0x0F105DDC,  80, 2, 10, 2, 1,    R250, MFM, Sng,  M3or5, 0x25, 0x2E, 0xE5},               // assumed: BBC double-density CP/M, 80 x 10 x 512
  {0x0F105DF5,  80, 2,  5, 3, 1,    R250, MFM, Sng,  M3or5, 0x35, 0x74, 0xE5},               // machine: E-mu Emax 1024-byte, 800 kB
  {0x0F106878,  78, 2,  8, 3, 1,    R500, MFM, Sng,  M525,  0x35, 0x74, 0xE5},               // machine: X68000 2HD, 78 cylinders
  {0x0F108960,  40, 1, 10, 1, 0,    R250, FM,  Auto, M525,  0x0C, 0x15, 0xE5},               // machine: HDOS 10 x 256, soft-sectored part
  {0x0F108E02,  40, 2, 16, 1, 1,    R250, MFM, Auto, M525,  0x20, 0x32, 0xE5},               // assumed: 5.25" 16 x 256
  {0x0F108E07,  80, 2, 16, 1, 1,    R250, MFM, Sng,  M3or5, 0x20, 0x32, 0xE5},               // assumed: 80-track 16 x 256
  {0x0F109121,  70, 1, 16, 1, 0,    R250, MFM, Sng,  M35,   0x0E, 0x32, 0xE5},               // machine: HP 9121 single-sided LIF
  {0x0F109122,  77, 2, 16, 1, 0,    R250, MFM, Sng,  M35,   0x0E, 0x32, 0xE5},               // machine: HP LIF double-sided 616 kB
  {0x0F109362,  77, 2, 16, 1, 0,    R250, MFM, Sng,  M35,   0x0E, 0x32, 0xE5},               // machine: HP 9000 LIF 3.5" 256-byte

  // TI-99/4A: geometries fixed by the catalog; sector numbers from 0. SD is
  // FM with 9 sectors, DD MFM with 18 (or 16 on the older DD controllers),
  // HD 36 sectors at 500 kbit/s, which only a 300 rpm (3.5") drive holds.
  {0x0F109940,  40, 1,  9, 1, 0,    R250, FM,  Sng,  M525,  0x0E, 0x2C, 0xE5, kTiSD},        // SS/SD 40T SngStep
  {0x0F109941,  40, 1,  9, 1, 0,    R250, FM,  Dbl,  M525,  0x0E, 0x2C, 0xE5, kTiSD},        // SS/SD 40T DblStep
  {0x0F109942,  40, 2,  9, 1, 0,    R250, FM,  Sng,  M525,  0x0E, 0x2C, 0xE5, kTiSD},        // DS/SD 40T SngStep
  {0x0F109943,  40, 2,  9, 1, 0,    R250, FM,  Dbl,  M525,  0x0E, 0x2C, 0xE5, kTiSD},        // DS/SD 40T DblStep
  {0x0F109944,  40, 1, 18, 1, 0,    R250, MFM, Sng,  M525,  0x0C, 0x10, 0xE5, kTiDD},        // SS/DD 40T SngStep
  {0x0F109945,  40, 1, 18, 1, 0,    R250, MFM, Dbl,  M525,  0x0C, 0x10, 0xE5, kTiDD},        // SS/DD 40T DblStep
  {0x0F109946,  40, 2, 18, 1, 0,    R250, MFM, Sng,  M525,  0x0C, 0x10, 0xE5, kTiDD},        // DS/DD 40T SngStep
  {0x0F109947,  40, 2, 18, 1, 0,    R250, MFM, Dbl,  M525,  0x0C, 0x10, 0xE5, kTiDD},        // DS/DD 40T DblStep
  {0x0F109948,  40, 1, 36, 1, 0,    R500, MFM, Sng,  M35,   0x0E, 0x18, 0xE5, kTiHD},        // SS/HD 40T SngStep
  {0x0F109949,  40, 1, 36, 1, 0,    R500, MFM, Dbl,  M35,   0x0E, 0x18, 0xE5, kTiHD},        // SS/HD 40T DblStep
  {0x0F10994A,  40, 2, 36, 1, 0,    R500, MFM, Sng,  M35,   0x0E, 0x18, 0xE5, kTiHD},        // DS/HD 40T SngStep
  {0x0F10994B,  40, 2, 36, 1, 0,    R500, MFM, Dbl,  M35,   0x0E, 0x18, 0xE5, kTiHD},        // DS/HD 40T DblStep
  {0x0F10994C,  80, 1,  9, 1, 0,    R250, FM,  Sng,  M3or5, 0x0E, 0x2C, 0xE5, kTiSD},        // SS/SD 80T
  {0x0F10994D,  80, 2,  9, 1, 0,    R250, FM,  Sng,  M3or5, 0x0E, 0x2C, 0xE5, kTiSD},        // DS/SD 80T
  {0x0F10994E,  80, 1, 18, 1, 0,    R250, MFM, Sng,  M3or5, 0x0C, 0x10, 0xE5, kTiDD},        // SS/DD 80T
  {0x0F109950,  80, 1, 36, 1, 0,    R500, MFM, Sng,  M35,   0x0E, 0x18, 0xE5, kTiHD},        // SS/HD 80T
  {0x0F109951,  80, 2, 36, 1, 0,    R500, MFM, Sng,  M35,   0x0E, 0x18, 0xE5, kTiHD},        // DS/HD 80T
  {0x0F109952,  40, 1, 16, 1, 0,    R250, MFM, Sng,  M525,  0x20, 0x32, 0xE5},               // SS/DD 40T SngStep, 16 sectors
  {0x0F109953,  40, 1, 16, 1, 0,    R250, MFM, Dbl,  M525,  0x20, 0x32, 0xE5},               // SS/DD 40T DblStep, 16 sectors
  {0x0F109954,  40, 2, 16, 1, 0,    R250, MFM, Sng,  M525,  0x20, 0x32, 0xE5},               // DS/DD 40T SngStep, 16 sectors
  {0x0F109955,  40, 2, 16, 1, 0,    R250, MFM, Dbl,  M525,  0x20, 0x32, 0xE5},               // DS/DD 40T DblStep, 16 sectors
  {0x0F109956,  80, 1, 16, 1, 0,    R250, MFM, Sng,  M3or5, 0x20, 0x32, 0xE5},               // SS/DD 80T, 16 sectors
  {0x0F109957,  80, 2, 16, 1, 0,    R250, MFM, Sng,  M3or5, 0x20, 0x32, 0xE5},               // DS/DD 80T, 16 sectors
  {0x0F10995F,  80, 2, 18, 1, 0,    R250, MFM, Sng,  M3or5, 0x0C, 0x10, 0xE5, kTiDD},        // DS/DD 80T

  {0x0F10A161,  81, 2,  5, 3, 1,    R250, MFM, Sng,  M35,   0x35, 0x74, 0xE5},               // machine: Applix 1616 800 kB layout, 81 cylinders
  {0x0F10A162,  82, 2,  5, 3, 1,    R250, MFM, Sng,  M35,   0x35, 0x74, 0xE5},               // machine: as above, 82 cylinders
  {0x0F10A1ED,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xF6},               // machine: Alesis Datadisk writes DOS 720 kB
  {0x0F10A513,  80, 2, 10, 3, 1,    R500, MFM, Sng,  M35,   0x0C, 0x64, 0xE5},               // machine: AKAI S1000/S3000 HD 1.6 MB
  {0x0F10A551,  40, 1,  9, 2, 0x41, R250, MFM, Auto, M3or5, 0x2A, 0x52, 0xE5, kCpc},         // machine: CPC System (libdsk cpcsys)
  {0x0F10A552,  40, 2,  9, 2, 0x41, R250, MFM, Auto, M3or5, 0x2A, 0x52, 0xE5, kCpc},         // machine: CPC System, both sides
  {0x0F10A55D,  40, 2,  9, 2, 0x41, R250, MFM, Auto, M3or5, 0x2A, 0x52, 0xE5, kCpcSysData},  // machine: System on head 0, Data on head 1
  {0x0F10A5D1,  40, 1,  9, 2, 0xC1, R250, MFM, Auto, M3or5, 0x2A, 0x52, 0xE5, kCpc},         // machine: CPC Data (libdsk cpcdata)
  {0x0F10A5D2,  40, 2,  9, 2, 0xC1, R250, MFM, Auto, M3or5, 0x2A, 0x52, 0xE5, kCpc},         // machine: CPC Data, both sides
  {0x0F10A5D5,  40, 2,  9, 2, 0xC1, R250, MFM, Auto, M3or5, 0x2A, 0x52, 0xE5, kCpcDataSys},  // machine: Data on head 0, System on head 1
  {0x0F10A5D6,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M3or5, 0x2A, 0x50, 0xE5},               // assumed: DD 720 kB
  {0x0F10A950,  80, 2, 10, 3, 1,    R500, MFM, Sng,  M35,   0x0C, 0x64, 0xE5},               // machine: AKAI HD 1.6 MB (catalog: unconfirmed)
  {0x0F10ABB1,  41, 2,  9, 2, 1,    R250, MFM, Auto, M525,  0x2A, 0x50, 0xE5},               // assumed: 5.25" 360 kB layout on 41 cylinders
  {0x0F10ABB2,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // assumed: 3.5" DD 720 kB
  {0x0F10AC00,  80, 1,  5, 3, 0,    R250, MFM, Sng,  M3or5, 0x35, 0x74, 0xE5},               // id: 400 kB of 1024-byte sectors numbered from 0
  {0x0F10AC01,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // assumed: 3.5" DD 720 kB
  {0x0F10ADF1,  80, 2, 16, 1, 0,    R250, MFM, Sng,  M35,   0x20, 0x32, 0xE5},               // machine: ADFS L, 16 x 256 from 0
  {0x0F10ADF2,  80, 1, 16, 1, 0,    R250, MFM, Sng,  M3or5, 0x20, 0x32, 0xE5},               // machine: ADFS M
  {0x0F10ADF3,  40, 1, 16, 1, 0,    R250, MFM, Auto, M3or5, 0x20, 0x32, 0xE5},               // machine: ADFS S
  {0x0F10ADF5,  80, 2, 16, 1, 0,    R250, MFM, Sng,  M525,  0x20, 0x32, 0xE5},               // machine: ADFS L on 5.25"
  {0x0F10ADFD,  80, 2,  5, 3, 0,    R250, MFM, Sng,  M3or5, 0x35, 0x74, 0xE5},               // machine: ADFS D/E, 5 x 1024 from 0
  {0x0F10ADFF,  80, 2, 10, 3, 0,    R500, MFM, Sng,  M35,   0x0C, 0x64, 0xE5},               // machine: ADFS F, 10 x 1024 from 0 at HD
  {0x0F10AE10,  81, 2, 10, 2, 1,    R250, MFM, Sng,  M35,   0x25, 0x2E, 0xE5},               // machine: Atari ST 10 sectors, 81 cylinders
  {0x0F10AE20,  82, 2, 10, 2, 1,    R250, MFM, Sng,  M35,   0x25, 0x2E, 0xE5},               // fdutils 820/1440
  {0x0F10AE38,  82, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // machine: Atari ST 9 sectors, 82 cylinders
  {0x0F10AE60,  80, 1,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // machine: Atari ST single-sided
  {0x0F10AE89,  40, 1, 18, 0, 1,    R250, FM,  Auto, M525,  0x07, 0x0B, 0x00, kIl2},         // machine: Atari 810, 18 x 128 FM
  {0x0F10BA12,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // assumed: 3.5" DD 720 kB
  {0x0F10BBC4,  40, 1, 10, 1, 0,    R250, FM,  Auto, M525,  0x0C, 0x15, 0xE5},               // machine: Acorn DFS, 10 x 256 FM from 0
  {0x0F10BBC5,  40, 2, 10, 1, 0,    R250, FM,  Auto, M525,  0x0C, 0x15, 0xE5},               // machine: Acorn DFS
  {0x0F10BBC8,  80, 1, 10, 1, 0,    R250, FM,  Sng,  M3or5, 0x0C, 0x15, 0xE5},               // machine: Acorn DFS
  {0x0F10BBC9,  80, 2, 10, 1, 0,    R250, FM,  Sng,  M3or5, 0x0C, 0x15, 0xE5},               // machine: Acorn DFS
  {0x0F10BBCA,  80, 2, 10, 1, 0,    R250, FM,  Sng,  M3or5, 0x0C, 0x15, 0xE5},               // machine: Acorn Z80 CP/M on DFS drives
  {0x0F10BBCB,  83, 2, 10, 1, 0,    R250, FM,  Sng,  M3or5, 0x0C, 0x15, 0xE5},               // machine: Acorn DFS, 83 cylinders
  {0x0F10BBCD,  80, 2,  5, 3, 1,    R250, MFM, Sng,  M3or5, 0x35, 0x74, 0xE5},               // machine: DOS Plus / AKAI S900 800 kB, 5 x 1024
  {0x0F10BE40,  40, 1, 16, 1, 1,    R250, MFM, Auto, M3or5, 0x20, 0x32, 0x00},               // machine: TR-DOS 16 x 256
  {0x0F10BE41,  40, 2, 16, 1, 1,    R250, MFM, Auto, M3or5, 0x20, 0x32, 0x00, kTrDosDS},     // machine: TR-DOS (libdsk trdos640 layout)
  {0x0F10BE71,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M3or5, 0x2A, 0x50, 0xE5},               // assumed: DD 720 kB
  {0x0F10BE7F,  80, 2, 16, 1, 1,    R250, MFM, Sng,  M35,   0x20, 0x32, 0xE5},               // machine: Thomson 3.5" 16 x 256; fdutils TO7-1
  {0x0F10BE80,  80, 1, 16, 1, 1,    R250, MFM, Sng,  M3or5, 0x20, 0x32, 0x00},               // machine: TR-DOS
  {0x0F10BE81,  80, 2, 16, 1, 1,    R250, MFM, Sng,  M3or5, 0x20, 0x32, 0x00, kTrDosDS},     // machine: TR-DOS 640 kB
  {0x0F10C0B0,  77, 2, 10, 1, 0,    R250, FM,  Sng,  M525,  0x0C, 0x15, 0xE5},               // id: NEWDOS/80 10 x 256 FM on 77 cylinders
  {0x0F10C0B1,  35, 1, 10, 1, 0,    R250, FM,  Auto, M525,  0x0C, 0x15, 0xE5, kTrsdos23},    // machine: TRS-80 Model I, 35 x 10 x 256 FM
  {0x0F10C0B2,  68, 2, 10, 1, 0,    R250, FM,  Sng,  M525,  0x0C, 0x15, 0xE5},               // id: NEWDOS/80 on 68 cylinders
  {0x0F10C0C0,  35, 1, 18, 1, 1,    R250, MFM, Dbl,  M525,  0x0C, 0x18, 0xFF},               // machine: RS-DOS 35 x 18 x 256; fdutils COCO1
  {0x0F10C0C1,  35, 2, 18, 1, 1,    R250, MFM, Dbl,  M525,  0x0C, 0x18, 0xFF},               // machine: RS-DOS both sides
  {0x0F10C0C2,  35, 1, 18, 1, 1,    R250, MFM, Sng,  M525,  0x0C, 0x18, 0xFF},               // machine: RS-DOS
  {0x0F10C0C3,  35, 2, 18, 1, 1,    R250, MFM, Sng,  M525,  0x0C, 0x18, 0xFF},               // machine: RS-DOS both sides
  {0x0F10C0C4,  40, 1, 18, 1, 1,    R250, MFM, Dbl,  M525,  0x0C, 0x18, 0xE5},               // machine: OS-9 18 x 256
  {0x0F10C0C5,  40, 2, 18, 1, 1,    R250, MFM, Dbl,  M525,  0x0C, 0x18, 0xE5},               // machine: OS-9, each side its own volume
  {0x0F10C0C6,  40, 1, 18, 1, 1,    R250, MFM, Sng,  M525,  0x0C, 0x18, 0xE5},               // machine: OS-9
  {0x0F10C0C7,  40, 2, 18, 1, 1,    R250, MFM, Sng,  M525,  0x0C, 0x18, 0xE5},               // machine: OS-9, each side its own volume
  {0x0F10C0C8,  80, 1, 18, 1, 1,    R250, MFM, Sng,  M3or5, 0x0C, 0x18, 0xE5},               // machine: OS-9
  {0x0F10C0C9,  80, 2, 18, 1, 1,    R250, MFM, Sng,  M3or5, 0x0C, 0x18, 0xE5},               // machine: OS-9, each side its own volume
  {0x0F10C0CA,  80, 2, 18, 1, 1,    R250, MFM, Sng,  M3or5, 0x0C, 0x18, 0xE5},               // machine: OS-9; fdutils COCO720
  {0x0F10C0CB,  40, 2, 18, 1, 1,    R250, MFM, Dbl,  M525,  0x0C, 0x18, 0xE5},               // machine: OS-9; fdutils COCO360
  {0x0F10C0CC,  40, 2, 18, 1, 1,    R250, MFM, Sng,  M525,  0x0C, 0x18, 0xE5},               // machine: OS-9; fdutils COCO360
  {0x0F10C0CD,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M3or5, 0x2A, 0x50, 0xE5},               // assumed: DD 720 kB
  {0x0F10C0CE,  80, 2, 16, 1, 1,    R250, MFM, Sng,  M35,   0x20, 0x32, 0xE5},               // machine: OS-9/68K 3.5" DD 16 x 256
  {0x0F10C0CF,  80, 2, 16, 1, 1,    R250, MFM, Sng,  M3or5, 0x20, 0x32, 0xE5},               // machine: OS-9/68K 16 x 256
  {0x0F10C0D0,  80, 2, 16, 1, 0,    R250, MFM, Sng,  M3or5, 0x20, 0x32, 0xE5, kOs9Universal},// machine: OS-9/68K universal, single-density track 0
  {0x0F10C158,  80, 2, 10, 2, 1,    R250, MFM, Sng,  M35,   0x0C, 0x23, 0xE5, kSwapSides},   // fdutils CBM1581 (gap 12, format gap 35, swapsides)
  {0x0F10C351,  35, 1, 16, 0, 1,    R250, FM,  Auto, M525,  0x10, 0x19, 0xE5},               // assumed: COMX 35-track single density
  {0x0F10C352,  35, 2, 16, 0, 1,    R250, FM,  Auto, M525,  0x10, 0x19, 0xE5},               // assumed: as above, both sides
  {0x0F10C353,  70, 1, 16, 0, 1,    R250, FM,  Sng,  M525,  0x10, 0x19, 0xE5},               // assumed: as above, 70 cylinders
  {0x0F10CA12,  77, 1, 26, 0, 1,    R500, FM,  Sng,  M8,    0x07, 0x1B, 0xE5},               // assumed: IBM 3740 8"
  {0x0F10CB00,  80, 2, 10, 3, 1,    R500, MFM, Sng,  M35,   0x0C, 0x64, 0xE5},               // id: 80 cylinders of 10 x 1024 (high density)
  {0x0F10CB05,  40, 1, 16, 1, 1,    R250, MFM, Auto, M525,  0x20, 0x32, 0xE5, kIl3},         // id: H-89 soft-sectored 16 x 256, interleave 3
  {0x0F10CB35,  80, 2, 16, 1, 1,    R250, MFM, Sng,  M3or5, 0x20, 0x32, 0xE5},               // machine: 16 x 256 640 kB (TR-DOS geometry)
  {0x0F10CFD1,  81, 2,  5, 3, 1,    R250, MFM, Sng,  M35,   0x0C, 0x64, 0xE5, kSwapSides},   // fdutils CMDFD2M at double density
  {0x0F10CFD2,  81, 2, 10, 3, 1,    R500, MFM, Sng,  M35,   0x0C, 0x64, 0xE5, kSwapSides},   // fdutils CMDFD2M
  {0x0F10CFD4,  81, 2, 20, 3, 1,    R1M,  MFM, Sng,  M35,   0x0C, 0x64, 0xE5, kSwapSides},   // fdutils CMDFD2M at extra density (ED drives)
  {0x0F10D15C,  40, 1, 18, 1, 1,    R250, MFM, Auto, M3or5, 0x0C, 0x18, 0xE5},               // machine: Opus Discovery 18 x 256
  {0x0F10D15D,  40, 2, 10, 2, 1,    R250, MFM, Auto, M3or5, 0x25, 0x2E, 0xE5},               // machine: +D/DISCiPLE 40-track, 10 x 512
  {0x0F10D5B0,  80, 1, 10, 2, 1,    R250, MFM, Sng,  M525,  0x25, 0x2E, 0xE5},               // machine: DEC RX50 400 kB; fdutils DEC400
  {0x0F10D612,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xF6},               // machine: DG/One 3.5" 720 kB
  {0x0F10DAC0,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // assumed: 3.5" DD 720 kB
  {0x0F10DC21,  77, 1, 26, 1, 1,    R500, MFM, Sng,  M8,    0x0E, 0x36, 0xE5},               // machine: RX02 26 x 256 (DEC writes its own modified MFM)
  {0x0F10DD58,  80, 1, 18, 1, 0,    R250, MFM, Sng,  M3or5, 0x0C, 0x18, 0xE5},               // machine: BBC DDOS 18 x 256 from 0
  {0x0F10DD59,  80, 2, 18, 1, 0,    R250, MFM, Sng,  M3or5, 0x0C, 0x18, 0xE5},               // machine: BBC DDOS / Watford DDFS
  {0x0F10DFFF,  80, 2, 21, 2, 1,    R500, MFM, Sng,  M35,   0x0C, 0x08, 0xF6, kIl2},         // machine: DMF 1.68 MB, interleave 2
  {0x0F10E141,  40, 1, 10, 2, 0,    R250, MFM, Auto, M3or5, 0x25, 0x2E, 0xE5},               // machine: Tatung Einstein 3", 10 x 512
  {0x0F10E142,  40, 2, 10, 2, 0,    R250, MFM, Auto, M3or5, 0x25, 0x2E, 0xE5},               // machine: Tatung Einstein, both sides
  {0x0F10E1E5,  77, 1, 26, 0, 1,    R500, FM,  Sng,  M8,    0x07, 0x1B, 0xE5},               // machine: CP/M 8" single density
  {0x0F10E510,  80, 2, 20, 2, 0,    R500, MFM, Sng,  M35,   0x1C, 0x2C, 0xE5},               // machine: Ensoniq HD 1.6 MB, sectors from 0
  {0x0F10E511,  80, 2, 20, 2, 1,    R500, MFM, Sng,  M35,   0x1C, 0x2C, 0xE5},               // id: Ensoniq HD numbered for computers (from 1)
  {0x0F10E512,  80, 2, 20, 2, 0,    R500, MFM, Sng,  M35,   0x1C, 0x2C, 0xE5},               // machine: Ensoniq HD
  {0x0F10E514,  80, 1,  5, 3, 0,    R250, MFM, Sng,  M35,   0x0C, 0x10, 0xE5, kMirage},      // machine: Mirage, 5 x 1024 + 1 x 512 from 0
  {0x0F10E515,  80, 2, 20, 2, 0,    R500, MFM, Sng,  M35,   0x1C, 0x2C, 0xE5},               // assumed: Ensoniq HD layout
  {0x0F10E516,  80, 2, 10, 2, 1,    R250, MFM, Sng,  M35,   0x25, 0x2E, 0xE5},               // machine: Ensoniq DD 800 kB, plain order
  {0x0F10E517,  80, 2, 10, 2, 0,    R250, MFM, Sng,  M35,   0x25, 0x2E, 0xE5},               // machine: Ensoniq DD 800 kB, sectors from 0
  {0x0F10E580,  80, 2,  5, 3, 0,    R250, MFM, Sng,  M35,   0x0C, 0x10, 0xE5, kMirage},      // machine: SQ-80, Mirage layout on both sides
  {0x0F10E581,  80, 2,  5, 3, 0,    R250, MFM, Sng,  M35,   0x0C, 0x10, 0xE5},               // assumed: SQ-80 layout without the short sector
  {0x0F10E5D1,  80, 2, 20, 2, 0,    R500, MFM, Sng,  M35,   0x1C, 0x2C, 0xE5},               // machine: Ensoniq HD
  {0x0F10E640,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M35,   0x2A, 0x50, 0xE5},               // assumed: 3.5" DD 720 kB
  {0x0F10F1E0,  40, 1, 10, 1, 1,    R250, FM,  Auto, M525,  0x0C, 0x15, 0xE5},               // machine: FLEX SD 10 x 256
  {0x0F10F1E1,  40, 2, 10, 1, 1,    R250, FM,  Auto, M525,  0x0C, 0x15, 0xE5, kFlexDSSD},    // machine: FLEX, head 1 numbered on
  {0x0F10F1E2,  40, 1, 18, 1, 1,    R250, MFM, Auto, M525,  0x0C, 0x18, 0xE5, kFlexSSDD},    // machine: FLEX DD, SD track 0
  {0x0F10F1E3,  40, 2, 18, 1, 1,    R250, MFM, Auto, M525,  0x0C, 0x18, 0xE5, kFlexDSDD},    // machine: FLEX DD, SD track 0
  {0x0F10F1E4,  80, 1, 10, 1, 1,    R250, FM,  Sng,  M3or5, 0x0C, 0x15, 0xE5},               // machine: FLEX SD
  {0x0F10F1E5,  80, 2, 10, 1, 1,    R250, FM,  Sng,  M3or5, 0x0C, 0x15, 0xE5, kFlexDSSD},    // machine: FLEX SD
  {0x0F10F1E6,  80, 1, 18, 1, 1,    R250, MFM, Sng,  M3or5, 0x0C, 0x18, 0xE5, kFlexSSDD},    // machine: FLEX DD, SD track 0
  {0x0F10F1E7,  80, 2, 18, 1, 1,    R250, MFM, Sng,  M3or5, 0x0C, 0x18, 0xE5, kFlexDSDD},    // machine: FLEX DD, SD track 0
  {0x0F10FF00,  80, 2,  9, 2, 1,    R250, MFM, Sng,  M3or5, 0x2A, 0x50, 0xE5},               // assumed: DD 720 kB
};
// clang-format on

constexpr PhysicalFormat Make(const Row& r) {
  PhysicalFormat f;
  f.id = r.id;
  f.cylinders = r.cyl;
  f.heads = r.heads;
  f.sectors = r.sectors;
  f.sizeCode = r.n;
  f.firstSector = r.first;
  f.skew = r.extra.skew;
  f.rate = r.rate;
  f.encoding = r.enc;
  f.doubleStep = r.step == Step::Dbl;
  f.rwGap = r.rwGap;
  f.formatGap = r.fmtGap;
  f.fill = r.fill;
  f.media = r.media;
  f.autoDoubleStep = r.step == Step::Auto;
  f.interleave = r.extra.interleave;
  f.order = r.extra.order;
  f.side0Head = r.extra.side0Head;
  f.side1Head = r.extra.side1Head;
  f.tailSizeCode = r.extra.tailSizeCode;
  f.side1FirstSector = r.extra.side1FirstSector;
  f.track0 = r.extra.track0;
  f.needsCorvane = r.extra.needsCorvane;
  f.deletedMarkCylinder = r.extra.deletedMarkCylinder;
  return f;
}

constexpr auto kFormats = [] {
  std::array<PhysicalFormat, std::size(kRows)> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = Make(kRows[i]);
  return out;
}();

static_assert(std::adjacent_find(kFormats.begin(), kFormats.end(),
                                 [](const PhysicalFormat& a, const PhysicalFormat& b) {
                                   return a.id >= b.id;
                                 }) == kFormats.end(),
              "rows must be in ascending identifier order without repeats");

struct DriveCaps {
  MediaSize media;
  std::uint8_t tracks;  // head positions
  unsigned rpm;
  bool high;    // the 500 kbit/s setting (8": the only setting, FM or MFM)
  bool double_;  // 250 kbit/s, or 300 at 360 rpm
};

constexpr DriveCaps CapsOf(DriveKind kind) {
  switch (kind) {
    case DriveKind::k35HD: return {MediaSize::k35, 83, 300, true, true};
    case DriveKind::k35DD: return {MediaSize::k35, 83, 300, false, true};
    case DriveKind::k525HD: return {MediaSize::k525, 83, 360, true, true};
    case DriveKind::k525DD40: return {MediaSize::k525, 42, 300, false, true};
    case DriveKind::k8inch: return {MediaSize::k8, 77, 360, true, false};
  }
  return {MediaSize::k35, 0, 300, false, false};
}

bool Fits(const PhysicalFormat& f, DataRate rate, unsigned rpm) {
  const std::uint16_t plain = f.cylinders > 1 ? 1 : 0;
  if (TrackBytesNeeded(LayoutOf(f, plain, 0), f.formatGap) >
      TrackCapacity(rate, f.encoding, rpm))
    return false;
  if (f.track0.sectors != 0) {
    const TrackLayout t0 = LayoutOf(f, 0, 0);
    if (TrackBytesNeeded(t0, f.track0.formatGap) > TrackCapacity(rate, t0.encoding, rpm))
      return false;
  }
  return true;
}

}  // namespace

std::span<const PhysicalFormat> PhysicalFormats() { return kFormats; }

const PhysicalFormat* FindPhysicalFormat(std::uint32_t id) {
  auto it = std::lower_bound(kFormats.begin(), kFormats.end(), id,
                             [](const PhysicalFormat& f, std::uint32_t v) { return f.id < v; });
  return it != kFormats.end() && it->id == id ? &*it : nullptr;
}

std::uint8_t DrivePhysicalTracks(DriveKind kind) { return CapsOf(kind).tracks; }
unsigned DriveRpm(DriveKind kind) { return CapsOf(kind).rpm; }

unsigned HeadPosition(DriveKind kind, const PhysicalFormat& format, unsigned cylinder) {
  const bool doubled = format.doubleStep || (format.autoDoubleStep && kind == DriveKind::k525HD);
  return doubled ? 2 * cylinder : cylinder;
}

std::uint16_t MediumCylinder(const PhysicalFormat& format, std::uint16_t cylinder) {
  const bool spaced = format.doubleStep && format.media == MediaSize::k35;
  return spaced ? static_cast<std::uint16_t>(2 * cylinder) : cylinder;
}

std::optional<std::uint16_t> MediumTrackAt(DriveKind kind, bool wideTracks, unsigned position) {
  if (position >= DrivePhysicalTracks(kind)) return std::nullopt;
  if (kind == DriveKind::k525HD && wideTracks) return static_cast<std::uint16_t>(position / 2);
  if (kind == DriveKind::k525DD40 && !wideTracks) return static_cast<std::uint16_t>(position * 2);
  return static_cast<std::uint16_t>(position);
}

bool DriveCanHandle(DriveKind kind, const PhysicalFormat& f) {
  const DriveCaps caps = CapsOf(kind);
  if ((static_cast<unsigned>(f.media) & static_cast<unsigned>(caps.media)) == 0) return false;
  if (f.cylinders == 0 || f.heads == 0 || f.heads > 2 || f.sectors == 0) return false;

  const bool eightyTrack = caps.tracks >= 80 && caps.media != MediaSize::k8;
  const bool fiveInch = caps.media == MediaSize::k525;
  bool doubled = false;
  if (f.doubleStep) {
    if (!eightyTrack) return false;
    doubled = true;
  } else if (f.autoDoubleStep && fiveInch) {
    doubled = eightyTrack;
  } else if (fiveInch && eightyTrack && f.cylinders <= 42) {
    // A single-step 40-track 5.25" format belongs to 48 tpi drives: written
    // at 96 tpi it would not read back in the machine's own drive.
    return false;
  }
  const unsigned positions = doubled ? 2u * f.cylinders - 1u : f.cylinders;
  if (positions > caps.tracks) return false;

  DataRate onDrive;
  switch (f.rate) {
    case DataRate::k500:
      if (!caps.high) return false;
      onDrive = DataRate::k500;
      break;
    case DataRate::k250:
    case DataRate::k300:
      if (!caps.double_) return false;
      onDrive = caps.rpm == 360 ? DataRate::k300 : DataRate::k250;
      break;
    default:
      return false;  // 1 Mbit/s needs an ED drive
  }
  return Fits(f, onDrive, caps.rpm);
}

std::string_view DriveKindName(DriveKind kind) {
  switch (kind) {
    case DriveKind::k35HD: return "3.5\" HD";
    case DriveKind::k35DD: return "3.5\" DD";
    case DriveKind::k525HD: return "5.25\" HD";
    case DriveKind::k525DD40: return "5.25\" DD 40-track";
    case DriveKind::k8inch: return "8\"";
  }
  return "unknown";
}

namespace {

bool IsTrack0Exception(const PhysicalFormat& f, std::uint16_t cylinder, std::uint8_t head) {
  return f.track0.sectors != 0 && cylinder == 0 && (f.track0.bothHeads || head == 0);
}

}  // namespace

std::vector<std::uint8_t> SectorNumbers(const PhysicalFormat& f, std::uint16_t cylinder,
                                        std::uint8_t head) {
  if (IsTrack0Exception(f, cylinder, head)) {
    std::vector<std::uint8_t> out(f.track0.sectors);
    const unsigned first = head != 0 && f.track0.side1FirstSector != 0 ? f.track0.side1FirstSector
                                                                       : f.track0.firstSector;
    for (unsigned i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
  }
  const unsigned n = f.sectors;
  std::vector<std::uint8_t> out(n);
  const unsigned first = head != 0 && f.side1FirstSector != 0 ? f.side1FirstSector : f.firstSector;
  if (n != 0 && f.order == SectorOrder::Rotated800k) {
    // The order the programs send when they format the track, counted from
    // the format's first sector.
    const std::vector<std::uint16_t> order = platform::floppy::SectorListOrder(cylinder);
    for (unsigned i = 0; i < n; ++i)
      out[i] = static_cast<std::uint8_t>(order[i % order.size()] - 1 + first);
  } else if (n != 0) {
    // Consecutive numbers `interleave` positions apart, moving on to the
    // next free position on a collision; each cylinder starts `skew` later.
    std::vector<bool> used(n, false);
    unsigned pos = (static_cast<unsigned>(f.skew) * cylinder) % n;
    const unsigned step = f.interleave == 0 ? 1u : f.interleave;
    for (unsigned k = 0; k < n; ++k) {
      while (used[pos]) pos = (pos + 1) % n;
      out[pos] = static_cast<std::uint8_t>(first + k);
      used[pos] = true;
      pos = (pos + step) % n;
    }
  }
  if (f.tailSizeCode != 0xFF) out.push_back(static_cast<std::uint8_t>(first + n));
  return out;
}

TrackLayout LayoutOf(const PhysicalFormat& f, std::uint16_t cylinder, std::uint8_t head) {
  TrackLayout t;
  const bool special = IsTrack0Exception(f, cylinder, head);
  t.sizeCode = special ? f.track0.sizeCode : f.sizeCode;
  t.encoding = special ? f.track0.encoding : f.encoding;
  t.headId = head == 0 ? f.side0Head : f.side1Head;
  t.deletedMarks = f.deletedMarkCylinder != 0xFF && cylinder == f.deletedMarkCylinder;
  t.sectorNumbers = SectorNumbers(f, cylinder, head);
  t.sectors = static_cast<std::uint8_t>(t.sectorNumbers.size());
  t.sizeCodes.assign(t.sectorNumbers.size(), t.sizeCode);
  if (!special && f.tailSizeCode != 0xFF && !t.sizeCodes.empty())
    t.sizeCodes.back() = f.tailSizeCode;
  return t;
}

std::uint32_t TrackBytesNeeded(const TrackLayout& t, std::uint8_t gap) {
  // From the first ID to the end of the last data field: sync, ID mark, ID
  // and CRC, gap 2, sync, data mark, data and CRC per sector, and the gap
  // between sectors. The index gap is left out: formats such as ten 512-byte
  // sectors at double density overrun it, which costs only the index mark.
  const bool fm = t.encoding == Encoding::FM;
  const std::uint32_t overhead = fm ? 33u : 62u;
  std::uint32_t bytes = 0;
  for (std::size_t i = 0; i < t.sectorNumbers.size(); ++i) {
    const std::uint8_t n = i < t.sizeCodes.size() ? t.sizeCodes[i] : t.sizeCode;
    bytes += overhead + (128u << (n & 7));
    if (i + 1 < t.sectorNumbers.size()) bytes += gap;
  }
  return bytes;
}

std::uint32_t TrackCapacity(DataRate rate, Encoding encoding, unsigned rpm) {
  unsigned kbps = 500;
  switch (rate) {
    case DataRate::k500: kbps = 500; break;
    case DataRate::k300: kbps = 300; break;
    case DataRate::k250: kbps = 250; break;
    case DataRate::k1000: kbps = 1000; break;
  }
  if (rpm == 0) return 0;
  // bits per second / 8 bits * seconds per revolution; FM spends a clock bit
  // on every data bit.
  std::uint32_t bytes = kbps * 1000u / 8u * 60u / rpm;
  return encoding == Encoding::FM ? bytes / 2 : bytes;
}

}  // namespace sx::emulator
