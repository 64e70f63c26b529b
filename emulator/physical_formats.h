// The emulated driver's table of physical formats: how each catalog
// identifier is laid down on a disk.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/floppy_driver.h"

namespace sx::emulator {

using platform::floppy::DataRate;
using platform::floppy::Encoding;

enum class DriveKind : std::uint8_t {
  k35HD,     // 3.5" 1.44 MB, 80 tracks
  k35DD,     // 3.5" 720 kB, 80 tracks
  k525HD,    // 5.25" 1.2 MB, 80 tracks, 360 rpm
  k525DD40,  // 5.25" 360 kB, 40 tracks
  k8inch,    // 8", 77 tracks, 360 rpm
};

// The disk a format is written on. 80-track double-density formats of many
// machines exist on both 3.5" and 5.25" (96 tpi) disks.
enum class MediaSize : std::uint8_t { k35 = 1, k525 = 2, k35or525 = 3, k8 = 4 };

// How the sectors of a track are numbered in rotation order.
enum class SectorOrder : std::uint8_t {
  Interleaved,  // first sector, interleave and track-to-track skew
  Rotated800k,  // the sector-list format's order (platform::floppy::SectorListOrder)
};

// A track laid out unlike the rest of the disk, such as a single-density
// boot track on a double-density disk. sectors == 0: no such track.
struct TrackException {
  std::uint8_t sectors = 0;
  std::uint8_t sizeCode = 1;
  std::uint8_t firstSector = 1;
  Encoding encoding = Encoding::FM;
  bool bothHeads = true;             // false: only head 0 of the cylinder differs
  std::uint8_t side1FirstSector = 0;  // R of head 1's first sector there (0: firstSector)
  std::uint8_t formatGap = 0x10;
};

struct PhysicalFormat {
  std::uint32_t id = 0;          // format identifier
  std::uint16_t cylinders = 0;   // logical cylinders of the format
  std::uint8_t heads = 0;
  std::uint8_t sectors = 0;      // per track
  std::uint8_t sizeCode = 2;     // N: bytes per sector = 128 << N
  std::uint8_t firstSector = 1;  // R of the first sector
  std::uint8_t skew = 0;         // track-to-track skew in sectors
  DataRate rate = DataRate::k500;
  Encoding encoding = Encoding::MFM;
  bool doubleStep = false;       // 40-track disk in an 80-track drive
  std::uint8_t rwGap = 0x1B;
  std::uint8_t formatGap = 0x6C;
  std::uint8_t fill = 0xF6;

  MediaSize media = MediaSize::k35;
  // A 40-track 5.25" format without separate single- and double-step
  // variants: a 40-track drive reads it as it is, an 80-track drive by
  // stepping twice per cylinder (as DOS does with 360 kB disks).
  bool autoDoubleStep = false;
  std::uint8_t interleave = 1;   // positions between consecutive sector numbers
  SectorOrder order = SectorOrder::Interleaved;
  // The H the IDs of each head carry (some machines write 0 on both sides,
  // some swap them), and the R of head 1's first sector (0: as head 0).
  std::uint8_t side0Head = 0;
  std::uint8_t side1Head = 1;
  std::uint8_t side1FirstSector = 0;
  // A last sector of another size after the others on every track, numbered
  // next (0xFF: none). Not part of the geometry the driver reports.
  std::uint8_t tailSizeCode = 0xFF;
  TrackException track0{};       // cylinder 0 when it differs
  bool needsCorvane = false;     // only with the controller-replacement driver
  // Cylinder whose sectors the PC writes with a deleted-data mark (0xF8),
  // where a format marks its directory track apart; 0xFF: none.
  std::uint8_t deletedMarkCylinder = 0xFF;

  std::uint32_t BytesPerSector() const { return 128u << sizeCode; }
  std::uint32_t BytesPerTrack() const { return BytesPerSector() * sectors; }
  std::uint64_t TotalBytes() const {
    return std::uint64_t{BytesPerTrack()} * heads * cylinders;
  }
  bool Extended() const { return platform::floppy::IsExtendedFormat(id); }
};

// The layout of one track of a format: what the driver writes there.
struct TrackLayout {
  std::uint8_t sectors = 0;                 // all of them, a tail sector included
  std::uint8_t sizeCode = 2;                // N of the track's regular sectors
  Encoding encoding = Encoding::MFM;
  std::uint8_t headId = 0;                  // H of every ID on this track
  bool deletedMarks = false;                // data written with the deleted-data mark
  std::vector<std::uint8_t> sectorNumbers;  // R in rotation order
  std::vector<std::uint8_t> sizeCodes;      // N of each of those sectors
};

// Every physical format the driver knows, in identifier order.
std::span<const PhysicalFormat> PhysicalFormats();
// Null when the identifier has no physical format.
const PhysicalFormat* FindPhysicalFormat(std::uint32_t id);
// Whether a drive of `kind` can read, write and format `format`.
bool DriveCanHandle(DriveKind kind, const PhysicalFormat& format);
std::string_view DriveKindName(DriveKind kind);

// The head positions a drive of `kind` reaches, and its spindle speed.
std::uint8_t DrivePhysicalTracks(DriveKind kind);
unsigned DriveRpm(DriveKind kind);
// Head position of logical cylinder `cylinder` of `format` in a drive of
// `kind`: twice the cylinder when the format is double-stepped there.
unsigned HeadPosition(DriveKind kind, const PhysicalFormat& format, unsigned cylinder);
// The track of a medium made in `format` that holds its logical cylinder
// `cylinder`: a 3.5" disk written double-stepped has a track at every other
// place (a 5.25" one has wide tracks, one a place).
std::uint16_t MediumCylinder(const PhysicalFormat& format, std::uint16_t cylinder);
// The track of a medium under the head of a drive of `kind` at `position`
// (none past the drive's reach): a medium of wide tracks, written by a
// 40-track drive, is met at every other position of an 80-track 5.25"
// head; a 40-track 5.25" head meets every other track of a narrow one.
std::optional<std::uint16_t> MediumTrackAt(DriveKind kind, bool wideTracks, unsigned position);

// Track of `format` at logical cylinder `cylinder`, head `head`.
TrackLayout LayoutOf(const PhysicalFormat& format, std::uint16_t cylinder, std::uint8_t head);
// The R of each sector of that track in rotation order.
std::vector<std::uint8_t> SectorNumbers(const PhysicalFormat& format, std::uint16_t cylinder,
                                        std::uint8_t head);
// Bytes from the first ID to the end of the last data field of `layout`
// with `gap` between sectors, counted in the encoding's bytes.
std::uint32_t TrackBytesNeeded(const TrackLayout& layout, std::uint8_t gap);
// Bytes one revolution holds at `rate` in `encoding` at `rpm`.
std::uint32_t TrackCapacity(DataRate rate, Encoding encoding, unsigned rpm);

}  // namespace sx::emulator
