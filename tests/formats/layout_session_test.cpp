// The layouts behind a real drive session on an emulated drive: the session
// hands tracks through its seam, the layouts put them in the file's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/session.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "formats/layouts.h"
#include "tests/support/client_tag.h"
#include "tests/support/files.h"

namespace sx::formats {
namespace {

using support::kClientTag;

namespace fs = std::filesystem;

const std::string kA = "\\\\.\\A:";

using support::ReadFileBytes;
using support::WriteFileBytes;

// A raw disk image rearranged so that file track n holds disk track order[n].
std::vector<std::uint8_t> Reordered(const std::vector<std::uint8_t>& disk, std::size_t trackBytes,
                                    const std::vector<std::uint32_t>& order) {
  // Each entry of order must be a track that lies fully inside disk, since the copy has no bounds
  // check. The list may be shorter than the disk, in which case the result is shorter too.
  std::vector<std::uint8_t> out;
  for (std::uint32_t t : order) {
    const auto from = disk.begin() + static_cast<std::ptrdiff_t>(t * trackBytes);
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(trackBytes));
  }
  return out;
}

class LayoutSession : public ::testing::Test {
 protected:
  // The transfer engine's walk: the drive moved for the reordering types.
  void Transfer(std::uint32_t formatId, LayoutType type, bool toDisk) {
    // The layout table is handed over by address, so it has to outlive the session.
    driver::DriveSession s(kA, {.extendedAccessTag = kClientTag,
                                .formatId = formatId,
                                .image = &ImageLayoutTracks()});
    ASSERT_TRUE(s.QueryGeometry());
    ASSERT_TRUE(s.PrepareTransfer(image_, toDisk));
    // Counts the tracks in the file, which can be fewer than on the disk: a head-one-only image of
    // a 160-track disk has 80.
    const std::uint32_t tracks = FileTrackCount(type, s.Tracks());
    // The loop has no counter of its own and relies on each successful read or write raising
    // TracksDone. The seek must come before the transfer, because it turns the next file track
    // into its disk track.
    while (s.TracksDone() < tracks) {
      if (LayoutRepositions(type)) {
        ASSERT_TRUE(s.SeekTrack(DiskTrackFor(type, s.TracksDone(), s.Tracks())));
      }
      ASSERT_TRUE(toDisk ? s.WriteTrackFromFile(type) : s.ReadTrackToFile(type, false, false))
          << "file track " << s.TracksDone() << ": " << s.StatusText();
    }
    s.CloseSession();
    EXPECT_EQ(s.Status(), driver::SessionStatus::Ok) << s.StatusText();
  }

  emulator::TestDrives drives_;
  // Must stay below drives_, whose folder it uses during initialisation.
  std::string image_ = (fs::path(drives_.Folder()) / "disk.dsk").string();
};

TEST_F(LayoutSession, V9T9ReadsHeadZeroOutAndHeadOneBackAndWritesItBack) {
  drives_.SetDriveKind('A', emulator::DriveKind::k525DD40);
  const emulator::PhysicalFormat& format = emulator::TestDrives::Format(kTiDsDd40);
  const std::vector<std::uint8_t> disk = emulator::TestDrives::PatternImage(format);
  drives_.InsertRaw('A', disk, kTiDsDd40);

  const LayoutChoice v9t9 = LayoutChoice::ForFormat(nullptr, 17);
  // Confirms that 17 selects the intended layout before any track is moved.
  ASSERT_EQ(v9t9.Layout().name, "TI-99/4A V9T9 dsk format");
  ASSERT_NO_FATAL_FAILURE(Transfer(kTiDsDd40, v9t9.Type(), false));

  // Head 0 of cylinders 0 to 39, then head 1 of cylinders 39 down to 0:
  // the TI sector order, sector n at n x 256.
  std::vector<std::uint32_t> order;
  for (std::uint32_t c = 0; c < 40; ++c) order.push_back(2 * c);
  // Testing before decrementing lets the unsigned counter run from 39 down to 0 without wrapping.
  // The first value pushed is 2 x 39 + 1 = 79, the last is 1.
  for (std::uint32_t c = 40; c-- > 0;) order.push_back(2 * c + 1);
  const std::vector<std::uint8_t> file = ReadFileBytes(image_);
  EXPECT_EQ(file, Reordered(disk, format.BytesPerTrack(), order));

  // Replaces the pattern disk by a newly formatted one, so the final comparison can only succeed
  // through data written from the file.
  drives_.InsertFormatted('A', kTiDsDd40);
  ASSERT_NO_FATAL_FAILURE(Transfer(kTiDsDd40, v9t9.Type(), true));
  EXPECT_EQ(drives_.MediumBytes('A'), disk);
}

TEST_F(LayoutSession, HeadOneOnlyReadsTheOddTracksAndWritesOnlyThem) {
  drives_.SetDriveKind('A', emulator::DriveKind::k35DD);
  const emulator::PhysicalFormat& format = emulator::TestDrives::Format(kDos720);
  const std::vector<std::uint8_t> disk = emulator::TestDrives::PatternImage(format);
  drives_.InsertRaw('A', disk, kDos720);

  const LayoutChoice headOne = LayoutChoice::ForFormat(nullptr, 21);
  ASSERT_NO_FATAL_FAILURE(Transfer(kDos720, headOne.Type(), false));
  std::vector<std::uint32_t> odd;
  // Tracks alternate between the heads, so head 1 owns the 80 odd numbers from 1 to 159.
  for (std::uint32_t t = 1; t < 160; t += 2) odd.push_back(t);
  EXPECT_EQ(ReadFileBytes(image_), Reordered(disk, format.BytesPerTrack(), odd));

  // Written onto a blank-filled disk, head 0 keeps the fill.
  drives_.InsertFormatted('A', kDos720);
  // Taken before the transfer, because it is the reference for the tracks that must stay
  // untouched.
  const std::vector<std::uint8_t> formatted = drives_.MediumBytes('A');
  ASSERT_NO_FATAL_FAILURE(Transfer(kDos720, headOne.Type(), true));
  const std::vector<std::uint8_t> written = drives_.MediumBytes('A');
  // Fatal, because the loop below forms iterators into both images for all 160 tracks.
  ASSERT_EQ(written.size(), disk.size());
  const std::size_t track = format.BytesPerTrack();
  for (std::uint32_t t = 0; t < 160; ++t) {
    const auto at = static_cast<std::ptrdiff_t>(t * track);
    // Odd tracks must match the original disk and even ones the formatted state, so a stray write
    // to head 0 fails as surely as a missing one to head 1.
    const auto& source = t % 2 == 1 ? disk : formatted;
    const auto end = at + static_cast<std::ptrdiff_t>(track);
    EXPECT_TRUE(std::equal(written.begin() + at, written.begin() + end, source.begin() + at))
        << "disk track " << t;
  }
}

TEST_F(LayoutSession, D81SwapsTheHeadsOfEveryCylinder) {
  drives_.SetDriveKind('A', emulator::DriveKind::k35DD);
  const emulator::PhysicalFormat& format = emulator::TestDrives::Format(kDos720);
  const std::vector<std::uint8_t> disk = emulator::TestDrives::PatternImage(format);
  drives_.InsertRaw('A', disk, kDos720);

  const LayoutChoice d81 = LayoutChoice::ForFormat(nullptr, 3);
  ASSERT_NO_FATAL_FAILURE(Transfer(kDos720, d81.Type(), false));
  std::vector<std::uint32_t> swapped;
  // Flipping the lowest bit swaps 0 with 1, 2 with 3 and so on. The swap is its own inverse, so
  // the same list describes both directions.
  for (std::uint32_t t = 0; t < 160; ++t) swapped.push_back(t ^ 1u);
  EXPECT_EQ(ReadFileBytes(image_), Reordered(disk, format.BytesPerTrack(), swapped));

  // A file made elsewhere in that order lands on the disk in its own.
  WriteFileBytes(image_, Reordered(disk, format.BytesPerTrack(), swapped));
  drives_.InsertFormatted('A', kDos720);
  ASSERT_NO_FATAL_FAILURE(Transfer(kDos720, d81.Type(), true));
  EXPECT_EQ(drives_.MediumBytes('A'), disk);
}

}  // namespace
}  // namespace sx::formats
