// The driver client and its guards on the emulated drives: what reached the
// driver, in order, is the request trace; what the driver was left with is
// asked of the driver afterwards.
#include "driver/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/testing.h"
#include "formats/ids.h"
#include "platform/device_buffer.h"
#include "tests/support/client_tag.h"

namespace sx::driver {
namespace {

using support::kClientTag;

const std::string kA = platform::DevicePath('A');

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.InsertFormatted('A', formats::kDos144);
    drives_.EnableTrace();
    // The user's own setting before the work: custom-format mode off.
    Client(kA).SetCustomFormatMode(false);
    drives_.ClearTrace();
  }

  // The trace as "open", "close" and "<request code> ok|error".
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const std::string& line : drives_.TraceLines()) {
      unsigned code = 0;
      char result[16] = {};
      if (line.rfind("A: open", 0) == 0) {
        out.push_back("open");
      } else if (line.rfind("A: close", 0) == 0) {
        out.push_back("close");
      } else if (std::sscanf(line.c_str(), "A: ioctl 0x%x in=%*u out=%*u ret=%*u %15s", &code,
                             result) == 2) {
        out.push_back(platform::floppy::HexText(code) + " " +
                      (std::string(result).rfind("ok", 0) == 0 ? "ok" : "error"));
      }
    }
    return out;
  }

  // Each request on a query handle of its own.
  static std::vector<std::string> Queried(std::vector<std::string> requests) {
    std::vector<std::string> out;
    for (const std::string& r : requests) out.insert(out.end(), {"open", r, "close"});
    return out;
  }

  // The custom-format mode the driver holds now (asking puts it back).
  bool CustomModeNow() {
    Client c(kA);
    const bool now = c.SetCustomFormatMode(false);
    c.SetCustomFormatMode(now);
    return now;
  }

  emulator::TestDrives drives_;
};

std::string Ok(std::uint32_t code) { return platform::floppy::HexText(code) + " ok"; }
std::string Refused(std::uint32_t code) { return platform::floppy::HexText(code) + " error"; }

// The ways a piece of work ends before its guards are restored by hand.
enum class Ending { Exception, EarlyReturn, FailedRequest };

TEST_F(ClientTest, GuardsPutTheDriverBackInReverseOrderHoweverTheWorkEnds) {
  for (Ending ending : {Ending::Exception, Ending::EarlyReturn, Ending::FailedRequest}) {
    SCOPED_TRACE(static_cast<int>(ending));
    drives_.ClearTrace();
    auto work = [&] {
      Client drive(kA);
      ExtendedAccess extended(drive, kClientTag);
      Switch custom(drive, Switch::Which::CustomFormatMode, true);
      StepRate step(drive, true);
      SelectedFormat format(drive, formats::kDos144Ext);
      EXPECT_TRUE(extended.Begun());
      EXPECT_FALSE(custom.Previous());
      if (ending == Ending::Exception) throw std::runtime_error("midway");
      if (ending == Ending::FailedRequest) {
        MediaConstants nonsense;
        nonsense.heads = 9;
        if (!drive.SetMediaConstants(nonsense)) return;
        ADD_FAILURE() << "the driver took a record of nine heads";
      }
    };
    if (ending == Ending::Exception)
      EXPECT_THROW(work(), std::runtime_error);
    else
      work();
    std::vector<std::string> expected =
        Queried({Ok(kIoctlBeginExtendedAccess), Ok(kIoctlSetCustomFormatMode),
                 Ok(kIoctlSetStepRate), Ok(kIoctlSelectFormat), Ok(kIoctlReleaseFormat),
                 Ok(kIoctlRestoreStepRate), Ok(kIoctlSetCustomFormatMode),
                 Ok(kIoctlEndExtendedAccess)});
    // The selection's switch-over goes on the selection's handle.
    expected.insert(expected.begin() + 11, Ok(kIoctlApplySelectedFormat));
    if (ending == Ending::FailedRequest)
      expected.insert(expected.begin() + 13, {"open", Refused(kIoctlSetMediaConstants), "close"});
    EXPECT_EQ(Events(), expected);
    EXPECT_FALSE(CustomModeNow());
  }
}

TEST_F(ClientTest, GuardsRestoredByHandKeepTheCallersOrderAndAreNotRestoredTwice) {
  {
    Client drive(kA);
    Switch custom(drive, Switch::Which::CustomFormatMode, true);
    StepRate step(drive, true);
    SelectedFormat format(drive, kCustomFormat);
    drives_.ClearTrace();
    EXPECT_TRUE(format.Restore());
    EXPECT_TRUE(custom.Restore());  // the mode of the work: on
    EXPECT_TRUE(step.Restore());
  }
  EXPECT_EQ(Events(), Queried({Ok(kIoctlReleaseFormat), Ok(kIoctlSetCustomFormatMode),
                               Ok(kIoctlRestoreStepRate)}));
  EXPECT_FALSE(CustomModeNow());
}

TEST_F(ClientTest, ExtendedAccessIsEndedEvenWhenItsBeginFailedAndAnUnchangedRateIsLeftAlone) {
  drives_.SetDriverInstalled(false);
  drives_.ClearTrace();
  {
    Client drive(kA);
    ExtendedAccess extended(drive, kClientTag);
    StepRate step(drive, false);
    EXPECT_FALSE(extended.Begun());
    EXPECT_FALSE(extended.Restore());
  }
  EXPECT_EQ(Events(), Queried({Refused(kIoctlBeginExtendedAccess), Refused(kIoctlEndExtendedAccess)}));
}

TEST_F(ClientTest, ALockedVolumeIsUnlockedBeforeItsHandleCloses) {
  {
    Client drive(kA);
    ASSERT_TRUE(drive.Open(OpenMode::Read));
    VolumeLock lock(drive);
    EXPECT_TRUE(lock.Locked());
    StepRate step(drive, true);
    // The handle held, requests go on it.
    ASSERT_TRUE(drive.GetMediaConstants().has_value());
  }
  EXPECT_EQ(Events(), (std::vector<std::string>{
                          "open", Ok(FSCTL_LOCK_VOLUME), Ok(kIoctlSetStepRate),
                          Ok(kIoctlGetMediaConstants), Ok(kIoctlRestoreStepRate),
                          Ok(FSCTL_UNLOCK_VOLUME), "close"}));
}

TEST_F(ClientTest, ALockHeldElsewhereIsRefusedAndNotUnlocked) {
  Client holder(kA);
  ASSERT_TRUE(holder.Open(OpenMode::Query));
  VolumeLock held(holder);
  ASSERT_TRUE(held.Locked());
  drives_.ClearTrace();
  {
    Client drive(kA);
    ASSERT_TRUE(drive.Open(OpenMode::Query));
    VolumeLock lock(drive);
    EXPECT_FALSE(lock.Locked());
    EXPECT_EQ(lock.Error(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(Events(), (std::vector<std::string>{"open", Refused(FSCTL_LOCK_VOLUME), "close"}));
}

TEST_F(ClientTest, ReadsAndWritesGoThroughTheHeldHandle) {
  // Unbuffered handles move memory that starts on a sector.
  platform::DeviceBuffer sector;
  ASSERT_TRUE(sector.Assign(512));
  std::fill_n(sector.data(), 512, std::uint8_t{0xA5});
  {
    Client drive(kA);
    ASSERT_TRUE(drive.Open(OpenMode::Write));
    VolumeLock lock(drive);
    ASSERT_TRUE(drive.Seek(512 * 18));
    const Transfer written = drive.Write({sector.data(), 512});
    EXPECT_TRUE(written.ok);
    EXPECT_EQ(written.done, 512u);
  }
  Client drive(kA);
  ASSERT_TRUE(drive.Open(OpenMode::Read));
  std::vector<std::uint8_t> back(512);
  ASSERT_TRUE(drive.Seek(512 * 18));
  const Transfer read = drive.Read(back);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(back, std::vector<std::uint8_t>(512, 0xA5));
  const auto geometry = drive.DriveGeometry();
  ASSERT_TRUE(geometry.has_value());
  EXPECT_EQ(geometry->SectorsPerTrack, 18u);
}

TEST_F(ClientTest, TheDevicePathIsMadeAndReadInOnePlace) {
  EXPECT_EQ(platform::DevicePath('b'), "\\\\.\\B:");
  EXPECT_EQ(platform::DevicePathOfDrive("a:"), "\\\\.\\A:");
  const struct {
    const char* text;
    std::optional<char> device, root;
  } rows[] = {
      {"\\\\.\\a:", 'A', 'A'},  {"\\\\?\\B:", 'B', std::nullopt},
      {"\\\\.\\A:\\", std::nullopt, 'A'}, {"b:", std::nullopt, 'B'},
      {"B:\\", std::nullopt, 'B'}, {"\\\\.\\A:x", std::nullopt, std::nullopt},
      {"A:x", std::nullopt, std::nullopt}, {"\\\\.\\1:", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(platform::DevicePathLetter(r.text), r.device);
    EXPECT_EQ(platform::DriveRootLetter(r.text), r.root.has_value() ? r.root : r.device);
  }
}

}  // namespace
}  // namespace sx::driver
