// The drive session end to end on the emulated drives, with the request
// trace as witness of what reached the driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/requests.h"
#include "driver/session.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/support/client_tag.h"
#include "tests/support/files.h"

namespace sx::driver {
namespace {

using support::kClientTag;

namespace fs = std::filesystem;

// The C++ escapes stand for \\.\A:, the device path that the sessions and the direct setting calls
// share.
const std::string kA = "\\\\.\\A:";

using support::ReadFileBytes;
using support::WriteFileBytes;

// One driver request as the trace shows it: the code and the two buffer sizes, without the data.
// The defaulted comparison lets whole vectors of requests be compared at once.
struct Request {
  DWORD code;
  unsigned in, out;
  bool operator==(const Request&) const = default;
};

class EmulatedSessionTest : public ::testing::Test {
 protected:
  // The image path lies in the emulated drives' own folder. Tracing is switched on here, before
  // the test body does anything.
  void SetUp() override {
    image_ = (fs::path(drives_.Folder()) / "copy.img").string();
    drives_.EnableTrace();
  }

  // After the media are in (inserting starts the driver afresh): the user's
  // own settings before the work, deduction on and custom mode off.
  void StartWork() {
    // Both calls send requests of their own, so the trace is cleared afterwards. That makes the
    // first entry in Requests() the first request of the session under test.
    SetFormatDeduction(kA, true);
    SetCustomFormatMode(kA, false);
    drives_.ClearTrace();
  }

  // Driver requests in the trace so far, in order.
  std::vector<Request> Requests() const {
    std::vector<Request> out;
    for (const std::string& line : drives_.TraceLines()) {
      unsigned code = 0, in = 0, size = 0;
      // The result is 3 only if the code and both sizes were parsed. Open and close lines, and
      // lines of another drive, give fewer and are skipped.
      if (std::sscanf(line.c_str(), "A: ioctl 0x%x in=%u out=%u", &code, &in, &size) == 3)
        out.push_back({code, in, size});
    }
    return out;
  }

  // Every switch a session changes is back: the two settings as the user
  // had them, the format-time switch at 1, no extended access, no format
  // selected, and no handle left on the drive.
  void ExpectDriverStateRestored() {
    // Taken before the setting calls below, which would otherwise add their own requests to the
    // replay.
    const std::vector<Request> seen = Requests();
    int extended = 0;
    int selected = 0;
    // Replays the trace as on/off states instead of counting pairs. A session that sends its
    // closing requests twice therefore still ends at 0, while a begin with no end after it leaves
    // 1.
    for (const Request& r : seen) {
      if (r.code == kIoctlBeginExtendedAccess) extended = 1;
      if (r.code == kIoctlEndExtendedAccess) extended = 0;
      if (r.code == kIoctlApplySelectedFormat) selected = 1;
      if (r.code == kIoctlReleaseFormat) selected = 0;
    }
    EXPECT_EQ(extended, 0) << "extended access left begun";
    EXPECT_EQ(selected, 0) << "a format left selected";
    // A setting can be read only by setting it, as the call returns the previous value. Each probe
    // writes the value it expects to find, so a correct state is left as it was and this check can
    // be repeated within a test.
    EXPECT_TRUE(SetFormatDeduction(kA, true)) << "deduction setting not restored";
    EXPECT_FALSE(SetCustomFormatMode(kA, false)) << "custom-mode setting not restored";
    EXPECT_TRUE(SetFormatTimeSwitch(kA, true)) << "format-time switch not back at 1";
    // Read again after the probes, so the handles they open and close are balanced here too.
    const std::vector<std::string> lines = drives_.TraceLines();
    int open = 0;
    for (const std::string& l : lines) {
      // Only a successful open counts, because a refused one has no close to match it.
      if (l.rfind("A: open ", 0) == 0 && l.find(" ok") != std::string::npos) ++open;
      if (l.rfind("A: close", 0) == 0) --open;
    }
    EXPECT_EQ(open, 0) << "a handle on the drive was left open";
  }

  emulator::TestDrives drives_;
  std::string image_;
};

TEST_F(EmulatedSessionTest, ReadsAWholeMediumTrackByTrackIntoAnIdenticalFile) {
  const auto pattern = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kDos144));
  drives_.InsertRaw('A', pattern, formats::kDos144);
  StartWork();
  {
    // The session lives in a block of its own so that its destructor has run, and its requests are
    // in the trace, before the trace is examined.
    DriveSession s(kA, {.extendedAccessTag = kClientTag, .formatId = formats::kDos144});
    ASSERT_TRUE(s.QueryGeometry());
    EXPECT_EQ(s.Geometry().MediaType, formats::kDos144);
    // 80 cylinders with 2 heads give 160 tracks, and 18 sectors of 512 bytes give 9216 bytes a
    // track.
    EXPECT_EQ(s.Tracks(), 160u);
    EXPECT_EQ(s.BytesPerTrack(), 18u * 512);
    ASSERT_TRUE(s.PrepareTransfer(image_, false));
    while (s.TracksDone() < s.Tracks()) ASSERT_TRUE(s.ReadTrackToFile(0, false, false));
    s.CloseSession();
    EXPECT_EQ(s.Status(), SessionStatus::Ok);
  }
  EXPECT_EQ(ReadFileBytes(image_), pattern);
  // The file also equals the medium as it is now, so reading has not altered the disk.
  EXPECT_EQ(ReadFileBytes(image_), drives_.MediumBytes('A'));

  // The opening and closing requests with their sizes, as the driver saw them.
  const std::vector<Request> seen = Requests();
  // Guards the begin() + 5 below, which would be invalid on a shorter trace.
  ASSERT_GE(seen.size(), 5u);
  // Extended access comes first, with its 4-byte tag as input. Selecting a format takes two
  // requests: one carries the 4-byte identifier, the next applies it and carries nothing.
  const std::vector<Request> opening = {{kIoctlBeginExtendedAccess, 4, 0},
                                        {kIoctlSetFormatDeduction, 1, 1},
                                        {kIoctlSetCustomFormatMode, 1, 1},
                                        {kIoctlSelectFormat, 4, 0},
                                        {kIoctlApplySelectedFormat, 0, 0}};
  EXPECT_EQ(std::vector<Request>(seen.begin(), seen.begin() + 5), opening);
  // CloseSession, then destruction: the format selected at opening is
  // released and the closing requests go out once more.
  const std::vector<Request> closing = {{FSCTL_UNLOCK_VOLUME, 0, 0},
                                        {kIoctlSetFormatTimeSwitch, 1, 1},
                                        {kIoctlEndExtendedAccess, 0, 0},
                                        {kIoctlSetFormatDeduction, 1, 1},
                                        {kIoctlSetCustomFormatMode, 1, 1},
                                        {kIoctlReleaseFormat, 0, 0},
                                        {kIoctlSetFormatTimeSwitch, 1, 1},
                                        {kIoctlEndExtendedAccess, 0, 0},
                                        {kIoctlSetFormatDeduction, 1, 1},
                                        {kIoctlSetCustomFormatMode, 1, 1}};
  ASSERT_GE(seen.size(), closing.size());
  // Compares just the tail of the trace, the last ten requests, because the number of requests
  // between opening and closing is not fixed here.
  EXPECT_EQ(std::vector<Request>(seen.end() - static_cast<std::ptrdiff_t>(closing.size()), seen.end()),
            closing);
  ExpectDriverStateRestored();
}

TEST_F(EmulatedSessionTest, WritesAFileBackOntoTheDisk) {
  const auto& format = emulator::TestDrives::Format(formats::kDos144);
  drives_.InsertFormatted('A', formats::kDos144);
  const auto file = emulator::TestDrives::PatternImage(format, 17);
  WriteFileBytes(image_, file);
  StartWork();
  {
    DriveSession s(kA, {.extendedAccessTag = kClientTag, .formatId = formats::kDos144});
    ASSERT_TRUE(s.QueryGeometry());
    ASSERT_TRUE(s.PrepareTransfer(image_, true));
    while (s.TracksDone() < s.Tracks()) ASSERT_TRUE(s.WriteTrackFromFile(0));
    s.CloseSession();
    EXPECT_EQ(s.Status(), SessionStatus::Ok);
  }
  // The medium started out formatted, so equality with the file shows that the writes reached the
  // disk in the right places.
  EXPECT_EQ(drives_.MediumBytes('A'), file);
  ExpectDriverStateRestored();
}

TEST_F(EmulatedSessionTest, FormatsEveryTrackOfAFormat) {
  const auto& format = emulator::TestDrives::Format(kSectorListFormat);
  drives_.InsertBlank('A');
  StartWork();
  {
    // No format is named in the options and the geometry is not queried; SetGeometry supplies the
    // shape, since a blank disk has none to report.
    DriveSession s(kA, {.extendedAccessTag = kClientTag});
    DISK_GEOMETRY g{};
    g.Cylinders.QuadPart = format.cylinders;
    g.MediaType = static_cast<MEDIA_TYPE>(format.id);
    g.TracksPerCylinder = format.heads;
    g.SectorsPerTrack = format.sectors;
    // The size code is a power of two over 128, so code 2 gives 128 << 2 = 512 bytes.
    g.BytesPerSector = 128u << format.sizeCode;
    s.SetGeometry(g);
    ASSERT_TRUE(s.OpenForFormat(format.id));
    const std::uint32_t tracks = format.cylinders * format.heads;
    // Counts tracks with the head changing fastest. With two heads, t = 11 is cylinder 5, head 1.
    for (std::uint32_t t = 0; t < tracks; ++t)
      ASSERT_TRUE(s.FormatTrack(format.id, t / format.heads, t % format.heads)) << s.StatusText();
    EXPECT_EQ(s.TracksDone(), tracks);
  }
  ExpectDriverStateRestored();

  const auto medium = drives_.CurrentMedium('A');
  ASSERT_TRUE(medium.has_value());
  EXPECT_EQ(medium->Cylinders(), format.cylinders);
  EXPECT_EQ(medium->Heads(), format.heads);
  for (std::uint16_t c = 0; c < format.cylinders; ++c) {
    // The sector order depends on the cylinder but not on the head, so one list serves all heads
    // of a cylinder.
    const std::vector<std::uint16_t> order = SectorListOrder(c);
    for (std::uint8_t h = 0; h < format.heads; ++h) {
      const emulator::Track* track = medium->FindTrack(c, h);
      ASSERT_NE(track, nullptr);
      // Stops before the loop below indexes ten sectors.
      ASSERT_EQ(track->sectors.size(), 10u);
      for (std::size_t i = 0; i < 10; ++i)
        ASSERT_EQ(track->sectors[i].record, order[i]) << "cylinder " << c << " head " << int{h};
    }
  }
}

TEST_F(EmulatedSessionTest, SkipsAnUnreadableSectorAndReadsOn) {
  const auto pattern = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kDos144));
  drives_.InsertRaw('A', pattern, formats::kDos144);
  // Sector numbers start at 1, so record 3 is the third sector of its track and record 18 the
  // last. The two faults differ in kind, and both have to be counted and skipped.
  drives_.AddBadSector('A', 1, 0, 3);
  drives_.AddBadSector('A', 40, 1, 18, emulator::SectorFault::Missing);
  StartWork();
  // Declared outside the block because the count has to outlive the session.
  std::uint32_t unreadable = 0;
  {
    DriveSession s(kA, {.extendedAccessTag = kClientTag, .formatId = formats::kDos144});
    ASSERT_TRUE(s.QueryGeometry());
    ASSERT_TRUE(s.PrepareTransfer(image_, false));
    while (s.TracksDone() < s.Tracks()) ASSERT_TRUE(s.ReadTrackToFile(0, true, true)) << s.TracksDone();
    s.CloseSession();
    EXPECT_EQ(s.Status(), SessionStatus::Ok);
    unreadable = s.UnreadableSectors();
  }
  EXPECT_EQ(unreadable, 2u);
  auto expected = pattern;
  // Turns cylinder, head and record into an absolute sector. The first is (1*2+0)*18+2 = 38, at
  // byte 19456; the second is (40*2+1)*18+17 = 1475, at byte 755200. Each skipped sector keeps its
  // place in the image, filled with 0xFF, so the data after it does not shift.
  for (std::size_t sector : {std::size_t{(1 * 2 + 0) * 18 + 2}, std::size_t{(40 * 2 + 1) * 18 + 17}})
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(sector * 512), 512, 0xFF);
  EXPECT_EQ(ReadFileBytes(image_), expected);
  ExpectDriverStateRestored();
}

// Three sessions fail at different stages, and after each one is destroyed the driver has to be
// back in the user's state. None of them calls CloseSession, so the destructor alone does the
// restoring.
TEST_F(EmulatedSessionTest, SwitchesAreRestoredWhenTheWorkFails) {
  drives_.InsertRaw('A', emulator::TestDrives::PatternImage(emulator::TestDrives::Format(formats::kDos144)),
                    formats::kDos144);
  // Cylinder 2, head 1 is track 2*2+1 = 5. Tracks 0 to 4 are read before it, which is why
  // TracksDone is 5 further down.
  drives_.AddBadSector('A', 2, 1, 5);
  StartWork();
  {
    // The image file cannot be created.
    DriveSession s(kA,
                   {.extendedAccessTag = kClientTag, .allowDeduction = true, .customMode = true});
    ASSERT_TRUE(s.QueryGeometry());
    // The folder "no" is never created, so the file cannot be made inside it.
    EXPECT_FALSE(s.PrepareTransfer((fs::path(drives_.Folder()) / "no" / "such.img").string(), false));
    EXPECT_EQ(s.Status(), SessionStatus::CannotAccessFile);
  }
  ExpectDriverStateRestored();
  {
    // A track read fails half way.
    DriveSession s(kA, {.extendedAccessTag = kClientTag, .formatId = formats::kDos144});
    ASSERT_TRUE(s.QueryGeometry());
    ASSERT_TRUE(s.PrepareTransfer(image_, false));
    bool more = true;
    while (more && s.TracksDone() < s.Tracks()) more = s.ReadTrackToFile(0, false, false);
    EXPECT_EQ(s.Status(), SessionStatus::ReadFailed);
    EXPECT_EQ(s.TracksDone(), 5u);
  }
  ExpectDriverStateRestored();
  {
    // No disk: the geometry query fails.
    drives_.Eject('A');
    // Called again after the eject so that the user's settings are set afresh and the trace covers
    // this last session alone.
    StartWork();
    DriveSession s(kA, {.extendedAccessTag = kClientTag});
    EXPECT_FALSE(s.QueryGeometry());
    EXPECT_EQ(s.Tracks(), 0u);
  }
  ExpectDriverStateRestored();
}

TEST_F(EmulatedSessionTest, ARefusedFormatRequestEndsWithItsText) {
  drives_.InsertBlank('A');
  // Cylinder 5, head 1 is track 5*2+1 = 11, so tracks 0 to 10 are formatted and the loop below
  // stops with t at 11.
  drives_.AddFormatFailure('A', 5, 1);
  DriveSession s(kA, {.extendedAccessTag = kClientTag, .formatId = formats::kDos144});
  DISK_GEOMETRY g{};
  g.Cylinders.QuadPart = 80;
  g.MediaType = static_cast<MEDIA_TYPE>(formats::kDos144);
  g.TracksPerCylinder = 2;
  g.SectorsPerTrack = 18;
  g.BytesPerSector = 512;
  s.SetGeometry(g);
  ASSERT_TRUE(s.OpenForFormat(formats::kDos144));
  std::uint32_t t = 0;
  while (t < 160 && s.FormatTrack(formats::kDos144, t / 2, t % 2)) ++t;
  EXPECT_EQ(t, 11u);
  EXPECT_EQ(s.Status(), SessionStatus::FormatFailed);
  EXPECT_FALSE(s.StatusText().empty());
  // The text must be free of carriage returns, and it must be specific to this failure, not the
  // general not-ready text.
  EXPECT_EQ(s.StatusText().find('\r'), std::string::npos);
  EXPECT_NE(s.StatusText(), kNotReadyText);
}

}  // namespace
}  // namespace sx::driver
