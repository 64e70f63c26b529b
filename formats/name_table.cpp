// The catalog's names: every format identifier the wizard offers, with its
// short name for command lines, the shape it has on a disk, and the names it
// is offered under. The first name is the format's own; the rest are other
// machines that use exactly the same physical format, and each becomes a row
// of its own in a format list. Kept in ascending identifier order so that
// lookups can search it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "formats/catalog.h"

namespace sx::formats {
namespace {

// Room for the longest name list (identifier 5 has nine); unused slots stay empty.
constexpr std::size_t kMaxNames = 9;

// One format of the catalog. The table fills these rows by position, so changing the order of the
// members means changing every row. The texts are views of string literals, which last as long as
// the program, so views and spans handed out from a row stay valid without copying.
struct NameRow {
  // The sort key of the table, compared as an unsigned number, which puts the small values 1 to 22
  // before those from 0x0F100160 up. Those small values are the ones Windows itself defines in
  // MEDIA_TYPE. A new row has to go in at its sorted place and its identifier must not occur
  // twice, since FindRow would reach only the first of the two.
  std::uint32_t identifier;
  // Lower case, digits and dashes, from the first name and, where names
  // alone do not tell two formats apart, the shape.
  std::string_view key;
  // Cylinders, heads, sectors per track and bytes per sector as the driver
  // lays the format down; zero where no disk has it.
  struct {
    // The product of the four is the disk's capacity: 80 * 2 * 18 * 512 = 1474560 bytes for
    // identifier 2. Each factor fits in 16 bits but the product does not, so it needs a wider
    // type. A row without a shape has zero in all four, and CatalogGeometry relies on that by
    // testing the cylinders alone.
    std::uint16_t cylinders, heads, sectors, bytesPerSector;
  } shape;
  // Filled from the front without gaps, because Count stops at the first empty slot and would hide
  // a name behind it. A list longer than kMaxNames does not compile until that constant is raised.
  std::array<std::string_view, kMaxNames> names;

  // Works out the number of names from the empty slots, so no row has to state a count that could
  // drift from its list. Identifier 2 gives 6, and a row with a single name gives 1.
  constexpr std::size_t Count() const {
    // The bound is tested before the slot is read. The row of identifier 5 uses all nine slots and
    // has no empty one to stop at, so without that test the loop would read names[9], past the end
    // of the array.
    std::size_t n = 0;
    while (n < names.size() && !names[n].empty()) ++n;
    return n;
  }
};

// clang-format off
constexpr NameRow FormatNameTable[] = {
    {1, "dos-525-1200", {80, 2, 15, 512}, {"DOS 5.25\" 1.2MB"}},
    {2, "dos-35-1440", {80, 2, 18, 512}, {"DOS 3.5\" 1.44MB", "Apple Macintosh 1.44MB HD HFS", "Roland S7xx HD-disk", "Peavey SP", "E-mu EOS", "E-mu ESi"}},
    {3, "dos-35-2880", {80, 2, 36, 512}, {"DOS 3.5\" 2.88MB"}},
    {4, "dos-35-20800", {0, 0, 0, 0}, {"DOS 3.5\" 20.8MB"}},
    {5, "dos-35-720", {80, 2, 9, 512}, {"DOS 3.5\" 720kB", "3.5\" Atari ST DSDD", "3.5\" Sinclair Spectrum +3 CP/M", "3.5\" Amstrad CP/M", "3.5\" Acorn BBC Master 512 DOS", "Roland S5xx, S7xx DD-disk", "Korg 01/W", "CNI NC481", "Didaktik (Spectrum) D80"}},
    {6, "dos-525-360", {40, 2, 9, 512}, {"DOS 5.25\" 360kB", "Acorn BBC Master 512 DOS 360kB", "IBM 360kB Torch Graduate", "Didaktik (Spectrum) D40", "Zenith ZDS ZDOS"}},
    {7, "dos-525-320", {40, 2, 8, 512}, {"DOS 5.25\" 320kB"}},
    {8, "dos-525-320-1k", {40, 2, 4, 1024}, {"DOS 5.25\" 320kB (1024-byte sectors)"}},
    {9, "dos-525-180", {40, 1, 9, 512}, {"DOS 5.25\" 180kB"}},
    {10, "dos-525-160", {40, 1, 8, 512}, {"DOS 5.25\" 160kB", "Amstrad IBM Format 5.25\""}},
    {11, "removable", {0, 0, 0, 0}, {"Removable disk"}},
    {12, "fixed", {0, 0, 0, 0}, {"Fixed disk"}},
    {13, "dos-35-120mb", {0, 0, 0, 0}, {"DOS 3.5\" 120MB"}},
    {14, "dos-35-640", {80, 2, 8, 512}, {"DOS 3.5\" 640kB"}},
    {15, "dos-525-640", {80, 2, 8, 512}, {"DOS 5.25\" 640kB"}},
    {16, "dos-525-720", {80, 2, 9, 512}, {"DOS 5.25\" 720kB", "5.25\" Atari ST DSDD", "5.25\" Sinclair Spectrum +3 CP/M", "5.25\" Amstrad CP/M", "5.25\" Acorn BBC Master 512 DOS", "Korg 01/W", "CNI NC481", "Didaktik (Spectrum) D80"}},
    {17, "dos-35-1200", {80, 2, 15, 512}, {"DOS 3.5\" 1.2MB"}},
    {18, "dos-35-1230", {77, 2, 8, 1024}, {"DOS 3.5\" 1.23MB (1024-byte sectors)"}},
    {19, "dos-525-1230", {77, 2, 8, 1024}, {"DOS 5.25\" 1.23MB (1024-byte sectors)"}},
    {20, "dos-35-128mb", {0, 0, 0, 0}, {"DOS 3.5\" 128MB"}},
    {21, "dos-35-230mb", {0, 0, 0, 0}, {"DOS 3.5\" 230MB"}},
    {22, "dos-8in-256", {77, 1, 26, 128}, {"DOS 8\" 256kB"}},
    {0x0F100160, "dos-160", {40, 1, 8, 512}, {"DOS 160kB", "Amstrad IBM Format"}},
    {0x0F100180, "dos-180", {40, 1, 9, 512}, {"DOS 180kB"}},
    {0x0F100320, "dos-320", {40, 2, 8, 512}, {"DOS 320kB"}},
    {0x0F100328, "panasonic-kx-w940", {82, 1, 8, 512}, {"Panasonic KX-W940 Word Processor Typewriter"}},
    {0x0F100360, "dos-35-360", {40, 2, 9, 512}, {"DOS 3.5\" 360kB", "Acorn BBC Master 512 DOS 360kB", "IBM 360kB Torch Graduate", "Didaktik (Spectrum) D40", "Zenith ZDS ZDOS"}},
    {0x0F100640, "dos-640", {80, 2, 8, 512}, {"DOS 640kB"}},
    {0x0F100720, "dos-720", {80, 2, 9, 512}, {"DOS 720kB"}},
    {0x0F100729, "dos-729", {81, 2, 9, 512}, {"DOS 729kB"}},
    {0x0F100800, "dos-800", {80, 2, 10, 512}, {"DOS 800kB", "Sinclair Spectrum MGT +D/Disciple", "AKAI MPC 60 MK II", "Ensoniq EPS, ASR-10 & compatibles DD-disk", "Atari STE 800kB", "E-mu Emax (standard)", "E-mu EIII"}},
    {0x0F100801, "emu-eiii-hd", {80, 2, 20, 512}, {"E-mu EIII (HD-disk)"}},
    {0x0F100913, "atari-power-up-plus", {83, 2, 11, 512}, {"Atari Power Up Plus"}},
    {0x0F100B11, "osbourne-1-sssd", {40, 1, 10, 256}, {"Osbourne 1 (O1) SSSD"}},
    {0x0F100B12, "osbourne-1-ssdd", {40, 1, 5, 1024}, {"Osbourne 1 (O1) SSDD"}},
    {0x0F100B44, "osbourne-vixen-dsdd", {40, 2, 5, 1024}, {"Osbourne Vixen (O4) DSDD"}},
    {0x0F101000, "hp-1000", {77, 2, 16, 256}, {"HP-1000"}},
    {0x0F101024, "dos-320-1k", {40, 2, 4, 1024}, {"DOS 320kB (1024 bytes/sector)"}},
    {0x0F101200, "dos-1200", {80, 2, 15, 512}, {"DOS 1.2MB"}},
    {0x0F101215, "dos-1215", {81, 2, 15, 512}, {"DOS 1.215MB"}},
    {0x0F101230, "dos-1230", {82, 2, 15, 512}, {"DOS 1.230MB"}},
    {0x0F101232, "dos-1232", {77, 2, 8, 1024}, {"DOS 1.232MB"}},
    {0x0F101245, "dos-1245", {83, 2, 15, 512}, {"DOS 1.245MB"}},
    {0x0F101440, "dos-1440", {80, 2, 18, 512}, {"DOS 1.44MB"}},
    {0x0F101458, "dos-1458", {81, 2, 18, 512}, {"DOS 1.458MB"}},
    {0x0F101476, "dos-1476", {82, 2, 18, 512}, {"DOS 1.476MB"}},
    {0x0F101494, "dos-1494", {83, 2, 18, 512}, {"DOS 1.494MB"}},
    {0x0F101701, "dos-1701", {81, 2, 21, 512}, {"DOS 1.701MB"}},
    {0x0F101722, "dos-1722", {82, 2, 21, 512}, {"DOS 1.722MB"}},
    {0x0F101743, "dos-1743", {83, 2, 21, 512}, {"DOS 1.743MB"}},
    {0x0F101812, "ims-mm1", {80, 2, 18, 256}, {"IMS MM/1"}},
    {0x0F101F32, "lif-1232", {77, 2, 8, 1024}, {"LIF 1232kB"}},
    {0x0F102100, "hp-2100-8in", {77, 1, 26, 128}, {"8\" HP-2100"}},
    {0x0F102103, "hp-2100-35", {77, 2, 16, 256}, {"3.5\" HP-2100", "HP-9000 Series 310 256-byte"}},
    {0x0F102110, "rca-micro-floppy", {80, 2, 9, 512}, {"RCA Micro Floppy System"}},
    {0x0F102880, "dos-2880", {80, 2, 36, 512}, {"DOS 2.88MB"}},
    {0x0F102D5C, "zenith-cpm86", {40, 2, 8, 512}, {"Zenith CP/M-86"}},
    {0x0F103030, "bmi3030a", {80, 2, 9, 512}, {"BMI3030A"}},
    {0x0F103102, "tv3102", {80, 2, 9, 512}, {"TV3102 Controller Programmer"}},
    {0x0F103200, "timex-fdd3000-ds", {40, 2, 16, 256}, {"Timex 2048 FDD3000 DS"}},
    {0x0F103201, "fm77l4", {40, 2, 16, 256}, {"FM77L4"}},
    {0x0F104151, "mori-seiki", {80, 2, 9, 512}, {"Mori Seiki DS DD"}},
    {0x0F104152, "mecmor-variatex", {80, 2, 9, 512}, {"Mecmor Variatex 2500"}},
    {0x0F104D80, "4th-dimension", {80, 2, 9, 512}, {"4th Dimension"}},
    {0x0F10560C, "puma-560c", {40, 2, 9, 512}, {"Puma 560c Robot Arm Controller"}},
    {0x0F105A56, "satim", {80, 2, 9, 512}, {"SATIM"}},
    {0x0F105DDC, "slogger-ddcpm", {80, 2, 10, 512}, {"Slogger DDCPM"}},
    {0x0F105DF5, "bbc-mdfs", {80, 2, 5, 1024}, {"Acorn BBC SJ Research MDFS", "E-mu Emax (1024-byte sectors)"}},
    {0x0F106878, "x68000-78", {78, 2, 8, 1024}, {"Sanyo X68000 78-track"}},
    {0x0F108960, "h89-hdos-part", {40, 1, 10, 256}, {"Heath H-89 HDOS (**part format**)"}},
    {0x0F108E02, "hector-cpm-40", {40, 2, 16, 256}, {"Hector CP/M"}},
    {0x0F108E07, "hector-cpm-80", {80, 2, 16, 256}, {"Hector CP/M"}},
    {0x0F109121, "hp-9121", {70, 1, 16, 256}, {"HP-9121"}},
    {0x0F109122, "hp-9121-ds", {77, 2, 16, 256}, {"HP-9121 DS"}},
    {0x0F109362, "hp-9000-362", {77, 2, 16, 256}, {"HP-9000 Model 362"}},
    {0x0F109940, "ti-sssd-40", {40, 1, 9, 256}, {"TI-99/4A SS/SD 40T SngStep"}},
    {0x0F109941, "ti-sssd-40-dbl", {40, 1, 9, 256}, {"TI-99/4A SS/SD 40T DblStep"}},
    {0x0F109942, "ti-dssd-40", {40, 2, 9, 256}, {"TI-99/4A DS/SD 40T SngStep"}},
    {0x0F109943, "ti-dssd-40-dbl", {40, 2, 9, 256}, {"TI-99/4A DS/SD 40T DblStep"}},
    {0x0F109944, "ti-ssdd-40", {40, 1, 18, 256}, {"TI-99/4A SS/DD 40T SngStep"}},
    {0x0F109945, "ti-ssdd-40-dbl", {40, 1, 18, 256}, {"TI-99/4A SS/DD 40T DblStep"}},
    {0x0F109946, "ti-dsdd-40", {40, 2, 18, 256}, {"TI-99/4A DS/DD 40T SngStep"}},
    {0x0F109947, "ti-dsdd-40-dbl", {40, 2, 18, 256}, {"TI-99/4A DS/DD 40T DblStep"}},
    {0x0F109948, "ti-sshd-40", {40, 1, 36, 256}, {"TI-99/4A SS/HD 40T SngStep"}},
    {0x0F109949, "ti-sshd-40-dbl", {40, 1, 36, 256}, {"TI-99/4A SS/HD 40T DblStep"}},
    {0x0F10994A, "ti-dshd-40", {40, 2, 36, 256}, {"TI-99/4A DS/HD 40T SngStep"}},
    {0x0F10994B, "ti-dshd-40-dbl", {40, 2, 36, 256}, {"TI-99/4A DS/HD 40T DblStep"}},
    {0x0F10994C, "ti-sssd-80", {80, 1, 9, 256}, {"TI-99/4A SS/SD 80T"}},
    {0x0F10994D, "ti-dssd-80", {80, 2, 9, 256}, {"TI-99/4A DS/SD 80T"}},
    {0x0F10994E, "ti-ssdd-80", {80, 1, 18, 256}, {"TI-99/4A SS/DD 80T"}},
    {0x0F109950, "ti-sshd-80", {80, 1, 36, 256}, {"TI-99/4A SS/HD 80T"}},
    {0x0F109951, "ti-dshd-80", {80, 2, 36, 256}, {"TI-99/4A DS/HD 80T"}},
    {0x0F109952, "ti-ssdd-40-16s", {40, 1, 16, 256}, {"TI-99/4A SS/DD 40T SngStep"}},
    {0x0F109953, "ti-ssdd-40-16s-dbl", {40, 1, 16, 256}, {"TI-99/4A SS/DD 40T DblStep"}},
    {0x0F109954, "ti-dsdd-40-16s", {40, 2, 16, 256}, {"TI-99/4A DS/DD 40T SngStep"}},
    {0x0F109955, "ti-dsdd-40-16s-dbl", {40, 2, 16, 256}, {"TI-99/4A DS/DD 40T DblStep"}},
    {0x0F109956, "ti-ssdd-80-16s", {80, 1, 16, 256}, {"TI-99/4A SS/DD 80T"}},
    {0x0F109957, "ti-dsdd-80-16s", {80, 2, 16, 256}, {"TI-99/4A DS/DD 80T"}},
    {0x0F10995F, "ti-dsdd-80", {80, 2, 18, 256}, {"TI-99/4A DS/DD 80T"}},
    {0x0F10A161, "applix-81", {81, 2, 5, 1024}, {"Applix 1616 81-track"}},
    {0x0F10A162, "applix-82", {82, 2, 5, 1024}, {"Applix 1616 82-track"}},
    {0x0F10A1ED, "alesis-datadisk", {80, 2, 9, 512}, {"Alesis Datadisk"}},
    {0x0F10A513, "akai-hd", {80, 2, 10, 1024}, {"AKAI S-series HD-disk", "Korg T-series", "Korg DSM-1", "GEM S2/S3 Synthesizer"}},
    {0x0F10A551, "amsdos-system-ss", {40, 1, 9, 512}, {"Amstrad AMSDOS System SS"}},
    {0x0F10A552, "amsdos-system-ds", {40, 2, 9, 512}, {"Amstrad AMSDOS System DS"}},
    {0x0F10A55D, "amsdos-system-data-ds", {40, 2, 9, 512}, {"Amstrad AMSDOS System/Data DS"}},
    {0x0F10A5D1, "amsdos-data-ss", {40, 1, 9, 512}, {"Amstrad AMSDOS Data SS"}},
    {0x0F10A5D2, "amsdos-data-ds", {40, 2, 9, 512}, {"Amstrad AMSDOS Data DS"}},
    {0x0F10A5D5, "amsdos-data-system-ds", {40, 2, 9, 512}, {"Amstrad AMSDOS Data/System DS"}},
    {0x0F10A5D6, "oskerle", {80, 2, 9, 512}, {"Oskerle format (unnamed)"}},
    {0x0F10A950, "akai-s950-hd", {80, 2, 10, 1024}, {"AKAI S950 HD-disk [unconfirmed]"}},
    {0x0F10ABB1, "abb-irb-l6-41", {41, 2, 9, 512}, {"ABB/Asea Robot IRB L6/0293 41-track"}},
    {0x0F10ABB2, "abb-irb-l6-35", {80, 2, 9, 512}, {"ABB/Asea Robot IRB L6/0293 3.5\""}},
    {0x0F10AC00, "media400x1024-0", {80, 1, 5, 1024}, {"Media400x1024_0"}},
    {0x0F10AC01, "automatix-rail", {80, 2, 9, 512}, {"Automatix RobotControl RAIL"}},
    {0x0F10ADF1, "adfs-l-35", {80, 2, 16, 256}, {"3.5\" Acorn ADFS L", "Gravograph ISIS"}},
    {0x0F10ADF2, "adfs-m", {80, 1, 16, 256}, {"Acorn ADFS M", "Atari ST SS 320kB"}},
    {0x0F10ADF3, "adfs-s", {40, 1, 16, 256}, {"Acorn ADFS S", "Timex 2048 FDD3000 SS"}},
    {0x0F10ADF5, "adfs-l-525", {80, 2, 16, 256}, {"5.25\" Acorn ADFS L"}},
    {0x0F10ADFD, "adfs-d", {80, 2, 5, 1024}, {"Acorn ADFS D/D+/E/E+", "Sinclair QL QDOS"}},
    {0x0F10ADFF, "adfs-f", {80, 2, 10, 1024}, {"Acorn ADFS F/F+"}},
    {0x0F10AE10, "atari-ste-810", {81, 2, 10, 512}, {"Atari STE 810kB"}},
    {0x0F10AE20, "atari-st-820", {82, 2, 10, 512}, {"Atari ST 820kB"}},
    {0x0F10AE38, "atari-ste-738", {82, 2, 9, 512}, {"Atari STE 738kB"}},
    {0x0F10AE60, "atari-st-ss-360", {80, 1, 9, 512}, {"Atari ST SS 360kB"}},
    {0x0F10AE89, "atari-8bit-40", {40, 1, 18, 128}, {"Atari 8-bit 40-track"}},
    {0x0F10BA12, "balzer", {80, 2, 9, 512}, {"Balzer Metal Evaporator", "Balzer Ophthalmic Lens Machine"}},
    {0x0F10BBC4, "bbc-dfs-40-ss", {40, 1, 10, 256}, {"Acorn BBC DFS 40-track single-sided", "Tandy TRS-80 Model 1 NEWDOS/80 v2.0 40-track"}},
    {0x0F10BBC5, "bbc-dfs-40-ds", {40, 2, 10, 256}, {"Acorn BBC DFS 40-track double-sided"}},
    {0x0F10BBC8, "bbc-dfs-80-ss", {80, 1, 10, 256}, {"Acorn BBC DFS 80-track single-sided"}},
    {0x0F10BBC9, "bbc-dfs-80-ds", {80, 2, 10, 256}, {"Acorn BBC DFS 80-track double-sided"}},
    {0x0F10BBCA, "bbc-z80-cpm", {80, 2, 10, 256}, {"Acorn BBC Z80 CP/M"}},
    {0x0F10BBCB, "bbc-dfs-83-ds", {83, 2, 10, 256}, {"Acorn BBC DFS 83-track double-sided"}},
    {0x0F10BBCD, "bbc-dos-plus", {80, 2, 5, 1024}, {"Acorn BBC Master 512 DOS Plus", "AKAI S-series DD-disk", "Korg DSS-1", "Applix 1616 80-track", "CP/M 2.2"}},
    {0x0F10BE40, "betadisk-40-ss", {40, 1, 16, 256}, {"Sinclair ZX Spectrum BetaDisk 40-track SS"}},
    {0x0F10BE41, "betadisk-40-ds", {40, 2, 16, 256}, {"Sinclair ZX Spectrum BetaDisk 40-track DS"}},
    {0x0F10BE71, "beli", {80, 2, 9, 512}, {"Beli"}},
    {0x0F10BE7F, "thomson-to8", {80, 2, 16, 256}, {"Thomson TO8-TO9"}},
    {0x0F10BE80, "betadisk-80-ss", {80, 1, 16, 256}, {"Sinclair ZX Spectrum BetaDisk 80-track SS", "ABB/Asea Robot IRB2000 S3 PS130/6-45-P.3084", "Gravograph VX"}},
    {0x0F10BE81, "betadisk-80-ds", {80, 2, 16, 256}, {"Sinclair ZX Spectrum BetaDisk 80-track DS", "Thomson MO/TO double-sided 3.5\""}},
    {0x0F10C0B0, "newdos80-77-ds", {77, 2, 10, 256}, {"Tandy TRS-80 Model 1 NEWDOS/80 v2.0 77-track DS"}},
    {0x0F10C0B1, "trsdos-23", {35, 1, 10, 256}, {"Tandy TRSDOS 2.3"}},
    {0x0F10C0B2, "newdos80-68-ds", {68, 2, 10, 256}, {"Tandy TRS-80 Model 1 NEWDOS/80 v2.0 68-track DS"}},
    {0x0F10C0C0, "coco-rsdos-ss-dbl", {35, 1, 18, 256}, {"Tandy CoCo RSDOS single-sided dbl step"}},
    {0x0F10C0C1, "coco-rsdos-ds-dbl", {35, 2, 18, 256}, {"Tandy CoCo RSDOS double-sided dbl step"}},
    {0x0F10C0C2, "coco-rsdos-ss", {35, 1, 18, 256}, {"Tandy CoCo RSDOS single-sided sng step"}},
    {0x0F10C0C3, "coco-rsdos-ds", {35, 2, 18, 256}, {"Tandy CoCo RSDOS double-sided sng step"}},
    {0x0F10C0C4, "nitros9-40-ss-dbl", {40, 1, 18, 256}, {"RadioShack CoCo NitrOS9 40xDblStep SS"}},
    {0x0F10C0C5, "nitros9-40-ssx2-dbl", {40, 2, 18, 256}, {"RadioShack CoCo NitrOS9 40xDblStep SSx2"}},
    {0x0F10C0C6, "nitros9-40-ss", {40, 1, 18, 256}, {"RadioShack CoCo NitrOS9 40xSngStep SS"}},
    {0x0F10C0C7, "nitros9-40-ssx2", {40, 2, 18, 256}, {"RadioShack CoCo NitrOS9 40xSngStep SSx2"}},
    {0x0F10C0C8, "nitros9-80-ss", {80, 1, 18, 256}, {"RadioShack CoCo NitrOS9 80trk SS"}},
    {0x0F10C0C9, "nitros9-80-ssx2", {80, 2, 18, 256}, {"RadioShack CoCo NitrOS9 80trk SSx2"}},
    {0x0F10C0CA, "nitros9-80-ds", {80, 2, 18, 256}, {"RadioShack CoCo NitrOS9 80trk DS"}},
    {0x0F10C0CB, "nitros9-40-ds-dbl", {40, 2, 18, 256}, {"RadioShack CoCo NitrOS9 40xDblStep DSDD"}},
    {0x0F10C0CC, "nitros9-40-ds", {40, 2, 18, 256}, {"RadioShack CoCo NitrOS9 40xSngStep DSDD"}},
    {0x0F10C0CD, "vennaro", {80, 2, 9, 512}, {"Vennaro format (unnamed)"}},
    {0x0F10C0CE, "os9-68k-38w7", {80, 2, 16, 256}, {"OS-9/68K 3.5\" DD 38W7"}},
    {0x0F10C0CF, "os9", {80, 2, 16, 256}, {"OS-9"}},
    {0x0F10C0D0, "os9-universal", {80, 2, 16, 256}, {"OS-9 Universal"}},
    {0x0F10C158, "cbm1581", {80, 2, 10, 512}, {"cbm1581", "LynxDOS 800kB"}},
    {0x0F10C351, "comx-35-ss", {35, 1, 16, 128}, {"COMX DOS 35-track SS"}},
    {0x0F10C352, "comx-35-ds", {35, 2, 16, 128}, {"COMX DOS 35-track DS"}},
    {0x0F10C353, "comx-70-ss", {70, 1, 16, 128}, {"COMX DOS 70-track SS"}},
    {0x0F10CA12, "lsi2", {77, 1, 26, 128}, {"Computer Automation LSI-2"}},
    {0x0F10CB00, "cpm22-10x1024", {80, 2, 10, 1024}, {"CP/M 2.2 80/10x1024"}},
    {0x0F10CB05, "h89-cpm22", {40, 1, 16, 256}, {"Heath H-89 CP/M 2.2 I3"}},
    {0x0F10CB35, "cpm80", {80, 2, 16, 256}, {"CP/M-80", "Stride PDOS", "Sinclair ZX Spectrum TR-DOS", "ZEISS Spectrophotometer Specord M400", "Shima Seiki DS DD", "ABB/Asea Robot", "Moog TMC Blowmould control", "Heath H-89 HDOS"}},
    {0x0F10CFD1, "cmdfd1m", {81, 2, 5, 1024}, {"cmdfd1m"}},
    {0x0F10CFD2, "cmdfd2m", {81, 2, 10, 1024}, {"cmdfd2m"}},
    {0x0F10CFD4, "cmdfd4m", {81, 2, 20, 1024}, {"cmdfd4m"}},
    {0x0F10D15C, "opus-discovery", {40, 1, 18, 256}, {"Spectrum Opus Discovery"}},
    {0x0F10D15D, "disciplus-40", {40, 2, 10, 512}, {"Spectrum DISCiPLUS 40-track 400kB"}},
    {0x0F10D5B0, "rx50", {80, 1, 10, 512}, {"DEC RX50/Rainbow/DECMate"}},
    {0x0F10D612, "dg1", {80, 2, 9, 512}, {"Data General/1"}},
    {0x0F10DAC0, "dynacord", {80, 2, 9, 512}, {"Dynacord"}},
    {0x0F10DC21, "rx02", {77, 1, 26, 256}, {"DEC RX02"}},
    {0x0F10DD58, "bbc-ddos-80-ss", {80, 1, 18, 256}, {"Acorn BBC DDOS 80-track single-sided"}},
    {0x0F10DD59, "bbc-ddos-80-ds", {80, 2, 18, 256}, {"Acorn BBC DDOS 80-track double-sided", "Watford Electronics DDFS"}},
    {0x0F10DFFF, "pc98-dmf", {80, 2, 21, 512}, {"NEC PC9801 UV DMF HD", "NEC FC9801 V DMF HD"}},
    {0x0F10E141, "einstein-40-ss", {40, 1, 10, 512}, {"Tatung Einstein TC01 40-track SS"}},
    {0x0F10E142, "einstein-40-ds", {40, 2, 10, 512}, {"Tatung Einstein TC01 40-track DS"}},
    {0x0F10E1E5, "electroglas-cpm", {77, 1, 26, 128}, {"Electroglas Wafer Probers CP/M"}},
    {0x0F10E510, "ensoniq-eps-hd", {80, 2, 20, 512}, {"Ensoniq EPS, ASR-10 & compatibles HD-disk"}},
    {0x0F10E511, "ensoniq-computer-hd", {80, 2, 20, 512}, {"Ensoniq [Computer Format] HD"}},
    {0x0F10E512, "ensoniq-ts12", {80, 2, 20, 512}, {"Ensoniq TS12"}},
    {0x0F10E514, "ensoniq-mirage", {80, 1, 5, 1024}, {"Ensoniq Mirage", "Sequential Studio 440"}},
    {0x0F10E515, "ensoniq-eps-special-hd", {80, 2, 20, 512}, {"Ensoniq EPS, ASR-10 & compatibles Special HD-disk"}},
    {0x0F10E516, "ensoniq-eps16-dd", {80, 2, 10, 512}, {"Ensoniq EPS 16+/Classic DD", "Ensoniq ASR-10 [Computer Format] DD", "Ensoniq VFX-SD", "Ensoniq SD-1", "Hector CP/M"}},
    {0x0F10E517, "ensoniq-eps-dd", {80, 2, 10, 512}, {"Ensoniq EPS, ASR-10 & compatibles DD-disk"}},
    {0x0F10E580, "ensoniq-sq80", {80, 2, 5, 1024}, {"Ensoniq SQ80", "Oberheim DPX", "Prophet 2002"}},
    {0x0F10E581, "ensoniq-sq80-unknown", {80, 2, 5, 1024}, {"Unknown (Ensoniq SQ80?)"}},
    {0x0F10E5D1, "ensoniq-sd1-hd", {80, 2, 20, 512}, {"Ensoniq SD-1 (HD-disk)"}},
    {0x0F10E640, "exelvision-i7", {80, 2, 9, 512}, {"Exelvision I7"}},
    {0x0F10F1E0, "flex-sssd-40", {40, 1, 10, 256}, {"FLEX OS SSSD 40T"}},
    {0x0F10F1E1, "flex-dssd-40", {40, 2, 10, 256}, {"FLEX OS DSSD 40T"}},
    {0x0F10F1E2, "flex-ssdd-40", {40, 1, 18, 256}, {"FLEX OS SSDD 40T"}},
    {0x0F10F1E3, "flex-dsdd-40", {40, 2, 18, 256}, {"FLEX OS DSDD 40T"}},
    {0x0F10F1E4, "flex-sssd-80", {80, 1, 10, 256}, {"FLEX OS SSSD 80T"}},
    {0x0F10F1E5, "flex-dssd-80", {80, 2, 10, 256}, {"FLEX OS DSSD 80T"}},
    {0x0F10F1E6, "flex-ssdd-80", {80, 1, 18, 256}, {"FLEX OS SSDD 80T"}},
    {0x0F10F1E7, "flex-dsdd-80", {80, 2, 18, 256}, {"FLEX OS DSDD 80T"}},
    {0x0F10FF00, "brandil", {80, 2, 9, 512}, {"Brandil format (unnamed)"}},
    {0x0F10FFFF, "custom", {0, 0, 0, 0}, {"Unknown uniform custom format"}},
};
// clang-format on

constexpr std::array<std::string_view, 1> kUnknownName = {"Unknown"};

// The identifiers alone, copied out of the table while compiling. CatalogIdentifiers returns a
// span of plain numbers, which needs them side by side in memory, while in the table they lie a
// whole row apart. Since it is derived from the table, a row added there appears here without a
// second list to maintain.
constexpr auto kIdentifiers = [] {
  // The size is taken from the table, so both have the same length. The empty braces give every
  // element a value before the loop runs.
  std::array<std::uint32_t, std::size(FormatNameTable)> ids{};
  // Entry i comes from row i, which carries the table's ascending order over to this list.
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = FormatNameTable[i].identifier;
  return ids;
}();

// The lookup behind FormatNames, FormatKey and CatalogGeometry. It returns a pointer into the
// constant table, valid for the life of the program and not owned by the caller, or null when no
// row has the identifier. Each caller has to handle the null, and each gives its own answer for
// it.
const NameRow* FindRow(std::uint32_t identifier) {
  // A binary search for the first row whose identifier is not less than the wanted one. It is
  // right only while the table is in ascending order: a row out of place could make itself or
  // others impossible to find, with no error to show for it. The comparison takes a row on the
  // left and a bare number on the right, the order in which std::lower_bound passes them.
  const auto* row =
      std::lower_bound(std::begin(FormatNameTable), std::end(FormatNameTable), identifier,
                       [](const NameRow& r, std::uint32_t id) { return r.identifier < id; });
  // The search yields a neighbour when the identifier is absent: 0x0F10994F stops at the row of
  // 0x0F109950, which must not pass for a match. An identifier above the last row yields the end
  // of the table, which may not be read, so that test comes first.
  if (row == std::end(FormatNameTable) || row->identifier != identifier) return nullptr;
  return row;
}

}  // namespace

// Gives a view of the row's own array, cut to the slots in use, so callers such as OfMachine never
// meet an empty name. The first element is the format's own name and the others are the machines
// that share it.
std::span<const std::string_view> FormatNames(std::uint32_t identifier) {
  const NameRow* row = FindRow(identifier);
  // An identifier without a row still gets one name, so the result has at least one element and
  // its first may be read without a check. The array behind it is a constant of this file, so the
  // span does not outlive its data.
  if (!row) return kUnknownName;
  return {row->names.data(), row->Count()};
}

// The reverse of FormatWithKey.
std::string_view FormatKey(std::uint32_t identifier) {
  const NameRow* row = FindRow(identifier);
  // An empty view means the identifier is not in the catalog. No row has an empty key, so this
  // result cannot be confused with a real one, and FormatWithKey finds nothing for it.
  return row ? row->key : std::string_view();
}

// Goes through the rows one by one, because the table is sorted by identifier and its keys are in
// no order that a binary search could use. The match is exact, case included: "rx50" is found and
// "RX50" is not. The first row with the key wins, so a key used twice would leave the later format
// out of reach by name.
std::optional<std::uint32_t> FormatWithKey(std::string_view key) {
  for (const NameRow& row : FormatNameTable)
    if (row.key == key) return row.identifier;
  // No row matched; a caller taking the key from a command line has to treat this as an unknown
  // format.
  return std::nullopt;
}

// Turns a row's shape into the Windows geometry structure that the layout functions take. For
// 0x0F10F1E2 it gives 40 cylinders, 1 track per cylinder, 18 sectors and 256 bytes per sector, so
// a whole track is 4608 bytes.
std::optional<DISK_GEOMETRY> CatalogGeometry(std::uint32_t identifier) {
  const NameRow* row = FindRow(identifier);
  // Two cases give nothing: an identifier without a row, and a row whose shape is all zeros, such
  // as 11, 12 or 0x0F10FFFF. Letting the second through would give callers a disk without tracks
  // and a sector size of 0. FormatNames and FormatKey still answer for those rows, so having a
  // name does not imply having a geometry.
  if (!row || row->shape.cylinders == 0) return std::nullopt;
  DISK_GEOMETRY g{};
  // Cylinders is a 64-bit LARGE_INTEGER; assigning QuadPart sets its low and high halves together.
  g.Cylinders.QuadPart = row->shape.cylinders;
  // The identifier travels in the media type, and the cast is needed because most of the catalog's
  // values are not among the enumerators Windows names. LayoutGroupFor casts it back to find the
  // format's layout group, so a geometry whose MediaType is changed on the way may be offered
  // other layouts.
  g.MediaType = static_cast<MEDIA_TYPE>(identifier);
  // Windows counts one track per head in each cylinder, so this field is the number of heads: 1
  // for a single-sided format, 2 for a double-sided one.
  g.TracksPerCylinder = row->shape.heads;
  g.SectorsPerTrack = row->shape.sectors;
  // Every row with a cylinder count also has a sector size other than 0, so a geometry from here
  // gets past the zero checks in LayoutWriter and LayoutReader.
  g.BytesPerSector = row->shape.bytesPerSector;
  return g;
}

// Lists the identifiers in ascending order as a view of constant data, valid for the life of the
// program. Formats without a known shape are included, so a caller that goes on to CatalogGeometry
// with each one must expect some to give nothing.
std::span<const std::uint32_t> CatalogIdentifiers() { return kIdentifiers; }

}  // namespace sx::formats
