/*
 * Runs the driver probe against a fake drive and checks both sides of it: the messages it shows
 * and the device calls it makes. A test changes the drive's state before Run where it needs to,
 * then looks at the messages Run returns or at the calls in the recorder. Expected texts are
 * compared whole, so their spaces and line breaks count.
 */
#include "probe/probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/driver/fake_drive.h"

namespace sx::probe {
namespace {

using support::DeviceCall;

class ProbeTest : public ::testing::Test, public testing::FakeDriveFixtureBase {
 protected:
  // What the user saw: caption and text of each message box.
  std::vector<std::pair<std::string, std::string>> Run() {
    std::vector<std::pair<std::string, std::string>> shown;
    // The callback stands in for the message box and appends to a local by reference, so it is
    // valid only until Run returns.
    RunProbe([&](const std::string& caption, const std::string& text) {
      shown.emplace_back(caption, text);
    });
    return shown;
  }
};

const char kNotInstalled[] =
    "We've got a problem here: Sectorix drivers haven't been installed!\r\n"
    "\r\n"
    "If you want to read, write, format a real TI floppy disk under Windows XP, Vista, 7\r\n"
    "with this version of Kestre, you have to install the Sectorix drivers, 2.2c or above .\r\n"
    "\r\n"
    "Please go to the 'Sectorix' folder in the 'Kestre' directory and read the \r\n"
    "'Sectorix User Guide with Pictures - 2009-08-26.pdf' file on how to install\r\n"
    "the drivers. \r\n"
    "\r\n"
    "1) - Go to Windows 'Device Manager', 'Floppy disk drives' section and install the \r\n"
    "'Floppy disk drive' driver using the 'Sectorix.inf' file of Sectorix.\r\n"
    "\r\n"
    "2) - Next, if you plan to use High Density formats, i.e. 1.440 MB TI formats, \r\n"
    "go to 'Device Manager', 'Floppy disk controllers' section and install the \r\n"
    "'Floppy disk controller' driver using the 'Corvane.inf' file of Sectorix.\r\n"
    "\r\n"
    "Kestre loading won't stop now, but you know there are limits to what you \r\n"
    "will be able do with it.\r\n";

std::string OldText(const char* current) {
  return std::string("We've got a problem here: Sectorix driver incorrect version!\r\n\r\n"
                     "Version of current Sectorix driver:       ") +
         current + "\r\nLowest allowed Sectorix driver for TI: 0x02020003";
}

TEST_F(ProbeTest, ShowsTheRightMessageForEachAnswer) {
  // The bytes form a little-endian number: 03 00 02 02 is 0x02020003, the lowest version that
  // passes, and 02 00 02 02 is one below it. 00 00 00 80 is 0x80000000 and passes too, so the
  // comparison has to be unsigned. Four zero bytes count as no driver, not as an old one.
  const struct {
    bool installed;
    std::uint8_t bytes[4];
    std::string text;  // empty: no message
  } rows[] = {
      {true, {0x03, 0x00, 0x02, 0x02}, ""},
      {true, {0x00, 0x00, 0x00, 0x80}, ""},
      {true, {0x02, 0x00, 0x02, 0x02}, OldText("0x02020002")},
      {true, {0x00, 0x01, 0x00, 0x01}, OldText("0x01000100")},
      {true, {0x1F, 0x00, 0x00, 0x00}, OldText("0x0000001F")},
      {true, {0x00, 0x00, 0x00, 0x00}, kNotInstalled},
      {false, {0x03, 0x00, 0x02, 0x02}, kNotInstalled},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text.substr(0, 60));
    // One fake drive serves all the rows, so both settings are written each time and nothing
    // carries over from the row before.
    drive.driverInstalled = r.installed;
    std::memcpy(drive.versionBytes, r.bytes, 4);
    const auto shown = Run();
    if (r.text.empty()) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Check Sectorix Driver version");
    EXPECT_EQ(shown[0].second, r.text);
  }
}

TEST_F(ProbeTest, SendsOnlyTheVersionRequestOnAQueryHandle) {
  Run();
  ASSERT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(recorder.calls[0].kind, DeviceCall::Kind::Open);
  EXPECT_EQ(recorder.calls[0].access, 0u);
  EXPECT_EQ(recorder.calls[0].share, 0u);
  EXPECT_EQ(recorder.calls[0].creation, OPEN_EXISTING);
  EXPECT_EQ(recorder.calls[0].flags, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL);
  // Bits 14 and 15 of this code are zero, so it asks for no access right and can go through a
  // handle opened with access 0.
  EXPECT_EQ(recorder.Codes(), std::vector<DWORD>{0x00073C00});
  EXPECT_TRUE(recorder.calls[1].in.empty());
  EXPECT_EQ(recorder.calls[1].outSize, 4u);
  EXPECT_FALSE(drive.extendedAccess);
  EXPECT_EQ(drive.openHandles, 0);
}

TEST_F(ProbeTest, WithoutDriveAItReportsNotInstalled) {
  drive.present = false;  // whatever drive B: would answer, only A: is asked
  const auto shown = Run();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].second, kNotInstalled);
  // With no drive to open, the probe has to stop before it sends a request.
  EXPECT_TRUE(recorder.Codes().empty());
}

}  // namespace
}  // namespace sx::probe
