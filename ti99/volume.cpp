/*
 * Reads and writes the fields of a disk's header sector and works out what follows from them.
 * Parsing checks the sector count and geometry against their limits, sizes the allocation unit and
 * bitmap, then derives byte sizes and used and free sectors. Building applies the same two
 * allocation rules, so both agree on the bitmap's size for a given sector count. Index sectors are
 * listed from a directory index or the header, and a separate calculation places a physical sector
 * in an image file.
 */
#include "ti99/volume.h"

#include <algorithm>
#include <cctype>

namespace sx::ti99 {
namespace {

std::string Text(const Sector& s, std::size_t at, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(s.data() + at), size);
}

void FillSizes(VolumeInfo& v) {
  v.bytesPerTrack = v.bytesPerSector * v.sectorsPerTrack;
  v.bytesPerCylinder = v.bytesPerTrack * v.sides;
  v.bytesPerSide = v.bytesPerTrack * v.tracks;
  v.totalBytes = v.bytesPerTrack * v.sides * v.tracks;
  v.sectorsPerCylinder = v.sectorsPerTrack * v.sides;
  v.sectorsPerSide = v.sectorsPerTrack * v.tracks;
}

// Sectors in use: every set bit of a unit that exists on the disk, the
// last unit holding only what is left of the disk. Bits past the last unit
// (the rest of a bitmap's last byte, a bitmap longer than the disk) count
// for nothing.
void CountUsed(const Sector& header, VolumeInfo& v) {
  std::int32_t used = 0;
  // Needs auSectors of at least 1, which the caller's check on totalSectors ensures. With 1615
  // sectors in units of 2 there are 808 units, and the last, unit 807, adds 1615 - 1614 = 1.
  const std::int32_t units = (v.totalSectors + v.auSectors - 1) / v.auSectors;
  for (std::int32_t u = 0; u < units && u / 8 < v.bitmapBytes; ++u) {
    if (!(header[kBitmapAt + static_cast<std::size_t>(u / 8)] & (1u << (u % 8)))) continue;
    used += std::min(v.auSectors, v.totalSectors - u * v.auSectors);
  }
  v.usedSectors = used;
  v.freeSectors = v.totalSectors - used;
}

}  // namespace

bool HasDiskMark(const Sector& header) {
  return header[kMarkAt] == 'D' && header[kMarkAt + 1] == 'S' && header[kMarkAt + 2] == 'K';
}

std::int32_t AllocationUnitSectors(std::int32_t totalSectors) {
  // 1600 sectors give 1 and 1601 give 2, which keeps a disk within 1600 units and its bitmap
  // within 200 bytes.
  return (totalSectors + 1599) / 1600;
}

std::int32_t BitmapBytes(std::int32_t totalSectors, std::int32_t auSectors) {
  const std::int32_t den = 8 * auSectors;
  if (den <= 0) return 0;
  std::int32_t q = totalSectors / den;
  const std::int32_t twiceRest = 2 * (totalSectors % den);
  // 12 sectors in units of 1 need 1.5 bytes and round up to 2; 20 need 2.5 and stay at 2.
  if (twiceRest > den || (twiceRest == den && (q % 2) == 1)) ++q;
  return q;
}

std::optional<VolumeInfo> ParseVolumeHeader(const Sector& header, std::int32_t bytesPerSector) {
  VolumeInfo v;
  v.name = Text(header, 0, kNameBytes);
  v.totalSectors = BigEndian16(header, kTotalSectorsAt);
  if (v.totalSectors < 1 || v.totalSectors > kMaxTotalSectors) return std::nullopt;
  v.auSectors = AllocationUnitSectors(v.totalSectors);
  v.tracks = header[kTracksAt];
  if (v.tracks > kMaxTracks) return std::nullopt;
  // A stored 0 counts as 1 side, and likewise for density below.
  v.sides = std::max<std::int32_t>(header[kSidesAt], 1);
  if (v.sides > kMaxSides) return std::nullopt;
  v.density = std::max<std::int32_t>(header[kDensityAt], 1);
  if (v.density > kMaxDensity) return std::nullopt;
  v.sectorsPerTrack = header[kSectorsPerTrackAt];
  if (v.sectorsPerTrack > kMaxSectorsPerTrack) return std::nullopt;
  v.bitmapBytes = BitmapBytes(v.totalSectors, v.auSectors);
  v.bytesPerSector = bytesPerSector;
  FillSizes(v);
  // Must follow the unit and bitmap sizes, which it reads.
  CountUsed(header, v);
  return v;
}

Sector BuildVolumeHeader(const std::string& name, std::int32_t tracks, std::int32_t sides,
                         std::int32_t sectorsPerTrack, std::int32_t density) {
  const std::int32_t total = tracks * sectorsPerTrack * sides;
  const std::int32_t au = AllocationUnitSectors(total);
  const std::int32_t bitmap = BitmapBytes(total, au);
  Sector h;
  // Bytes not written below keep 0xFF, so bits past the bitmap read as set.
  h.fill(0xFF);
  for (std::size_t i = 0; i < kNameBytes; ++i) {
    const unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : ' ';
    h[i] = static_cast<std::uint8_t>(std::toupper(c));
  }
  h[kTotalSectorsAt] = static_cast<std::uint8_t>(total >> 8);
  h[kTotalSectorsAt + 1] = static_cast<std::uint8_t>(total);
  h[kSectorsPerTrackAt] = static_cast<std::uint8_t>(sectorsPerTrack);
  // The mark, and a space as the protection byte.
  std::copy_n("DSK ", 4, h.begin() + kMarkAt);
  h[kTracksAt] = static_cast<std::uint8_t>(tracks);
  h[kSidesAt] = static_cast<std::uint8_t>(sides);
  h[kDensityAt] = static_cast<std::uint8_t>(density);
  // Clears the subdirectory entries and the bitmap in one run, as they adjoin: with 360 sectors
  // the bitmap is 45 bytes, so offsets 20 to 100 become 0.
  std::fill(h.begin() + kSubdirectoriesAt, h.begin() + kBitmapAt + bitmap, 0);
  // Sectors 0 and 1 are in use: one unit each when a unit is one sector,
  // else both in the first unit.
  if (bitmap > 0) h[kBitmapAt] = total <= 1600 ? 0x03 : 0x01;
  return h;
}

std::vector<std::uint16_t> DirectoryEntries(const Sector& index) {
  std::vector<std::uint16_t> out;
  for (std::size_t at = 0; at + 1 < index.size(); at += 2) {
    const std::uint16_t word = BigEndian16(index, at);
    if (word == 0) break;
    out.push_back(word);
  }
  return out;
}

std::int32_t CountDirectoryEntries(const Sector& index) {
  return static_cast<std::int32_t>(DirectoryEntries(index).size());
}

std::vector<SubdirectoryEntry> Subdirectories(const Sector& header) {
  std::vector<SubdirectoryEntry> out;
  for (std::size_t k = 0; k < kSubdirectoryEntries; ++k) {
    const std::size_t at = kSubdirectoriesAt + k * kSubdirectoryEntryBytes;
    const std::uint16_t index = BigEndian16(header, at + kNameBytes);
    // An empty entry is skipped, not taken as the end as in DirectoryEntries.
    if (index != 0) out.push_back({Text(header, at, kNameBytes), index});
  }
  return out;
}

std::uint64_t ImageOffset(int side, std::uint32_t track, std::uint32_t sector,
                          std::uint32_t tracksPerSide, std::uint32_t sectorsPerTrack) {
  // With 40 tracks per side, track 0 of side 1 is row 79 and track 39 is row 40, right after side
  // 0's last.
  const std::uint64_t row = side == 0 ? track : 2ull * tracksPerSide - 1 - track;
  return (row * sectorsPerTrack + sector) * kSectorBytes;
}

}  // namespace sx::ti99
