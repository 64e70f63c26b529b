// Image layouts: the byte orders in which a disk is kept in an image file.
// No layout has a header; the file's structure follows from the disk's
// geometry and the layout type alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "driver/track_image.h"
#include "formats/layout_types.h"
#include "platform/win32_types.h"

namespace sx::formats {

struct ImageLayout {
  std::string_view name;       // shown to the user
  std::string_view extension;  // without the dot
  LayoutType type;
  // What command lines call it: unique within its group, and the same in
  // every group for the same arrangement ("img", "v9t9", "d81").
  std::string_view key;
  // The machine whose own layout it is, as the format names spell it
  // ("TI-99/4A", "FLEX"); empty for the general arrangements.
  std::string_view machine = {};
};

// An ordered list of layouts; groups are numbered 0 to 14.
using LayoutGroup = std::span<const ImageLayout>;
inline constexpr int kLayoutGroupCount = 15;

// Offered when no format is selected: the general double-sided group, since
// without a geometry there is no heads count to choose by.
inline constexpr int kNoFormatLayoutGroup = 0;

// The layouts of `group`; a number outside 0 to 14 gives group 0.
LayoutGroup LayoutGroupAt(int group);

// The group a format offers: its own group for the identifiers that have one,
// else group 1 when single-sided, else group 0. Identifier 0 (no format)
// gives kNoFormatLayoutGroup whatever the heads.
int LayoutGroupFor(std::uint32_t identifier, std::uint32_t heads);
int LayoutGroupFor(const DISK_GEOMETRY& geometry);

// The layout of `group` named `key`; none when the group has no such layout.
std::optional<std::size_t> FindLayout(int group, std::string_view key);

// The group's plain sector image: every track whole in the disk's order, in
// a ".img" file. Every group has one.
std::size_t StandardLayout(int group);

// The layout a file name asks for within `group`, for a format of
// `identifier`: the one layout whose extension the file has; among several,
// the one that is the format's machine's own; when all of them keep the
// same bytes, the standard image if it does too, else the first; otherwise
// the standard image.
struct LayoutFromName {
  std::size_t index = 0;
  // False when the extension decided nothing and the standard image was
  // taken.
  bool byExtension = false;
};
LayoutFromName LayoutForFile(int group, std::uint32_t identifier, std::string_view fileName);

// "Standard disk image (*.img)".
std::string LayoutText(const ImageLayout& layout);
// "*.img".
std::string FilePattern(const ImageLayout& layout);
// Every layout's text and pattern, each followed by '|', then all files.
std::string FileDialogFilter(int group);

// The layouts offered for a format and the one chosen among them.
class LayoutChoice {
 public:
  LayoutChoice() = default;  // group 0, first layout
  // An index at or beyond the group's size chooses the first layout.
  LayoutChoice(int group, std::size_t index);
  // For a selected format; null or identifier 0 means no format.
  static LayoutChoice ForFormat(const DISK_GEOMETRY* geometry, std::size_t index);

  int Group() const { return group_; }
  std::size_t Index() const { return index_; }
  LayoutType Type() const { return type_; }
  LayoutGroup Layouts() const { return LayoutGroupAt(group_); }
  std::size_t Size() const { return Layouts().size(); }
  const ImageLayout& Layout() const { return Layouts()[index_]; }

  // Same rule as construction: out of range chooses the first layout.
  void Select(std::size_t index);

  // Texts of the layout at `index` of the group (the chosen one without).
  std::string Text() const { return Text(index_); }
  std::string Text(std::size_t index) const;
  std::string Pattern(std::size_t index) const;
  std::string Filter() const { return FileDialogFilter(group_); }

 private:
  int group_ = 0;
  std::size_t index_ = 0;
  LayoutType type_ = 0;
};

// Types whose tracks are not in the disk's order: the drive is moved to
// DiskTrackFor before each file track. All others run on track to track.
bool LayoutRepositions(LayoutType type);

// Disk track held by file track `fileTrack` of a disk of `diskTracks`
// tracks (cylinders x heads). For types without repositioning, `fileTrack`.
std::uint32_t DiskTrackFor(LayoutType type, std::uint32_t fileTrack, std::uint32_t diskTracks);

// How many tracks a layout moves: for the one-head orders, those of that
// head (head 0 has the last of an odd count).
std::uint32_t FileTrackCount(LayoutType type, std::uint32_t diskTracks);

// The bytes disk track `track` takes in a file of layout `type`, when the
// layout keeps that track: what LayoutWriter stores for the whole track and
// LayoutReader takes back, type 9's padding after track 1 included.
std::uint64_t StoredTrackBytes(const DISK_GEOMETRY& geometry, LayoutType type, std::uint32_t track);

// Where a layout keeps one sector of the disk in its file: `bytes` bytes
// (the start of the sector; fewer than a sector on a track it keeps in part)
// from byte `offset` of the file.
struct SectorPlace {
  std::uint64_t offset = 0;
  std::uint32_t bytes = 0;
  friend bool operator==(const SectorPlace&, const SectorPlace&) = default;
};

// Byte of the file where disk track `track` begins; nothing when the layout
// keeps none of it (the other head of a one-head layout).
std::optional<std::uint64_t> TrackOffsetIn(const DISK_GEOMETRY& geometry, LayoutType type,
                                           std::uint32_t track);
// Sector `sector` (counted from 0 in the driver's order) of disk track
// `track`; nothing when the layout keeps none of its bytes.
std::optional<SectorPlace> SectorPlaceIn(const DISK_GEOMETRY& geometry, LayoutType type,
                                         std::uint32_t track, std::uint32_t sector);

struct LayoutResult {
  bool ok = false;
  // What the layout accounts for, stored or deliberately left out; the
  // session compares it with the count it handed over.
  std::uint32_t accounted = 0;
};

// Stores `count` bytes of disk track `track`, beginning at sector
// `firstSector`, at the file's current position.
LayoutResult LayoutWriter(HANDLE file, const DISK_GEOMETRY& geometry, LayoutType type,
                          std::uint32_t track, std::uint32_t firstSector,
                          const std::uint8_t* bytes, std::uint32_t count);

// Fills `buffer` (`count` bytes, one whole track) with disk track `track`
// from the file's current position. Bytes the layout does not keep in the
// file are left as the buffer held them.
LayoutResult LayoutReader(HANDLE file, const DISK_GEOMETRY& geometry, LayoutType type,
                          std::uint32_t track, std::uint8_t* buffer, std::uint32_t count);

// The drive session's seam onto the layouts.
class LayoutTrackImage final : public driver::TrackImage {
 public:
  bool Write(const driver::TrackImageContext& ctx, int layoutType, std::uint32_t track,
             std::uint32_t firstSector, const std::uint8_t* bytes, std::uint32_t count,
             std::uint32_t& accounted) override;
  bool Read(const driver::TrackImageContext& ctx, int layoutType, std::uint32_t track,
            std::uint8_t* buffer, std::uint32_t count, std::uint32_t& accounted) override;
};

// One shared instance, for sessions that move image files.
driver::TrackImage& ImageLayoutTracks();

}  // namespace sx::formats
