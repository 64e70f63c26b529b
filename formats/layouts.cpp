/*
 * Picks an image layout from a file name or an index, works out where each disk track and sector
 * lies in the headerless file, and moves track data between memory and that file. The chosen
 * layout's type number leads to a row of the type table, and that row decides track order, bytes
 * kept and padding. The writer and the reader never seek, so tracks must reach them in file order,
 * with DiskTrackFor naming the disk track for each file track. Sizes, offsets, writing and reading
 * share one rule for partly kept sectors, so a change to it moves all four together.
 */
#include "formats/layouts.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "formats/catalog.h"
#include "platform/device_io.h"

namespace sx::formats {
namespace {

constexpr std::uint8_t kFillerByte = 0xFF;

// A type the table lacks moves no byte: the file would not be what was asked.
LayoutResult UnknownType(platform::DeviceIo& io) {
  // No file call has been made at this point, so the error code is set by hand to give the caller
  // a reason for the failure.
  io.SetLastError(ERROR_INVALID_PARAMETER);
  return {false, 0};
}
// The short system tracks of the FLEX types keep their first ten sectors.
constexpr std::uint32_t kFirstTen = 10;

// Bytes of sector `sector` that go to the file on a track kept in part;
// always the start of the sector.
std::uint32_t SectorBytesKept(SectorPart part, std::uint32_t sector,
                              std::uint32_t sectorsPerTrack, std::uint32_t bytesPerSector) {
  // Sectors count from 0, so on a track of 18 the last one is sector 17.
  const bool last = sector + 1 == sectorsPerTrack;
  switch (part) {
    case SectorPart::Halves: return bytesPerSector / 2;
    case SectorPart::FirstTenSectors: return sector < kFirstTen ? bytesPerSector : 0;
    case SectorPart::LastSectorHalf: return last ? bytesPerSector / 2 : bytesPerSector;
    case SectorPart::LastSectorThreeQuarters:
      // Subtracting a quarter leaves three quarters: 1024 - 256 = 768 bytes.
      return last ? bytesPerSector - bytesPerSector / 4 : bytesPerSector;
    case SectorPart::Nothing: return 0;
  }
  return 0;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char may hold for non-ASCII letters.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// "dsk" of "images/disk.DSK"; empty for "disk" and for ".profile".
std::string ExtensionOf(std::string_view fileName) {
  // The directory is cut off first, under either separator, so that a dot in a folder name, as in
  // "a.b/disk", isn't taken for the start of an extension.
  const auto slash = fileName.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const auto dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return Lower(base.substr(dot + 1));
}

bool OfMachine(const ImageLayout& layout, std::uint32_t identifier) {
  // An empty string is found inside every other string, so without this test the general layouts
  // would count as belonging to every machine.
  if (layout.machine.empty()) return false;
  const std::string machine = Lower(layout.machine);
  for (std::string_view name : FormatNames(identifier))
    if (Lower(name).find(machine) != std::string::npos) return true;
  return false;
}

}  // namespace

// The key must match exactly, case included. The result is an index within this group and means
// nothing in another one.
std::optional<std::size_t> FindLayout(int group, std::string_view key) {
  const LayoutGroup layouts = LayoutGroupAt(group);
  for (std::size_t i = 0; i < layouts.size(); ++i)
    if (layouts[i].key == key) return i;
  return std::nullopt;
}

std::size_t StandardLayout(int group) {
  const LayoutGroup layouts = LayoutGroupAt(group);
  for (std::size_t i = 0; i < layouts.size(); ++i)
    if (layouts[i].type == 0 && layouts[i].extension == "img") return i;
  return 0;
}

// The tests run from most to least certain, and each relies on the ones before it having failed. A
// name without an extension, or with one no layout uses, gets the standard image.
LayoutFromName LayoutForFile(int group, std::uint32_t identifier, std::string_view fileName) {
  const LayoutGroup layouts = LayoutGroupAt(group);
  const std::size_t standard = StandardLayout(group);
  const std::string extension = ExtensionOf(fileName);
  if (extension.empty()) return {standard, false};
  std::vector<std::size_t> fitting, own;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (Lower(layouts[i].extension) != extension) continue;
    fitting.push_back(i);
    if (OfMachine(layouts[i], identifier)) own.push_back(i);
  }
  // A single match wins even when the layout belongs to a different machine than the format; the
  // machine only settles ties.
  if (fitting.size() == 1) return {fitting[0], true};
  if (own.size() == 1) return {own[0], true};
  // This must come before the next line, which reads the first match.
  if (fitting.empty()) return {standard, false};
  const LayoutType type = layouts[fitting[0]].type;
  const bool alike = std::all_of(fitting.begin(), fitting.end(),
                                 [&](std::size_t i) { return layouts[i].type == type; });
  // The matches would store different bytes, so none is guessed at. The extension still counts as
  // having decided when it is the standard image's own.
  if (!alike) return {standard, Lower(layouts[standard].extension) == extension};
  // Several names for the same bytes: the plain one when it is among them.
  return {layouts[standard].type == type ? standard : fitting[0], true};
}

int LayoutGroupFor(const DISK_GEOMETRY& geometry) {
  // The media type field doubles as the format identifier here, and the tracks per cylinder are
  // the number of heads.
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

// Text and pattern alternate, separated by bars, and the closing entry has no bar after it:
// "Standard disk image (*.img)|*.img|All Files (*.*)|*.*" for a group of one.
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
  // Select measures the index against the group, so group_ has to be set first; the initializer
  // list sees to that.
  Select(index);
}

LayoutChoice LayoutChoice::ForFormat(const DISK_GEOMETRY* geometry, std::size_t index) {
  if (geometry == nullptr) return LayoutChoice(kNoFormatLayoutGroup, index);
  return LayoutChoice(LayoutGroupFor(*geometry), index);
}

void LayoutChoice::Select(std::size_t index) {
  index_ = index < Size() ? index : 0;
  // type_ is a copy of the chosen layout's type, so index_ must not change anywhere without it.
  type_ = Layouts()[index_].type;
}

std::string LayoutChoice::Text(std::size_t index) const {
  // Unlike Select, an index out of range gives an empty text here and doesn't fall back to the
  // first layout.
  return index < Size() ? LayoutText(Layouts()[index]) : std::string();
}

std::string LayoutChoice::Pattern(std::size_t index) const {
  return index < Size() ? FilePattern(Layouts()[index]) : std::string();
}

bool LayoutRepositions(LayoutType type) {
  const LayoutTypeRow* row = LayoutTypeOf(type);
  // An unknown type reports no repositioning, in line with DiskTrackFor, which returns its track
  // unchanged.
  return row != nullptr && row->order != TrackOrder::Disk;
}

// The file track must be below FileTrackCount for the same type and disk. Beyond that the formulas
// name tracks the disk lacks, or wrap below zero.
std::uint32_t DiskTrackFor(LayoutType type, std::uint32_t fileTrack, std::uint32_t diskTracks) {
  const std::uint32_t n = fileTrack;
  // With an odd count the last track has no partner: it stays where it is
  // when heads are swapped, and counts with the even tracks ("head 0"),
  // which are one more than the odd ones.
  const std::uint32_t evenTracks = (diskTracks + 1) / 2;
  const LayoutTypeRow* row = LayoutTypeOf(type);
  if (row == nullptr) return n;
  switch (row->order) {
    case TrackOrder::Disk: return n;
    // Of 5 tracks, 0 and 1 trade places, as do 2 and 3, while 4 would become 5 and so stays 4.
    case TrackOrder::HeadsSwapped: return (n ^ 1u) < diskTracks ? n ^ 1u : n;
    case TrackOrder::Head0Only: return 2 * n;
    case TrackOrder::Head1Only: return 2 * n + 1;
    case TrackOrder::Head0ThenHead1:
      // With 80 tracks, file track 39 is disk track 78 and file track 40 starts head 1 at disk
      // track 1.
      return n < evenTracks ? 2 * n : 2 * (n - evenTracks) + 1;
    case TrackOrder::Head0OutHead1Back:
      // With 80 tracks, file track 40 is disk track 79 and file track 79 is disk track 1. With 5
      // tracks, file tracks 3 and 4 are disk tracks 3 and 1.
      return n < evenTracks ? 2 * n : 2 * diskTracks - 2 * n - 1;
  }
  return n;
}

std::uint32_t FileTrackCount(LayoutType type, std::uint32_t diskTracks) {
  // With an odd count head 0 has the last track, which has no partner.
  // An unknown type still meets every track, so that its reader or writer
  // refuses the first.
  const LayoutTypeRow* row = LayoutTypeOf(type);
  if (row == nullptr) return diskTracks;
  const TrackOrder order = row->order;
  // Of 5 tracks, head 0 has three (0, 2, 4) and head 1 has two (1, 3).
  if (order == TrackOrder::Head0Only) return (diskTracks + 1) / 2;
  if (order == TrackOrder::Head1Only) return diskTracks / 2;
  return diskTracks;
}

std::uint64_t StoredTrackBytes(const DISK_GEOMETRY& geometry, LayoutType type, std::uint32_t track) {
  const LayoutTypeRow* known = LayoutTypeOf(type);
  if (known == nullptr) return 0;
  const LayoutTypeRow& row = *known;
  const std::uint32_t bytesPerSector = geometry.BytesPerSector;
  const std::uint32_t sectorsPerTrack = geometry.SectorsPerTrack;
  if (row.KeepsWhole(track)) return std::uint64_t{bytesPerSector} * sectorsPerTrack;
  std::uint64_t bytes = 0;
  for (std::uint32_t sector = 0; sector < sectorsPerTrack; ++sector)
    bytes += SectorBytesKept(row.part.kept, sector, sectorsPerTrack, bytesPerSector);
  // For type 9 with 18 sectors of 256 bytes, track 0 takes 2560 bytes and track 1 takes 2560 +
  // 4096 = 6656. Together that is 9216, the same as two whole tracks.
  if (row.FillerAfter(track)) bytes += std::uint64_t{row.part.fillerSectors} * bytesPerSector;
  return bytes;
}

// Walks the file's tracks in order and adds up the sizes of those before the wanted one, since
// neither order nor size need be uniform. For type 3, disk track 0 never turns up and the result
// is empty. For type 14, track 2 begins at 0, as the two tracks before it add no bytes.
std::optional<std::uint64_t> TrackOffsetIn(const DISK_GEOMETRY& geometry, LayoutType type,
                                           std::uint32_t track) {
  if (LayoutTypeOf(type) == nullptr) return std::nullopt;
  const std::uint32_t tracks = TrackCount(geometry);
  std::uint64_t offset = 0;
  for (std::uint32_t n = 0; n < FileTrackCount(type, tracks); ++n) {
    const std::uint32_t t = DiskTrackFor(type, n, tracks);
    if (t == track) return offset;
    if (t < tracks) offset += StoredTrackBytes(geometry, type, t);
  }
  return std::nullopt;
}

std::optional<SectorPlace> SectorPlaceIn(const DISK_GEOMETRY& geometry, LayoutType type,
                                         std::uint32_t track, std::uint32_t sector) {
  const std::uint32_t bytesPerSector = geometry.BytesPerSector;
  const std::uint32_t sectorsPerTrack = geometry.SectorsPerTrack;
  if (sector >= sectorsPerTrack) return std::nullopt;
  const auto start = TrackOffsetIn(geometry, type, track);
  if (!start) return std::nullopt;
  // The row can be dereferenced without a test because TrackOffsetIn has already returned nothing
  // for an unknown type.
  const LayoutTypeRow& row = *LayoutTypeOf(type);
  if (row.KeepsWhole(track))
    return SectorPlace{*start + std::uint64_t{sector} * bytesPerSector, bytesPerSector};
  std::uint64_t before = 0;
  // On a partly kept track the sectors before this one are summed as stored. For type 6, track 0,
  // sector 3 of 512 bytes: 3 x 256 = 768 into the track, with 256 bytes kept.
  for (std::uint32_t s = 0; s < sector; ++s)
    before += SectorBytesKept(row.part.kept, s, sectorsPerTrack, bytesPerSector);
  const std::uint32_t kept = SectorBytesKept(row.part.kept, sector, sectorsPerTrack, bytesPerSector);
  if (kept == 0) return std::nullopt;
  return SectorPlace{*start + before, kept};
}

LayoutResult LayoutWriter(HANDLE file, const DISK_GEOMETRY& geometry, LayoutType type,
                          std::uint32_t track, std::uint32_t firstSector,
                          const std::uint8_t* bytes, std::uint32_t count) {
  platform::DeviceIo& io = platform::Io();
  const LayoutTypeRow* known = LayoutTypeOf(type);
  if (known == nullptr) return UnknownType(io);
  const LayoutTypeRow& row = *known;
  if (row.KeepsWhole(track)) {
    DWORD written = 0;
    const bool ok = io.WriteFile(file, bytes, count, &written) != FALSE;
    // A short write may still come back as ok; the smaller accounted count is what tells the
    // caller.
    return {ok, written};
  }
  // The file isn't touched, yet the full count is reported, so a track left out on purpose doesn't
  // look like a short write.
  if (row.part.kept == SectorPart::Nothing) return {true, count};

  const std::uint32_t bytesPerSector = geometry.BytesPerSector;
  const std::uint32_t sectorsPerTrack = geometry.SectorsPerTrack;
  // A zero sector size would otherwise divide by zero just below.
  if (bytesPerSector == 0) return {false, 0};

  LayoutResult result{true, 0};
  // Only whole sectors are handled; a remainder of count is neither written nor accounted for.
  const std::uint32_t sectors = count / bytesPerSector;
  for (std::uint32_t i = 0; i < sectors; ++i) {
    // A track may arrive in several pieces, so what is kept depends on the sector's place in the
    // track, not in this call's bytes.
    const std::uint32_t sector = firstSector + i;
    const std::uint32_t kept =
        SectorBytesKept(row.part.kept, sector, sectorsPerTrack, bytesPerSector);
    if (kept > 0) {
      DWORD written = 0;
      const bool ok =
          io.WriteFile(file, bytes + std::size_t{i} * bytesPerSector, kept, &written) != FALSE;
      // The sector that fell short is left out of the count, even if some of its bytes reached the
      // file.
      if (!ok || written < kept) return {ok, result.accounted};
    }
    // The sector counts in full however little of it was stored. A FLEX track of 18 sectors of 256
    // bytes writes 2560 bytes but accounts for 4608.
    result.accounted += bytesPerSector;

    // Waiting for the track's last sector writes the padding once, after the data, even when the
    // track comes in pieces. The padding isn't added to accounted, as the caller never handed it
    // over.
    if (row.FillerAfter(track) && sector + 1 == sectorsPerTrack) {
      const std::vector<std::uint8_t> filler(bytesPerSector, kFillerByte);
      for (std::uint32_t f = 0; f < row.part.fillerSectors; ++f) {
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
  const LayoutTypeRow* known = LayoutTypeOf(type);
  if (known == nullptr) return UnknownType(io);
  const LayoutTypeRow& row = *known;
  if (row.KeepsWhole(track)) {
    DWORD read = 0;
    const bool ok = io.ReadFile(file, buffer, count, &read) != FALSE;
    // At the end of the file a read succeeds with 0 bytes, so the result is ok with nothing
    // accounted for.
    return {ok, read};
  }
  if (row.part.kept == SectorPart::Nothing) return {true, count};

  const std::uint32_t bytesPerSector = geometry.BytesPerSector;
  const std::uint32_t sectorsPerTrack = geometry.SectorsPerTrack;
  if (bytesPerSector == 0) return {false, 0};

  LayoutResult result{true, 0};
  const std::uint32_t sectors = count / bytesPerSector;
  // Reading starts at sector 0 and has no first sector to offset it, unlike writing, so a partly
  // kept track must be asked for in one call.
  for (std::uint32_t sector = 0; sector < sectors; ++sector) {
    const std::uint32_t kept =
        SectorBytesKept(row.part.kept, sector, sectorsPerTrack, bytesPerSector);
    if (kept > 0) {
      DWORD read = 0;
      // Each piece lands at its sector's full-size place in the buffer, though the pieces lie back
      // to back in the file.
      const bool ok =
          io.ReadFile(file, buffer + std::size_t{sector} * bytesPerSector, kept, &read) != FALSE;
      if (!ok || read < kept) return {ok, result.accounted};
    }
    result.accounted += bytesPerSector;
  }

  // The padding has to be read past, or the next track would start inside it. This happens
  // whatever count was, another reason to pass a whole track.
  if (row.FillerAfter(track)) {
    // The padding carries no disk data; a file that ends inside it simply
    // has nothing for the next track.
    std::vector<std::uint8_t> scratch(bytesPerSector);
    for (std::uint32_t f = 0; f < row.part.fillerSectors; ++f) {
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
  // The count is handed on even when the call fails, so the caller can tell how far the track got.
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
  // Created on the first call and kept until the program ends; callers borrow it and must not
  // delete it. LayoutTrackImage adds no fields, and the file and geometry come in with each call.
  static LayoutTrackImage instance;
  return instance;
}

}  // namespace sx::formats
