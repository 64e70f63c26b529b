// Separate programs share the drives: the volume lock holds across
// processes, media changed by one are seen by the next, and the
// configuration is read afresh when a drive is first opened.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "emulator/drives.h"
#include "emulator/media_file.h"
#include "emulator/testing.h"
#include "formats/ids.h"
#include "tests/emulator/device.h"
#include "tests/support/files.h"
#include "platform/whole_file.h"

namespace sx::emulator {
namespace {

using test::Device;
using test::kRead;
using test::kReadWrite;

class Sharing : public ::testing::Test {
 protected:
  TestDrives drives;
};

TEST_F(Sharing, AVolumeLockedByOneHandleCannotBeLockedByAnother) {
  drives.InsertFormatted('A', formats::kDos144);
  auto first = std::make_unique<Device>('A', kRead);
  Device second('A', kRead);
  ASSERT_TRUE(first->Ioctl(FSCTL_LOCK_VOLUME));
  EXPECT_TRUE(first->Ioctl(FSCTL_LOCK_VOLUME)) << "the holder may lock again";
  EXPECT_FALSE(second.Ioctl(FSCTL_LOCK_VOLUME));
  EXPECT_EQ(second.error, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(second.Ioctl(FSCTL_UNLOCK_VOLUME));
  EXPECT_EQ(second.error, ERROR_NOT_LOCKED);
  EXPECT_FALSE(second.Ioctl(FSCTL_DISMOUNT_VOLUME));
  EXPECT_EQ(second.error, ERROR_ACCESS_DENIED);
  // Closing the holder releases the lock.
  first.reset();
  EXPECT_TRUE(second.Ioctl(FSCTL_LOCK_VOLUME));
  EXPECT_TRUE(second.Ioctl(FSCTL_DISMOUNT_VOLUME));
  EXPECT_TRUE(second.Ioctl(FSCTL_UNLOCK_VOLUME));
  EXPECT_TRUE(Device('A').Ioctl(FSCTL_LOCK_VOLUME));
}

TEST_F(Sharing, AVolumeLockedByAnotherProcessCannotBeLocked) {
  drives.InsertFormatted('A', formats::kDos144);
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The other program: locks drive A: and holds it until told to end.
    TheEmulatedDrives().Reload();
    char answer = 'F';
    {
      Device d('A', kRead);
      if (d.Ioctl(FSCTL_LOCK_VOLUME)) answer = 'L';
      [[maybe_unused]] auto w = ::write(toParent[1], &answer, 1);
      char go;
      [[maybe_unused]] auto r = ::read(toChild[0], &go, 1);
    }
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(toParent[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'L');
  {
    Device d('A', kRead);
    EXPECT_FALSE(d.Ioctl(FSCTL_LOCK_VOLUME));
    EXPECT_EQ(d.error, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(d.Ioctl(FSCTL_DISMOUNT_VOLUME));
    EXPECT_EQ(d.error, ERROR_ACCESS_DENIED);
  }
  const char go = 'G';
  ASSERT_EQ(::write(toChild[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
  // The other program has ended, and with it its lock.
  Device d('A', kRead);
  EXPECT_TRUE(d.Ioctl(FSCTL_LOCK_VOLUME)) << d.error;
}

TEST_F(Sharing, AnotherProcessSeesWhatThisOneWrote) {
  const PhysicalFormat& f = TestDrives::Format(formats::kDos144);
  auto image = TestDrives::PatternImage(f, 2);
  drives.InsertRaw('A', image, f.id);
  {
    Device d('A', kReadWrite);
    DWORD done = 0;
    ASSERT_TRUE(d.WriteAt(7 * 512, std::vector<std::uint8_t>(1024, 0x77), done));
  }
  std::fill(image.begin() + 7 * 512, image.begin() + 9 * 512, 0x77);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TheEmulatedDrives().Reload();
    Device d('A', kRead);
    std::vector<std::uint8_t> back;
    DWORD done = 0;
    const bool same = d.ReadAt(0, back, 9216, done) && done == 9216 &&
                      std::equal(back.begin(), back.end(), image.begin());
    ::_exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The next process to take the lock reads the medium file; so the file must
// hold what was written by then, even while this process keeps the drive
// open on another handle.
TEST_F(Sharing, WhatWasWrittenIsInTheFileBeforeTheLockIsGivenUp) {
  const PhysicalFormat& f = TestDrives::Format(formats::kDos144);
  auto image = TestDrives::PatternImage(f, 4);
  drives.InsertRaw('A', image, f.id);
  const std::string file = drives.Folder() + "/A.img";
  Device other('A', kRead);
  for (const bool byUnlock : {true, false}) {
    SCOPED_TRACE(byUnlock ? "unlocked" : "closed");
    const std::uint8_t value = byUnlock ? 0x31 : 0x32;
    auto writer = std::make_unique<Device>('A', kReadWrite);
    ASSERT_TRUE(writer->Ioctl(FSCTL_LOCK_VOLUME));
    DWORD done = 0;
    ASSERT_TRUE(writer->WriteAt(3 * 512, std::vector<std::uint8_t>(512, value), done));
    if (byUnlock) {
      ASSERT_TRUE(writer->Ioctl(FSCTL_UNLOCK_VOLUME));
    } else {
      writer.reset();
    }
    std::fill(image.begin() + 3 * 512, image.begin() + 4 * 512, value);
    EXPECT_TRUE(support::ReadFileBytes(file) == image);
  }
}

TEST_F(Sharing, TheConfigurationIsReadWhenADriveIsFirstOpened) {
  drives.InsertFormatted('A', formats::kDos144);
  DISK_GEOMETRY g;
  auto held = std::make_unique<Device>('A');
  ASSERT_TRUE(held->Geometry(g));
  ASSERT_EQ(g.MediaType, formats::kDos144);

  // Another program swaps the disk, writing the file as sectorix-drive does.
  const PhysicalFormat& other = TestDrives::Format(5);  // 3.5" 720 kB
  const std::string file = drives.Folder() + "/other.img";
  const auto bytes = TestDrives::PatternImage(other);
  ASSERT_TRUE(platform::ReplaceWholeFile(file, bytes).ok());
  DrivesConfig c;
  ASSERT_TRUE(LoadDrivesConfig(drives.ConfigPath(), c));
  c.Drive('A').medium = file;
  c.Drive('A').format = other.id;
  ASSERT_TRUE(SaveDrivesConfig(drives.ConfigPath(), c));

  // While this process holds the drive it keeps its disk...
  Device second('A');
  ASSERT_TRUE(second.Geometry(g));
  EXPECT_EQ(g.MediaType, formats::kDos144);
  second.Close();
  held.reset();
  // ...and sees the new one when it opens the drive afresh.
  Device fresh('A');
  ASSERT_TRUE(fresh.Geometry(g));
  EXPECT_EQ(g.MediaType, other.id);
}

TEST_F(Sharing, ARawMediumReformattedWholeKeepsItsFileInTheNewFormat) {
  drives.InsertFormatted('A', formats::kDos144);
  const std::string file = drives.Config().Drive('A').medium;
  const PhysicalFormat& f = TestDrives::Format(5);  // 720 kB
  {
    Device d('A', kReadWrite);
    ASSERT_TRUE(d.SelectFormat(f.id));
    ASSERT_TRUE(d.FormatTracks(f.id, 0, f.cylinders - 1, 0, 1)) << d.error;
  }
  EXPECT_EQ(std::filesystem::file_size(file), f.TotalBytes());
  DrivesConfig c;
  ASSERT_TRUE(LoadDrivesConfig(drives.ConfigPath(), c));
  EXPECT_EQ(c.Drive('A').format, f.id);
  EXPECT_EQ(c.Drive('A').medium, file);
}

TEST_F(Sharing, ARawMediumPartlyReformattedMovesToAnImageDiskFile) {
  const PhysicalFormat& f = TestDrives::Format(formats::kDos144);
  const auto image = TestDrives::PatternImage(f, 4);
  drives.InsertRaw('A', image, f.id);
  const std::string file = drives.Config().Drive('A').medium;
  {
    Device d('A', kReadWrite);
    ASSERT_TRUE(d.SelectFormat(5));
    ASSERT_TRUE(d.FormatTracks(5, 3, 3, 0, 0));
  }
  // No raw image holds tracks of two formats: the raw file stays as it was
  // and the medium lives on in an ImageDisk file.
  EXPECT_TRUE(support::ReadFileString(file) == std::string(image.begin(), image.end()));
  DrivesConfig c;
  ASSERT_TRUE(LoadDrivesConfig(drives.ConfigPath(), c));
  EXPECT_EQ(c.Drive('A').medium, file + ".imd");
  EXPECT_EQ(c.Drive('A').format, 0u);
  TheEmulatedDrives().Reload();
  auto m = drives.CurrentMedium('A');
  ASSERT_TRUE(m);
  const Track* t = m->FindTrack(3, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sectors.size(), 9u);
  EXPECT_EQ(t->rate, DataRate::k250);
  ASSERT_NE(m->FindTrack(4, 0), nullptr);
  EXPECT_EQ(m->FindTrack(4, 0)->sectors.size(), 18u);
}

TEST_F(Sharing, TheTraceHasOneLinePerRequest) {
  drives.InsertFormatted('A', formats::kDos144);
  drives.EnableTrace();
  {
    Device d('A', kRead, FILE_ATTRIBUTE_NORMAL, 0);
    std::uint32_t version = 0;
    d.Ioctl(kIoctlGetDriverVersion, nullptr, 0, &version, 4);
    d.Ioctl(0x00073FFC);
    std::vector<std::uint8_t> b;
    DWORD n;
    d.ReadAt(9216, b, 9216, n);
  }
  const std::vector<std::string> expected = {
      "A: open access=0x80000000 share=0x0 creation=3 flags=0x80 ok",
      "A: ioctl 0x00073C00 in=0 out=4 ret=4 ok  # driver version",
      "A: ioctl 0x00073FFC in=0 out=0 ret=0 error=1",
      "A: read offset=9216 size=9216 ret=9216 ok",
      "A: close ok",
  };
  EXPECT_EQ(drives.TraceLines(), expected);
}

// Opens of a drive are held against the handles open on it as Windows
// holds them: each must share what the other does; a handle of no access,
// for requests, meets no conflict.
TEST_F(Sharing, AnOpenThatTheOpenHandlesDoNotShareWithFails) {
  drives.InsertFormatted('A', formats::kDos144);
  constexpr DWORD kNone = 0, kR = FILE_SHARE_READ, kRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
  const struct {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool opens;
  } rows[] = {
      {kRead, kNone, kRead, kRW, false},     // the first shares nothing
      {kRead, kRW, kRead, kNone, false},     // the second would not share the first's read
      {kRead, kR, kRead, kR, true},          // both share reading
      {kRead, kR, kReadWrite, kRW, false},   // the first does not share writing
      {kReadWrite, kRW, kRead, kR, false},   // the second would not share the first's write
      {kReadWrite, kRW, kReadWrite, kRW, true},
      {kRead, kNone, 0, kNone, true},        // requests only
      {0, kNone, kReadWrite, kNone, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.firstAccess << "/" << r.firstShare << " then "
                                    << r.secondAccess << "/" << r.secondShare);
    Device first('A', r.firstAccess, 0, r.firstShare);
    ASSERT_TRUE(first.Open());
    {
      Device second('A', r.secondAccess, 0, r.secondShare);
      EXPECT_EQ(second.Open(), r.opens);
      EXPECT_EQ(second.OpenError(), r.opens ? 0u : DWORD{ERROR_SHARING_VIOLATION});
    }
    first.Close();
    EXPECT_TRUE(Device('A', r.secondAccess, 0, r.secondShare).Open()) << "once the first is closed";
  }
}

}  // namespace
}  // namespace sx::emulator
