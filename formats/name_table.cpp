// The catalog's names: every format identifier the wizard offers, with the
// names it is offered under. The first name is the format's own; the rest are
// other machines that use exactly the same physical format, and each becomes
// a row of its own in a format list. Kept in ascending identifier order so
// that lookups can search it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/catalog.h"

namespace sx::formats {
namespace {

// Room for the longest name list (identifier 5 has nine); unused slots stay empty.
constexpr std::size_t kMaxNames = 9;

struct NameRow {
  std::uint32_t identifier;
  std::array<std::string_view, kMaxNames> names;

  constexpr std::size_t Count() const {
    std::size_t n = 0;
    while (n < names.size() && !names[n].empty()) ++n;
    return n;
  }
};

// clang-format off
constexpr NameRow FormatNameTable[] = {
    {1, {"DOS 5.25\" 1.2MB"}},
    {2, {"DOS 3.5\" 1.44MB", "Apple Macintosh 1.44MB HD HFS", "Roland S7xx HD-disk", "Peavey SP", "E-mu EOS", "E-mu ESi"}},
    {3, {"DOS 3.5\" 2.88MB"}},
    {4, {"DOS 3.5\" 20.8MB"}},
    {5, {"DOS 3.5\" 720kB", "3.5\" Atari ST DSDD", "3.5\" Sinclair Spectrum +3 CP/M", "3.5\" Amstrad CP/M", "3.5\" Acorn BBC Master 512 DOS", "Roland S5xx, S7xx DD-disk", "Korg 01/W", "CNI NC481", "Didaktik (Spectrum) D80"}},
    {6, {"DOS 5.25\" 360kB", "Acorn BBC Master 512 DOS 360kB", "IBM 360kB Torch Graduate", "Didaktik (Spectrum) D40", "Zenith ZDS ZDOS"}},
    {7, {"DOS 5.25\" 320kB"}},
    {8, {"DOS 5.25\" 320kB (1024-byte sectors)"}},
    {9, {"DOS 5.25\" 180kB"}},
    {10, {"DOS 5.25\" 160kB", "Amstrad IBM Format 5.25\""}},
    {11, {"Removable disk"}},
    {12, {"Fixed disk"}},
    {13, {"DOS 3.5\" 120MB"}},
    {14, {"DOS 3.5\" 640kB"}},
    {15, {"DOS 5.25\" 640kB"}},
    {16, {"DOS 5.25\" 720kB", "5.25\" Atari ST DSDD", "5.25\" Sinclair Spectrum +3 CP/M", "5.25\" Amstrad CP/M", "5.25\" Acorn BBC Master 512 DOS", "Korg 01/W", "CNI NC481", "Didaktik (Spectrum) D80"}},
    {17, {"DOS 3.5\" 1.2MB"}},
    {18, {"DOS 3.5\" 1.23MB (1024-byte sectors)"}},
    {19, {"DOS 5.25\" 1.23MB (1024-byte sectors)"}},
    {20, {"DOS 3.5\" 128MB"}},
    {21, {"DOS 3.5\" 230MB"}},
    {22, {"DOS 8\" 256kB"}},
    {0x0F100160, {"DOS 160kB", "Amstrad IBM Format"}},
    {0x0F100180, {"DOS 180kB"}},
    {0x0F100320, {"DOS 320kB"}},
    {0x0F100328, {"Panasonic KX-W940 Word Processor Typewriter"}},
    {0x0F100360, {"DOS 3.5\" 360kB", "Acorn BBC Master 512 DOS 360kB", "IBM 360kB Torch Graduate", "Didaktik (Spectrum) D40", "Zenith ZDS ZDOS"}},
    {0x0F100640, {"DOS 640kB"}},
    {0x0F100720, {"DOS 720kB"}},
    {0x0F100729, {"DOS 729kB"}},
    {0x0F100800, {"DOS 800kB", "Sinclair Spectrum MGT +D/Disciple", "AKAI MPC 60 MK II", "Ensoniq EPS, ASR-10 & compatibles DD-disk", "Atari STE 800kB", "E-mu Emax (standard)", "E-mu EIII"}},
    {0x0F100801, {"E-mu EIII (HD-disk)"}},
    {0x0F100913, {"Atari Power Up Plus"}},
    {0x0F100B11, {"Osbourne 1 (O1) SSSD"}},
    {0x0F100B12, {"Osbourne 1 (O1) SSDD"}},
    {0x0F100B44, {"Osbourne Vixen (O4) DSDD"}},
    {0x0F101000, {"HP-1000"}},
    {0x0F101024, {"DOS 320kB (1024 bytes/sector)"}},
    {0x0F101200, {"DOS 1.2MB"}},
    {0x0F101215, {"DOS 1.215MB"}},
    {0x0F101230, {"DOS 1.230MB"}},
    {0x0F101232, {"DOS 1.232MB"}},
    {0x0F101245, {"DOS 1.245MB"}},
    {0x0F101440, {"DOS 1.44MB"}},
    {0x0F101458, {"DOS 1.458MB"}},
    {0x0F101476, {"DOS 1.476MB"}},
    {0x0F101494, {"DOS 1.494MB"}},
    {0x0F101701, {"DOS 1.701MB"}},
    {0x0F101722, {"DOS 1.722MB"}},
    {0x0F101743, {"DOS 1.743MB"}},
    {0x0F101812, {"IMS MM/1"}},
    {0x0F101F32, {"LIF 1232kB"}},
    {0x0F102100, {"8\" HP-2100"}},
    {0x0F102103, {"3.5\" HP-2100", "HP-9000 Series 310 256-byte"}},
    {0x0F102110, {"RCA Micro Floppy System"}},
    {0x0F102880, {"DOS 2.88MB"}},
    {0x0F102D5C, {"Zenith CP/M-86"}},
    {0x0F103030, {"BMI3030A"}},
    {0x0F103102, {"TV3102 Controller Programmer"}},
    {0x0F103200, {"Timex 2048 FDD3000 DS"}},
    {0x0F103201, {"FM77L4"}},
    {0x0F104151, {"Mori Seiki DS DD"}},
    {0x0F104152, {"Mecmor Variatex 2500"}},
    {0x0F104D80, {"4th Dimension"}},
    {0x0F10560C, {"Puma 560c Robot Arm Controller"}},
    {0x0F105A56, {"SATIM"}},
    {0x0F105DDC, {"Slogger DDCPM"}},
    {0x0F105DF5, {"Acorn BBC SJ Research MDFS", "E-mu Emax (1024-byte sectors)"}},
    {0x0F106878, {"Sanyo X68000 78-track"}},
    {0x0F108960, {"Heath H-89 HDOS (**part format**)"}},
    {0x0F108E02, {"Hector CP/M"}},
    {0x0F108E07, {"Hector CP/M"}},
    {0x0F109121, {"HP-9121"}},
    {0x0F109122, {"HP-9121 DS"}},
    {0x0F109362, {"HP-9000 Model 362"}},
    {0x0F109940, {"TI-99/4A SS/SD 40T SngStep"}},
    {0x0F109941, {"TI-99/4A SS/SD 40T DblStep"}},
    {0x0F109942, {"TI-99/4A DS/SD 40T SngStep"}},
    {0x0F109943, {"TI-99/4A DS/SD 40T DblStep"}},
    {0x0F109944, {"TI-99/4A SS/DD 40T SngStep"}},
    {0x0F109945, {"TI-99/4A SS/DD 40T DblStep"}},
    {0x0F109946, {"TI-99/4A DS/DD 40T SngStep"}},
    {0x0F109947, {"TI-99/4A DS/DD 40T DblStep"}},
    {0x0F109948, {"TI-99/4A SS/HD 40T SngStep"}},
    {0x0F109949, {"TI-99/4A SS/HD 40T DblStep"}},
    {0x0F10994A, {"TI-99/4A DS/HD 40T SngStep"}},
    {0x0F10994B, {"TI-99/4A DS/HD 40T DblStep"}},
    {0x0F10994C, {"TI-99/4A SS/SD 80T"}},
    {0x0F10994D, {"TI-99/4A DS/SD 80T"}},
    {0x0F10994E, {"TI-99/4A SS/DD 80T"}},
    {0x0F109950, {"TI-99/4A SS/HD 80T"}},
    {0x0F109951, {"TI-99/4A DS/HD 80T"}},
    {0x0F109952, {"TI-99/4A SS/DD 40T SngStep"}},
    {0x0F109953, {"TI-99/4A SS/DD 40T DblStep"}},
    {0x0F109954, {"TI-99/4A DS/DD 40T SngStep"}},
    {0x0F109955, {"TI-99/4A DS/DD 40T DblStep"}},
    {0x0F109956, {"TI-99/4A SS/DD 80T"}},
    {0x0F109957, {"TI-99/4A DS/DD 80T"}},
    {0x0F10995F, {"TI-99/4A DS/DD 80T"}},
    {0x0F10A161, {"Applix 1616 81-track"}},
    {0x0F10A162, {"Applix 1616 82-track"}},
    {0x0F10A1ED, {"Alesis Datadisk"}},
    {0x0F10A513, {"AKAI S-series HD-disk", "Korg T-series", "Korg DSM-1", "GEM S2/S3 Synthesizer"}},
    {0x0F10A551, {"Amstrad AMSDOS System SS"}},
    {0x0F10A552, {"Amstrad AMSDOS System DS"}},
    {0x0F10A55D, {"Amstrad AMSDOS System/Data DS"}},
    {0x0F10A5D1, {"Amstrad AMSDOS Data SS"}},
    {0x0F10A5D2, {"Amstrad AMSDOS Data DS"}},
    {0x0F10A5D5, {"Amstrad AMSDOS Data/System DS"}},
    {0x0F10A5D6, {"Oskerle format (unnamed)"}},
    {0x0F10A950, {"AKAI S950 HD-disk [unconfirmed]"}},
    {0x0F10ABB1, {"ABB/Asea Robot IRB L6/0293 41-track"}},
    {0x0F10ABB2, {"ABB/Asea Robot IRB L6/0293 3.5\""}},
    {0x0F10AC00, {"Media400x1024_0"}},
    {0x0F10AC01, {"Automatix RobotControl RAIL"}},
    {0x0F10ADF1, {"3.5\" Acorn ADFS L", "Gravograph ISIS"}},
    {0x0F10ADF2, {"Acorn ADFS M", "Atari ST SS 320kB"}},
    {0x0F10ADF3, {"Acorn ADFS S", "Timex 2048 FDD3000 SS"}},
    {0x0F10ADF5, {"5.25\" Acorn ADFS L"}},
    {0x0F10ADFD, {"Acorn ADFS D/D+/E/E+", "Sinclair QL QDOS"}},
    {0x0F10ADFF, {"Acorn ADFS F/F+"}},
    {0x0F10AE10, {"Atari STE 810kB"}},
    {0x0F10AE20, {"Atari ST 820kB"}},
    {0x0F10AE38, {"Atari STE 738kB"}},
    {0x0F10AE60, {"Atari ST SS 360kB"}},
    {0x0F10AE89, {"Atari 8-bit 40-track"}},
    {0x0F10BA12, {"Balzer Metal Evaporator", "Balzer Ophthalmic Lens Machine"}},
    {0x0F10BBC4, {"Acorn BBC DFS 40-track single-sided", "Tandy TRS-80 Model 1 NEWDOS/80 v2.0 40-track"}},
    {0x0F10BBC5, {"Acorn BBC DFS 40-track double-sided"}},
    {0x0F10BBC8, {"Acorn BBC DFS 80-track single-sided"}},
    {0x0F10BBC9, {"Acorn BBC DFS 80-track double-sided"}},
    {0x0F10BBCA, {"Acorn BBC Z80 CP/M"}},
    {0x0F10BBCB, {"Acorn BBC DFS 83-track double-sided"}},
    {0x0F10BBCD, {"Acorn BBC Master 512 DOS Plus", "AKAI S-series DD-disk", "Korg DSS-1", "Applix 1616 80-track", "CP/M 2.2"}},
    {0x0F10BE40, {"Sinclair ZX Spectrum BetaDisk 40-track SS"}},
    {0x0F10BE41, {"Sinclair ZX Spectrum BetaDisk 40-track DS"}},
    {0x0F10BE71, {"Beli"}},
    {0x0F10BE7F, {"Thomson TO8-TO9"}},
    {0x0F10BE80, {"Sinclair ZX Spectrum BetaDisk 80-track SS", "ABB/Asea Robot IRB2000 S3 PS130/6-45-P.3084", "Gravograph VX"}},
    {0x0F10BE81, {"Sinclair ZX Spectrum BetaDisk 80-track DS", "Thomson MO/TO double-sided 3.5\""}},
    {0x0F10C0B0, {"Tandy TRS-80 Model 1 NEWDOS/80 v2.0 77-track DS"}},
    {0x0F10C0B1, {"Tandy TRSDOS 2.3"}},
    {0x0F10C0B2, {"Tandy TRS-80 Model 1 NEWDOS/80 v2.0 68-track DS"}},
    {0x0F10C0C0, {"Tandy CoCo RSDOS single-sided dbl step"}},
    {0x0F10C0C1, {"Tandy CoCo RSDOS double-sided dbl step"}},
    {0x0F10C0C2, {"Tandy CoCo RSDOS single-sided sng step"}},
    {0x0F10C0C3, {"Tandy CoCo RSDOS double-sided sng step"}},
    {0x0F10C0C4, {"RadioShack CoCo NitrOS9 40xDblStep SS"}},
    {0x0F10C0C5, {"RadioShack CoCo NitrOS9 40xDblStep SSx2"}},
    {0x0F10C0C6, {"RadioShack CoCo NitrOS9 40xSngStep SS"}},
    {0x0F10C0C7, {"RadioShack CoCo NitrOS9 40xSngStep SSx2"}},
    {0x0F10C0C8, {"RadioShack CoCo NitrOS9 80trk SS"}},
    {0x0F10C0C9, {"RadioShack CoCo NitrOS9 80trk SSx2"}},
    {0x0F10C0CA, {"RadioShack CoCo NitrOS9 80trk DS"}},
    {0x0F10C0CB, {"RadioShack CoCo NitrOS9 40xDblStep DSDD"}},
    {0x0F10C0CC, {"RadioShack CoCo NitrOS9 40xSngStep DSDD"}},
    {0x0F10C0CD, {"Vennaro format (unnamed)"}},
    {0x0F10C0CE, {"OS-9/68K 3.5\" DD 38W7"}},
    {0x0F10C0CF, {"OS-9"}},
    {0x0F10C0D0, {"OS-9 Universal"}},
    {0x0F10C158, {"cbm1581", "LynxDOS 800kB"}},
    {0x0F10C351, {"COMX DOS 35-track SS"}},
    {0x0F10C352, {"COMX DOS 35-track DS"}},
    {0x0F10C353, {"COMX DOS 70-track SS"}},
    {0x0F10CA12, {"Computer Automation LSI-2"}},
    {0x0F10CB00, {"CP/M 2.2 80/10x1024"}},
    {0x0F10CB05, {"Heath H-89 CP/M 2.2 I3"}},
    {0x0F10CB35, {"CP/M-80", "Stride PDOS", "Sinclair ZX Spectrum TR-DOS", "ZEISS Spectrophotometer Specord M400", "Shima Seiki DS DD", "ABB/Asea Robot", "Moog TMC Blowmould control", "Heath H-89 HDOS"}},
    {0x0F10CFD1, {"cmdfd1m"}},
    {0x0F10CFD2, {"cmdfd2m"}},
    {0x0F10CFD4, {"cmdfd4m"}},
    {0x0F10D15C, {"Spectrum Opus Discovery"}},
    {0x0F10D15D, {"Spectrum DISCiPLUS 40-track 400kB"}},
    {0x0F10D5B0, {"DEC RX50/Rainbow/DECMate"}},
    {0x0F10D612, {"Data General/1"}},
    {0x0F10DAC0, {"Dynacord"}},
    {0x0F10DC21, {"DEC RX02"}},
    {0x0F10DD58, {"Acorn BBC DDOS 80-track single-sided"}},
    {0x0F10DD59, {"Acorn BBC DDOS 80-track double-sided", "Watford Electronics DDFS"}},
    {0x0F10DFFF, {"NEC PC9801 UV DMF HD", "NEC FC9801 V DMF HD"}},
    {0x0F10E141, {"Tatung Einstein TC01 40-track SS"}},
    {0x0F10E142, {"Tatung Einstein TC01 40-track DS"}},
    {0x0F10E1E5, {"Electroglas Wafer Probers CP/M"}},
    {0x0F10E510, {"Ensoniq EPS, ASR-10 & compatibles HD-disk"}},
    {0x0F10E511, {"Ensoniq [Computer Format] HD"}},
    {0x0F10E512, {"Ensoniq TS12"}},
    {0x0F10E514, {"Ensoniq Mirage", "Sequential Studio 440"}},
    {0x0F10E515, {"Ensoniq EPS, ASR-10 & compatibles Special HD-disk"}},
    {0x0F10E516, {"Ensoniq EPS 16+/Classic DD", "Ensoniq ASR-10 [Computer Format] DD", "Ensoniq VFX-SD", "Ensoniq SD-1", "Hector CP/M"}},
    {0x0F10E517, {"Ensoniq EPS, ASR-10 & compatibles DD-disk"}},
    {0x0F10E580, {"Ensoniq SQ80", "Oberheim DPX", "Prophet 2002"}},
    {0x0F10E581, {"Unknown (Ensoniq SQ80?)"}},
    {0x0F10E5D1, {"Ensoniq SD-1 (HD-disk)"}},
    {0x0F10E640, {"Exelvision I7"}},
    {0x0F10F1E0, {"FLEX OS SSSD 40T"}},
    {0x0F10F1E1, {"FLEX OS DSSD 40T"}},
    {0x0F10F1E2, {"FLEX OS SSDD 40T"}},
    {0x0F10F1E3, {"FLEX OS DSDD 40T"}},
    {0x0F10F1E4, {"FLEX OS SSSD 80T"}},
    {0x0F10F1E5, {"FLEX OS DSSD 80T"}},
    {0x0F10F1E6, {"FLEX OS SSDD 80T"}},
    {0x0F10F1E7, {"FLEX OS DSDD 80T"}},
    {0x0F10FF00, {"Brandil format (unnamed)"}},
    {0x0F10FFFF, {"Unknown uniform custom format"}},
};
// clang-format on

constexpr std::array<std::string_view, 1> kUnknownName = {"Unknown"};

constexpr auto kIdentifiers = [] {
  std::array<std::uint32_t, std::size(FormatNameTable)> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = FormatNameTable[i].identifier;
  return ids;
}();

}  // namespace

std::span<const std::string_view> FormatNames(std::uint32_t identifier) {
  const auto* row =
      std::lower_bound(std::begin(FormatNameTable), std::end(FormatNameTable), identifier,
                       [](const NameRow& r, std::uint32_t id) { return r.identifier < id; });
  if (row == std::end(FormatNameTable) || row->identifier != identifier) return kUnknownName;
  return {row->names.data(), row->Count()};
}

std::span<const std::uint32_t> CatalogIdentifiers() { return kIdentifiers; }

}  // namespace sx::formats
