/*
 * Drives a DriveSession through opening, geometry query, transfer, formatting and close against a
 * fake drive, without real hardware. Faults and media sizes are set on the fake, the session is
 * called, and the outcome is then read from three places: the recorded device calls with their
 * order, the fake's own switches and data, and the image file on disk. The order of calls matters:
 * geometry must be known before tracks can be counted, PrepareTransfer comes before tracks are
 * moved, and image contents are compared after the session has closed or failed. Many tests also
 * snapshot the driver switches beforehand and demand the same snapshot afterwards, because a
 * session borrows settings that belong to the user.
 */
#include "driver/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/requests.h"
#include "formats/ids.h"
#include "tests/driver/fake_drive.h"
#include "tests/support/client_tag.h"
#include "tests/support/files.h"

namespace sx::driver {
namespace {

using support::kClientTag;
using support::ReadFileBytes;
using support::WriteFileBytes;
using support::DeviceCall;

// The path has no trailing backslash, which is the form used to open the device. The drive type
// question needs the root form with one backslash added, as the DriveTypeOf test shows.
const std::string kA = "\\\\.\\A:";

// Fixture shared by the session tests. The fake drive, the call recorder and the fake system calls
// come from the base class, and a fresh fixture per test means no test inherits another's switches
// or recorded calls.
class SessionTest : public ::testing::Test, public testing::FakeDriveFixtureBase {
 protected:
  void SetUp() override {
    image_ = dir_.File("disk.img");
    // 4 cylinders, 2 heads, 9 sectors of 512 bytes: 4 * 2 = 8 tracks and 9 * 512 = 4608 bytes per
    // track, 36864 bytes in all. The track counts and offsets in the transfer tests follow from
    // these numbers.
    drive.SetMedium(4, 2, 9, 512);  // 8 tracks of 4608 bytes
  }

  // The driver state a session must leave as it found it.
  struct DriverState {
    bool extended, deduction, custom, timeSwitch, slowStep, locked;
    // Empty means that no format is selected, which is different from any selected format number.
    std::optional<std::uint32_t> selected;
    UINT errorMode;
    int handles;
    bool operator==(const DriverState&) const = default;
  };
  DriverState State() {
    // SetErrorMode returns the mode it replaces, so the current mode is read by setting 0 and then
    // putting the returned value back. Without the second call, taking a snapshot would itself
    // change the state being compared.
    const UINT mode = io.SetErrorMode(0);
    io.SetErrorMode(mode);
    return {drive.extendedAccess, drive.deduction, drive.customMode, drive.formatTimeSwitch,
            drive.slowStep,       drive.locked,    drive.selectedFormat, mode, drive.openHandles};
  }
  void SetInitialState() {
    drive.deduction = true;  // the user's own settings, to be put back
    drive.customMode = false;
    // This mode is neither 0 nor the SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX pair a
    // session sets, so a session that leaves its own mode behind, or resets it to 0, fails the
    // snapshot comparison.
    io.SetErrorMode(0x4);
  }

  // Opens a session and queries the geometry, so Tracks() is already usable in the caller's loop.
  // Faults a test wants during the transfer must be set after this call, or they could hit the
  // query instead.
  std::unique_ptr<DriveSession> ReadSession(bool slow = false) {
    auto s = OpenSession(kA, {.extendedAccessTag = kClientTag, .slowStepRate = slow});
    // EXPECT rather than ASSERT, because the fatal GoogleTest macros return without a value and so
    // cannot be used in a function that returns a pointer.
    EXPECT_TRUE(s->QueryGeometry());
    return s;
  }

  support::TempDir dir_{"sx-session"};
  std::string image_;
};

TEST_F(SessionTest, OpeningSendsItsStepsInOrder) {
  // The second row leaves both switches at false and gives no tag: the two switch requests are
  // still sent, while the extended access request is not. A format given at opening is selected
  // and then applied, after the switches.
  const struct {
    SessionOptions opening;
    std::vector<DWORD> codes;
  } rows[] = {
      {{.extendedAccessTag = kClientTag, .allowDeduction = true, .customMode = true},
       {kIoctlBeginExtendedAccess, kIoctlSetFormatDeduction, kIoctlSetCustomFormatMode}},
      {{.formatId = formats::kDos144Ext},
       {kIoctlSetFormatDeduction, kIoctlSetCustomFormatMode, kIoctlSelectFormat,
        kIoctlApplySelectedFormat}},
  };
  for (const auto& r : rows) {
    recorder.Clear();
    // Both rows start from deduction on and custom mode off. Row one turns custom mode on and row
    // two turns deduction off, so the saved values checked below are right only if they were
    // captured before the session sent its own.
    drive.deduction = true;
    drive.customMode = false;
    io.SetErrorMode(0);
    DriveSession s(kA, r.opening);
    EXPECT_EQ(recorder.Codes(), r.codes);
    // The switch travels as a single input byte, 1 for true and 0 for false.
    EXPECT_EQ(recorder.LastControl(kIoctlSetFormatDeduction)->in,
              std::vector<std::uint8_t>{r.opening.allowDeduction});
    EXPECT_EQ(recorder.LastControl(kIoctlSetCustomFormatMode)->in,
              std::vector<std::uint8_t>{r.opening.customMode});
    EXPECT_TRUE(s.SavedDeduction());
    EXPECT_FALSE(s.SavedCustomMode());
    EXPECT_EQ(s.FormatSelectedAtOpening(), r.opening.formatId.has_value());
    EXPECT_EQ(drive.selectedFormat, r.opening.formatId);
    // Reading the mode this way also sets it to 0, so the next line puts the session's mode back
    // before the session is destroyed at the end of the loop body.
    EXPECT_EQ(io.SetErrorMode(0), SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    io.SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  }
}

TEST_F(SessionTest, CloseRestoresEverySwitchAndSendsItsRequestsInOrder) {
  SetInitialState();
  const DriverState before = State();
  recorder.Clear();
  {
    DriveSession s(kA, {.extendedAccessTag = kClientTag, .customMode = true, .slowStepRate = true});
    // These two lines imitate what a format run leaves behind: the time switch off and a format
    // selected after opening. Close has to undo both, although this session never called
    // OpenForFormat.
    drive.formatTimeSwitch = false;
    drive.selectedFormat = formats::kDos800;  // as OpenForFormat would leave it
    recorder.Clear();
    s.CloseSession();
    // The format is released here because it was not selected at opening; the next test covers the
    // other case. Releasing comes before extended access ends, and the step rate is restored last.
    EXPECT_EQ(recorder.Codes(),
              (std::vector<DWORD>{kIoctlSetFormatTimeSwitch, kIoctlReleaseFormat,
                                  kIoctlEndExtendedAccess, kIoctlSetFormatDeduction,
                                  kIoctlSetCustomFormatMode, kIoctlRestoreStepRate}));
    EXPECT_EQ(recorder.LastControl(kIoctlSetFormatTimeSwitch)->in, std::vector<std::uint8_t>{1});
    // The session object still exists at this point, so CloseSession alone has to restore
    // everything, the error mode and handle count included.
    EXPECT_EQ(State(), before);
    // A second close finds nothing open but sends the same requests again.
    recorder.Clear();
    s.CloseSession();
    EXPECT_EQ(recorder.Codes().size(), 6u);
  }
  // The destructor runs after two explicit closes and must still leave the user's settings as they
  // were.
  EXPECT_EQ(State(), before);
}

TEST_F(SessionTest, FormatSelectedAtOpeningIsReleasedOnlyByDestruction) {
  auto s = OpenSession(kA, {.extendedAccessTag = kClientTag, .formatId = formats::kDos144Ext});
  s->CloseSession();
  EXPECT_EQ(drive.selectedFormat, formats::kDos144Ext);
  recorder.Clear();
  // Destruction sends the release first, ahead of the requests that put the switches back.
  s.reset();
  EXPECT_EQ(recorder.Codes().front(), kIoctlReleaseFormat);
  EXPECT_FALSE(drive.selectedFormat.has_value());
}

TEST_F(SessionTest, QueryGeometryOpensAsRequiredAndDerivesTheFields) {
  DriveSession s(kA, {.extendedAccessTag = kClientTag, .slowStepRate = true});
  recorder.Clear();
  drive.driveTypeRoots.clear();
  ASSERT_TRUE(s.QueryGeometry());
  // One geometry query asks for the drive type once, using the root form of the path.
  EXPECT_EQ(drive.driveTypeRoots, std::vector<std::string>{"\\\\.\\A:\\"});
  // Flattens opens, closes and control requests into one list of strings, so a single comparison
  // checks their order as well as their arguments. Opens become access, share and flags; controls
  // become code and output size.
  std::vector<std::string> seen;
  for (const DeviceCall& e : recorder.calls) {
    if (e.kind == DeviceCall::Kind::Open)
      seen.push_back("open " + std::to_string(e.access) + " " + std::to_string(e.share) + " " +
                     std::to_string(e.flags));
    else if (e.kind == DeviceCall::Kind::Close)
      seen.push_back("close");
    else if (e.kind == DeviceCall::Kind::Control)
      seen.push_back(std::to_string(e.code) + "/" + std::to_string(e.outSize));
  }
  const std::string query = "open 0 0 " + std::to_string(FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL);
  // Four handles are used one after another, each closed before the next is opened. The first sets
  // the slow step rate, the second opens for reading to load and verify the medium, the third has
  // no access rights and asks for the geometry, and the fourth restores the step rate. The
  // geometry answer is 24 bytes, the size of DISK_GEOMETRY.
  const std::vector<std::string> expected = {
      query, std::to_string(kIoctlSetStepRate) + "/0", "close",
      "open " + std::to_string(GENERIC_READ) + " 0 " + std::to_string(FILE_FLAG_NO_BUFFERING),
      std::to_string(IOCTL_STORAGE_LOAD_MEDIA) + "/0", std::to_string(IOCTL_STORAGE_CHECK_VERIFY) + "/0",
      "close", "open 0 0 0", std::to_string(IOCTL_DISK_GET_DRIVE_GEOMETRY) + "/24", "close",
      query, std::to_string(kIoctlRestoreStepRate) + "/0", "close"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(s.BytesPerTrack(), 4608u);
  EXPECT_EQ(s.BytesPerSector(), 512u);
  EXPECT_EQ(s.SectorsPerTrack(), 9u);
  EXPECT_EQ(s.Tracks(), 8u);
  EXPECT_EQ(s.Geometry().MediaType, 2);
  EXPECT_EQ(s.DriveType(), static_cast<UINT>(DRIVE_REMOVABLE));

  // Zero cylinders makes the query fail even though the request itself is answered. The derived
  // fields must drop to 0 and not keep 4608 and 8 from the successful query above.
  drive.geometry.Cylinders.QuadPart = 0;  // no disk
  EXPECT_FALSE(s.QueryGeometry());
  EXPECT_EQ(s.BytesPerTrack(), 0u);
  EXPECT_EQ(s.Tracks(), 0u);
  EXPECT_EQ(drive.openHandles, 0);
}

TEST_F(SessionTest, QueryGeometryOfACdDriveAsksTheCdRequest) {
  drive.driveType = DRIVE_CDROM;
  DriveSession s(kA);
  recorder.Clear();
  s.QueryGeometry();
  const auto opens = recorder.Of(DeviceCall::Kind::Open);
  // No slow step rate was asked for, so the two step rate opens seen in the previous test are
  // absent. The second open asks for read access and shares reading, where the removable drive's
  // geometry handle asked for neither.
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[1].access, GENERIC_READ);
  EXPECT_EQ(opens[1].share, FILE_SHARE_READ);
  EXPECT_NE(recorder.LastControl(IOCTL_CDROM_GET_DRIVE_GEOMETRY), nullptr);
}

TEST_F(SessionTest, DriveTypeOfAppendsOneBackslashToDevicePaths) {
  const struct {
    const char* path;
    // A device path gains a backslash if it lacks one, one that already ends in a backslash is not
    // given a second, and a plain root is passed on unchanged.
    const char* asked;
  } rows[] = {{"\\\\.\\A:", "\\\\.\\A:\\"}, {"\\\\.\\A:\\", "\\\\.\\A:\\"}, {"A:\\", "A:\\"}};
  for (const auto& r : rows) {
    drive.driveTypeRoots.clear();
    DriveTypeOf(r.path);
    EXPECT_EQ(drive.driveTypeRoots, std::vector<std::string>{r.asked}) << r.path;
  }
  EXPECT_EQ(DriveTypeOf(kA), static_cast<UINT>(DRIVE_REMOVABLE));
}

TEST_F(SessionTest, ReadsAWholeMediumIntoAnIdenticalFile) {
  SetInitialState();
  // Taken before the session exists, so it holds the user's settings and not the session's.
  const DriverState before = State();
  {
    auto s = ReadSession(true);
    ASSERT_TRUE(s->PrepareTransfer(image_, false));
    EXPECT_TRUE(drive.locked);
    for (std::uint32_t t = 0; t < s->Tracks(); ++t) {
      // CurrentTrack names the track about to be read, so it equals the loop index before each
      // call and moves on by itself without a seek.
      EXPECT_EQ(s->CurrentTrack(), t);
      ASSERT_TRUE(s->ReadTrackToFile(0, true, true)) << "track " << t;
    }
    EXPECT_EQ(s->TracksDone(), 8u);
    // Complete tracks never take the sector path.
    EXPECT_EQ(recorder.Of(DeviceCall::Kind::Read).size(), 8u);
    s->CloseSession();
    EXPECT_EQ(s->Status(), SessionStatus::Ok);
    EXPECT_EQ(s->StatusText(), "The drive and media are OK.");
  }
  EXPECT_EQ(ReadFileBytes(image_), drive.data);
  EXPECT_EQ(State(), before);
}

TEST_F(SessionTest, WritesAFileBackOntoTheDisk) {
  std::vector<std::uint8_t> file(drive.data.size());
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 13 + 5);
  WriteFileBytes(image_, file);
  SetInitialState();
  const DriverState before = State();
  {
    auto s = ReadSession();
    ASSERT_TRUE(s->PrepareTransfer(image_, true));
    const auto opens = recorder.Of(DeviceCall::Kind::Open);
    // Writing to the disk asks for write access alone and unbuffered, random access flags.
    EXPECT_EQ(opens.back().access, GENERIC_WRITE);
    EXPECT_EQ(opens.back().flags, FILE_FLAG_NO_BUFFERING | FILE_FLAG_RANDOM_ACCESS);
    while (s->TracksDone() < s->Tracks()) ASSERT_TRUE(s->WriteTrackFromFile(0));
    s->CloseSession();
    EXPECT_EQ(s->Status(), SessionStatus::Ok);
  }
  EXPECT_EQ(drive.data, file);
  EXPECT_EQ(State(), before);
}

TEST_F(SessionTest, FileLongerOrShorterThanTheDiskGivesItsWarning) {
  const std::size_t disk = drive.data.size();
  const struct {
    // The disk holds 36864 bytes. One byte more still fills 8 tracks and the extra byte is
    // dropped. 18432 - 2304 = 16128 bytes is three and a half tracks, and the partly filled fourth
    // counts as done. Exactly 18432 bytes is four whole tracks, which must not add an empty fifth.
    std::size_t size;
    SessionStatus status;
    std::uint32_t tracksDone;
  } rows[] = {{disk + 1, SessionStatus::FileBiggerThanDisk, 8},
              {disk / 2 - 2304, SessionStatus::FileSmallerThanDisk, 4},  // half a track short
              {disk / 2, SessionStatus::FileSmallerThanDisk, 4}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.size);
    std::vector<std::uint8_t> file(r.size, 0x5A);
    WriteFileBytes(image_, file);
    drive.data.assign(disk, 0);
    auto s = ReadSession();
    ASSERT_TRUE(s->PrepareTransfer(image_, true));
    // The loop ends either when all tracks are written or when WriteTrackFromFile returns false
    // because the file ran out. That false is a warning here and not a failure, so the status has
    // to be read to tell them apart.
    bool more = true;
    while (more && s->TracksDone() < s->Tracks()) more = s->WriteTrackFromFile(0);
    s->CloseSession();
    EXPECT_EQ(s->Status(), r.status);
    EXPECT_EQ(s->TracksDone(), r.tracksDone);
    // Compares the part that both file and disk have: 36864 bytes for the longer file, the file's
    // own length for the shorter ones.
    const std::size_t written = std::min(r.size, disk);
    EXPECT_EQ(std::vector<std::uint8_t>(drive.data.begin(), drive.data.begin() + written),
              std::vector<std::uint8_t>(written, 0x5A));
    EXPECT_EQ(s->StatusText(), SessionStatusText(r.status));
  }
  EXPECT_EQ(SessionStatusText(SessionStatus::FileBiggerThanDisk),
            std::string("The file is bigger than the disk - some data has been ignored."));
  EXPECT_EQ(SessionStatusText(SessionStatus::FileSmallerThanDisk),
            std::string("The file is smaller than the disk - not all of the disk has been written."));
}

TEST_F(SessionTest, PreparationFailuresCloseTheSessionAndRecordTheStatus) {
  SetInitialState();
  const DriverState before = State();
  // The two lock failures differ in the error the drive reports: access denied means another
  // process holds the disk, while any other error, here a write fault, is reported as a disk that
  // cannot be accessed.
  enum Failure { DriveOpen, LockHeldElsewhere, LockBroken, FileMissing };
  const struct {
    bool writing;
    Failure failure;
    SessionStatus status;
  } rows[] = {{false, DriveOpen, SessionStatus::CannotAccessDisk},
              {false, FileMissing, SessionStatus::CannotAccessFile},
              {false, LockHeldElsewhere, SessionStatus::DiskInUseByProcess},
              {false, LockBroken, SessionStatus::CannotAccessDisk},
              {true, FileMissing, SessionStatus::CannotAccessFile},
              {true, DriveOpen, SessionStatus::CannotAccessDisk},
              {true, LockHeldElsewhere, SessionStatus::DiskInUseByProcess},
              {true, LockBroken, SessionStatus::CannotAccessDisk}};
  // The writing rows open this file as their source, so it has to exist for the drive faults to be
  // the cause of the failure.
  WriteFileBytes(image_, std::vector<std::uint8_t>(drive.data.size(), 1));
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.status));
    auto s = ReadSession();
    // Faults are switched on after ReadSession, so its geometry query succeeds and the failure
    // falls inside PrepareTransfer.
    drive.failDataOpen = r.failure == DriveOpen;
    if (r.failure == LockHeldElsewhere || r.failure == LockBroken) {
      drive.failing = {FSCTL_LOCK_VOLUME};
      drive.failError = r.failure == LockBroken ? ERROR_WRITE_FAULT : ERROR_ACCESS_DENIED;
    }
    // The parent directory of this path does not exist, so the file can be neither opened for
    // reading nor created.
    const std::string file = r.failure == FileMissing ? dir_.File("no/such.img") : image_;
    EXPECT_FALSE(s->PrepareTransfer(file, r.writing));
    EXPECT_EQ(s->Status(), r.status);
    drive.failDataOpen = false;
    drive.failing.clear();
    EXPECT_FALSE(s->Prepared());
    EXPECT_EQ(State(), before) << "switches are back after a failed preparation";
    EXPECT_FALSE(s->ReadTrackToFile(0, false, false)) << "a failed session moves nothing";
  }
  EXPECT_EQ(State(), before);
}

TEST_F(SessionTest, AFailedSessionTouchesTheDriveNoMore) {
  auto s = ReadSession();
  // Sector 3 lies in track 0, so the very first track read fails.
  drive.badSectors = {3};
  ASSERT_TRUE(s->PrepareTransfer(image_, false));
  EXPECT_FALSE(s->ReadTrackToFile(0, false, false));
  EXPECT_EQ(s->Status(), SessionStatus::ReadFailed);
  // EndOfData separates a bad sector from the end of the disk; both give ReadFailed as the status.
  EXPECT_FALSE(s->EndOfData());
  // Cleared so that the two empty lists below prove that neither call reached the drive after the
  // failure.
  recorder.Clear();
  EXPECT_FALSE(s->ReadTrackToFile(0, false, false));
  EXPECT_FALSE(s->WriteTrackFromFile(0));
  EXPECT_TRUE(recorder.Of(DeviceCall::Kind::Read).empty());
  EXPECT_TRUE(recorder.Of(DeviceCall::Kind::Write).empty());
  EXPECT_EQ(s->Status(), SessionStatus::ReadFailed);
  // Nothing of the failed track, not even its readable sectors 0 to 2, reaches the file when skip
  // is off.
  EXPECT_TRUE(ReadFileBytes(image_).empty());
}

// With skip on, a track whose whole read fails is read sector by sector,
// its unreadable sectors stored, and the transfer goes on with the next track.
TEST_F(SessionTest, SkippingBadSectorsStoresThemAndCarriesOn) {
  // With mark on, the 512 bytes of an unreadable sector are stored as 0xFF. With it off they come
  // out as 0xA5 while scribbleOnFailure is set.
  const struct {
    bool mark;
    std::uint8_t stored;
  } rows[] = {{true, 0xFF}, {false, 0xA5}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mark);
    drive.SetMedium(4, 2, 9, 512);
    drive.badSectors = {9 + 2, 9 + 5, 5 * 9};  // track 1 sectors 2 and 5, track 5 sector 0
    drive.scribbleOnFailure = true;
    auto s = ReadSession();
    ASSERT_TRUE(s->PrepareTransfer(image_, false));
    for (std::uint32_t t = 0; t < s->Tracks(); ++t) {
      EXPECT_EQ(s->CurrentTrack(), t);
      ASSERT_TRUE(s->ReadTrackToFile(0, true, r.mark)) << "track " << t;
      // Skipped sectors leave the status at Ok; they show up only in the UnreadableSectors count.
      EXPECT_EQ(s->Status(), SessionStatus::Ok);
    }
    EXPECT_EQ(s->TracksDone(), 8u);
    EXPECT_EQ(s->UnreadableSectors(), 3u);
    EXPECT_FALSE(s->EndOfData());
    s->SetImageComplete(true);  // the earlier row's image is replaced
    s->CloseSession();
    EXPECT_EQ(s->Status(), SessionStatus::Ok);

    std::vector<std::uint8_t> expected = drive.data;
    // Sector numbers count from the start of the disk, so sector 2 of track 1 is 9 + 2 = 11 and
    // begins at byte 11 * 512 = 5632. The readable sectors around it must keep their data.
    for (std::uint32_t bad : drive.badSectors)
      std::fill_n(expected.begin() + bad * 512, 512, r.stored);
    EXPECT_EQ(ReadFileBytes(image_), expected);
  }
}

TEST_F(SessionTest, WithoutSkipABadTrackEndsTheRead) {
  // Sector 4 of track 2. Tracks 0 and 1 succeed and stay in the file, 2 * 4608 = 9216 bytes, and
  // the failed track adds nothing.
  drive.badSectors = {2 * 9 + 4};
  auto s = ReadSession();
  ASSERT_TRUE(s->PrepareTransfer(image_, false));
  EXPECT_TRUE(s->ReadTrackToFile(0, false, true));
  EXPECT_TRUE(s->ReadTrackToFile(0, false, true));
  EXPECT_FALSE(s->ReadTrackToFile(0, false, true));
  EXPECT_EQ(s->Status(), SessionStatus::ReadFailed);
  EXPECT_EQ(s->StatusText(), "Failed to read from the disk.");
  EXPECT_EQ(s->TracksDone(), 2u);
  s->CloseSession();
  EXPECT_EQ(ReadFileBytes(image_), std::vector<std::uint8_t>(drive.data.begin(), drive.data.begin() + 2 * 4608));
}

// The disk ends inside a track: without skip the short track is kept and the
// read ends; with skip the sectors past the end read as nothing, which still
// ends the transfer.
TEST_F(SessionTest, TheEndOfTheDiskEndsTheRead) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    drive.SetMedium(4, 2, 9, 512);
    drive.data.resize(drive.data.size() - 4 * 512);  // last track holds 5 sectors
    auto s = ReadSession();
    ASSERT_TRUE(s->PrepareTransfer(image_, false));
    for (int t = 0; t < 7; ++t) ASSERT_TRUE(s->ReadTrackToFile(0, skip, true));
    // The last track returns true with skip and false without, yet both leave EndOfData set, the
    // status at ReadFailed and the track counted as done. The return value alone therefore does
    // not say whether the disk has ended.
    const bool last = s->ReadTrackToFile(0, skip, true);
    EXPECT_EQ(last, skip);
    EXPECT_TRUE(s->EndOfData());
    EXPECT_EQ(s->Status(), SessionStatus::ReadFailed);
    EXPECT_EQ(s->TracksDone(), 8u);
    EXPECT_FALSE(s->ReadTrackToFile(0, skip, true));
    // Sectors past the end of the disk are not counted as unreadable, even though skip tried them
    // one by one.
    EXPECT_EQ(s->UnreadableSectors(), 0u);
    s->SetImageComplete(true);
    s->CloseSession();
    std::vector<std::uint8_t> expected = drive.data;
    // With skip the image is filled out to the full 36864 bytes, the four missing sectors as 0xFF.
    // Without skip it stops at the 34816 bytes the disk really held.
    if (skip) expected.resize(expected.size() + 4 * 512, 0xFF);
    EXPECT_EQ(ReadFileBytes(image_), expected);
  }
}

TEST_F(SessionTest, SeekTrackMovesToTheStartOfATrack) {
  auto s = ReadSession();
  ASSERT_TRUE(s->PrepareTransfer(image_, false));
  // Reading moves on to the following track, so reaching every second one needs a seek before each
  // read.
  for (std::uint32_t t : {1u, 3u, 5u, 7u}) {
    EXPECT_TRUE(s->SeekTrack(t));
    EXPECT_EQ(s->CurrentTrack(), t);
    ASSERT_TRUE(s->ReadTrackToFile(0, false, false));
  }
  s->CloseSession();
  std::vector<std::uint8_t> expected;
  // Seeking moves the position on the disk but not in the image: track 3 lands at file offset
  // 4608, directly after track 1, and no gaps are left for tracks that were passed over.
  for (std::uint32_t t : {1u, 3u, 5u, 7u})
    expected.insert(expected.end(), drive.data.begin() + t * 4608, drive.data.begin() + (t + 1) * 4608);
  EXPECT_EQ(ReadFileBytes(image_), expected);
}

TEST_F(SessionTest, OpenForFormatStepsAndFailures) {
  SetInitialState();
  const DriverState before = State();
  // Access denied has two meanings depending on the step that reports it: at the lock another
  // process holds the disk, at the dismount the file system does.
  const struct {
    std::set<DWORD> failing;
    DWORD error;
    bool failOpen;
    SessionStatus status;
  } rows[] = {{{}, 0, false, SessionStatus::Ok},
              {{}, 0, true, SessionStatus::CannotAccessDisk},
              {{FSCTL_LOCK_VOLUME}, ERROR_ACCESS_DENIED, false, SessionStatus::DiskInUseByProcess},
              // A lock the drive cannot take is no other process's doing.
              {{FSCTL_LOCK_VOLUME}, ERROR_WRITE_FAULT, false, SessionStatus::CannotAccessDisk},
              {{FSCTL_DISMOUNT_VOLUME}, ERROR_ACCESS_DENIED, false,
               SessionStatus::DiskInUseByFileSystem}};
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.status));
    {
      DriveSession s(kA, {.extendedAccessTag = kClientTag, .slowStepRate = true});
      recorder.Clear();
      drive.failing = r.failing;
      drive.failError = r.error;
      drive.failDataOpen = r.failOpen;
      const bool ok = s.OpenForFormat(formats::kDos144Ext);
      // Faults are cleared before the session is destroyed, so the requests that restore the
      // switches are not refused as well.
      drive.failing.clear();
      drive.failDataOpen = false;
      EXPECT_EQ(ok, r.status == SessionStatus::Ok);
      EXPECT_EQ(s.Status(), r.status);
      if (ok) {
        const std::vector<DWORD> codes = recorder.Codes();
        // The format is selected and applied and the time switch turned off before the volume is
        // locked, and the dismount follows the lock. The step rate request is there because this
        // session asked for slow stepping.
        EXPECT_EQ(codes, (std::vector<DWORD>{kIoctlSetStepRate, kIoctlSelectFormat,
                                             kIoctlApplySelectedFormat, kIoctlSetFormatTimeSwitch,
                                             FSCTL_LOCK_VOLUME, FSCTL_DISMOUNT_VOLUME}));
        EXPECT_EQ(recorder.LastControl(kIoctlSetFormatTimeSwitch)->in, std::vector<std::uint8_t>{0});
        const auto opens = recorder.Of(DeviceCall::Kind::Open);
        EXPECT_EQ(opens.back().access, GENERIC_READ | GENERIC_WRITE);
        EXPECT_EQ(opens.back().flags, FILE_FLAG_NO_BUFFERING | FILE_ATTRIBUTE_SYSTEM);
        EXPECT_FALSE(drive.formatTimeSwitch);
        EXPECT_EQ(drive.selectedFormat, formats::kDos144Ext);
      }
    }
    // Checked after destruction for every row, so an OpenForFormat that stops halfway must also
    // leave no switch, selection or handle behind.
    EXPECT_EQ(State(), before);
  }
}

TEST_F(SessionTest, FormatsEveryTrackOfAFormat) {
  SetInitialState();
  const DriverState before = State();
  {
    DriveSession s(kA, {.extendedAccessTag = kClientTag, .formatId = formats::kDos144Ext});
    DISK_GEOMETRY g{};
    g.Cylinders.QuadPart = 80;
    g.MediaType = static_cast<MEDIA_TYPE>(formats::kDos144Ext);
    g.TracksPerCylinder = 2;
    g.SectorsPerTrack = 18;
    g.BytesPerSector = 512;
    // The geometry is supplied by hand because QueryGeometry would describe the medium in the fake
    // drive, 4 cylinders of 9 sectors, and not the format about to be written.
    s.SetGeometry(g);
    ASSERT_TRUE(s.OpenForFormat(formats::kDos144Ext));
    // The recorder was not cleared after opening, so the single selection counted here is the one
    // made by the constructor.
    const auto codes = recorder.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kIoctlSelectFormat), 1)
        << "a format selected at opening is not selected again";
    // Tracks alternate heads within a cylinder: track 0 is cylinder 0 head 0, track 1 is cylinder
    // 0 head 1, and track 159 is cylinder 79 head 1.
    for (std::uint32_t t = 0; t < 160; ++t) ASSERT_TRUE(s.FormatTrack(formats::kDos144Ext, t / 2, t % 2));
    EXPECT_EQ(s.TracksDone(), 160u);
  }
  ASSERT_EQ(drive.formatRecords.size(), 160u);
  for (std::uint32_t t = 0; t < 160; ++t) {
    const auto& rec = drive.formatRecords[t];
    // Five 4-byte fields make 20 bytes. Start and end are equal for both cylinder and head, so one
    // request formats one track.
    ASSERT_EQ(rec.size(), 20u);
    FORMAT_PARAMETERS p;
    std::memcpy(&p, rec.data(), 20);
    EXPECT_EQ(p.MediaType, formats::kDos144Ext);
    EXPECT_EQ(p.StartCylinderNumber, t / 2);
    EXPECT_EQ(p.EndCylinderNumber, t / 2);
    EXPECT_EQ(p.StartHeadNumber, t % 2);
    EXPECT_EQ(p.EndHeadNumber, t % 2);
  }
  EXPECT_EQ(State(), before);
}

TEST_F(SessionTest, Format0F100800SendsItsSectorList) {
  // One row per cylinder from 0 to 6, giving the order of the sector numbers along the track.
  // Cylinder 0 starts at 1; from cylinder 1 the first number goes 8, 6, 4, 2, 10 and then 8 again.
  // Both heads of a cylinder use the same order.
  const std::vector<std::vector<std::uint16_t>> orders = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {8, 9, 10, 1, 2, 3, 4, 5, 6, 7},
      {6, 7, 8, 9, 10, 1, 2, 3, 4, 5}, {4, 5, 6, 7, 8, 9, 10, 1, 2, 3},
      {2, 3, 4, 5, 6, 7, 8, 9, 10, 1}, {10, 1, 2, 3, 4, 5, 6, 7, 8, 9},
      {8, 9, 10, 1, 2, 3, 4, 5, 6, 7}};
  DriveSession s(kA, {.extendedAccessTag = kClientTag, .formatId = kSectorListFormat});
  ASSERT_TRUE(s.OpenForFormat(kSectorListFormat));
  recorder.Clear();
  for (std::uint32_t c = 0; c < orders.size(); ++c) {
    EXPECT_EQ(SectorListOrder(c), orders[c]);
    for (std::uint32_t h = 0; h < 2; ++h) {
      ASSERT_TRUE(s.FormatTrack(kSectorListFormat, c, h));
      const auto& rec = drive.formatRecords.back();
      // The common 20 bytes, two 2-byte fields and ten 2-byte sector numbers take 44 bytes. The
      // record is 46 because FORMAT_EX_PARAMETERS is 28 bytes with padding and already holds one
      // number: 28 + 9 * 2 = 46.
      ASSERT_EQ(rec.size(), 46u);
      EXPECT_EQ(recorder.Codes().back(), IOCTL_DISK_FORMAT_TRACKS_EX);
      FORMAT_PARAMETERS p;
      std::memcpy(&p, rec.data(), 20);
      EXPECT_EQ(p.MediaType, kSectorListFormat);
      EXPECT_EQ(p.StartCylinderNumber, c);
      EXPECT_EQ(p.StartHeadNumber, h);
      EXPECT_EQ(rec[20] | rec[21] << 8, 50);  // gap
      EXPECT_EQ(rec[22] | rec[23] << 8, 10);  // sectors
      // Sector numbers are little-endian words starting at byte 24, so the tenth occupies bytes 42
      // and 43.
      for (int i = 0; i < 10; ++i) EXPECT_EQ(rec[24 + 2 * i] | rec[25 + 2 * i] << 8, orders[c][i]);
    }
  }
  EXPECT_EQ(recorder.LastControl(IOCTL_DISK_FORMAT_TRACKS), nullptr);
  // (11 - 1) % 5 = 0, so cylinder 11 has the order of cylinder 1, starting at 8.
  EXPECT_EQ(SectorListOrder(11), orders[1]) << "repeats every five cylinders from cylinder 1";
}

TEST_F(SessionTest, RefusedFormatRequestGivesTheNotReadyOrTheSystemText) {
  // A drive that is not ready gets the session's own longer explanation, while write protection
  // gets the system's message for that error.
  const struct {
    DWORD error;
    const char* text;
  } rows[] = {{ERROR_NOT_READY,
               "The device is not ready.\n\nThis usually means the drive door is open,\nthe media "
               "is invalid (e.g. wrong density),\nor the media is damaged."},
              {ERROR_WRITE_PROTECT, "The media is write protected."}};
  for (const auto& r : rows) {
    DriveSession s(kA, {.extendedAccessTag = kClientTag});
    ASSERT_TRUE(s.OpenForFormat(2));
    drive.formatError = r.error;
    EXPECT_FALSE(s.FormatTrack(2, 0, 0));
    EXPECT_EQ(s.Status(), SessionStatus::FormatFailed);
    EXPECT_EQ(s.StatusText(), r.text);
    // A refused track is not counted as done.
    EXPECT_EQ(s.TracksDone(), 0u);
    drive.formatError = ERROR_SUCCESS;
  }
}

TEST(SessionStatusTest, TextsAndKinds) {
  // The index is the numeric value of the status, so reordering SessionStatus or inserting a value
  // breaks this table and the ranges below: 0 is neither failure nor warning, 1 to 8 are failures,
  // 9 and 10 are warnings.
  const char* texts[] = {
      "The drive and media are OK.",
      "The disk could not be accessed.",
      "The disk is in use by another process and could not be accessed.",
      "The disk is in use by the filing system and could not be accessed.",
      "The file could not be accessed.",
      "Failed to read from the disk.",
      "Failed to write to the disk.",
      "Failed to write to the file.",
      "",
      "The file is smaller than the disk - not all of the disk has been written.",
      "The file is bigger than the disk - some data has been ignored."};
  for (int v = 0; v <= 10; ++v) {
    const auto s = static_cast<SessionStatus>(v);
    EXPECT_STREQ(SessionStatusText(s), texts[v]);
    EXPECT_EQ(IsFailure(s), v >= 1 && v <= 8);
    EXPECT_EQ(IsWarning(s), v >= 9);
  }
}

}  // namespace
}  // namespace sx::driver
