#include "driver/requests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/check_driver.h"
#include "formats/ids.h"
#include "tests/driver/fake_drive.h"
#include "ui/scripted_ui.h"

namespace sx::driver {
namespace {

using support::DeviceCall;
using testing::FakeDrive;

const std::string kA = "\\\\.\\A:";

// The fake drive, its recorder and their installation come from the second base. Each test gets a
// fresh object, so changes to the drive do not carry over to the next test.
class RequestsTest : public ::testing::Test, public testing::FakeDriveFixtureBase {};

// One row per operation: how to call it, and what must reach the driver.
struct RequestCase {
  const char* name;
  std::function<void(HANDLE)> call;
  // This and the two lists below run in parallel: entry i of each describes the i-th request.
  std::vector<DWORD> codes;                // in order
  std::vector<std::vector<std::uint8_t>> inputs;
  std::vector<DWORD> outSizes;
};

std::vector<RequestCase> RequestCases() {
  static MediaConstants record = DefaultMediaConstants();
  static SectorId ids[37];
  static DWORD room = 37;
  std::vector<std::uint8_t> recordBytes(40);
  std::memcpy(recordBytes.data(), &record, 40);
  return {
      {"GetDriverVersion", [](HANDLE h) { GetDriverVersion(kA, h); }, {0x00073C00}, {{}}, {4}},
      {"GetBiosDriveType", [](HANDLE h) { GetBiosDriveType(kA, h); }, {0x00073C04}, {{}}, {1}},
      {"GetControllerKind", [](HANDLE h) { GetControllerKind(kA, h); }, {0x00073800}, {{}}, {1}},
      {"SetFormatDeduction", [](HANDLE h) { SetFormatDeduction(kA, true, h); }, {0x00073808}, {{1}}, {1}},
      {"SetCustomFormatMode", [](HANDLE h) { SetCustomFormatMode(kA, false, h); }, {0x0007380C}, {{0}}, {1}},
      {"BeginExtendedAccess", [](HANDLE h) { SetExtendedAccess(kA, true, h, 0x11223344); }, {0x00073C40},
       {{0x44, 0x33, 0x22, 0x11}}, {0}},
      {"EndExtendedAccess", [](HANDLE h) { EndExtendedAccess(kA, h); }, {0x00073C44}, {{}}, {0}},
      {"SelectFormat", [](HANDLE h) { SelectFormat(kA, formats::kDos144Ext, h); }, {0x00073D40, 0x00073D48},
       {{0x40, 0x14, 0x10, 0x0F}, {}}, {0, 0}},
      {"ReleaseFormat", [](HANDLE h) { ReleaseFormat(kA, h); }, {0x00073D4C}, {{}}, {0}},
      {"SetFormatTimeSwitch", [](HANDLE h) { SetFormatTimeSwitch(kA, false, h); }, {0x00073D50}, {{0}}, {1}},
      {"SetStepRate", [](HANDLE h) { SetStepRate(kA, kSlowStepRate, h); }, {0x00073D54}, {{15}}, {0}},
      {"RestoreStepRate", [](HANDLE h) { RestoreStepRate(kA, h); }, {0x00073D58}, {{}}, {0}},
      {"EmptyTrackReset", [](HANDLE h) { EmptyTrackReset(kA, h); }, {0x00073948}, {{}}, {0}},
      {"ReadSectorIds", [](HANDLE h) { room = 37; ReadSectorIds(kA, 5, 1, ids, room, h); }, {0x00073954},
       {{5, 1}}, {296}},
      {"GetMediaConstants", [](HANDLE h) { GetMediaConstants(kA, record, h); }, {0x00073980}, {{}}, {40}},
      {"SetMediaConstants", [](HANDLE h) { SetMediaConstants(kA, record, h); }, {0x00073984},
       {recordBytes}, {0}},
  };
}

TEST_F(RequestsTest, EachOperationSendsItsRequestsOnAQueryHandleAndClosesIt) {
  for (const RequestCase& c : RequestCases()) {
    SCOPED_TRACE(c.name);
    recorder.Clear();
    c.call(nullptr);
    // The requests plus one open before them and one close after, so SelectFormat with its two
    // requests gives four calls.
    ASSERT_EQ(recorder.calls.size(), c.codes.size() + 2);
    const DeviceCall& open = recorder.calls.front();
    EXPECT_EQ(open.kind, DeviceCall::Kind::Open);
    // Access 0 opens the device for control requests without asking to read or write data.
    EXPECT_EQ(open.access, 0u);
    EXPECT_EQ(open.share, 0u);
    EXPECT_EQ(open.creation, OPEN_EXISTING);
    EXPECT_EQ(open.flags, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL);
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      const DeviceCall& e = recorder.calls[i + 1];
      EXPECT_EQ(e.kind, DeviceCall::Kind::Control);
      EXPECT_EQ(e.code, c.codes[i]);
      EXPECT_EQ(e.in, c.inputs[i]);
      EXPECT_EQ(e.outSize, c.outSizes[i]);
    }
    EXPECT_EQ(recorder.calls.back().kind, DeviceCall::Kind::Close);
    EXPECT_EQ(drive.openHandles, 0);
  }
}

TEST_F(RequestsTest, EachOperationUsesTheCallersHandleAndLeavesItOpen) {
  // Opened through io and not through the recorder, so the test's own open does not appear among
  // the recorded calls.
  HANDLE h = io.CreateFileA(kA.c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  for (const RequestCase& c : RequestCases()) {
    SCOPED_TRACE(c.name);
    recorder.Clear();
    c.call(h);
    EXPECT_EQ(recorder.Codes(), c.codes);
    EXPECT_TRUE(recorder.Of(DeviceCall::Kind::Open).empty());
    EXPECT_TRUE(recorder.Of(DeviceCall::Kind::Close).empty());
    // The one handle still open is the caller's.
    EXPECT_EQ(drive.openHandles, 1);
  }
  io.CloseHandle(h);
}

TEST_F(RequestsTest, WithoutTheDriverEveryOperationGivesItsFailureResult) {
  // The drive can still be opened; just the driver's own requests fail.
  drive.driverInstalled = false;
  EXPECT_FALSE(GetDriverVersion(kA).has_value());
  EXPECT_EQ(GetBiosDriveType(kA), 0);
  EXPECT_EQ(GetControllerKind(kA), 0u);
  drive.deduction = drive.customMode = true;  // would be reported if the request got through
  EXPECT_FALSE(SetFormatDeduction(kA, true));
  EXPECT_FALSE(SetCustomFormatMode(kA, true));
  EXPECT_FALSE(SelectFormat(kA, 2));
  EXPECT_FALSE(ReleaseFormat(kA));
  EXPECT_TRUE(SetFormatTimeSwitch(kA, false)) << "the reply byte is preset to 1";
  EXPECT_FALSE(SetStepRate(kA, 15));
  EXPECT_FALSE(RestoreStepRate(kA));
  EXPECT_FALSE(EmptyTrackReset(kA));
  MediaConstants m = DefaultMediaConstants();
  EXPECT_FALSE(GetMediaConstants(kA, m));
  EXPECT_FALSE(SetMediaConstants(kA, m));
  SectorId ids[37];
  DWORD room = 37;
  EXPECT_FALSE(ReadSectorIds(kA, 0, 0, ids, room));
  // The count is reset on failure, so a caller that ignores the result finds no records to walk
  // through.
  EXPECT_EQ(room, 0u);
  EXPECT_EQ(drive.openHandles, 0);
}

TEST_F(RequestsTest, AFailedOpenMakesTheRequestFail) {
  drive.present = false;
  EXPECT_FALSE(GetDriverVersion(kA).has_value());
  // The preset reply byte shows through here as well, although no request was sent at all.
  EXPECT_TRUE(SetFormatTimeSwitch(kA, true));
  EXPECT_TRUE(recorder.Codes().empty());
}

TEST_F(RequestsTest, DriverVersionIsLittleEndian) {
  // Chosen so that byte order shows: lowest byte first gives 0x01000100, the other way round would
  // give 0x00010001.
  const std::uint8_t bytes[4] = {0x00, 0x01, 0x00, 0x01};
  std::memcpy(drive.versionBytes, bytes, 4);
  const auto v = GetDriverVersion(kA);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->value, 0x01000100u);
  // The top two bytes become the first two numbers and the low 16 bits the last, in hexadecimal:
  // 0x0100 prints as 0100, not 0256.
  EXPECT_EQ(VersionText(DriverVersion{0x02020003}), "v02.02.0003");
  EXPECT_EQ(VersionText(*v), "v01.00.0100");
}

TEST_F(RequestsTest, ControllerKindIsTheReplyPlusOne) {
  const struct {
    std::uint8_t reply;
    unsigned kind;
    const char* name;
  } rows[] = {{0, 1, "Standard"}, {1, 2, "NEC98"}, {2, 3, "Unknown"}};
  // Reply 2 gives kind 3, which has no name of its own and reads as Unknown.
  for (const auto& r : rows) {
    drive.controllerReply = r.reply;
    EXPECT_EQ(GetControllerKind(kA), r.kind);
    EXPECT_STREQ(ControllerKindName(GetControllerKind(kA)), r.name);
  }
  // Adding one to the reply keeps 0 free to mean that the request failed.
  drive.failing.insert(kIoctlGetControllerKind);
  EXPECT_EQ(GetControllerKind(kA), 0u);
  EXPECT_STREQ(ControllerKindName(0), "Unknown");
}

TEST_F(RequestsTest, SwitchesReturnThePreviousSetting) {
  EXPECT_FALSE(SetFormatDeduction(kA, true));
  EXPECT_TRUE(drive.deduction);
  EXPECT_TRUE(SetFormatDeduction(kA, false));
  EXPECT_FALSE(drive.deduction);
  EXPECT_FALSE(SetCustomFormatMode(kA, true));
  // Returns true because the call before it switched the mode on, even though the new value is the
  // same.
  EXPECT_TRUE(SetCustomFormatMode(kA, true));
  // Starts from off so that the expected false can come only from the driver's reply and not from
  // the byte preset to 1.
  drive.formatTimeSwitch = false;
  EXPECT_FALSE(SetFormatTimeSwitch(kA, true)) << "the reply byte when the request succeeds";
  EXPECT_TRUE(drive.formatTimeSwitch);
}

TEST_F(RequestsTest, SelectFormatSendsTheSecondRequestAfterTheFirstFailed) {
  // The fake drive checks this set before the answer hook, so the selection fails and no format is
  // stored. The apply request would then be refused as well, and the hook below is what lets it
  // succeed.
  drive.failing.insert(kIoctlSelectFormat);
  drive.answer = [](DWORD code, const std::uint8_t*, DWORD, std::uint8_t*, DWORD, DWORD&, DWORD&) {
    return code == kIoctlApplySelectedFormat;
  };
  EXPECT_TRUE(SelectFormat(kA, formats::kDos800));
  EXPECT_EQ(recorder.Codes(), (std::vector<DWORD>{kIoctlSelectFormat, kIoctlApplySelectedFormat}));

  recorder.Clear();
  drive.answer = nullptr;
  // The assignment replaces the whole set, so the select request goes through this time and the
  // apply request fails.
  drive.failing = {kIoctlApplySelectedFormat};
  EXPECT_FALSE(SelectFormat(kA, 2)) << "the result is the second request's";
  EXPECT_EQ(recorder.Codes().size(), 2u);
}

TEST_F(RequestsTest, ReadSectorIdsCountsWholeRecords) {
  // Records are 8 bytes long: 144 bytes make 18, and 20 bytes make 2 with the remaining 4 dropped.
  const struct {
    DWORD replyBytes;
    DWORD room;
  } rows[] = {{144, 18}, {0, 0}, {296, 37}, {20, 2}};
  for (const auto& r : rows) {
    drive.answer = [&](DWORD code, const std::uint8_t* in, DWORD, std::uint8_t* out, DWORD outSize,
                       DWORD& returned, DWORD&) {
      if (code != kIoctlReadSectorIds) return false;
      // Fills the reply with 8-byte records: byte 4 is the cylinder, 5 the head and 6 the sector
      // counted from 1, with 2 everywhere else, including the size code in byte 7. For i = 14, 14
      // % 8 is 6 and 14 / 8 + 1 gives sector 2, in the second record.
      for (DWORD i = 0; i < r.replyBytes && i < outSize; ++i)
        out[i] = static_cast<std::uint8_t>(i % 8 == 4 ? in[0] : i % 8 == 5 ? in[1] : i % 8 == 6 ? i / 8 + 1 : 2);
      returned = r.replyBytes;
      return true;
    };
    SectorId ids[37] = {};
    // Room for 37 records on entry, the number actually read on return.
    DWORD room = 37;
    EXPECT_TRUE(ReadSectorIds(kA, 3, 1, ids, room));
    EXPECT_EQ(room, r.room);
    EXPECT_EQ(recorder.LastControl(kIoctlReadSectorIds)->outSize, 296u);
    // Looks at the second record, since a wrong record size would not show in the first.
    if (r.room > 1) {
      EXPECT_EQ(ids[1].cylinder, 3);
      EXPECT_EQ(ids[1].head, 1);
      EXPECT_EQ(ids[1].sector, 2);
      EXPECT_EQ(ids[1].sizeCode, 2);
    }
  }
}

TEST(MediaConstantsTest, DefaultsAreThe144MbRecordByteForByte) {
  const std::uint8_t expected[40] = {
      0x02, 0x00, 0x00, 0x00,  // format identifier 2
      0xAF, 0x02, 0x25, 0x02,  // specify bytes, motor off, N
      0x00, 0x02,              // 512 bytes per sector
      18,   0x1B, 0x65, 0xF6, 15, 0,
      0xF4, 0x01,              // 500
      0xE8, 0x03,              // 1000
      79,   0,    0,    2,    0xFF, 0xF0, 3, 1,
      0x01, 0x00, 0x00, 0x00,  // MFM
      0,    1,    1,    1,
      0,    0,    0,    0};
  const MediaConstants m = DefaultMediaConstants();
  std::uint8_t bytes[40];
  // Compares the record as it lies in memory, because that is how it goes to the driver. A moved
  // or resized field shows up as a mismatch at its offset.
  std::memcpy(bytes, &m, 40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(bytes[i], expected[i]) << "offset " << i;
}

TEST(NamesTest, BiosDriveTypes) {
  // The same codes as in the diagnostics report, worded differently there, so the two sets of
  // names are tested apart.
  const char* names[] = {"Unknown/Invalid",  "5.25-inch 360 kB", "5.25-inch 1.2 MB",
                         "3.5-inch 720 kB",  "3.5-inch 1.44 MB", "3.5-inch 2.88 MB"};
  for (unsigned i = 0; i < 6; ++i) EXPECT_STREQ(BiosDriveTypeName(i), names[i]);
  EXPECT_STREQ(BiosDriveTypeName(6), "Unknown/Invalid");
  EXPECT_STREQ(BiosDriveTypeName(255), "Unknown/Invalid");
}

// "Data error (cyclic redundancy check)." is 37 characters.
class SystemErrorTextTest : public ::testing::TestWithParam<std::pair<std::size_t, const char*>> {
 protected:
  // Declared before use, which installs it and has to be gone before it is destroyed.
  platform::HostIo io;
  platform::ScopedIo use{io};
};

TEST_P(SystemErrorTextTest, StaysInsideTheBuffer) {
  const auto [size, expected] = GetParam();
  // The 16 extra bytes behind the usable part keep their '#' unless the function writes beyond the
  // size it was given.
  std::vector<char> memory(size + 16, '#');
  io.SetLastError(ERROR_CRC);
  SystemErrorText(memory.data(), size);
  for (std::size_t i = size; i < memory.size(); ++i) ASSERT_EQ(memory[i], '#') << "overrun at " << i;
  // With size 0 not even a terminator may be written, so there is no string to compare.
  if (size == 0) return;
  EXPECT_STREQ(memory.data(), expected);
}

// The sizes sit on both sides of each fallback. The 37-character text needs 38 bytes with its
// terminator, the 24-character replacement needs 25, and "?" needs 2. One byte holds just the
// terminator.
INSTANTIATE_TEST_SUITE_P(
    Buffers, SystemErrorTextTest,
    ::testing::Values(std::pair<std::size_t, const char*>{256, "Data error (cyclic redundancy check)."},
                      std::pair<std::size_t, const char*>{38, "Data error (cyclic redundancy check)."},
                      std::pair<std::size_t, const char*>{37, "<Error message too long>"},
                      std::pair<std::size_t, const char*>{25, "<Error message too long>"},
                      std::pair<std::size_t, const char*>{24, "?"},
                      std::pair<std::size_t, const char*>{2, "?"},
                      std::pair<std::size_t, const char*>{1, ""},
                      std::pair<std::size_t, const char*>{0, ""}),
    [](const auto& info) { return "Size" + std::to_string(info.param.first); });

TEST(SystemErrorStringTest, GivesTheTextOfTheLastError) {
  platform::HostIo io;
  platform::ScopedIo use{io};
  io.SetLastError(ERROR_NOT_READY);
  // The exact match also shows that no line break is left at the end of the system's text.
  EXPECT_EQ(SystemErrorString(), "The device is not ready.");
}

// Adds a scripted UI to the fake drive, so the notices are recorded instead of shown.
class CheckDriverTest : public RequestsTest {
 protected:
  ui::ScriptedUi ui;
  ui::ScopedUi useUi{ui};
};

TEST_F(CheckDriverTest, ThreeOutcomes) {
  // The versions lie around the limit of 0x02020003: 0x02020002 is old and 0x02020003 current.
  // 0x0201FFFF is old despite its large low half, and 0x03000000 is current with a low half of 0,
  // so the value has to be compared as a whole.
  const struct {
    bool installed;
    std::uint8_t bytes[4];
    DriverCheck outcome;
    const char* caption;
  } rows[] = {
      {false, {0, 0, 0, 0}, DriverCheck::Missing, "No Sectorix Driver"},
      {true, {0x02, 0x00, 0x02, 0x02}, DriverCheck::Old, "Old Sectorix Driver"},
      {true, {0xFF, 0xFF, 0x01, 0x02}, DriverCheck::Old, "Old Sectorix Driver"},
      {true, {0x03, 0x00, 0x02, 0x02}, DriverCheck::Current, nullptr},
      {true, {0x00, 0x00, 0x00, 0x03}, DriverCheck::Current, nullptr},
  };
  for (const auto& r : rows) {
    // The same UI serves all rows, so notices from the row before have to be dropped first.
    ui.ClearCalls();
    drive.driverInstalled = r.installed;
    std::memcpy(drive.versionBytes, r.bytes, 4);
    EXPECT_EQ(CheckDriver(kA), r.outcome);
    const auto shown = ui.Messages();
    if (!r.caption) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, r.caption);
    EXPECT_EQ(shown[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(shown[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(shown[0].parent, ui::Parent::None());
  }
}

TEST_F(CheckDriverTest, NoticeTextsAreExact) {
  drive.driverInstalled = false;
  CheckDriver(kA);
  drive.driverInstalled = true;
  // Lowers the default version by one to 0x02020002, just enough to count as old.
  drive.versionBytes[0] = 0x02;
  CheckDriver(kA);
  const auto shown = ui.Messages();
  ASSERT_EQ(shown.size(), 2u);
  // \xE2\x80\xA2 is the UTF-8 form of the bullet character.
  EXPECT_EQ(shown[0].text,
            "The Sectorix driver is not installed correctly.\n\n\xE2\x80\xA2 The Sectorix driver "
            "replaces the \"FLOPPY DISK DRIVE\" driver - NOT\nthe \"Floppy disk controller\" - YOU "
            "HAVE BEEN WARNED.\n\n\xE2\x80\xA2 The Corvane driver replaces the \"Floppy disk "
            "controller\".\n\n\xE2\x80\xA2 Full instructions are included in the User Guide.\n\nYou "
            "will only be able to use DOS-format disks.\n\nIf you want access to the full range of "
            "formats supported by Sectorix\nplease install the latest driver correctly.");
  EXPECT_EQ(shown[1].text,
            "The Sectorix driver you are using is out-of-date.\n\nIf you want access to the "
            "extended range of formats\nsupported by Sectorix please install the latest driver.");
  // Only the version request, on a query handle of its own.
  EXPECT_EQ(recorder.Codes(), (std::vector<DWORD>{kIoctlGetDriverVersion, kIoctlGetDriverVersion}));
  EXPECT_EQ(drive.openHandles, 0);
}

}  // namespace
}  // namespace sx::driver
