/*
 * Tests how disk images are laid out in files: which layouts a format offers, the order in which a
 * layout type walks the disk's tracks, and which bytes of each track reach the file and come back.
 * Most byte tests start from a Disk with repeatable pseudo-random content, store it in TrackOrder,
 * close the file, then compare the raw file or a reload with offsets worked out by hand. Tracks
 * are numbered cylinder by cylinder, so on a two-headed disk even tracks are head 0 and odd tracks
 * head 1. Writer and reader report an accounted count in bytes of the caller's track, which can
 * differ from the bytes moved in the file. The backend behind Io() is shared state, and one test
 * swaps it to make files run full.
 */
#include "formats/layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/ids.h"
#include "platform/device_io.h"
#include "platform/scoped_io.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"
#include "tests/support/geometry.h"

namespace {

namespace formats = sx::formats;

using sx::formats::DiskTrackFor;
using sx::formats::FileTrackCount;
using sx::formats::ImageLayout;
using sx::formats::LayoutChoice;
using sx::formats::LayoutGroupAt;
using sx::formats::LayoutGroupFor;
using sx::formats::LayoutReader;
using sx::formats::LayoutRepositions;
using sx::formats::LayoutResult;
using sx::formats::LayoutType;
using sx::formats::LayoutWriter;
using sx::formats::StoredTrackBytes;
using sx::platform::Io;
using sx::support::Geometry;
using sx::support::ReadFileBytes;
using sx::support::TempDir;
using sx::support::WriteFileBytes;

// A disk whose bytes are all but unique, so any byte out of place shows.
struct Disk {
  DISK_GEOMETRY geometry;
  std::vector<std::uint8_t> bytes;

  // The content depends on nothing but the geometry's size, because the seed is fixed. Two disks
  // of the same geometry are therefore equal, and a failure repeats with the same bytes.
  explicit Disk(const DISK_GEOMETRY& g) : geometry(g) {
    // One factor is widened to size_t first, so the product is not formed in 32 bits.
    bytes.resize(std::size_t{TrackBytes()} * Tracks());
    std::mt19937 random(0x5EC7);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  }
  std::uint32_t Tracks() const {
    return static_cast<std::uint32_t>(geometry.Cylinders.QuadPart) * geometry.TracksPerCylinder;
  }
  std::uint32_t SectorBytes() const { return geometry.BytesPerSector; }
  std::uint32_t TrackBytes() const { return geometry.SectorsPerTrack * geometry.BytesPerSector; }
  // The pointer leads into bytes and holds as long as the Disk lives and the vector is not
  // resized. Tracks lie back to back: with 192-byte tracks, track 5 starts at byte 960.
  const std::uint8_t* Track(std::uint32_t t) const {
    return bytes.data() + std::size_t{t} * TrackBytes();
  }
  // Bytes [from, from + size) of sector `sector` of track `t`.
  std::vector<std::uint8_t> Piece(std::uint32_t t, std::uint32_t sector, std::uint32_t size,
                                  std::uint32_t from = 0) const {
    // The range is not checked. A size larger than one sector simply runs on into the next sector,
    // and past the end of the disk the read would be out of bounds.
    const std::uint8_t* start = Track(t) + std::size_t{sector} * SectorBytes() + from;
    return {start, start + size};
  }
  std::vector<std::uint8_t> WholeTrack(std::uint32_t t) const {
    return {Track(t), Track(t) + TrackBytes()};
  }
};

// An image file opened through the platform layer, closed on leaving.
class ImageFile {
 public:
  // CREATE_ALWAYS empties a file that already exists, so a test can store twice under one path
  // without bytes of the first image surviving. Read sharing lets the file be looked at while this
  // handle is still open.
  static ImageFile Create(const std::string& path) {
    return ImageFile(Io().CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL));
  }
  static ImageFile Open(const std::string& path) {
    return ImageFile(Io().CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL));
  }
  // The source gives up its handle, so of the two objects only the new one closes it.
  ImageFile(ImageFile&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;
  ~ImageFile() { Close(); }
  // Resetting the handle makes a second call harmless, which matters because the destructor calls
  // this again after an explicit Close.
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE) Io().CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  HANDLE Handle() const { return handle_; }
  // Both values count as no file: INVALID_HANDLE_VALUE is what a failed CreateFileA returns and
  // what a moved-from object holds.
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Bytes left to read from the current position.
  std::size_t ReadToEnd() {
    // The count comes from really reading, so the position ends up at the end of the file and a
    // second call would give 0. The loop stops on a failed read as well as on a read of zero
    // bytes, and a failure is not told apart from the end.
    std::size_t total = 0;
    std::uint8_t chunk[4096];
    DWORD read = 0;
    while (Io().ReadFile(handle_, chunk, sizeof chunk, &read) && read > 0) total += read;
    return total;
  }

 private:
  explicit ImageFile(HANDLE h) : handle_(h) {}
  HANDLE handle_;
};

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from,
                                std::size_t size) {
  // A range that runs past the end is cut, not refused: 8 bytes from offset 96 of a 100-byte
  // vector give 4. A file that is too short thus yields a shorter vector, and the comparison fails
  // instead of reading out of bounds.
  if (from > bytes.size()) return {};
  const std::size_t end = std::min(bytes.size(), from + size);
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
          bytes.begin() + static_cast<std::ptrdiff_t>(end)};
}

// The disk tracks a layout moves, in file order, as the transfer engine
// walks them: file track n after moving the drive for types 1 to 5, else
// the next track.
std::vector<std::uint32_t> TrackOrder(LayoutType type, std::uint32_t diskTracks) {
  // With 160 disk tracks type 2 gives the 80 even tracks 0, 2, 4 and so on, while type 14 gives 0
  // to 159. Type 14 stores nothing of tracks 0 and 1, yet they are still walked and handed to the
  // writer.
  std::vector<std::uint32_t> order;
  for (std::uint32_t n = 0; n < FileTrackCount(type, diskTracks); ++n) {
    order.push_back(LayoutRepositions(type) ? DiskTrackFor(type, n, diskTracks) : n);
  }
  return order;
}

// Stores the whole disk into `path` through the session's seam, one track a call.
void StoreDisk(const Disk& disk, LayoutType type, const std::string& path) {
  // The file is closed on return, so callers can read the finished image by its path. The ASSERT
  // macros leave only this function, hence the void return type, and a caller that must stop too
  // wraps the call in ASSERT_NO_FATAL_FAILURE.
  ImageFile file = ImageFile::Create(path);
  ASSERT_TRUE(file.Valid());
  const sx::driver::TrackImageContext ctx{file.Handle(), disk.geometry};
  for (std::uint32_t t : TrackOrder(type, disk.Tracks())) {
    std::uint32_t accounted = 0;
    ASSERT_TRUE(sx::formats::ImageLayoutTracks().Write(ctx, type, t, 0, disk.Track(t),
                                                       disk.TrackBytes(), accounted))
        << "track " << t;
    // The full track must be accounted for even where the type stores less. A caller advancing by
    // this count would otherwise stall on sectors that the layout leaves out.
    ASSERT_EQ(accounted, disk.TrackBytes()) << "track " << t;
  }
}

// What the layouts give back for a disk: a buffer of `blank` bytes before
// every track, filled by the reader track by track. `left` gets what the
// file still holds after the last track.
std::vector<std::uint8_t> LoadDisk(const Disk& disk, LayoutType type, const std::string& path,
                                   std::uint8_t blank, std::size_t& left) {
  // Same walk as StoreDisk, so the file position moves from track to track without any seek here.
  // EXPECT is used in place of ASSERT because gtest's fatal assertions cannot return from a
  // function with a result.
  std::vector<std::uint8_t> loaded(disk.bytes.size(), blank);
  ImageFile file = ImageFile::Open(path);
  EXPECT_TRUE(file.Valid());
  const sx::driver::TrackImageContext ctx{file.Handle(), disk.geometry};
  std::vector<std::uint8_t> buffer(disk.TrackBytes());
  for (std::uint32_t t : TrackOrder(type, disk.Tracks())) {
    // The buffer serves every track and must be blanked each time. Otherwise bytes the reader
    // leaves alone would show the track before and not `blank`.
    std::fill(buffer.begin(), buffer.end(), blank);
    std::uint32_t accounted = 0;
    EXPECT_TRUE(sx::formats::ImageLayoutTracks().Read(ctx, type, t, buffer.data(),
                                                      disk.TrackBytes(), accounted))
        << "track " << t;
    EXPECT_EQ(accounted, disk.TrackBytes()) << "track " << t;
    // The data goes to the track's place on the disk, not to its place in the file, so the result
    // compares directly with disk.bytes whatever order the type uses.
    std::copy(buffer.begin(), buffer.end(), loaded.begin() + std::ptrdiff_t{t} * disk.TrackBytes());
  }
  // Must come after the last track, as it counts from where the reader stopped. A reader that
  // forgot trailing filler would leave a count above zero.
  left = file.ReadToEnd();
  return loaded;
}

// ---------------------------------------------------------------------------
// Groups and the formats that choose them.

TEST(LayoutGroups, HoldTheHundredAndTwentyLayoutsWithEveryType) {
  // Expected number of layouts per group, indexed by group number. The sum 24 + 16 + 6 + 12 + 8 +
  // 8 + 13 + 4 + 4 + 5 + 5 + 4 + 4 + 4 + 3 is the 120 checked below, so adding a layout means
  // changing both numbers.
  const std::size_t sizes[] = {24, 16, 6, 12, 8, 8, 13, 4, 4, 5, 5, 4, 4, 4, 3};
  std::size_t total = 0;
  std::set<LayoutType> types;
  for (int g = 0; g < sx::formats::kLayoutGroupCount; ++g) {
    EXPECT_EQ(LayoutGroupAt(g).size(), sizes[g]) << "group " << g;
    for (const ImageLayout& layout : LayoutGroupAt(g)) {
      EXPECT_FALSE(layout.name.empty());
      EXPECT_FALSE(layout.extension.empty());
      // The extension is stored without its dot because the texts add "*." themselves, as in
      // "*.img".
      EXPECT_EQ(layout.extension.find('.'), std::string_view::npos);
      types.insert(layout.type);
    }
    total += LayoutGroupAt(g).size();
  }
  EXPECT_EQ(total, 120u);
  // Fifteen different types with 0 as the smallest and 14 as the largest leave no gap, so each
  // number from 0 to 14 is used by at least one layout.
  EXPECT_EQ(types.size(), 15u);
  EXPECT_EQ(*types.begin(), 0);
  EXPECT_EQ(*types.rbegin(), 14);
  // This is the group that unlisted one-headed formats get, so a layout here that reordered heads
  // would have nothing to reorder.
  for (const ImageLayout& layout : LayoutGroupAt(1)) EXPECT_EQ(layout.type, 0) << layout.name;
}

TEST(LayoutGroups, TellingRowsAreExact) {
  // A row names a layout by group and position, because a choice is carried from one format to
  // another as a bare index. Inserting a layout in the middle of a group shifts the rows after it.
  // The word "padded" in a name does not settle the type: it is 9 for the FLEX rows here but 0 for
  // the Data General and 4th Dimension ones.
  struct Row {
    int group;
    std::size_t index;
    std::string_view name, extension;
    LayoutType type;
  };
  const Row rows[] = {
      {0, 0, "Standard disk image", "img", 0},
      {0, 1, "AKAI S-series image", "AKAI", 0},
      {0, 3, "CBM1581 D81 format", "d81", 1},
      {0, 15, "Thomson disk image", "fd", 4},
      {0, 17, "TI-99/4A V9T9 dsk format", "dsk", 5},
      {0, 21, "Head 1 only", "1", 3},
      {0, 23, "Head 0 out, Head 1 back", "fea", 5},
      {1, 15, "Head 0 as Head 1 image", "1", 0},
      {3, 2, "Single-sided head 1", "ssd", 3},
      {3, 11, "Head/Cylinder/Sector order", "hcs", 4},
      {6, 12, "Head/Cylinder/Sector order", "hcs", 4},
      {7, 1, "Slogger DDCPM image", "ddc", 6},
      {8, 1, "Computer Automation LSI2 image", "lsi2", 7},
      {9, 1, "FLEX DSK image - padded", "dsk", 9},
      {9, 3, "Constant cylinder length image - padded", "dsk", 9},
      {10, 0, "Standard data-only image - no padding", "img", 10},
      {11, 1, "Data General/1 image - padded", "dg1", 0},
      {12, 1, "4th Dimension image - padded", "4d", 0},
      {14, 0, "Standard data-only image - no padding", "img", 14},
      {14, 2, "Raw binary data stream - padded", "bin", 0},
  };
  for (const Row& row : rows) {
    const ImageLayout& layout = LayoutGroupAt(row.group)[row.index];
    EXPECT_EQ(layout.name, row.name) << row.group << "/" << row.index;
    EXPECT_EQ(layout.extension, row.extension) << row.group << "/" << row.index;
    EXPECT_EQ(layout.type, row.type) << row.group << "/" << row.index;
  }
}

TEST(LayoutGroupFor, ByIdentifierThenByHeads) {
  struct Case {
    std::uint32_t identifier, heads;
    int group;
  };
  // Three rules in order are pinned here. A listed identifier fixes the group, an identifier of 0
  // gives group 0 even with one head, and for the others two heads give group 0 while one or none
  // gives group 1. So kCustom with 0 heads lands in group 1, but identifier 0 with 0 heads lands
  // in group 0.
  const Case cases[] = {
      {formats::kBbcDfs40Ss, 1, 2},  {formats::kBbcDfs80Ss, 1, 2},  {formats::kBbcDdos80Ss, 1, 2},
      {formats::kBbcDfs40Ds, 2, 3},  {formats::kBbcDfs80Ds, 2, 3},  {formats::kBbcDdos80Ds, 2, 3},
      {formats::kAdfsS, 1, 4},  {formats::kAdfsM, 1, 5},
      {formats::kAdfsL35, 2, 6},  {formats::kAdfsL525, 2, 6},  {formats::kAdfsD, 2, 6},  {formats::kAdfsF, 2, 6},
      {formats::kSloggerDdcpm, 2, 7},  {formats::kLsi2, 1, 8},
      {formats::kFlexDsDd40, 2, 9},  {formats::kFlexDsDd80, 2, 9},  {formats::kFlexSsDd40, 1, 10}, {formats::kFlexSsDd80, 1, 10},
      {formats::kDataGeneral1, 1, 11}, {formats::kFourthDimension, 2, 12}, {formats::kOs9, 2, 13}, {formats::kOs9Universal, 2, 14},
      // The identifier decides even when the heads would say otherwise.
      {formats::kFlexSsDd40, 2, 10}, {formats::kBbcDfs40Ds, 1, 3},
      // Everything else goes by the heads.
      {formats::kDos144Ext, 2, 0},  {F3_1Pt44_512, 2, 0}, {formats::kTiDsDd40, 2, 0}, {formats::kTiSsDd40, 1, 1},
      {F5_180_512, 1, 1},  {formats::kCustom, 0, 1},  {0x0F10BBC6, 2, 0},  {0x0F10ADF4, 1, 1},
      // No format: the general double-sided group, heads or not.
      {0, 0, 0},           {0, 1, 0},           {0, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LayoutGroupFor(c.identifier, c.heads), c.group)
        << std::hex << c.identifier << " heads " << c.heads;
    // The overload taking a geometry must agree with the one taking bare numbers. Geometry's
    // arguments are cylinders, identifier, heads, sectors per track and bytes per sector.
    EXPECT_EQ(LayoutGroupFor(Geometry(80, c.identifier, c.heads, 18, 256)), c.group)
        << std::hex << c.identifier << " heads " << c.heads;
  }
}

// ---------------------------------------------------------------------------
// The choice of a layout and its texts.

TEST(LayoutChoice, IndexBeyondTheGroupChoosesTheFirst) {
  // An index out of range falls back to 0 and is not clamped to the last layout: 20 in a group of
  // four gives 0, not 3.
  const LayoutChoice inFour(7, 20);
  EXPECT_EQ(inFour.Size(), 4u);
  EXPECT_EQ(inFour.Index(), 0u);
  EXPECT_EQ(inFour.Type(), 6);
  EXPECT_EQ(LayoutChoice(7, 4).Index(), 0u);  // one past the end
  EXPECT_EQ(LayoutChoice(7, 3).Index(), 3u);  // the last one stays
  EXPECT_EQ(LayoutChoice(7, 3).Type(), 0);

  LayoutChoice choice(0, 23);
  EXPECT_EQ(choice.Type(), 5);
  // Group 0 has 24 layouts, so 24 is the first index past the end. Select follows the same rule as
  // the constructor and does not keep the earlier choice of 23.
  choice.Select(24);
  EXPECT_EQ(choice.Index(), 0u);
  EXPECT_EQ(choice.Type(), 0);
  choice.Select(21);
  EXPECT_EQ(choice.Type(), 3);
  EXPECT_EQ(choice.Layout().name, "Head 1 only");
}

TEST(LayoutChoice, NewFormatKeepsThePositionWhereItsGroupHasIt) {
  // The file page rebuilds the choice with the index chosen before.
  const DISK_GEOMETRY ti = Geometry(40, formats::kTiDsDd40, 2, 18, 256);
  const DISK_GEOMETRY dfs = Geometry(80, formats::kBbcDfs80Ds, 2, 10, 256);
  const DISK_GEOMETRY universal = Geometry(80, formats::kOs9Universal, 2, 16, 256);

  // The position is carried along, not the meaning. Index 9 is a FLEX layout of type 0 here,
  // becomes "Head 0 then Head 1" of type 4 in group 3, and does not exist among the three layouts
  // of group 14, where it drops to 0.
  const LayoutChoice first = LayoutChoice::ForFormat(&ti, 9);
  EXPECT_EQ(first.Group(), 0);
  EXPECT_EQ(first.Type(), 0);  // "FLEX DSK image"
  const LayoutChoice second = LayoutChoice::ForFormat(&dfs, first.Index());
  EXPECT_EQ(second.Group(), 3);
  EXPECT_EQ(second.Index(), 9u);
  EXPECT_EQ(second.Type(), 4);  // "Head 0 then Head 1"
  const LayoutChoice third = LayoutChoice::ForFormat(&universal, second.Index());
  EXPECT_EQ(third.Group(), 14);
  EXPECT_EQ(third.Index(), 0u);
  EXPECT_EQ(third.Type(), 14);

  // Without a format the choice uses group 0, and the index still applies: 17 is valid among its
  // 24 layouts.
  const LayoutChoice none = LayoutChoice::ForFormat(nullptr, 17);
  EXPECT_EQ(none.Group(), 0);
  EXPECT_EQ(none.Text(), "TI-99/4A V9T9 dsk format (*.dsk)");
  EXPECT_EQ(none.Type(), 5);
}

TEST(LayoutTexts, TextPatternAndFilter) {
  const LayoutChoice choice(0, 0);
  EXPECT_EQ(choice.Text(), "Standard disk image (*.img)");
  // An index passed in describes another layout of the group without selecting it. The extension
  // keeps its case, so "AKAI" is not lowered.
  EXPECT_EQ(choice.Pattern(1), "*.AKAI");
  EXPECT_EQ(choice.Text(23), "Head 0 out, Head 1 back (*.fea)");
  EXPECT_EQ(LayoutChoice(12, 1).Text(), "4th Dimension image - padded (*.4d)");

  EXPECT_EQ(sx::formats::FileDialogFilter(13),
            "Standard data-only image - no padding (*.img)|*.img|"
            "OS-9 image - padded (*.os9)|*.os9|"
            "Constant track length image - padded (*.img)|*.img|"
            "Raw binary data stream - padded (*.bin)|*.bin|"
            "All Files (*.*)|*.*");
  // Filter position k stands for layout k; the last one is all files.
  const std::string filter = LayoutChoice(0, 0).Filter();
  // Each layout adds a description and a pattern, each followed by a bar, and the closing
  // all-files pair has a single bar between its halves: 2 * 24 + 1 = 49. There is no bar at the
  // very end.
  EXPECT_EQ(std::count(filter.begin(), filter.end(), '|'), 2 * 24 + 1);
  EXPECT_TRUE(filter.ends_with("Head 0 out, Head 1 back (*.fea)|*.fea|All Files (*.*)|*.*"))
      << filter;
}

// ---------------------------------------------------------------------------
// Track order.

TEST(DiskTrackFor, EightyCylindersDoubleSided) {
  struct Case {
    const char* layout;
    LayoutType type;
    std::uint32_t fileTrack, diskTrack;
  };
  // Worked for 160 tracks. Type 5 goes out on 2n for n below 80 and comes back on 159 - 2(n - 80),
  // so file track 81 is disk track 157. Type 4 starts head 1 from the front instead, with 2(n -
  // 80) + 1, so file track 80 is disk track 1. Type 1 swaps the two tracks of each cylinder.
  const Case cases[] = {
      {"Head 0 out, Head 1 back", 5, 0, 0},   {"Head 0 out, Head 1 back", 5, 79, 158},
      {"Head 0 out, Head 1 back", 5, 80, 159}, {"Head 0 out, Head 1 back", 5, 81, 157},
      {"Head 0 out, Head 1 back", 5, 159, 1},  {"Head 0 then Head 1", 4, 79, 158},
      {"Head 0 then Head 1", 4, 80, 1},        {"Head 0 then Head 1", 4, 159, 159},
      {"CBM1581 D81", 1, 0, 1},                {"CBM1581 D81", 1, 1, 0},
      {"CBM1581 D81", 1, 158, 159},            {"Head 0 only", 2, 79, 158},
      {"Head 1 only", 3, 0, 1},                {"Head 1 only", 3, 79, 159},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DiskTrackFor(c.type, c.fileTrack, 160), c.diskTrack)
        << c.layout << ", file track " << c.fileTrack;
  }
}

TEST(DiskTrackFor, EachReorderingTypeVisitsItsTracksOnce) {
  struct Case {
    LayoutType type;
    std::uint32_t fileTracks;
    std::function<bool(std::uint32_t)> visits;
  };
  const auto all = [](std::uint32_t) { return true; };
  // The predicate tells which disk tracks the type may touch. Together with the count of distinct
  // tracks it proves full coverage: 80 different even tracks below 160 are all the even ones there
  // are.
  const Case cases[] = {
      {1, 160, all},
      {2, 80, [](std::uint32_t t) { return t % 2 == 0; }},
      {3, 80, [](std::uint32_t t) { return t % 2 == 1; }},
      {4, 160, all},
      {5, 160, all},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(LayoutRepositions(c.type));
    EXPECT_EQ(FileTrackCount(c.type, 160), c.fileTracks) << "type " << c.type;
    std::set<std::uint32_t> seen;
    for (std::uint32_t n = 0; n < c.fileTracks; ++n) {
      const std::uint32_t t = DiskTrackFor(c.type, n, 160);
      EXPECT_LT(t, 160u) << "type " << c.type << " file track " << n;
      EXPECT_TRUE(c.visits(t)) << "type " << c.type << " file track " << n;
      seen.insert(t);
    }
    EXPECT_EQ(seen.size(), c.fileTracks) << "type " << c.type;
  }
  // These types keep disk order. The count stays 160 even for type 14, which stores nothing of two
  // tracks, because it counts the tracks walked and not the tracks that have bytes.
  for (LayoutType type : {0, 6, 9, 12, 14}) {
    EXPECT_FALSE(LayoutRepositions(type));
    EXPECT_EQ(FileTrackCount(type, 160), 160u);
  }
}

// A disk of one head can have an odd number of tracks; the last one has no
// partner, and must still be in the file, and nothing past the disk.
TEST(DiskTrackFor, TheWholeDiskTypesKeepEveryTrackOfAnOddCountOnce) {
  // As many distinct values as tracks, with the largest below the track count, means each track
  // appears exactly once. A count of 1 is the smallest case, where track 0 has no partner at all.
  for (LayoutType type : {1, 4, 5}) {
    for (std::uint32_t tracks : {1u, 3u, 81u, 83u, 160u}) {
      ASSERT_EQ(FileTrackCount(type, tracks), tracks);
      std::set<std::uint32_t> seen;
      for (std::uint32_t n = 0; n < tracks; ++n) seen.insert(DiskTrackFor(type, n, tracks));
      EXPECT_EQ(seen.size(), tracks) << "type " << type << ", " << tracks << " tracks";
      EXPECT_LT(*seen.rbegin(), tracks) << "type " << type << ", " << tracks << " tracks";
    }
  }
  // Head 0 first: the even tracks, the last one included, then the odd ones.
  EXPECT_EQ(DiskTrackFor(4, 40, 81), 80u);
  // Of 81 tracks 41 are even (0 to 80) and 40 are odd (1 to 79), so the turn to head 1 comes at
  // file track 41 and not at half of 81 rounded down.
  EXPECT_EQ(DiskTrackFor(4, 41, 81), 1u);
  // Head 1 comes back from the last cylinder that has it.
  EXPECT_EQ(DiskTrackFor(5, 41, 81), 79u);
  EXPECT_EQ(DiskTrackFor(5, 80, 81), 1u);
  // Swapping would give track 81, which is past the disk, so the unpaired last track stays where
  // it is.
  EXPECT_EQ(DiskTrackFor(1, 80, 81), 80u);
  // One head: head 0 has the last track, head 1 the odd ones before it.
  EXPECT_EQ(FileTrackCount(2, 81), 41u);
  EXPECT_EQ(DiskTrackFor(2, 40, 81), 80u);
  EXPECT_EQ(FileTrackCount(3, 81), 40u);
  EXPECT_EQ(DiskTrackFor(3, 39, 81), 79u);
}

// ---------------------------------------------------------------------------
// Every type, disk to file to disk.

// A small disk with every track some type treats apart: tracks 0 to 4
// and 159, twelve sectors (more than ten) of 16 bytes (a quarter is 4).
const DISK_GEOMETRY kSmallDisk = Geometry(80, formats::kCustom, 2, 12, 16);
constexpr std::uint32_t kSmallSectors = 12, kSmallSector = 16;
// Marks buffer bytes that no reader has written. It differs from the 0xFF filler of the padded
// FLEX image, so filler copied into a track would not pass for untouched bytes.
constexpr std::uint8_t kBlank = 0xEE;

struct TypeCase {
  LayoutType type;
  // Bytes at the start of sector j of disk track t that the file keeps;
  // tracks the type does not move at all keep nothing.
  std::function<std::uint32_t(std::uint32_t t, std::uint32_t j)> kept;
  // Bytes in the file that belong to no sector. They add to the file size but must not turn up in
  // a loaded track.
  std::uint32_t fillerBytes;
};

std::uint32_t Whole(std::uint32_t, std::uint32_t) { return kSmallSector; }

// The sum of the kept bytes plus the filler gives the file size: type 6 halves three tracks, so
// 30720 - 3 * 12 * 8 = 30432. Type 9 drops two sectors from each of tracks 0 and 1, 64 bytes in
// all, yet adds 256. Its filler is a fixed 16 sectors and does not depend on how much was left
// out.
const TypeCase kTypeCases[] = {
    {0, Whole, 0},
    {1, Whole, 0},
    {2, [](std::uint32_t t, std::uint32_t) { return t % 2 == 0 ? kSmallSector : 0; }, 0},
    {3, [](std::uint32_t t, std::uint32_t) { return t % 2 == 1 ? kSmallSector : 0; }, 0},
    {4, Whole, 0},
    {5, Whole, 0},
    {6, [](std::uint32_t t, std::uint32_t) { return t == 0 || t == 2 || t == 4 ? 8u : kSmallSector; }, 0},
    {7, [](std::uint32_t t, std::uint32_t) { return t == 0 ? 8u : kSmallSector; }, 0},
    {8, [](std::uint32_t t, std::uint32_t j) { return t > 1 || j < 10 ? kSmallSector : 0; }, 0},
    {9, [](std::uint32_t t, std::uint32_t j) { return t > 1 || j < 10 ? kSmallSector : 0; },
     16 * kSmallSector},
    {10, [](std::uint32_t t, std::uint32_t j) { return t > 0 || j < 10 ? kSmallSector : 0; }, 0},
    {11, [](std::uint32_t t, std::uint32_t j) { return t == 0 && j == 11 ? 8u : kSmallSector; }, 0},
    {12, [](std::uint32_t t, std::uint32_t j) { return t == 159 && j == 11 ? 12u : kSmallSector; }, 0},
    {13, [](std::uint32_t t, std::uint32_t) { return t == 0 ? 8u : kSmallSector; }, 0},
    {14, [](std::uint32_t t, std::uint32_t) { return t > 1 ? kSmallSector : 0; }, 0},
};

// gtest finds this overload through the argument's type and prints it in failure messages, in
// place of a dump of the struct's raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << "type " << c.type; }

// Each test runs once per layout type, with a new directory and a new but identical disk, so files
// of one type cannot leak into another.
class LayoutRoundTrip : public ::testing::TestWithParam<TypeCase> {
 protected:
  TempDir dir_;
  Disk disk_{kSmallDisk};
};

TEST_P(LayoutRoundTrip, FileHoldsWhatTheTypeKeepsAndGivesItBack) {
  const TypeCase& c = GetParam();
  const std::string path = dir_.File("disk.img");
  ASSERT_NO_FATAL_FAILURE(StoreDisk(disk_, c.type, path));

  // What should come back: the kept start of every sector, the rest as the
  // buffer held it.
  std::vector<std::uint8_t> expected(disk_.bytes.size(), kBlank);
  // Counts sector bytes without filler, since filler has no place in the expected disk image.
  std::size_t keptTotal = 0;
  for (std::uint32_t t = 0; t < disk_.Tracks(); ++t) {
    for (std::uint32_t j = 0; j < kSmallSectors; ++j) {
      const std::size_t at = std::size_t{t} * disk_.TrackBytes() + std::size_t{j} * kSmallSector;
      const std::uint32_t kept = c.kept(t, j);
      std::copy_n(disk_.bytes.begin() + static_cast<std::ptrdiff_t>(at), kept,
                  expected.begin() + static_cast<std::ptrdiff_t>(at));
      keptTotal += kept;
    }
  }
  EXPECT_EQ(ReadFileBytes(path).size(), keptTotal + c.fillerBytes);

  std::size_t left = 0;
  const std::vector<std::uint8_t> loaded = LoadDisk(disk_, c.type, path, kBlank, left);
  EXPECT_EQ(left, 0u) << "the reader must take the whole file";
  // Compared track by track, so that a failure names the disk track instead of only saying that
  // 30720 bytes differ.
  for (std::uint32_t t = 0; t < disk_.Tracks(); ++t) {
    const auto at = static_cast<std::ptrdiff_t>(std::size_t{t} * disk_.TrackBytes());
    EXPECT_TRUE(std::equal(expected.begin() + at, expected.begin() + at + disk_.TrackBytes(),
                           loaded.begin() + at))
        << "disk track " << t;
  }
}

// The session falls back to one sector a call over bad spots; the file must
// not tell the difference.
TEST_P(LayoutRoundTrip, SectorBySectorStoresTheSameFile) {
  const TypeCase& c = GetParam();
  const std::string whole = dir_.File("whole.img");
  const std::string single = dir_.File("single.img");
  ASSERT_NO_FATAL_FAILURE(StoreDisk(disk_, c.type, whole));
  {
    // The inner block closes the file before it is read back for the comparison.
    ImageFile file = ImageFile::Create(single);
    ASSERT_TRUE(file.Valid());
    for (std::uint32_t t : TrackOrder(c.type, disk_.Tracks())) {
      for (std::uint32_t j = 0; j < kSmallSectors; ++j) {
        // The fifth argument is the sector the data starts at. Each call accounts for the full 16
        // bytes even when the type keeps 8, 12 or none of them. Filler must still be written once
        // per image: for type 9 a filler added at each sector call would make this file longer
        // than the whole-track one.
        const LayoutResult r =
            LayoutWriter(file.Handle(), disk_.geometry, c.type, t, j,
                         disk_.Track(t) + std::size_t{j} * kSmallSector, kSmallSector);
        ASSERT_TRUE(r.ok) << "track " << t << " sector " << j;
        ASSERT_EQ(r.accounted, kSmallSector) << "track " << t << " sector " << j;
      }
    }
  }
  EXPECT_EQ(ReadFileBytes(single), ReadFileBytes(whole));
}

// Convert finds a track in a file by these counts, so they must be the
// writer's to the byte.
TEST_P(LayoutRoundTrip, StoredTrackBytesIsWhatTheWriterPutsInTheFile) {
  const TypeCase& c = GetParam();
  const std::string path = dir_.File("disk.img");
  ImageFile file = ImageFile::Create(path);
  ASSERT_TRUE(file.Valid());
  std::uint64_t size = 0;
  for (std::uint32_t t : TrackOrder(c.type, disk_.Tracks())) {
    ASSERT_TRUE(LayoutWriter(file.Handle(), disk_.geometry, c.type, t, 0, disk_.Track(t),
                             disk_.TrackBytes())
                    .ok);
    // The growth of the file since the last call is what this one track added, measured while the
    // handle is still open. For type 9, track 1 must give 160 + 256 = 416 because the filler
    // counts as part of it, and for type 14 tracks 0 and 1 must give 0.
    const std::uint64_t now = std::filesystem::file_size(path);
    EXPECT_EQ(now - size, StoredTrackBytes(disk_.geometry, c.type, t)) << "disk track " << t;
    size = now;
  }
}

// A rescue writes single sectors into an image in place: every kept
// sector must lie exactly where the writer put it, and no other sector
// has a place.
TEST_P(LayoutRoundTrip, EverySectorLiesWhereItsPlaceSays) {
  const TypeCase& c = GetParam();
  const std::string path = dir_.File("disk.img");
  ASSERT_NO_FATAL_FAILURE(StoreDisk(disk_, c.type, path));
  const std::vector<std::uint8_t> file = ReadFileBytes(path);
  for (std::uint32_t t = 0; t < disk_.Tracks(); ++t) {
    for (std::uint32_t j = 0; j < kSmallSectors; ++j) {
      SCOPED_TRACE(::testing::Message() << "disk track " << t << " sector " << j);
      // The offset has to allow for shortened tracks, filler and track order before the sector.
      // For type 7, track 0 takes 12 * 8 bytes, so track 1 starts at 96. For type 9, track 2
      // starts at 160 + 160 + 256 = 576.
      const auto place = sx::formats::SectorPlaceIn(disk_.geometry, c.type, t, j);
      const std::uint32_t kept = c.kept(t, j);
      if (kept == 0) {
        EXPECT_FALSE(place);
        continue;
      }
      ASSERT_TRUE(place);
      // For a shortened sector the place covers only the stored start, so a rescue writing more
      // than place->bytes would run into the next sector.
      EXPECT_EQ(place->bytes, kept);
      EXPECT_EQ(Slice(file, place->offset, kept), disk_.Piece(t, j, kept));
    }
  }
  // Sectors count from 0, so 12 is the first one that does not exist.
  EXPECT_FALSE(sx::formats::SectorPlaceIn(disk_.geometry, c.type, 2, kSmallSectors))
      << "past the last sector of a track";
}

INSTANTIATE_TEST_SUITE_P(EveryType, LayoutRoundTrip, ::testing::ValuesIn(kTypeCases),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                           // Test names from a generator must be unique and made of letters,
                           // digits and underscores, which the type number ensures.
                           return "Type" + std::to_string(info.param.type);
                         });

// ---------------------------------------------------------------------------
// Where the bytes land in the file.

class LayoutFile : public ::testing::Test {
 protected:
  // Stores under the same name each time, so a second call in one test replaces the first image.
  // The bytes returned are a copy and stay valid.
  std::vector<std::uint8_t> Store(const Disk& disk, LayoutType type) {
    const std::string path = dir_.File("image");
    StoreDisk(disk, type, path);
    return ReadFileBytes(path);
  }
  TempDir dir_;
};

TEST_F(LayoutFile, V9T9GoesOutOnHeadZeroAndBackOnHeadOne) {
  const Disk disk(Geometry(80, formats::kTiDsDd80, 2, 18, 256));  // TI-99/4A DS/DD 80T
  const std::vector<std::uint8_t> file = Store(disk, LayoutChoice(0, 17).Type());
  const std::size_t track = disk.TrackBytes();
  ASSERT_EQ(file.size(), 160 * track);
  // File track and disk track. The pairs sit around the turn, where 79 is the last track of head 0
  // and 80 the first of head 1, and at the end, where 158 gives 159 - 2 * 78 = 3.
  const std::pair<std::uint32_t, std::uint32_t> places[] = {
      {0, 0}, {1, 2}, {79, 158}, {80, 159}, {81, 157}, {158, 3}, {159, 1}};
  for (const auto& [fileTrack, diskTrack] : places) {
    EXPECT_EQ(Slice(file, fileTrack * track, track), disk.WholeTrack(diskTrack))
        << "file track " << fileTrack;
  }
}

TEST_F(LayoutFile, HeadZeroThenHeadOneAndD81Swap) {
  const Disk disk(Geometry(80, formats::kDos720Ext, 2, 9, 512));
  const std::size_t track = disk.TrackBytes();
  const std::vector<std::uint8_t> hcs = Store(disk, LayoutChoice(0, 22).Type());
  // File track 79 is the last even track, 158, and file track 80 starts head 1 at disk track 1
  // again, unlike the V9T9 order, which would put 159 there.
  EXPECT_EQ(Slice(hcs, 79 * track, track), disk.WholeTrack(158));
  EXPECT_EQ(Slice(hcs, 80 * track, track), disk.WholeTrack(1));
  EXPECT_EQ(Slice(hcs, 159 * track, track), disk.WholeTrack(159));

  const std::vector<std::uint8_t> d81 = Store(disk, LayoutChoice(0, 3).Type());
  EXPECT_EQ(Slice(d81, 0, track), disk.WholeTrack(1));
  EXPECT_EQ(Slice(d81, track, track), disk.WholeTrack(0));
  EXPECT_EQ(Slice(d81, 159 * track, track), disk.WholeTrack(158));
}

TEST_F(LayoutFile, HeadOneOnlyHoldsEightyOddTracks) {
  const Disk disk(Geometry(80, formats::kDos720Ext, 2, 9, 512));
  const std::vector<std::uint8_t> file = Store(disk, LayoutChoice(0, 21).Type());
  const std::size_t track = disk.TrackBytes();
  ASSERT_EQ(file.size(), 80 * track);
  for (std::uint32_t n = 0; n < 80; ++n) {
    // File track n is the head 1 track of cylinder n, so 2n + 1 runs from 1 to 159.
    ASSERT_EQ(Slice(file, n * track, track), disk.WholeTrack(2 * n + 1)) << "file track " << n;
  }
}

TEST_F(LayoutFile, FlexPaddedFirstCylinderIsAsLongAsTheOthers) {
  const Disk disk(Geometry(40, formats::kFlexDsDd40, 2, 18, 256));  // FLEX OS DSDD 40T
  const LayoutChoice padded(LayoutGroupFor(disk.geometry), 1);
  ASSERT_EQ(padded.Layout().name, "FLEX DSK image - padded");
  const std::vector<std::uint8_t> file = Store(disk, padded.Type());

  // Tracks 0 and 1 keep 10 of 18 sectors, 10 * 256 = 2560 bytes each. The filler of 16 * 256 =
  // 4096 comes after both, not after each, and 5120 + 4096 = 9216 is exactly two full tracks of
  // 4608, so track 2 starts where it would on an unshortened disk.
  EXPECT_EQ(Slice(file, 0, 2560), Slice(disk.WholeTrack(0), 0, 2560));
  EXPECT_EQ(Slice(file, 2560, 2560), Slice(disk.WholeTrack(1), 0, 2560));
  EXPECT_EQ(Slice(file, 5120, 4096), std::vector<std::uint8_t>(4096, 0xFF));
  EXPECT_EQ(Slice(file, 9216, 4608), disk.WholeTrack(2));
  EXPECT_EQ(file.size(), 80u * 4608);  // every cylinder two full tracks long
}

TEST_F(LayoutFile, FlexDataOnlyHasNoFiller) {
  const Disk disk(Geometry(40, formats::kFlexDsDd40, 2, 18, 256));
  const LayoutChoice dataOnly(LayoutGroupFor(disk.geometry), 0);
  const std::vector<std::uint8_t> file = Store(disk, dataOnly.Type());
  // Without filler track 2 follows at 5120. The size is the 78 full tracks plus the two of ten
  // sectors.
  EXPECT_EQ(Slice(file, 2560, 2560), Slice(disk.WholeTrack(1), 0, 2560));
  EXPECT_EQ(Slice(file, 5120, 4608), disk.WholeTrack(2));
  EXPECT_EQ(file.size(), 78u * 4608 + 5120);
}

TEST_F(LayoutFile, FourthDimensionDataOnlyLacksAQuarterSector) {
  const Disk disk(Geometry(80, formats::kFourthDimension, 2, 16, 256));
  const LayoutChoice dataOnly(LayoutGroupFor(disk.geometry), 0);
  const std::vector<std::uint8_t> file = Store(disk, dataOnly.Type());
  ASSERT_EQ(file.size(), disk.bytes.size() - 64);
  // Track 159 is the last: its last sector stops after 192 of 256 bytes.
  const std::size_t lastSector = 159 * disk.TrackBytes() + 15 * 256;
  // Asks for a whole sector and gets 192 bytes because Slice stops at the end of the file, so this
  // also shows that nothing follows the shortened sector.
  EXPECT_EQ(Slice(file, lastSector, 256), disk.Piece(159, 15, 192));
  EXPECT_EQ(Slice(file, 0, lastSector), Slice(disk.bytes, 0, lastSector));
}

TEST_F(LayoutFile, FourthDimensionShortensOnlyTrack159) {
  // On a longer disk the tracks after 159 follow the short sector at once.
  const Disk disk(Geometry(81, formats::kFourthDimension, 2, 16, 256));
  const std::vector<std::uint8_t> file = Store(disk, 12);
  ASSERT_EQ(file.size(), disk.bytes.size() - 64);
  // Track 160 would start at 160 * 4096 and starts 64 bytes earlier. A rule that shortened the
  // last track of the disk, whichever it is, would fail here.
  EXPECT_EQ(Slice(file, 160 * disk.TrackBytes() - 64, disk.TrackBytes()), disk.WholeTrack(160));
}

TEST_F(LayoutFile, DataGeneralTrackZeroEndsInHalfASector) {
  const Disk disk(Geometry(77, formats::kDataGeneral1, 1, 8, 512));
  const std::vector<std::uint8_t> file = Store(disk, LayoutChoice(11, 0).Type());
  ASSERT_EQ(file.size(), disk.bytes.size() - 256);
  EXPECT_EQ(Slice(file, 7 * 512, 256), disk.Piece(0, 7, 256));
  // Track 0 ends after seven full sectors and a half one, at 3840, and track 1 starts there with
  // no gap up to 4096.
  EXPECT_EQ(Slice(file, 7 * 512 + 256, disk.TrackBytes()), disk.WholeTrack(1));
}

TEST_F(LayoutFile, SloggerHalvesSectorsOfTracksZeroTwoAndFour) {
  const Disk disk(Geometry(80, formats::kSloggerDdcpm, 2, 10, 256));
  const std::vector<std::uint8_t> file = Store(disk, LayoutChoice(7, 1).Type());
  // Tracks 0, 2 and 4 take 1280 bytes, the others 2560. Track 5 therefore starts after three
  // halved tracks and the full tracks 1 and 3, at 3 * 1280 + 2 * 2560 = 8960.
  const std::size_t half = 10 * 128, whole = disk.TrackBytes();
  EXPECT_EQ(Slice(file, 128, 128), disk.Piece(0, 1, 128));
  EXPECT_EQ(Slice(file, half, whole), disk.WholeTrack(1));
  EXPECT_EQ(Slice(file, half + whole, 128), disk.Piece(2, 0, 128));
  EXPECT_EQ(Slice(file, 3 * half + 2 * whole, whole), disk.WholeTrack(5));
  EXPECT_EQ(file.size(), disk.bytes.size() - 3 * half);
}

TEST_F(LayoutFile, Os9UniversalLeavesOutTracksZeroAndOne) {
  const Disk disk(Geometry(80, formats::kOs9Universal, 2, 16, 256));
  const LayoutChoice dataOnly(LayoutGroupFor(disk.geometry), 0);
  const std::string path = dir_.File("universal.img");
  StoreDisk(disk, dataOnly.Type(), path);
  const std::vector<std::uint8_t> file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), 158u * disk.TrackBytes());
  EXPECT_EQ(Slice(file, 0, disk.TrackBytes()), disk.WholeTrack(2));

  // Written back, the file's first bytes go to disk track 2; tracks 0 and 1
  // take nothing from it.
  std::size_t left = 0;
  const std::vector<std::uint8_t> loaded = LoadDisk(disk, dataOnly.Type(), path, kBlank, left);
  EXPECT_EQ(left, 0u);
  // The reader accounts for tracks 0 and 1 in full but must not touch their buffer, so the blank
  // bytes remain.
  EXPECT_EQ(Slice(loaded, 0, 2 * disk.TrackBytes()),
            std::vector<std::uint8_t>(2 * disk.TrackBytes(), kBlank));
  EXPECT_EQ(Slice(loaded, 2 * disk.TrackBytes(), disk.TrackBytes()), disk.WholeTrack(2));
}

// ---------------------------------------------------------------------------
// Counts accounted against bytes moved, when the file runs short.

// Forwards to the real backend but lets the file take only `room` bytes:
// as a full disk would (the write fails), or `silent`ly (the write reports
// success and takes fewer bytes).
class FullDiskIo : public sx::support::ForwardingIo {
 public:
  FullDiskIo(DeviceIo& real, std::size_t room, bool silent)
      : ForwardingIo(real), room_(room), silent_(silent) {}
  BOOL WriteFile(HANDLE h, const void* b, DWORD n, DWORD* w) override {
    // What still fits is written even when the call is going to fail, so the file ends at exactly
    // `room` bytes. With 100 bytes of room, a 192-byte write puts 100 in the file and leaves room
    // for none.
    const DWORD fits = static_cast<DWORD>(std::min<std::size_t>(n, room_));
    DWORD written = 0;
    const BOOL ok = inner_.WriteFile(h, b, fits, &written);
    // The room is shared by all writes through this object, so a limit can fall in a later sector
    // or in the filler.
    room_ -= written;
    if (w != nullptr) *w = written;
    if (ok && fits < n && !silent_) {
      // Set after the inner write, which may change the last error itself.
      inner_.SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    return ok;
  }

 private:
  std::size_t room_;
  bool silent_;
};

struct WriteCase {
  const char* what;
  LayoutType type;
  std::uint32_t track;
  std::size_t room;  // bytes the file can take
  bool silent;       // a short write that reports success
  bool ok;
  // Counted in bytes of the caller's track. Where sectors are moved one by one, only those
  // completely stored count, each at its full 16 bytes.
  std::uint32_t accounted;
  std::size_t fileSize;
};

// 12 sectors of 16 bytes: a track is 192 bytes.
const WriteCase kWriteCases[] = {
    {"whole track fits", 0, 5, 1000, false, true, 192, 192},
    {"whole track cut short", 0, 5, 100, false, false, 100, 100},
    {"whole track silently short", 0, 5, 100, true, true, 100, 100},
    {"short track stores ten, accounts twelve", 8, 0, 1000, false, true, 192, 160},
    {"short track cut inside sector 3", 8, 1, 56, false, false, 48, 56},
    {"short track silently short in sector 3", 8, 1, 56, true, true, 48, 56},
    {"half sectors cut inside the fifth", 7, 0, 36, false, false, 64, 36},
    {"FLEX filler written", 9, 1, 1000, false, true, 192, 160 + 256},
    {"FLEX filler cut short fails the track", 9, 1, 300, false, false, 192, 300},
    {"FLEX filler silently short fails the track", 9, 1, 300, true, false, 192, 300},
    {"FLEX track 0 has no filler", 9, 0, 1000, false, true, 192, 160},
    {"left-out track writes nothing", 14, 1, 0, false, true, 192, 0},
    {"last sector three quarters", 12, 159, 1000, false, true, 192, 188},
    {"last sector three quarters cut short", 12, 159, 180, false, false, 176, 180},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class LayoutWriterCounts : public ::testing::TestWithParam<WriteCase> {};

TEST_P(LayoutWriterCounts, AccountsWhatWasHandledUpToTheShortWrite) {
  const WriteCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("image");
  const Disk disk(kSmallDisk);
  LayoutResult result;
  {
    FullDiskIo full(Io(), c.room, c.silent);
    // Order matters: the file is created after the backend is swapped, so its writes meet the
    // limit, and on leaving the block it is destroyed first, before the swap ends and before its
    // size is read.
    sx::platform::ScopedIo scoped(full);
    ImageFile file = ImageFile::Create(path);
    ASSERT_TRUE(file.Valid());
    result = LayoutWriter(file.Handle(), disk.geometry, c.type, c.track, 0, disk.Track(c.track),
                          disk.TrackBytes());
  }
  EXPECT_EQ(result.ok, c.ok);
  EXPECT_EQ(result.accounted, c.accounted);
  EXPECT_EQ(ReadFileBytes(path).size(), c.fileSize);
}

INSTANTIATE_TEST_SUITE_P(ShortFiles, LayoutWriterCounts, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                           std::string name = info.param.what;
                           // Test names may not hold spaces or commas, so "whole track fits"
                           // becomes "whole_track_fits". The cast is needed because isalnum is
                           // undefined for negative char values.
                           std::replace_if(name.begin(), name.end(),
                                           [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                           return name;
                         });

struct ReadCase {
  const char* what;
  LayoutType type;
  std::uint32_t track;
  std::size_t fileSize;
  bool ok;
  std::uint32_t accounted;
  // Shows how far the file position moved, including bytes that were read or skipped but never
  // accounted for.
  std::size_t fileLeft;  // after the read
};

// The end of the file is no failure for the reader, so ok stays true and only the count drops. A
// sector read in part is used up but not counted: 56 bytes give three sectors, 48, with nothing
// left. Type 13 takes 8 bytes per sector, so 20 bytes give two sectors, 32. Type 11 takes 11 * 16
// + 8 = 184 of the 400 bytes.
const ReadCase kReadCases[] = {
    {"whole track", 0, 5, 400, true, 192, 208},
    {"file ends inside the track", 0, 5, 100, true, 100, 0},
    {"empty file", 0, 5, 0, true, 0, 0},
    {"short track takes ten sectors", 10, 0, 400, true, 192, 240},
    {"short track file ends in sector 3", 10, 0, 56, true, 48, 0},
    {"half sectors", 13, 0, 400, true, 192, 304},
    {"half sectors file ends in the third", 13, 0, 20, true, 32, 0},
    {"FLEX filler skipped", 9, 1, 1000, true, 192, 1000 - 160 - 256},
    {"FLEX file ends in the filler", 9, 1, 200, true, 192, 0},
    {"left-out track reads nothing", 14, 0, 0, true, 192, 0},
    {"last sector half", 11, 0, 400, true, 192, 400 - 184},
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class LayoutReaderCounts : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LayoutReaderCounts, AccountsWhatWasDeliveredUpToTheShortRead) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File("image");
  std::vector<std::uint8_t> content(c.fileSize);
  // The pattern only fills the file, since this test looks at the counts and the file position and
  // not at the delivered bytes.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7 + 1);
  WriteFileBytes(path, content);

  ImageFile file = ImageFile::Open(path);
  ASSERT_TRUE(file.Valid());
  std::vector<std::uint8_t> buffer(192, kBlank);
  const LayoutResult result =
      LayoutReader(file.Handle(), kSmallDisk, c.type, c.track, buffer.data(), 192);
  EXPECT_EQ(result.ok, c.ok);
  EXPECT_EQ(result.accounted, c.accounted);
  EXPECT_EQ(file.ReadToEnd(), c.fileLeft);
}

INSTANTIATE_TEST_SUITE_P(ShortFiles, LayoutReaderCounts, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           std::string name = info.param.what;
                           std::replace_if(name.begin(), name.end(),
                                           [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                           return name;
                         });

// Half sectors land at the start of their slots; the rest keeps the buffer's bytes.
TEST(LayoutReader, PiecesGoToTheStartOfTheirSlots) {
  TempDir dir;
  const std::string path = dir.File("image");
  std::vector<std::uint8_t> content(12 * 8);
  // Values run from 1 to 96, so none equals kBlank and a byte delivered to the wrong half of a
  // slot shows.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i + 1);
  WriteFileBytes(path, content);
  ImageFile file = ImageFile::Open(path);
  ASSERT_TRUE(file.Valid());

  std::vector<std::uint8_t> buffer(192, kBlank);
  const LayoutResult result = LayoutReader(file.Handle(), kSmallDisk, 6, 2, buffer.data(), 192);
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.accounted, 192u);
  for (std::size_t j = 0; j < 12; ++j) {
    // Sector 3, for instance, comes from file bytes 24 to 31 and goes to buffer bytes 48 to 55.
    // The pieces are packed in the file but spread to full sector distance in memory.
    EXPECT_EQ(Slice(buffer, j * 16, 8), Slice(content, j * 8, 8)) << "sector " << j;
    EXPECT_EQ(Slice(buffer, j * 16 + 8, 8), std::vector<std::uint8_t>(8, kBlank)) << "sector " << j;
  }
}

// A type the table lacks stands in for none: its image moves no byte and
// says so, where it once became type 0 without a word.
TEST(LayoutTypes, AnUnknownTypeMovesNothingAndFails) {
  TempDir dir;
  const std::string path = dir.File("image");
  std::vector<std::uint8_t> track(12 * 16, 0x5A);
  for (const LayoutType type : {LayoutType{-1}, sx::formats::kLayoutTypeCount}) {
    {
      ImageFile file = ImageFile::Create(path);
      // Clears any error left by earlier calls, among them the file creation, which can set
      // ERROR_ALREADY_EXISTS on the second pass. The code checked below must then come from the
      // writer.
      Io().SetLastError(ERROR_SUCCESS);
      const LayoutResult w = LayoutWriter(file.Handle(), kSmallDisk, type, 0, 0, track.data(), 192);
      EXPECT_FALSE(w.ok) << "type " << type;
      EXPECT_EQ(w.accounted, 0u);
      EXPECT_EQ(Io().GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_TRUE(ReadFileBytes(path).empty()) << "type " << type;
    // Gives the reader a full track of data, so its failure cannot be put down to an empty file,
    // and an unchanged buffer shows that none of that data was delivered.
    WriteFileBytes(path, track);
    ImageFile file = ImageFile::Open(path);
    std::vector<std::uint8_t> buffer(192, kBlank);
    EXPECT_FALSE(LayoutReader(file.Handle(), kSmallDisk, type, 0, buffer.data(), 192).ok);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(192, kBlank));
    EXPECT_FALSE(sx::formats::TrackOffsetIn(kSmallDisk, type, 0).has_value());
  }
}

}  // namespace
