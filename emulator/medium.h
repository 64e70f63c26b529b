// The medium in an emulated drive, as a floppy controller sees it: tracks of
// sectors in rotation order, each with the ID field found on the disk, its
// data and whatever makes it unreadable. Nothing here assumes that IDs match
// positions: a track may number its sectors from 0, carry cylinder IDs that
// differ from the physical cylinder, or mix sector sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/physical_formats.h"

namespace sx::emulator {

enum class SectorFault : std::uint8_t {
  None,       // reads back its data
  DataError,  // ID found, data field fails its CRC
  Missing,    // no ID field is found: the controller reports the sector not found
};

struct Sector {
  // The ID field as recorded on the disk (C, H, R, N).
  std::uint8_t cylinder = 0;
  std::uint8_t head = 0;
  std::uint8_t record = 1;
  std::uint8_t sizeCode = 2;
  // The data field; normally 128 << sizeCode bytes. A sector whose data is
  // shorter reads back padded with zero bytes.
  std::vector<std::uint8_t> data;
  SectorFault fault = SectorFault::None;
  bool deleted = false;  // written with a deleted-data address mark

  std::size_t SizeFromCode() const { return std::size_t{128} << (sizeCode & 7); }
};

struct Track {
  // Where the track lies on the disk (not what its IDs say).
  std::uint16_t cylinder = 0;
  std::uint8_t head = 0;
  DataRate rate = DataRate::k500;
  Encoding encoding = Encoding::MFM;
  // In the order they pass the head after the index hole. Empty: a blank
  // (unformatted) track.
  std::vector<Sector> sectors;

  bool Blank() const { return sectors.empty(); }
  // First sector (in rotation order) whose ID R is `record`, ignoring C, H and
  // N; null when none has it.
  Sector* FindRecord(std::uint8_t record);
  const Sector* FindRecord(std::uint8_t record) const;
};

struct Medium {
  // Any order and any subset; a track not listed is blank. Use FindTrack /
  // TrackAt rather than indexing.
  std::vector<Track> tracks;
  // The format the medium was made in, when made from a raw sector image (or
  // formatted as a whole); 0 when unknown.
  std::uint32_t formatId = 0;
  // Written by a 40-track (48 tpi) 5.25" drive: an 80-track drive meets
  // track c at head position 2c, which is why such disks are double-stepped.
  bool wideTracks = false;
  bool writeProtected = false;
  std::string comment;

  Track* FindTrack(std::uint16_t cylinder, std::uint8_t head);
  const Track* FindTrack(std::uint16_t cylinder, std::uint8_t head) const;
  // The track at that place, added blank when missing.
  Track& TrackAt(std::uint16_t cylinder, std::uint8_t head);
  // One past the highest cylinder that holds sectors, and the number of heads
  // that hold any (1 or 2; 0 for a blank medium).
  std::uint16_t Cylinders() const;
  std::uint8_t Heads() const;
  bool Blank() const;
  // Tracks ordered by cylinder then head; blank tracks dropped.
  void Normalise();
};

// The track `format` lays down at disk cylinder `cylinder`, head `head`
// (the format table's layout: sector numbers in rotation order, head IDs,
// size codes), every data byte the fill byte. `sectorNumbers`, when not
// empty, gives the R of each sector in rotation order instead (format-tracks
// with a sector list).
Track FormattedTrack(const PhysicalFormat& format, std::uint16_t cylinder, std::uint8_t head,
                     std::span<const std::uint16_t> sectorNumbers = {});
// The R of the sector at byte position `index` (0-based) within the track
// at (cylinder, head) of `format`: the sector numbers of its layout in
// ascending order. Nothing past the track's last sector.
std::optional<std::uint8_t> RecordAt(const PhysicalFormat& format, std::uint16_t cylinder,
                                     std::uint8_t head, unsigned index);

// A medium in `format` whose sectors hold `image`: a raw sector image, cylinder
// by cylinder, head 0 then head 1, sectors in number order. Nothing when the
// size is not exactly the format's total; `error` then says why.
std::optional<Medium> MediumFromRaw(std::span<const std::uint8_t> image,
                                    const PhysicalFormat& format, std::string* error = nullptr);
// The same medium from a raw image of exactly the format's size that comes a
// piece at a time, in file order: `next(to, n)` puts the next `n` bytes at
// `to` (or passes over them when `to` is null), false when it cannot; the
// medium is then none.
using RawPieces = std::function<bool(std::uint8_t* to, std::size_t n)>;
std::optional<Medium> MediumFromRawPieces(const PhysicalFormat& format, const RawPieces& next);
// A medium formatted in `format` throughout.
Medium FormattedMedium(const PhysicalFormat& format);

// What stands for a sector a track does not have, in raw images and in the
// driver's whole-track reads of a short system track.
inline constexpr std::uint8_t kNoSectorFill = 0xE5;

// The raw sector image of `medium` in `format`: for each track and sector
// number in order, the sector's data, or `fill` bytes where the sector is
// missing or unreadable.
std::vector<std::uint8_t> RawFromMedium(const Medium& medium, const PhysicalFormat& format,
                                        std::uint8_t fill = kNoSectorFill);
// Whether RawFromMedium(medium, format) loses nothing: every track of the
// format laid out as the format lays it, readable, and nothing else on the
// medium.
bool FitsRaw(const Medium& medium, const PhysicalFormat& format);

}  // namespace sx::emulator
