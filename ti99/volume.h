// The TI volume header (sector 0), its allocation rules, directory index
// sectors and where a physical sector lies in an image file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ti99/sector.h"

namespace sx::ti99 {

// Header fields kestre reads and writes.
inline constexpr std::size_t kNameBytes = 10;
inline constexpr std::size_t kTotalSectorsAt = 10;
inline constexpr std::size_t kSectorsPerTrackAt = 12;
inline constexpr std::size_t kMarkAt = 13;
inline constexpr std::size_t kTracksAt = 17;
inline constexpr std::size_t kSidesAt = 18;
inline constexpr std::size_t kDensityAt = 19;
inline constexpr std::size_t kSubdirectoriesAt = 20;
inline constexpr std::size_t kSubdirectoryEntryBytes = 12;
inline constexpr std::size_t kSubdirectoryEntries = 3;
inline constexpr std::size_t kBitmapAt = 56;

// Limits a header must keep to.
inline constexpr std::int32_t kMaxTotalSectors = 8192;
inline constexpr std::int32_t kMaxTracks = 81;
inline constexpr std::int32_t kMaxSides = 2;
inline constexpr std::int32_t kMaxDensity = 5;
inline constexpr std::int32_t kMaxSectorsPerTrack = 40;

struct VolumeInfo {
  std::string name;  // 10 characters, as stored
  std::int32_t auSectors = 0;
  std::int32_t totalSectors = 0;
  std::int32_t tracks = 0;  // per side
  std::int32_t sectorsPerTrack = 0;
  std::int32_t sides = 0;
  std::int32_t density = 0;  // 1 SD, 2 DD, 3 HD
  std::int32_t freeSectors = 0;
  std::int32_t usedSectors = 0;
  std::int32_t files = 0;  // entries of the root index, set by the caller
  std::int32_t bitmapBytes = 0;
  std::int32_t bytesPerSector = 0;
  std::int32_t bytesPerTrack = 0;
  std::int32_t bytesPerCylinder = 0;
  std::int32_t bytesPerSide = 0;
  std::int32_t totalBytes = 0;
  std::int32_t sectorsPerCylinder = 0;
  std::int32_t sectorsPerSide = 0;
  friend bool operator==(const VolumeInfo&, const VolumeInfo&) = default;
};

// Whether bytes 13 to 15 are exactly "DSK", as in every image file.
bool HasDiskMark(const Sector& header);

// Sectors per allocation unit: one per 1600 sectors or part of it.
std::int32_t AllocationUnitSectors(std::int32_t totalSectors);
// Bytes of the allocation bitmap, rounded with halves to even.
std::int32_t BitmapBytes(std::int32_t totalSectors, std::int32_t auSectors);

// The record of `header` (sector 0) on a drive of `bytesPerSector`; nothing
// when a field is out of range. The "DSK" mark is not looked at.
std::optional<VolumeInfo> ParseVolumeHeader(const Sector& header, std::int32_t bytesPerSector);

// The header of a freshly formatted disk; its empty root index is a sector
// of zero bytes.
Sector BuildVolumeHeader(const std::string& name, std::int32_t tracks, std::int32_t sides,
                         std::int32_t sectorsPerTrack, std::int32_t density);

// Words of a directory index before the first 0 (at most 128).
std::int32_t CountDirectoryEntries(const Sector& index);
// The descriptor sectors a directory index names, in order.
std::vector<std::uint16_t> DirectoryEntries(const Sector& index);

// A subdirectory named in the volume header.
struct SubdirectoryEntry {
  std::string name;           // 10 characters, as stored
  std::uint16_t indexSector;  // never 0
};
// The header's entries whose index sector is not 0, in header order.
std::vector<SubdirectoryEntry> Subdirectories(const Sector& header);

// Byte offset in an image file of sector `sector` of track `track` on side
// `side` (0 or 1): side 1 is stored with its tracks in reverse order.
std::uint64_t ImageOffset(int side, std::uint32_t track, std::uint32_t sector,
                          std::uint32_t tracksPerSide, std::uint32_t sectorsPerTrack);

}  // namespace sx::ti99
