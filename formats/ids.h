// Named format identifiers, for the code and the tests that mean one format
// in particular (and for kestre, whose formats are the TI-99/4A ones). The
// catalog's own tables keep their values as the data they are; each name here
// gives the format's first catalog name.
#pragma once

#include <array>
#include <cstdint>

#include "platform/floppy_driver.h"

namespace sx::formats {

// Standard media types.
inline constexpr std::uint32_t kDos144 = 2;  // DOS 3.5" 1.44MB
inline constexpr std::uint32_t kDos720 = 5;  // DOS 3.5" 720kB
inline constexpr std::uint32_t kDos360 = 6;  // DOS 5.25" 360kB

// DOS and its relatives.
inline constexpr std::uint32_t kDos160Ext = 0x0F100160;  // DOS 160kB
inline constexpr std::uint32_t kDos360Ext = 0x0F100360;  // DOS 3.5" 360kB
inline constexpr std::uint32_t kDos720Ext = 0x0F100720;  // DOS 720kB
// DOS 800kB: ten sectors, rotated per cylinder
inline constexpr std::uint32_t kDos800 = 0x0F100800;
inline constexpr std::uint32_t kDos320x1024 = 0x0F101024;  // DOS 320kB (1024 bytes/sector)
inline constexpr std::uint32_t kDos144Ext = 0x0F101440;  // DOS 1.44MB
inline constexpr std::uint32_t kDos1743 = 0x0F101743;  // DOS 1.743MB
inline constexpr std::uint32_t kDos288Ext = 0x0F102880;  // DOS 2.88MB

// TI-99/4A: the formats kestre reads, writes and formats.
inline constexpr std::uint32_t kTiSsSd40 = 0x0F109940;  // SS/SD 40T SngStep: 40 x 1 x 9
inline constexpr std::uint32_t kTiSsSd40Dbl = 0x0F109941;  // SS/SD 40T DblStep
inline constexpr std::uint32_t kTiDsSd40 = 0x0F109942;  // DS/SD 40T SngStep: 40 x 2 x 9
inline constexpr std::uint32_t kTiDsSd40Dbl = 0x0F109943;  // DS/SD 40T DblStep
inline constexpr std::uint32_t kTiSsDd40 = 0x0F109944;  // SS/DD 40T SngStep: 40 x 1 x 18
inline constexpr std::uint32_t kTiSsDd40Dbl = 0x0F109945;  // SS/DD 40T DblStep
inline constexpr std::uint32_t kTiDsDd40 = 0x0F109946;  // DS/DD 40T SngStep: 40 x 2 x 18
inline constexpr std::uint32_t kTiDsDd40Dbl = 0x0F109947;  // DS/DD 40T DblStep
inline constexpr std::uint32_t kTiSsHd40 = 0x0F109948;  // SS/HD 40T SngStep: 40 x 1 x 36
inline constexpr std::uint32_t kTiSsHd40Dbl = 0x0F109949;  // SS/HD 40T DblStep
inline constexpr std::uint32_t kTiDsHd40 = 0x0F10994A;  // DS/HD 40T SngStep: 40 x 2 x 36
inline constexpr std::uint32_t kTiDsHd40Dbl = 0x0F10994B;  // DS/HD 40T DblStep
inline constexpr std::uint32_t kTiSsSd80 = 0x0F10994C;  // SS/SD 80T: 80 x 1 x 9
inline constexpr std::uint32_t kTiDsSd80 = 0x0F10994D;  // DS/SD 80T: 80 x 2 x 9
inline constexpr std::uint32_t kTiSsDd80 = 0x0F10994E;  // SS/DD 80T: 80 x 1 x 18
inline constexpr std::uint32_t kTiSsHd80 = 0x0F109950;  // SS/HD 80T: 80 x 1 x 36
inline constexpr std::uint32_t kTiDsHd80 = 0x0F109951;  // DS/HD 80T: 80 x 2 x 36
// SS/DD 40T SngStep, 16 sectors: 40 x 1 x 16
inline constexpr std::uint32_t kTiSsDd40x16 = 0x0F109952;
inline constexpr std::uint32_t kTiSsDd40x16Dbl = 0x0F109953;  // SS/DD 40T DblStep, 16 sectors
// DS/DD 40T SngStep, 16 sectors: 40 x 2 x 16
inline constexpr std::uint32_t kTiDsDd40x16 = 0x0F109954;
inline constexpr std::uint32_t kTiDsDd40x16Dbl = 0x0F109955;  // DS/DD 40T DblStep, 16 sectors
inline constexpr std::uint32_t kTiSsDd80x16 = 0x0F109956;  // SS/DD 80T, 16 sectors: 80 x 1 x 16
inline constexpr std::uint32_t kTiDsDd80x16 = 0x0F109957;  // DS/DD 80T, 16 sectors: 80 x 2 x 16
inline constexpr std::uint32_t kTiDsDd80 = 0x0F10995F;  // DS/DD 80T: 80 x 2 x 18

// Every TI-99/4A format, in the catalog's order: the driver's list by name.
using platform::floppy::IsTiFormat;
using platform::floppy::kTiFormats;
static_assert(std::array{kTiSsSd40, kTiSsSd40Dbl, kTiDsSd40, kTiDsSd40Dbl, kTiSsDd40,
                         kTiSsDd40Dbl, kTiDsDd40, kTiDsDd40Dbl, kTiSsHd40, kTiSsHd40Dbl,
                         kTiDsHd40, kTiDsHd40Dbl, kTiSsSd80, kTiDsSd80, kTiSsDd80, kTiSsHd80,
                         kTiDsHd80, kTiSsDd40x16, kTiSsDd40x16Dbl, kTiDsDd40x16, kTiDsDd40x16Dbl,
                         kTiSsDd80x16, kTiDsDd80x16, kTiDsDd80} == kTiFormats);

// Other machines.
inline constexpr std::uint32_t kAtariPowerUpPlus = 0x0F100913;  // Atari Power Up Plus
inline constexpr std::uint32_t kHp2100 = 0x0F102100;  // 8" HP-2100
inline constexpr std::uint32_t kTimexDs = 0x0F103200;  // Timex 2048 FDD3000 DS
inline constexpr std::uint32_t kFourthDimension = 0x0F104D80;  // 4th Dimension
inline constexpr std::uint32_t kSloggerDdcpm = 0x0F105DDC;  // Slogger DDCPM
inline constexpr std::uint32_t kHeathH89Part = 0x0F108960;  // Heath H-89 HDOS (**part format**)
inline constexpr std::uint32_t kAkaiHd = 0x0F10A513;  // AKAI S-series HD-disk
inline constexpr std::uint32_t kAmsdosSystemSs = 0x0F10A551;  // Amstrad AMSDOS System SS
inline constexpr std::uint32_t kAmsdosSystemDataDs = 0x0F10A55D;  // Amstrad AMSDOS System/Data DS
inline constexpr std::uint32_t kAmsdosDataSs = 0x0F10A5D1;  // Amstrad AMSDOS Data SS
inline constexpr std::uint32_t kAkaiS950Hd = 0x0F10A950;  // AKAI S950 HD-disk [unconfirmed]
inline constexpr std::uint32_t kAbbIrbL6 = 0x0F10ABB2;  // ABB/Asea Robot IRB L6/0293 3.5"
inline constexpr std::uint32_t kAdfsL35 = 0x0F10ADF1;  // 3.5" Acorn ADFS L
inline constexpr std::uint32_t kAdfsM = 0x0F10ADF2;  // Acorn ADFS M
inline constexpr std::uint32_t kAdfsS = 0x0F10ADF3;  // Acorn ADFS S
inline constexpr std::uint32_t kAdfsL525 = 0x0F10ADF5;  // 5.25" Acorn ADFS L
inline constexpr std::uint32_t kAdfsD = 0x0F10ADFD;  // Acorn ADFS D/D+/E/E+
inline constexpr std::uint32_t kAdfsF = 0x0F10ADFF;  // Acorn ADFS F/F+
inline constexpr std::uint32_t kAtariSte810 = 0x0F10AE10;  // Atari STE 810kB
inline constexpr std::uint32_t kAtariStSs360 = 0x0F10AE60;  // Atari ST SS 360kB
inline constexpr std::uint32_t kBbcDfs40Ss = 0x0F10BBC4;  // Acorn BBC DFS 40-track single-sided
inline constexpr std::uint32_t kBbcDfs40Ds = 0x0F10BBC5;  // Acorn BBC DFS 40-track double-sided
inline constexpr std::uint32_t kBbcDfs80Ss = 0x0F10BBC8;  // Acorn BBC DFS 80-track single-sided
inline constexpr std::uint32_t kBbcDfs80Ds = 0x0F10BBC9;  // Acorn BBC DFS 80-track double-sided
inline constexpr std::uint32_t kBbcMaster512DosPlus = 0x0F10BBCD;  // Acorn BBC Master 512 DOS Plus
// Sinclair ZX Spectrum BetaDisk 80-track SS
inline constexpr std::uint32_t kBetaDisk80Ss = 0x0F10BE80;
// Sinclair ZX Spectrum BetaDisk 80-track DS
inline constexpr std::uint32_t kBetaDisk80Ds = 0x0F10BE81;
// Tandy TRS-80 Model 1 NEWDOS/80 v2.0 77-track DS
inline constexpr std::uint32_t kNewdos80Ds77 = 0x0F10C0B0;
inline constexpr std::uint32_t kTrsdos23 = 0x0F10C0B1;  // Tandy TRSDOS 2.3
// Tandy CoCo RSDOS single-sided dbl step
inline constexpr std::uint32_t kCocoRsdosSsDbl = 0x0F10C0C0;
// Tandy CoCo RSDOS single-sided sng step
inline constexpr std::uint32_t kCocoRsdosSsSng = 0x0F10C0C2;
inline constexpr std::uint32_t kOs9 = 0x0F10C0CF;  // OS-9
inline constexpr std::uint32_t kOs9Universal = 0x0F10C0D0;  // OS-9 Universal
inline constexpr std::uint32_t kCbm1581 = 0x0F10C158;  // cbm1581
inline constexpr std::uint32_t kLsi2 = 0x0F10CA12;  // Computer Automation LSI-2
inline constexpr std::uint32_t kCpm80 = 0x0F10CB35;  // CP/M-80
inline constexpr std::uint32_t kCmdFd4m = 0x0F10CFD4;  // cmdfd4m
inline constexpr std::uint32_t kDataGeneral1 = 0x0F10D612;  // Data General/1
inline constexpr std::uint32_t kDecRx02 = 0x0F10DC21;  // DEC RX02
inline constexpr std::uint32_t kBbcDdos80Ss = 0x0F10DD58;  // Acorn BBC DDOS 80-track single-sided
inline constexpr std::uint32_t kBbcDdos80Ds = 0x0F10DD59;  // Acorn BBC DDOS 80-track double-sided
inline constexpr std::uint32_t kEnsoniqMirage = 0x0F10E514;  // Ensoniq Mirage
inline constexpr std::uint32_t kEnsoniqEps16Dd = 0x0F10E516;  // Ensoniq EPS 16+/Classic DD
inline constexpr std::uint32_t kEnsoniqSq80 = 0x0F10E581;  // Unknown (Ensoniq SQ80?)
inline constexpr std::uint32_t kFlexDsSd40 = 0x0F10F1E1;  // FLEX OS DSSD 40T
inline constexpr std::uint32_t kFlexSsDd40 = 0x0F10F1E2;  // FLEX OS SSDD 40T
inline constexpr std::uint32_t kFlexDsDd40 = 0x0F10F1E3;  // FLEX OS DSDD 40T
inline constexpr std::uint32_t kFlexSsDd80 = 0x0F10F1E6;  // FLEX OS SSDD 80T
inline constexpr std::uint32_t kFlexDsDd80 = 0x0F10F1E7;  // FLEX OS DSDD 80T
inline constexpr std::uint32_t kBrandil = 0x0F10FF00;  // Brandil format (unnamed)
// the uniform custom format the driver works out from a disk
inline constexpr std::uint32_t kCustom = 0x0F10FFFF;

}  // namespace sx::formats
