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
  std::uint8_t side1Head = 1;
  std::uint8_t side1FirstSector = 0;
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

constexpr DataRate R500 = DataRate::k500, R300 = DataRate::k300, R250 = DataRate::k250,
                   R1M = DataRate::k1000;
constexpr Encoding FM = Encoding::FM, MFM = Encoding::MFM;
constexpr Step Sng = Step::Sng, Dbl = Step::Dbl, Auto = Step::Auto;
constexpr MediaSize M35 = MediaSize::k35, M525 = MediaSize::k525, M3or5 = MediaSize::k35or525,
                    M8 = MediaSize::k8;

// Interleave of the TI-99/4A controllers' own format: single density lays
// sectors 0 7 5 3 1 8 6 4 2, double density 0 11 4 15 8 1 12 5 ...
constexpr Extra kTiSD{.interleave = 4};
constexpr Extra kTiDD{.interleave = 5};
// The high-density TI formats use deleted-data marks the standard controller
// cannot handle.
constexpr Extra kTiHD{.needsCorvane = true};

// Gaps of the DOS formats are the PC BIOS and Linux floppy-table values
// (1.44 MB: the media-constants defaults). Fill 0xF6 is DOS's; 0xE5 is the
// fill of CP/M, the IBM 3740 and the TI controllers.
// clang-format off
constexpr Row kRows[] = {
// id          cyl hd sec  N  R0 rate enc  step  media  rwGap fmtGap fill  extra
  {1,           80, 2, 15, 2, 1, R500, MFM, Sng,  M525,  0x1B, 0x54, 0xF6},   // 5.25" 1.2 MB (PC AT)
  {2,           80, 2, 18, 2, 1, R500, MFM, Sng,  M35,   0x1B, 0x65, 0xF6},   // 3.5" 1.44 MB: media-constants defaults
  {3,           80, 2, 36, 2, 1, R1M,  MFM, Sng,  M35,   0x1B, 0x53, 0xF6},   // 3.5" 2.88 MB, 1 Mbit/s (ED drives only)
  {5,           80, 2,  9, 2, 1, R250, MFM, Sng,  M35,   0x2A, 0x50, 0xF6},   // 3.5" 720 kB
  {6,           40, 2,  9, 2, 1, R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},   // 5.25" 360 kB
  {7,           40, 2,  8, 2, 1, R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},   // 5.25" 320 kB (DOS 1.1)
  {8,           40, 2,  4, 3, 1, R250, MFM, Auto, M525,  0x80, 0xF0, 0xF6},   // 5.25" 320 kB, 1024-byte sectors
  {9,           40, 1,  9, 2, 1, R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},   // 5.25" 180 kB
  {10,          40, 1,  8, 2, 1, R250, MFM, Auto, M525,  0x2A, 0x50, 0xF6},   // 5.25" 160 kB (DOS 1.0)
  {14,          80, 2,  8, 2, 1, R250, MFM, Sng,  M35,   0x2A, 0x50, 0xF6},   // 3.5" 640 kB
  {15,          80, 2,  8, 2, 1, R250, MFM, Sng,  M525,  0x2A, 0x50, 0xF6},   // 5.25" 96 tpi 640 kB
  {16,          80, 2,  9, 2, 1, R250, MFM, Sng,  M525,  0x2A, 0x50, 0xF6},   // 5.25" 96 tpi 720 kB
  {17,          80, 2, 15, 2, 1, R500, MFM, Sng,  M35,   0x1B, 0x54, 0xF6},   // 3.5" 1.2 MB (Japanese 3-mode)
  {18,          77, 2,  8, 3, 1, R500, MFM, Sng,  M35,   0x35, 0x74, 0xF6},   // 3.5" 1.23 MB, 1024-byte sectors (PC-98)
  {19,          77, 2,  8, 3, 1, R500, MFM, Sng,  M525,  0x35, 0x74, 0xF6},   // 5.25" 1.23 MB, 1024-byte sectors (PC-98)
  {22,          77, 1, 26, 0, 1, R500, FM,  Sng,  M8,    0x07, 0x1B, 0xE5},   // 8" IBM 3740 single density

  {0x0F101440,  80, 2, 18, 2, 1, R500, MFM, Sng,  M35,   0x1B, 0x65, 0xF6},   // as 2

  // TI-99/4A: geometries fixed by the catalog; sector numbers from 0. SD is
  // FM with 9 sectors, DD MFM with 18 (or 16 on the older DD controllers),
  // HD 36 sectors at 500 kbit/s on 300 rpm drives only.
  {0x0F109940,  40, 1,  9, 1, 0, R250, FM,  Sng,  M525,  0x0E, 0x2C, 0xE5, kTiSD},  // SS/SD 40T SngStep
  {0x0F109941,  40, 1,  9, 1, 0, R250, FM,  Dbl,  M525,  0x0E, 0x2C, 0xE5, kTiSD},  // SS/SD 40T DblStep
  {0x0F109942,  40, 2,  9, 1, 0, R250, FM,  Sng,  M525,  0x0E, 0x2C, 0xE5, kTiSD},  // DS/SD 40T SngStep
  {0x0F109943,  40, 2,  9, 1, 0, R250, FM,  Dbl,  M525,  0x0E, 0x2C, 0xE5, kTiSD},  // DS/SD 40T DblStep
  {0x0F109944,  40, 1, 18, 1, 0, R250, MFM, Sng,  M525,  0x0C, 0x10, 0xE5, kTiDD},  // SS/DD 40T SngStep
  {0x0F109945,  40, 1, 18, 1, 0, R250, MFM, Dbl,  M525,  0x0C, 0x10, 0xE5, kTiDD},  // SS/DD 40T DblStep
  {0x0F109946,  40, 2, 18, 1, 0, R250, MFM, Sng,  M525,  0x0C, 0x10, 0xE5, kTiDD},  // DS/DD 40T SngStep
  {0x0F109947,  40, 2, 18, 1, 0, R250, MFM, Dbl,  M525,  0x0C, 0x10, 0xE5, kTiDD},  // DS/DD 40T DblStep
  {0x0F109948,  40, 1, 36, 1, 0, R500, MFM, Sng,  M35,   0x0E, 0x18, 0xE5, kTiHD},  // SS/HD 40T SngStep
  {0x0F109949,  40, 1, 36, 1, 0, R500, MFM, Dbl,  M35,   0x0E, 0x18, 0xE5, kTiHD},  // SS/HD 40T DblStep
  {0x0F10994A,  40, 2, 36, 1, 0, R500, MFM, Sng,  M35,   0x0E, 0x18, 0xE5, kTiHD},  // DS/HD 40T SngStep
  {0x0F10994B,  40, 2, 36, 1, 0, R500, MFM, Dbl,  M35,   0x0E, 0x18, 0xE5, kTiHD},  // DS/HD 40T DblStep
  {0x0F10994C,  80, 1,  9, 1, 0, R250, FM,  Sng,  M3or5, 0x0E, 0x2C, 0xE5, kTiSD},  // SS/SD 80T
  {0x0F10994D,  80, 2,  9, 1, 0, R250, FM,  Sng,  M3or5, 0x0E, 0x2C, 0xE5, kTiSD},  // DS/SD 80T
  {0x0F10994E,  80, 1, 18, 1, 0, R250, MFM, Sng,  M3or5, 0x0C, 0x10, 0xE5, kTiDD},  // SS/DD 80T
  {0x0F109950,  80, 1, 36, 1, 0, R500, MFM, Sng,  M35,   0x0E, 0x18, 0xE5, kTiHD},  // SS/HD 80T
  {0x0F109951,  80, 2, 36, 1, 0, R500, MFM, Sng,  M35,   0x0E, 0x18, 0xE5, kTiHD},  // DS/HD 80T
  {0x0F109952,  40, 1, 16, 1, 0, R250, MFM, Sng,  M525,  0x20, 0x32, 0xE5},         // SS/DD 40T SngStep, 16 sectors
  {0x0F109953,  40, 1, 16, 1, 0, R250, MFM, Dbl,  M525,  0x20, 0x32, 0xE5},         // SS/DD 40T DblStep, 16 sectors
  {0x0F109954,  40, 2, 16, 1, 0, R250, MFM, Sng,  M525,  0x20, 0x32, 0xE5},         // DS/DD 40T SngStep, 16 sectors
  {0x0F109955,  40, 2, 16, 1, 0, R250, MFM, Dbl,  M525,  0x20, 0x32, 0xE5},         // DS/DD 40T DblStep, 16 sectors
  {0x0F109956,  80, 1, 16, 1, 0, R250, MFM, Sng,  M3or5, 0x20, 0x32, 0xE5},         // SS/DD 80T, 16 sectors
  {0x0F109957,  80, 2, 16, 1, 0, R250, MFM, Sng,  M3or5, 0x20, 0x32, 0xE5},         // DS/DD 80T, 16 sectors
  {0x0F10995F,  80, 2, 18, 1, 0, R250, MFM, Sng,  M3or5, 0x0C, 0x10, 0xE5, kTiDD},  // DS/DD 80T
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
  f.side1Head = r.extra.side1Head;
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
    if (TrackBytesNeeded(t0, f.formatGap) > TrackCapacity(rate, t0.encoding, rpm)) return false;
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

std::vector<std::uint8_t> SectorNumbers(const PhysicalFormat& f, std::uint16_t cylinder,
                                        std::uint8_t head) {
  const bool special = f.track0.sectors != 0 && cylinder == 0 && (f.track0.bothHeads || head == 0);
  const unsigned n = special ? f.track0.sectors : f.sectors;
  std::vector<std::uint8_t> out(n);
  if (n == 0) return out;
  if (special) {
    for (unsigned i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(f.track0.firstSector + i);
    return out;
  }
  unsigned first = f.firstSector;
  if (head != 0 && f.side1FirstSector != 0) first = f.side1FirstSector;

  if (f.order == SectorOrder::Rotated800k) {
    // Sector i of the track is ((i + k) mod n) + 1 with
    // k = (9 when c > 0, else 0) - (2c mod 10) + 10: cylinder 0 starts at 1,
    // cylinder 1 at 8, and each further cylinder two earlier.
    const int k = (cylinder > 0 ? 9 : 0) - static_cast<int>((2u * cylinder) % 10u) + 10;
    for (unsigned i = 0; i < n; ++i)
      out[i] = static_cast<std::uint8_t>((i + static_cast<unsigned>(k)) % n + first);
    return out;
  }

  std::vector<bool> used(n, false);
  unsigned pos = (static_cast<unsigned>(f.skew) * cylinder) % n;
  const unsigned step = f.interleave == 0 ? 1u : f.interleave;
  for (unsigned k = 0; k < n; ++k) {
    while (used[pos]) pos = (pos + 1) % n;
    out[pos] = static_cast<std::uint8_t>(first + k);
    used[pos] = true;
    pos = (pos + step) % n;
  }
  return out;
}

TrackLayout LayoutOf(const PhysicalFormat& f, std::uint16_t cylinder, std::uint8_t head) {
  TrackLayout t;
  const bool special = f.track0.sectors != 0 && cylinder == 0 && (f.track0.bothHeads || head == 0);
  t.sectors = special ? f.track0.sectors : f.sectors;
  t.sizeCode = special ? f.track0.sizeCode : f.sizeCode;
  t.encoding = special ? f.track0.encoding : f.encoding;
  t.headId = head == 0 ? 0 : f.side1Head;
  t.deletedMarks = f.deletedMarkCylinder != 0xFF && cylinder == f.deletedMarkCylinder;
  t.sectorNumbers = SectorNumbers(f, cylinder, head);
  return t;
}

std::uint32_t TrackBytesNeeded(const TrackLayout& t, std::uint8_t gap) {
  const std::uint32_t size = 128u << (t.sizeCode & 7);
  // IBM track: gap 4a, sync, index mark, gap 1; per sector sync, ID mark, ID,
  // CRC, gap 2, sync, data mark, data, CRC, gap 3.
  if (t.encoding == Encoding::FM) return 73u + t.sectors * (33u + size + gap);
  return 146u + t.sectors * (62u + size + gap);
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
