#include "formats/layouts.h"

#include <vector>

#include "platform/device_io.h"

namespace sx::formats {
namespace {

// Type 9 pads the first cylinder to full length: 10 + 10 + 16 sectors
// equals two tracks of 18.
constexpr std::uint32_t kFillerSectors = 16;
constexpr std::uint8_t kFillerByte = 0xFF;
// The short system tracks of types 8 to 10 keep their first ten sectors.
constexpr std::uint32_t kShortTrackSectors = 10;
// The one track type 12 shortens.
constexpr std::uint32_t kFourthDimensionTrack = 159;

// Whether `type` keeps every byte of `track` in the file, in the disk's order.
bool StoredWhole(LayoutType type, std::uint32_t track) {
  switch (type) {
    case 6: return track != 0 && track != 2 && track != 4;
    case 7:
    case 10:
    case 11:
    case 13: return track != 0;
    case 8:
    case 9:
    case 14: return track > 1;
    case 12: return track != kFourthDimensionTrack;
    default: return true;  // 0 to 5, and anything unknown as type 0
  }
}

// Bytes of sector `sector` that go to the file on a track not stored whole;
// always the start of the sector.
std::uint32_t SectorBytesKept(LayoutType type, std::uint32_t sector,
                              std::uint32_t sectorsPerTrack, std::uint32_t bytesPerSector) {
  const bool last = sector + 1 == sectorsPerTrack;
  switch (type) {
    case 6:
    case 7:
    case 13: return bytesPerSector / 2;
    case 8:
    case 9:
    case 10: return sector < kShortTrackSectors ? bytesPerSector : 0;
    case 11: return last ? bytesPerSector / 2 : bytesPerSector;
    case 12: return last ? bytesPerSector - bytesPerSector / 4 : bytesPerSector;
    default: return 0;  // type 14's tracks 0 and 1
  }
}

bool HasFiller(LayoutType type, std::uint32_t track) { return type == 9 && track == 1; }

}  // namespace

int LayoutGroupFor(const DISK_GEOMETRY& geometry) {
  return LayoutGroupFor(static_cast<std::uint32_t>(geometry.MediaType),
                        geometry.TracksPerCylinder);
}

std::string LayoutText(const ImageLayout& layout) {
  std::string text(layout.name);
  text += " (*.";
  text += layout.extension;
  text += ')';
  return text;
}

std::string FilePattern(const ImageLayout& layout) {
  std::string pattern = "*.";
  pattern += layout.extension;
  return pattern;
}

std::string FileDialogFilter(int group) {
  std::string filter;
  for (const ImageLayout& layout : LayoutGroupAt(group)) {
    filter += LayoutText(layout);
    filter += '|';
    filter += FilePattern(layout);
    filter += '|';
  }
  filter += "All Files (*.*)|*.*";
  return filter;
}

LayoutChoice::LayoutChoice(int group, std::size_t index)
    : group_(group >= 0 && group < kLayoutGroupCount ? group : 0) {
  Select(index);
}

LayoutChoice LayoutChoice::ForFormat(const DISK_GEOMETRY* geometry, std::size_t index) {
  if (geometry == nullptr) return LayoutChoice(kNoFormatLayoutGroup, index);
  return LayoutChoice(LayoutGroupFor(*geometry), index);
}

void LayoutChoice::Select(std::size_t index) {
  index_ = index < Size() ? index : 0;
  type_ = Layouts()[index_].type;
}

std::string LayoutChoice::Text(std::size_t index) const {
  return index < Size() ? LayoutText(Layouts()[index]) : std::string();
}

std::string LayoutChoice::Pattern(std::size_t index) const {
  return index < Size() ? FilePattern(Layouts()[index]) : std::string();
}

bool LayoutRepositions(LayoutType type) { return type >= 1 && type <= 5; }

std::uint32_t DiskTrackFor(LayoutType type, std::uint32_t fileTrack, std::uint32_t diskTracks) {
  const std::uint32_t n = fileTrack;
  const std::uint32_t half = diskTracks / 2;
  switch (type) {
    case 1: return n ^ 1u;
    case 2: return 2 * n;
    case 3: return 2 * n + 1;
    case 4: return n < half ? 2 * n : 2 * (n - half) + 1;
    case 5: return n < half ? 2 * n : 2 * diskTracks - 2 * n - 1;
    default: return n;
  }
}

std::uint32_t FileTrackCount(LayoutType type, std::uint32_t diskTracks) {
  return type == 2 || type == 3 ? diskTracks / 2 : diskTracks;
}

std::uint64_t StoredTrackBytes(const DISK_GEOMETRY& geometry, LayoutType type, std::uint32_t track) {
  const std::uint32_t bytesPerSector = geometry.BytesPerSector;
  const std::uint32_t sectorsPerTrack = geometry.SectorsPerTrack;
  if (StoredWhole(type, track)) return std::uint64_t{bytesPerSector} * sectorsPerTrack;
  std::uint64_t bytes = 0;
  for (std::uint32_t sector = 0; sector < sectorsPerTrack; ++sector)
    bytes += SectorBytesKept(type, sector, sectorsPerTrack, bytesPerSector);
  if (HasFiller(type, track)) bytes += std::uint64_t{kFillerSectors} * bytesPerSector;
  return bytes;
}

LayoutResult LayoutWriter(HANDLE file, const DISK_GEOMETRY& geometry, LayoutType type,
                          std::uint32_t track, std::uint32_t firstSector,
                          const std::uint8_t* bytes, std::uint32_t count) {
  platform::DeviceIo& io = platform::Io();
  if (StoredWhole(type, track)) {
    DWORD written = 0;
    const bool ok = io.WriteFile(file, bytes, count, &written) != FALSE;
    return {ok, written};
  }
  if (type == 14) return {true, count};

  const std::uint32_t bytesPerSector = geometry.BytesPerSector;
  const std::uint32_t sectorsPerTrack = geometry.SectorsPerTrack;
  if (bytesPerSector == 0) return {false, 0};

  LayoutResult result{true, 0};
  const std::uint32_t sectors = count / bytesPerSector;
  for (std::uint32_t i = 0; i < sectors; ++i) {
    const std::uint32_t sector = firstSector + i;
    const std::uint32_t kept = SectorBytesKept(type, sector, sectorsPerTrack, bytesPerSector);
    if (kept > 0) {
      DWORD written = 0;
      const bool ok =
          io.WriteFile(file, bytes + std::size_t{i} * bytesPerSector, kept, &written) != FALSE;
      if (!ok || written < kept) return {ok, result.accounted};
    }
    result.accounted += bytesPerSector;

    if (HasFiller(type, track) && sector + 1 == sectorsPerTrack) {
      const std::vector<std::uint8_t> filler(bytesPerSector, kFillerByte);
      for (std::uint32_t f = 0; f < kFillerSectors; ++f) {
        DWORD written = 0;
        const bool ok = io.WriteFile(file, filler.data(), bytesPerSector, &written) != FALSE;
        // A file without its padding would shift every later track, so a
        // short filler write fails the track like any other short write.
        if (!ok || written < bytesPerSector) return {false, result.accounted};
      }
    }
  }
  return result;
}

LayoutResult LayoutReader(HANDLE file, const DISK_GEOMETRY& geometry, LayoutType type,
                          std::uint32_t track, std::uint8_t* buffer, std::uint32_t count) {
  platform::DeviceIo& io = platform::Io();
  if (StoredWhole(type, track)) {
    DWORD read = 0;
    const bool ok = io.ReadFile(file, buffer, count, &read) != FALSE;
    return {ok, read};
  }
  if (type == 14) return {true, count};

  const std::uint32_t bytesPerSector = geometry.BytesPerSector;
  const std::uint32_t sectorsPerTrack = geometry.SectorsPerTrack;
  if (bytesPerSector == 0) return {false, 0};

  LayoutResult result{true, 0};
  const std::uint32_t sectors = count / bytesPerSector;
  for (std::uint32_t sector = 0; sector < sectors; ++sector) {
    const std::uint32_t kept = SectorBytesKept(type, sector, sectorsPerTrack, bytesPerSector);
    if (kept > 0) {
      DWORD read = 0;
      const bool ok =
          io.ReadFile(file, buffer + std::size_t{sector} * bytesPerSector, kept, &read) != FALSE;
      if (!ok || read < kept) return {ok, result.accounted};
    }
    result.accounted += bytesPerSector;
  }

  if (HasFiller(type, track)) {
    // The padding carries no disk data; a file that ends inside it simply
    // has nothing for the next track.
    std::vector<std::uint8_t> scratch(bytesPerSector);
    for (std::uint32_t f = 0; f < kFillerSectors; ++f) {
      DWORD read = 0;
      const bool ok = io.ReadFile(file, scratch.data(), bytesPerSector, &read) != FALSE;
      if (!ok || read < bytesPerSector) break;
    }
  }
  return result;
}

bool LayoutTrackImage::Write(const driver::TrackImageContext& ctx, int layoutType,
                             std::uint32_t track, std::uint32_t firstSector,
                             const std::uint8_t* bytes, std::uint32_t count,
                             std::uint32_t& accounted) {
  const LayoutResult result =
      LayoutWriter(ctx.file, ctx.geometry, layoutType, track, firstSector, bytes, count);
  accounted = result.accounted;
  return result.ok;
}

bool LayoutTrackImage::Read(const driver::TrackImageContext& ctx, int layoutType,
                            std::uint32_t track, std::uint8_t* buffer, std::uint32_t count,
                            std::uint32_t& accounted) {
  const LayoutResult result = LayoutReader(ctx.file, ctx.geometry, layoutType, track, buffer, count);
  accounted = result.accounted;
  return result.ok;
}

driver::TrackImage& ImageLayoutTracks() {
  static LayoutTrackImage instance;
  return instance;
}

}  // namespace sx::formats
